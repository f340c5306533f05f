/* A/D converter of the P16F88x layout: the clock in ADCON0 bits 7..6 above a 4-bit channel
   field (CHS3..CHS0 in bits 5..2), GO at bit 1, the justification and references in ADCON1.
   Adc_Read sets VDD and VSS as references, converts one channel at Fosc/32 and returns the
   10-bit result; a channel beyond the field returns 0xFFFF and leaves the converter as it was.
   The pins stay as ANSEL and ANSELH have them (analog from reset). Listed instead of adc.c on
   these devices, so a program calls the same routine on either converter. */

unsigned int Adc_Read(unsigned char channel)
{
  unsigned char wait;
  if (channel > 15)
    return 0xFFFF;
  ADCON1 = 0x80;                   /* right-justified, VDD and VSS */
  ADCON0 = (channel << 2) | 0x81;  /* Fosc/32, the channel, converter on */
  for (wait = 0; wait < 20; wait++)
    ;                              /* the holding capacitor charges (over 20 us at 20 MHz) */
  ADCON0 = ADCON0 | 0x02;          /* GO */
  while (ADCON0 & 0x02)
    ;
  return ((unsigned int)ADRESH << 8) | ADRESL;
}
