/* A/D converter of the 8-pin P12F6xx parts without ADCON1: ADFM and VCFG in ADCON0 above a
   channel field from bit 2 (CHS2..CHS0 in bits 4..2 here), GO at bit 1, the clock in ANSEL bits
   6..4 beside the pins' analog selection: the P12F683, P12F615, P12F617. Adc_Read sets VDD as
   reference, converts one channel at Fosc/32 and returns the right-justified 10-bit result; a
   channel beyond the field returns 0xFFFF and leaves the converter as it was. The pins keep
   their analog selection (analog from reset). adc_f675.c builds the same code for a 2-bit
   field. */

#ifndef ADC_LAST_CHANNEL
#define ADC_LAST_CHANNEL 7
#endif

unsigned int Adc_Read(unsigned char channel)
{
  unsigned char wait;
  if (channel > ADC_LAST_CHANNEL)
    return 0xFFFF;
  ANSEL = (ANSEL & 0x0F) | 0x20;   /* Fosc/32; the ANS bits as they were */
  ADCON0 = (channel << 2) | 0x81;  /* right-justified, VDD, the channel, converter on */
  for (wait = 0; wait < 20; wait++)
    ;                              /* the holding capacitor charges (over 20 us at 20 MHz) */
  ADCON0 = ADCON0 | 0x02;          /* GO */
  while (ADCON0 & 0x02)
    ;
  return ((unsigned int)ADRESH << 8) | ADRESL;
}
