/* A/D converter of the P10F320/322: the clock (bits 7..5), a 3-bit channel field (bits 4..2),
   GO and ADON in one ADCON register, an 8-bit result in ADRES. Adc_Read converts one channel at
   Fosc/32 with VDD as reference and returns the 8-bit result (0..255; channels 6 and 7 are the
   temperature indicator and the fixed reference); a channel beyond the field returns 0xFFFF and
   leaves the converter as it was. The pins stay as ANSELA has them (analog from reset). */

unsigned int Adc_Read(unsigned char channel)
{
  unsigned char wait;
  if (channel > 7)
    return 0xFFFF;
  ADCON = (channel << 2) | 0x41;   /* Fosc/32, the channel, converter on */
  for (wait = 0; wait < 20; wait++)
    ;                              /* the holding capacitor charges (over 20 us at 16 MHz) */
  ADCON = ADCON | 0x02;            /* GO */
  while (ADCON & 0x02)
    ;
  return ADRES;
}
