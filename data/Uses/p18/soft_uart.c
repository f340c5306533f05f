/* The PIC18 build of the unit: the loops use INDF0 (FSR0 reaches every bank), RRCF and BRA (a
   skipped BRA takes the cycles of a skipped GOTO on the PIC16). */
#define SU_PIC18
#define SU_INDF INDF0
#define SU_RRF RRCF
#define SU_JUMP BRA
#include "../p16/soft_uart.c"
