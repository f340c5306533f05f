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

/* Usart_Init1 sets the same registers under their second names. */
void Usart_init1(void)
{
  TXSTA = (TXSTA & 0x04) | 0x20;
  RCSTA = 0x90;
}

#ifdef USART_SECOND
/* The second USART of a PIC18 (TX2IF and RC2IF are bits 4 and 5 of PIR3). Its registers are
   named only in assembly, so the unit builds for chips without it; calling these there is
   stopped by the compiler. They all lie in the access bank. */

void Usart_init2(void)
{
  asm {
    MOVLW	0x04
    ANDWF	TXSTA2, 0
    IORLW	0x20
    MOVWF	TXSTA2
    MOVLW	0x90
    MOVWF	RCSTA2
  }
}

unsigned char Usart_Data_Ready2(void)
{
  asm {
    CLRF	STACK_0
    MOVLW	0x06
    ANDWF	RCSTA2, 0
    BZ	usart2_clean
    BCF	RCSTA2, 4
    BSF	RCSTA2, 4
    BRA	usart2_ready_end
  usart2_clean:
    BTFSC	PIR3, 5
    INCF	STACK_0, 1
  usart2_ready_end:
  }
}

unsigned char Usart_Read2(void)
{
  asm {
    MOVFF	RCREG2, STACK_0
  }
}

void Usart_Write2(unsigned char data)
{
  asm {
  usart2_wait:
    BTFSS	PIR3, 4
    BRA	usart2_wait
    MOVFF	FARG_Usart_Write2, TXREG2
  }
}

void Usart_Write_Text2(unsigned char *text)
{
  while (*text) {
    Usart_Write2(*text);
    text++;
  }
}
#endif
