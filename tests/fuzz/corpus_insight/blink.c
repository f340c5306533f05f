/*
 * Blink: an LED on RB0 of a PIC16F877A clocked at 20 MHz, with a light pattern on RB1..RB7.
 *
 * Every pass of the main loop toggles the LED, counts how often it has lit, moves to the next
 * step of a pattern kept in program memory and waits. Which way the pattern runs is chosen
 * through a function pointer that flips at each end. Timer 0 interrupts count the time the
 * program has run, in overflows of the timer.
 *
 * char is unsigned, short is 8 bits and int 16 bits wide on this target. The registers
 * (PORTB, TRISB, INTCON, OPTION_REG) come from the device definition.
 */

#ifndef P16F877A
#error "Blink is written for the P16F877A"
#endif

#define LED_MASK   0x01
#define T0IF_MASK  0x04
#define STEPS      8
#define WAIT_LOOPS 5000

/* The pattern, one byte per step, read from program memory. */
const unsigned char pattern[STEPS] = {0x02, 0x06, 0x0E, 0x1E, 0x3E, 0x7E, 0xFE, 0x00};

unsigned int blinks;                /* times the LED has lit since reset */
unsigned char step;                 /* current step of the pattern */
volatile unsigned long overflows;   /* timer 0 overflows since reset */

unsigned char forward(unsigned char s)
{
    return (s + 1) & (STEPS - 1);
}

unsigned char backward(unsigned char s)
{
    return (s - 1) & (STEPS - 1);
}

/* A busy wait; about 10 instruction cycles per loop. */
void wait(unsigned int loops)
{
    while (loops)
        loops--;
}

void interrupt(void)
{
    if (INTCON & T0IF_MASK) {
        INTCON &= ~T0IF_MASK;
        overflows++;
    }
}

void main(void)
{
    unsigned char (*next)(unsigned char);

    TRISB = 0x00;             /* every PORTB pin is an output */
    PORTB = 0x00;
    OPTION_REG = 0x07;        /* timer 0 on the instruction clock, prescaler 1:256 */
    INTCON = 0xA0;            /* GIE and T0IE */

    blinks = 0;
    step = 0;
    next = forward;

    while (1) {
        PORTB ^= LED_MASK;
        if (PORTB & LED_MASK)
            blinks++;

        step = next(step);
        if (step == STEPS - 1)
            next = backward;
        else if (step == 0)
            next = forward;

        PORTB = (PORTB & LED_MASK) | pattern[step];
        wait(WAIT_LOOPS);
    }
}
