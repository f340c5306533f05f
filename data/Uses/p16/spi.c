/* SPI master on the MSSP module. The module drives the pins but does not set their direction:
   the program makes SCK and SDO outputs and SDI an input (on the P16F877A and P18F452 RC3, RC5
   and RC4) before SPI_Init. Every transfer waits for its byte to be shifted out and in. The
   second module's unit includes this file with SPI_SECOND_MODULE and that module's register
   names defined: the same routines named SPI2_, sharing the first unit's constants. */

/* The module's registers; a family's or a device's own names are defined before this file is
   included. */
#ifndef SSP_CON1
#define SSP_CON1 SSPCON
#define SSP_CON2 SSPCON2
#define SSP_STAT SSPSTAT
#define SSP_BUF SSPBUF
#endif

#ifdef SPI_SECOND_MODULE
#define SPI_NAME(routine) SPI2_##routine
#else
#define SPI_NAME(routine) SPI_##routine

/* SPI_Init_Advanced's choices, ORed into SSPCON (clock, idle level) and SSP_STAT (sample, edge). */
const unsigned char _SPI_MASTER_OSC_DIV4 = 0x00;
const unsigned char _SPI_MASTER_OSC_DIV16 = 0x01;
const unsigned char _SPI_MASTER_OSC_DIV64 = 0x02;
const unsigned char _SPI_MASTER_TMR2 = 0x03;
const unsigned char _SPI_DATA_SAMPLE_MIDDLE = 0x00;
const unsigned char _SPI_DATA_SAMPLE_END = 0x80;
const unsigned char _SPI_CLK_IDLE_LOW = 0x00;
const unsigned char _SPI_CLK_IDLE_HIGH = 0x10;
const unsigned char _SPI_ACTIVE_2_IDLE = 0x40;
const unsigned char _SPI_IDLE_2_ACTIVE = 0x00;
#endif

/* Master at a quarter of the instruction clock's input, clock idle low, data changing on the
   falling edge and sampled in the middle (mode 0). */
void SPI_NAME(Init)(void)
{
  SSP_CON1 = 0;
  SSP_STAT = 0x40;
  SSP_CON1 = 0x20;
}

/* A master clock above 3 is not a master mode: it is taken as 0, so the module never waits for
   a clock that will not come. */
void SPI_NAME(Init_Advanced)(unsigned char master, unsigned char data_sample, unsigned char clock_idle,
                       unsigned char transmit_edge)
{
  if (master > 3)
    master = 0;
  SSP_CON1 = 0;
  SSP_STAT = (data_sample & 0x80) | (transmit_edge & 0x40);
  SSP_CON1 = 0x20 | (clock_idle & 0x10) | master;
}

/* Sends `buffer` and returns the byte shifted in meanwhile. */
unsigned char SPI_NAME(Read)(unsigned char buffer)
{
  SSP_BUF = buffer;
  while ((SSP_STAT & 0x01) == 0)
    ;
  return SSP_BUF;
}

void SPI_NAME(Write)(unsigned char data_)
{
  unsigned char dummy;
  SSP_BUF = data_;
  while ((SSP_STAT & 0x01) == 0)
    ;
  dummy = SSP_BUF;
}
