/* A/D converter with an 8-bit result in ADRES and a 3-bit channel field (CHS2..CHS0 in ADCON0
   bits 5..3), GO at bit 2: the P16F7x, P16C7x and the like. Adc_Read makes every AN pin an
   analog input with VDD as reference, converts one channel at Fosc/32 and returns the 8-bit
   result (0..255); a channel beyond the field returns 0xFFFF and leaves the converter as it
   was. adc_c71.c builds the same code for a 2-bit field. */

#ifndef ADC_LAST_CHANNEL
#define ADC_LAST_CHANNEL 7
#endif

unsigned int Adc_Read(unsigned char channel)
{
  unsigned char wait;
  if (channel > ADC_LAST_CHANNEL)
    return 0xFFFF;
  ADCON1 = 0x00;                   /* every AN pin analog, VDD as reference */
  ADCON0 = (channel << 3) | 0x81;  /* Fosc/32, the channel, converter on */
  for (wait = 0; wait < 20; wait++)
    ;                              /* the holding capacitor charges (over 20 us at 20 MHz) */
  ADCON0 = ADCON0 | 0x04;          /* GO */
  while (ADCON0 & 0x04)
    ;
  return ADRES;
}
