/* Hardware USART: 8 data bits, no parity, one stop bit, asynchronous.
   The Usart_Init built-in sets the baud-rate register and BRGH from the project clock before it
   calls Usart_init, so Usart_init leaves both alone. The TX and RX pins stay inputs as they come
   out of reset: the serial port drives them itself once SPEN is set.
   Bits are written as numbers, not by the definition's names: those are folded into the unit,
   which serves every device of the family, while the registers are found by name when it is
   linked. TXIF and RCIF are bits 4 and 5 of PIR1 on every device with this USART. */

void Usart_init(void)
{
  TXSTA = (TXSTA & 0x04) | 0x20;  /* keep BRGH; asynchronous, 8 bits, transmitter on */
  RCSTA = 0x90;                   /* port on, continuous receive */
}

unsigned char Usart_Data_Ready(void)
{
  if (RCSTA & 0x06) {
    /* a framing or overrun error stops the receiver; restarting it drops the bad byte */
    RCSTA = RCSTA & 0xEF;
    RCSTA = RCSTA | 0x10;
    return 0;
  }
  return (PIR1 >> 5) & 1;
}

unsigned char Usart_Read(void)
{
  return RCREG;
}

void Usart_Write(unsigned char data)
{
  while ((PIR1 & 0x10) == 0)
    ;
  TXREG = data;
}

void Usart_Write_Text(unsigned char *text)
{
  while (*text) {
    Usart_Write(*text);
    text++;
  }
}
