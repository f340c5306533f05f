/* A/D converter of the PIC18 J parts without ADCON2 (the P18F46J11, P18F46J50, P18F87J11 and
   the like): justification, acquisition time and clock in ADCON1, the references above a 4-bit
   channel field (CHS3..CHS0 in ADCON0 bits 5..2), GO at bit 1. Adc_Read sets VDD and VSS as
   references, converts one channel at Fosc/64 after 12 TAD of acquisition and returns the
   right-justified 10-bit result; a channel beyond the field returns 0xFFFF and leaves the
   converter as it was. The pins stay as ANCON0 and ANCON1 have them (analog from reset). */

unsigned int Adc_Read(unsigned char channel)
{
  unsigned char wait;
  if (channel > 15)
    return 0xFFFF;
  ADCON1 = 0xAE;                   /* right-justified, no calibration, 12 TAD, Fosc/64 */
  ADCON0 = (channel << 2) | 0x01;  /* VDD and VSS, the channel, converter on */
  for (wait = 0; wait < 20; wait++)
    ;                              /* the holding capacitor settles after the channel switch */
  ADCON0 = ADCON0 | 0x02;          /* GO; the acquisition time runs before the conversion */
  while (ADCON0 & 0x02)
    ;
  return ((unsigned int)ADRESH << 8) | ADRESL;
}
