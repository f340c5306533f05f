/* The K22, K80 and K90 parts: the ADCON2 layout with a 5-bit channel field (CHS4..CHS0 in
   ADCON0 bits 6..2), so channels 16 to 31 (the upper AN pins and the internal channels) are
   selected as the hardware does. ADCON1 = 00h selects VDD and VSS; the pins stay as the ANSEL
   registers have them. */
#define ADC_LAST_CHANNEL 31
#include "adc_adcon2.c"
