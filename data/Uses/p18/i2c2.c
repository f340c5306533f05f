/* The I2C master on the second MSSP: the PIC16 source with the second module's registers,
   its routines named I2C2_. A unit of its own, listed only on chips with the module, as the
   first module's unit has to build on chips without these registers. */
#define I2C_SECOND_MODULE
#define SSP_CON1 SSP2CON1
#define SSP_CON2 SSP2CON2
#define SSP_STAT SSP2STAT
#define SSP_BUF SSP2BUF
#include "../p16/i2c.c"
