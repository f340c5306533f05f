/*
 * PwmDimmer: an LED on RC2 (CCP1) of a PIC16F877A clocked at 20 MHz fades in and out. The PWM
 * runs at 5 kHz; the duty climbs from 0 to 255 a millisecond a step and falls back the same way.
 * A button on RB0 (to ground) holds the fade while it is pressed.
 */

#ifndef P16F877A
#error "PwmDimmer is written for the P16F877A"
#endif

void main(void)
{
    unsigned char duty;
    unsigned char rising;

    TRISC = 0xFB;       /* RC2, the CCP1 pin, an output */
    TRISB = 0x01;       /* RB0 the button */
    OPTION_REG = 0x7F;  /* PORTB pull-ups on: the open button reads high */

    PWM1_Init(5000);
    PWM1_Set_Duty(0);
    PWM1_Start();

    duty = 0;
    rising = 1;
    while (1) {
        if (Button(&PORTB, 0, 1, 0))
            continue;   /* held */
        if (rising) {
            if (++duty == 255)
                rising = 0;
        } else {
            if (--duty == 0)
                rising = 1;
        }
        PWM1_Set_Duty(duty);
        Delay_ms(1);
    }
}
