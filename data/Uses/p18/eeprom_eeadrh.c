/* The data EEPROM beyond 256 bytes (1024 on the P18F4620 and the K22 and K80 parts): the PIC16
   source with a two-byte address whose high byte goes to EEADRH. A unit of its own, listed on
   those chips in place of eeprom, as EEADRH exists only there. */
#define EEPROM_WIDE
#include "../p16/eeprom.c"
