/* The P12F675: the P12F683 layout with a 2-bit channel field (CHS1..CHS0 in ADCON0 bits 3..2).
   Channels above 3 would set an unimplemented bit and convert AN0..AN3 again, so they return
   0xFFFF. */
#define ADC_LAST_CHANNEL 3
#include "adc_f683.c"
