/*
 * UsartEcho: the hardware USART of a PIC16F877A clocked at 20 MHz sends a greeting at 9600
 * baud, then returns every byte it receives. PORTB shows how many bytes it has echoed.
 *
 * TX is RC6, RX is RC7; a terminal at 9600 baud, 8 data bits, no parity, one stop bit.
 */

#ifndef P16F877A
#error "UsartEcho is written for the P16F877A"
#endif

unsigned char echoed;   /* bytes returned since reset */

void main(void)
{
    unsigned char c;

    TRISB = 0x00;       /* the count on PORTB */
    PORTB = 0x00;
    TRISC = 0xBF;       /* RC6 (TX) an output, RC7 (RX) an input */
    echoed = 0;

    Usart_Init(9600);
    Usart_Write_Text("DedavI echo\r\n");

    while (1) {
        if (Usart_Data_Ready()) {
            c = Usart_Read();
            Usart_Write(c);
            echoed++;
            PORTB = echoed;
        }
    }
}
