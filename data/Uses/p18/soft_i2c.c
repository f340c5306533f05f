/* The PIC18 software I2C master: the PIC16 source with the PIC18 register layout. */
#define TRIS_OFFSET 0x12
#include "../p16/soft_i2c.c"
