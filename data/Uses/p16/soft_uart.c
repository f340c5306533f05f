/* Software UART on any two pins of one port: 8 data bits, no parity, one stop bit, the least
   significant bit first. The Soft_Uart_Init built-in stores the pins into ___soft_uart_RX and
   ___soft_uart_TX, the port's address into Port_Address and its direction register's into
   Tris_Address, the polarity into InvertMaskRd and InvertMaskWr, and calls SU_Internal with the
   bit time in units of ten instruction cycles.

   The bit loops are assembly of fixed length, 10 * B + 4 cycles a bit: within 2 % of the bit
   time for 9600 baud from 4 MHz up. Assembly gets no bank selection, so the loops keep their
   state in scratch registers (reachable from every bank) and reach this unit's RAM and the
   port only through the indirect register. On the PIC16 a port may lie in bank 2 or 3: the
   loops set IRP from the address's high byte and clear it again, as compiled code expects. */

#ifndef SU_PIC18
#define SU_INDF INDF
#define SU_RRF RRF
#define SU_JUMP GOTO
#endif

unsigned int Port_Address;
unsigned int Tris_Address;

unsigned char InvertMaskRd;
unsigned char InvertMaskWr;
const unsigned char ___soft_uart_RX = 0;
const unsigned char ___soft_uart_TX = 0;

/* 0, 1: the frame being sent (start bit, 8 data bits, stop bit, least significant first);
   2: TX mask; 3: its complement; 4: the bit-loop count B - 1; 5, 6: the port's address (the
   direction register's while SU_Update sets it); 7: RX mask; 8: 255 when the received line is
   inverted, else 0 */
unsigned char __su[9];

/* The pins the linker stored: RX in the high nibble, TX in the low one. */
unsigned char SU_Pins(void)
{
  asm {
    MOVLW	___soft_uart_RX
    MOVWF	STACK_0
    SWAPF	STACK_0, 1
    MOVLW	___soft_uart_TX
    IORWF	STACK_0, 1
  }
}

void SU_Load(void);

/* The register at __su[5], __su[6] becomes (its value & __su[3]) | __su[0]. */
void SU_Update(void)
{
  SU_Load();
  asm {
    MOVF	SU_INDF, 0
    ANDWF	STACK_3, 0
    IORWF	STACK_0, 0
    MOVWF	SU_INDF
#ifndef SU_PIC18
    BCF	STATUS, 7
#endif
  }
}

void SU_Internal(unsigned char time)
{
  unsigned char pins;
  pins = SU_Pins();
  __su[2] = 1 << (pins & 7);
  __su[3] = ~__su[2];
  __su[7] = 1 << ((pins >> 4) & 7);
  __su[8] = InvertMaskRd ? 255 : 0;
  if (time < 2)
    time = 2;  /* a rate beyond the loops: too fast, but the loops still end */
  __su[4] = time - 1;
  /* the line idles at its stop level before TX becomes an output, RX an input */
  __su[0] = InvertMaskWr ? 0 : __su[2];
  __su[5] = Port_Address;
  __su[6] = Port_Address >> 8;
  SU_Update();
  __su[0] = __su[7];
  __su[5] = Tris_Address;
  __su[6] = Tris_Address >> 8;
  SU_Update();
  __su[5] = Port_Address;
  __su[6] = Port_Address >> 8;
}

/* Loads the scratch registers from __su and points the indirect register at the port. */
void SU_Load(void)
{
  asm {
#ifdef SU_PIC18
    MOVFF	___su+0, STACK_0
    MOVFF	___su+1, STACK_1
    MOVFF	___su+2, STACK_2
    MOVFF	___su+3, STACK_3
    MOVFF	___su+4, STACK_4
    MOVFF	___su+7, STACK_5
    MOVFF	___su+8, STACK_6
    MOVFF	___su+5, FSR0L
    MOVFF	___su+6, FSR0H
#else
    MOVLW	___su
    MOVWF	FSR
    BCF	STATUS, 7
    MOVLW	@___su
    IORLW	0
    BTFSS	STATUS, 2
    BSF	STATUS, 7
    MOVF	INDF, 0
    MOVWF	STACK_0
    INCF	FSR, 1
    MOVF	INDF, 0
    MOVWF	STACK_1
    INCF	FSR, 1
    MOVF	INDF, 0
    MOVWF	STACK_2
    INCF	FSR, 1
    MOVF	INDF, 0
    MOVWF	STACK_3
    INCF	FSR, 1
    MOVF	INDF, 0
    MOVWF	STACK_4
    INCF	FSR, 1
    MOVF	INDF, 0
    MOVWF	STACK_8
    INCF	FSR, 1
    MOVF	INDF, 0
    MOVWF	STACK_9
    INCF	FSR, 1
    MOVF	INDF, 0
    MOVWF	STACK_5
    INCF	FSR, 1
    MOVF	INDF, 0
    MOVWF	STACK_6
    MOVF	STACK_8, 0
    MOVWF	FSR
    BCF	STATUS, 7
    BTFSC	STACK_9, 0
    BSF	STATUS, 7
#endif
  }
}

