/* The 8-bit converter with a 2-bit channel field (CHS1..CHS0 in ADCON0 bits 4..3): the P16C71,
   P12C67x and the like. Channels above 3 would set an unimplemented bit and convert AN0..AN3
   again, so they return 0xFFFF. */
#define ADC_LAST_CHANNEL 3
#include "adc_adres.c"
