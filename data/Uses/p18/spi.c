/* The PIC18 MSSP SPI master: the PIC16 source; the control register is SSPCON1 here. */
#define SPI_CON SSPCON1
#include "../p16/spi.c"
