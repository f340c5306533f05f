/*
 * LcdHello: a 2x16 HD44780 character display on PORTB of a PIC16F877A clocked at 20 MHz, wired
 * for a 4-bit bus: RS on RB2, E on RB3, RW on RB1, D4..D7 on RB4..RB7.
 *
 * Greets on the first row, then counts 0 to 9 over and over at the end of the second row,
 * about twice a second.
 */

#ifndef P16F877A
#error "LcdHello is written for the P16F877A"
#endif

unsigned char count;

void main(void)
{
    Lcd_Config(&PORTB, 2, 3, 1, 7, 6, 5, 4);
    Lcd_Cmd(_LCD_CURSOR_OFF);
    Lcd_Out(1, 1, "Hello, world!");
    Lcd_Out(2, 1, "Count:");

    count = 0;
    while (1) {
        Lcd_Chr(2, 16, '0' + count);
        count++;
        if (count == 10)
            count = 0;
        Delay_ms(500);
    }
}
