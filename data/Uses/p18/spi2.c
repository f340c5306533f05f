/* The SPI master on the second MSSP: the PIC16 source with the second module's registers, its
   routines named SPI2_. A unit of its own, listed only on chips with the module, as the first
   module's unit has to build on chips without these registers. */
#define SPI_SECOND_MODULE
#define SSP_CON1 SSP2CON1
#define SSP_CON2 SSP2CON2
#define SSP_STAT SSP2STAT
#define SSP_BUF SSP2BUF
#include "../p16/spi.c"
