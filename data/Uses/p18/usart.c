/* The PIC18 build of the unit: the registers and the code are those of the PIC16 one, and
   the routines of a second USART. */
#define USART_SECOND
#include "../p16/usart.c"
