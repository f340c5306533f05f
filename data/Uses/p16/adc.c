/* A/D converter of the ADCON0/ADCON1 layout with a 3-bit channel field (CHS2..CHS0 in ADCON0
   bits 5..3). Adc_Read makes AN0..AN7 analog inputs with VDD and VSS as references, converts
   one channel at Fosc/32 and returns the 10-bit result; a channel beyond the field returns
   0xFFFF and leaves the converter as it was. Devices whose converter has another layout do not
   list the unit. */

unsigned int Adc_Read(unsigned char channel)
{
  unsigned char wait;
  if (channel > 7)
    return 0xFFFF;
  ADCON1 = 0x80;                   /* right-justified result, all channels analog */
  ADCON0 = (channel << 3) | 0x81;  /* Fosc/32, the channel, converter on */
  for (wait = 0; wait < 20; wait++)
    ;                              /* the holding capacitor charges (over 20 us at 20 MHz) */
  ADCON0 = ADCON0 | 0x04;          /* GO */
  while (ADCON0 & 0x04)
    ;
  return ((unsigned int)ADRESH << 8) | ADRESL;
}
