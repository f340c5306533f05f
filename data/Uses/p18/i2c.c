/* The PIC18 MSSP I2C master: the PIC16 source; the control register is SSPCON1 here. */
#define I2C_CON SSPCON1
#include "../p16/i2c.c"
