/* A/D converter of the P16F6xx layout: ADFM and the reference in ADCON0 above a channel field
   from bit 2 (CHS3..CHS0 in bits 5..2 here), GO at bit 1, the clock in ADCON1 bits 6..4: the
   P16F690, P16F616, P16F785, P12F752 and the like. Adc_Read sets VDD and VSS as references,
   converts one channel at Fosc/32 and returns the right-justified 10-bit result; a channel
   beyond the field returns 0xFFFF and leaves the converter as it was. The pins stay as ANSEL
   has them (analog from reset). adc_f684.c builds the same code for a 3-bit field. */

#ifndef ADC_LAST_CHANNEL
#define ADC_LAST_CHANNEL 15
#endif

unsigned int Adc_Read(unsigned char channel)
{
  unsigned char wait;
  if (channel > ADC_LAST_CHANNEL)
    return 0xFFFF;
  ADCON1 = 0x20;                   /* Fosc/32 */
  ADCON0 = (channel << 2) | 0x81;  /* right-justified, VDD, the channel, converter on */
  for (wait = 0; wait < 20; wait++)
    ;                              /* the holding capacitor charges (over 20 us at 20 MHz) */
  ADCON0 = ADCON0 | 0x02;          /* GO */
  while (ADCON0 & 0x02)
    ;
  return ((unsigned int)ADRESH << 8) | ADRESL;
}
