/* The PIC18 build of the unit: the port's address takes two bytes, TRISx lies 0x12 above
   PORTx, and the loops use INDF0, RRCF and BRA (a skipped BRA takes the cycles of a skipped
   GOTO on the PIC16). */
#define SU_PIC18
#define SU_INDF INDF0
#define SU_RRF RRCF
#define SU_JUMP BRA
#define SU_TRIS_OFFSET 0x12
unsigned int Port_Address;
#include "../p16/soft_uart.c"
