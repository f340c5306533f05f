/* The PIC18 MSSP I2C master: the PIC16 source with the PIC18 register names; the devices
   whose only MSSP names are numbered have them here. */
#if defined(P18F65J94) || defined(P18F66J94) || defined(P18F66J99) || defined(P18F67J94) || \
    defined(P18F85J94) || defined(P18F86J94) || defined(P18F86J99) || defined(P18F87J94) || \
    defined(P18F95J94) || defined(P18F96J94) || defined(P18F96J99) || defined(P18F97J94)
#define SSP_CON1 SSP1CON1
#define SSP_CON2 SSP1CON2
#define SSP_STAT SSP1STAT
#define SSP_BUF SSP1BUF
#else
#define SSP_CON1 SSPCON1
#define SSP_CON2 SSPCON2
#define SSP_STAT SSPSTAT
#define SSP_BUF SSPBUF
#endif
#include "../p16/i2c.c"
