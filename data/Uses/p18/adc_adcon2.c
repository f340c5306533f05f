/* A/D converter with ADCON2 (the P18F4550, P18F4520, P18F2550 and the like): a 4-bit channel
   field (CHS3..CHS0 in ADCON0 bits 5..2), GO at bit 1, justification, acquisition time and
   clock in ADCON2. Adc_Read sets VDD and VSS as references, converts one channel at Fosc/64
   after 12 TAD of acquisition and returns the 10-bit result; a channel beyond the field returns
   0xFFFF and leaves the converter as it was. Listed instead of adc.c on these devices, so a
   program calls the same routine on either converter. adc_k50.c builds the same code for the
   5-bit field of the P18F2xK50/45K50. */

#ifndef ADC_LAST_CHANNEL
#define ADC_LAST_CHANNEL 15
#endif

unsigned int Adc_Read(unsigned char channel)
{
  unsigned char wait;
  if (channel > ADC_LAST_CHANNEL)
    return 0xFFFF;
  ADCON1 = 0x00;                   /* VDD and VSS; where ADCON1 holds PCFG, every AN pin analog */
  ADCON2 = 0xAE;                   /* right-justified, 12 TAD acquisition, Fosc/64 (TAD >= 1 us up to 64 MHz) */
  ADCON0 = (channel << 2) | 0x01;  /* the channel, converter on */
  for (wait = 0; wait < 20; wait++)
    ;                              /* the holding capacitor settles after the channel switch */
  ADCON0 = ADCON0 | 0x02;          /* GO; the acquisition time runs before the conversion */
  while (ADCON0 & 0x02)
    ;
  return ((unsigned int)ADRESH << 8) | ADRESL;
}
