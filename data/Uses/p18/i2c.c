/* The PIC18 MSSP I2C master: the PIC16 source with the PIC18 register names. Parts that name
   the module's registers otherwise have these names too in their device definitions. */
#define SSP_CON1 SSPCON1
#define SSP_CON2 SSPCON2
#define SSP_STAT SSPSTAT
#define SSP_BUF SSPBUF
#include "../p16/i2c.c"
