/* A/D converter of the P18F2331/2431/4331/4431: the channels come in four groups (A: AN0, AN4,
   AN8; B: AN1, AN5; C: AN2, AN6; D: AN3, AN7), ACMOD in ADCON0 bits 3..2 picks the group in
   single-channel mode and ADCHS the group's pin (GASEL bits 1..0, GCSEL 3..2, GBSEL 5..4,
   GDSEL 7..6). Adc_Read turns the FIFO and the triggers off, sets VDD and VSS as references,
   converts one channel at Fosc/64 after 12 TAD of acquisition and returns the right-justified
   10-bit result; a channel above AN8 returns 0xFFFF and leaves the converter as it was. The
   pins stay as ANSEL0 and ANSEL1 have them. */

unsigned int Adc_Read(unsigned char channel)
{
  unsigned char wait, group, pin;
  if (channel > 8)
    return 0xFFFF;
  group = channel & 3;
  pin = channel >> 2;              /* 0, 1 or 2 within the group */
  ADCON1 = 0x00;                   /* VDD and VSS, FIFO off */
  ADCON3 = 0x00;                   /* no trigger starts a conversion */
  ADCON2 = 0xB6;                   /* right-justified, 12 TAD acquisition, Fosc/64 */
  if (group == 0)
    ADCHS = pin;                   /* GASEL */
  else if (group == 1)
    ADCHS = pin << 4;              /* GBSEL */
  else if (group == 2)
    ADCHS = pin << 2;              /* GCSEL */
  else
    ADCHS = pin << 6;              /* GDSEL */
  ADCON0 = (group << 2) | 0x01;    /* single shot, single channel of the group, converter on */
  for (wait = 0; wait < 20; wait++)
    ;                              /* the holding capacitor settles after the channel switch */
  ADCON0 = ADCON0 | 0x02;          /* GO; the acquisition time runs before the conversion */
  while (ADCON0 & 0x02)
    ;
  return ((unsigned int)ADRESH << 8) | ADRESL;
}
