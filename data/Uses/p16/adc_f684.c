/* The P16F6xx converter with a 3-bit channel field (CHS2..CHS0 in ADCON0 bits 4..2): the
   P16F684, P16F676, P16F688 and the P16F91x. Bit 5 above the field is unimplemented or, on the
   P16F91x, VCFG0 (an external reference), so channels above 7 return 0xFFFF. */
#define ADC_LAST_CHANNEL 7
#include "adc_f690.c"
