/* A/D converter with an 8-bit result in ADRES, a 4-bit channel field (CHS3..CHS0 in ADCON0
   bits 5..2), GO at bit 1 and the clock in ADCON1 bits 6..4: the P16F72x and P16F707.
   Adc_Read sets VDD as reference, converts one channel at Fosc/32 and returns the 8-bit result
   (0..255); a channel beyond the field returns 0xFFFF and leaves the converter as it was. The
   pins stay as the ANSEL registers have them (analog from reset). */

unsigned int Adc_Read(unsigned char channel)
{
  unsigned char wait;
  if (channel > 15)
    return 0xFFFF;
  ADCON1 = 0x20;                   /* Fosc/32, VDD as reference */
  ADCON0 = (channel << 2) | 0x01;  /* the channel, converter on */
  for (wait = 0; wait < 20; wait++)
    ;                              /* the holding capacitor charges (over 20 us at 20 MHz) */
  ADCON0 = ADCON0 | 0x02;          /* GO */
  while (ADCON0 & 0x02)
    ;
  return ADRES;
}