/* Sends the frame in STACK_1:STACK_0, ten bits of 10 * B + 4 cycles each. */
void SU_Send(void)
{
  SU_Load();
  asm {
    MOVLW	10
    MOVWF	STACK_9
  su_send_bit:
    MOVF	SU_INDF, 0
    ANDWF	STACK_3, 0
    BTFSC	STACK_0, 0
    IORWF	STACK_2, 0
    MOVWF	SU_INDF
    SU_RRF	STACK_1, 1
    SU_RRF	STACK_0, 1
    MOVF	STACK_4, 0
    MOVWF	STACK_7
  su_send_wait:
    NOP
    NOP
    NOP
    NOP
    NOP
    NOP
    NOP
    DECFSZ	STACK_7, 1
    SU_JUMP	su_send_wait
    NOP
    NOP
    NOP
    DECFSZ	STACK_9, 1
    SU_JUMP	su_send_bit
#ifndef SU_PIC18
    BCF	STATUS, 7
#endif
  }
}

/* Waits about 255 bit times for a start bit, then samples nine bits in their middles.
   Result: bits 7..15 the samples (data least significant first, then the stop bit), bit 16
   set on a time-out. */
unsigned long SU_Receive(void)
{
  SU_Load();
  asm {
    CLRF	STACK_0
    CLRF	STACK_1
    CLRF	STACK_2
    CLRF	STACK_3
    MOVLW	255
    MOVWF	STACK_8
  su_idle_outer:
    MOVF	STACK_4, 0
    MOVWF	STACK_9
  su_idle:
    MOVF	SU_INDF, 0
    XORWF	STACK_6, 0
    ANDWF	STACK_5, 0
    BTFSC	STATUS, 2
    SU_JUMP	su_start
    NOP
    DECFSZ	STACK_9, 1
    SU_JUMP	su_idle
    DECFSZ	STACK_8, 1
    SU_JUMP	su_idle_outer
    INCF	STACK_2, 1
    SU_JUMP	su_done
  su_start:
    BCF	STATUS, 0
    SU_RRF	STACK_4, 0
    MOVWF	STACK_7
    INCF	STACK_7, 1
  su_half:
    NOP
    NOP
    NOP
    NOP
    NOP
    NOP
    NOP
    DECFSZ	STACK_7, 1
    SU_JUMP	su_half
    MOVLW	9
    MOVWF	STACK_9
  su_receive_bit:
    MOVF	STACK_4, 0
    MOVWF	STACK_7
  su_receive_wait:
    NOP
    NOP
    NOP
    NOP
    NOP
    NOP
    NOP
    DECFSZ	STACK_7, 1
    SU_JUMP	su_receive_wait
    NOP
    NOP
    BCF	STATUS, 0
    MOVF	SU_INDF, 0
    XORWF	STACK_6, 0
    ANDWF	STACK_5, 0
    BTFSS	STATUS, 2
    BSF	STATUS, 0
    SU_RRF	STACK_1, 1
    SU_RRF	STACK_0, 1
    DECFSZ	STACK_9, 1
    SU_JUMP	su_receive_bit
  su_done:
#ifndef SU_PIC18
    BCF	STATUS, 7
#endif
  }
}

void Soft_Uart_Write(unsigned short data)
{
  unsigned int frame;
  frame = ((unsigned int)data << 1) | 0x200;
  if (InvertMaskWr)
    frame = frame ^ 0x3FF;
  __su[0] = frame;
  __su[1] = frame >> 8;
  SU_Send();
}

/* 1 with the byte in *received; 0 on a time-out (nothing stored) or when the stop bit is
   missing (the byte is stored all the same). */
unsigned short Soft_Uart_Read(unsigned short *received)
{
  unsigned long r;
  r = SU_Receive();
  if (r >> 16)
    return 0;
  *received = (unsigned char)((unsigned int)r >> 7);
  return ((unsigned int)r >> 15) & 1;
}
