/* The P18F2xK50/45K50: the ADCON2 layout with a 5-bit channel field (ADCON0 bits 6..2, which
   these parts' definitions leave unnamed). Channels 28 to 31 are the internal ones (the
   temperature indicator, the DAC, the fixed reference). ADCON1 = 00h selects VDD and VSS; the
   pins stay as the ANSEL registers have them (analog from reset). */
#define ADC_LAST_CHANNEL 31
#include "adc_adcon2.c"
