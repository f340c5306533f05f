/*
 * Blink: an LED on RB0 of a PIC16F877A clocked at 20 MHz changes state every
 * 250 ms; RB1..RB7 show how many times it has lit, counting up.
 *
 * char is unsigned and int is 16 bits wide on this target.
 */

#ifndef P16F877A
#error "Blink is written for the P16F877A"
#endif

/* The registers this program drives. */
volatile unsigned char PORTB absolute 0x06;
volatile unsigned char TRISB absolute 0x86;

#define LED_MASK        0x01
#define HALF_PERIOD_MS  250

unsigned int blinks;        /* lit this many times since reset */

/* RB1..RB7 show the low seven bits of the counter; RB0 keeps the LED's state. */
void show_count(void)
{
    unsigned char shown;

    shown = (unsigned char)(blinks << 1);
    PORTB = (PORTB & LED_MASK) | (shown & 0xFE);
}

void main(void)
{
    TRISB = 0x00;           /* every PORTB pin is an output */
    PORTB = 0x00;
    blinks = 0;

    while (1) {
        PORTB ^= LED_MASK;
        if (PORTB & LED_MASK) {
            blinks++;
            show_count();
        }
        Delay_ms(HALF_PERIOD_MS);
    }
}
