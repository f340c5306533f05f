/* The PIC18 4-bit LCD library: the PIC16 source with the PIC18 register layout. */
#define TRIS_OFFSET 0x12
#define LAT_OFFSET 9
#include "../p16/lcd.c"
