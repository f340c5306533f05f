/* Internal data EEPROM. A write waits for the one before it, enables
   writes, runs the unlock sequence 55h, AAh with interrupts held off, and waits for its own end,
   so a read straight after it sees the new byte. With EEPROM_WIDE (chips with more than 256 bytes)
   the address takes two bytes, its high one in EEADRH; the bits above the EEPROM's size are
   ignored by the chip, so an address past the end wraps. */

#ifdef EEPROM_WIDE
#define EEPROM_ADDRESS unsigned int
#else
#define EEPROM_ADDRESS unsigned char
#endif

unsigned char Eeprom_Read(EEPROM_ADDRESS address)
{
  while (EECON1 & 0x02)
    ;
  EEADR = address;
#ifdef EEPROM_WIDE
  EEADRH = address >> 8;
#endif
  EECON1 = 0x01;  /* data memory, read */
  return EEDATA;
}

void Eeprom_Write(EEPROM_ADDRESS address, unsigned char data)
{
  unsigned char interrupts;
  while (EECON1 & 0x02)
    ;
  EEADR = address;
#ifdef EEPROM_WIDE
  EEADRH = address >> 8;
#endif
  EEDATA = data;
  interrupts = INTCON & 0x80;
  INTCON = INTCON & 0x7F;
  /* Data memory, writes enabled. Assembly gets no bank selection of its own: this access,
     last before it, leaves the bank of EECON1 and EECON2 selected. The chip starts the write
     only for the five instructions in a row. */
  EECON1 = 0x04;
  asm {
    MOVLW	0x55
    MOVWF	EECON2
    MOVLW	0xAA
    MOVWF	EECON2
    BSF	EECON1, 1
  }
  INTCON = INTCON | interrupts;
  while (EECON1 & 0x02)
    ;
  EECON1 = 0;  /* writes disabled again */
}
