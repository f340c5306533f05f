/* The PIC18 build of the unit: the registers and the code are those of the PIC16 one. */
#include "../p16/eeprom.c"
