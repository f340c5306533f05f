/* Software SPI master, mode 0, on any three pins of one port: the clock idles low, data out
   changes while it is low and data in is read at its rising edge; most significant bit first.
   Soft_SPI_Config stores the pin numbers into ____rxsh (data in), ____txsh (data out) and
   ____clksh (clock) when the program is linked and hands the port to soft_spi_init. Outputs are
   written through the latch (LATx on a PIC18), inputs read from the port. */

#ifndef TRIS_OFFSET
#define TRIS_OFFSET 0x80
#endif
#ifndef LAT_OFFSET
#define LAT_OFFSET 0
#endif

const unsigned char ____rxsh = 0;
const unsigned char ____txsh = 0;
const unsigned char ____clksh = 0;

unsigned char *__sspi_port;
unsigned char *__sspi_lat;
unsigned char __sspi_in;
unsigned char __sspi_out;
unsigned char __sspi_clk;

void soft_spi_init(unsigned char *port)
{
  unsigned char *tris;
  __sspi_port = port;
  __sspi_lat = port + LAT_OFFSET;
  tris = port + TRIS_OFFSET;
  asm {
    MOVLW	____rxsh
    MOVWF	___sspi_in
    MOVLW	____txsh
    MOVWF	___sspi_out
    MOVLW	____clksh
    MOVWF	___sspi_clk
  }
  __sspi_in = 1 << __sspi_in;
  __sspi_out = 1 << __sspi_out;
  __sspi_clk = 1 << __sspi_clk;
  *__sspi_lat &= ~(__sspi_out | __sspi_clk);
  *tris &= ~(__sspi_out | __sspi_clk);
  *tris |= __sspi_in;
}

/* Sends `buffer` and returns the byte read meanwhile. */
unsigned char Soft_SPI_Read(unsigned char buffer)
{
  unsigned char i, received;
  received = 0;
  for (i = 0; i < 8; i++) {
    if (buffer & 0x80)
      *__sspi_lat |= __sspi_out;
    else
      *__sspi_lat &= ~__sspi_out;
    buffer <<= 1;
    *__sspi_lat |= __sspi_clk;
    received <<= 1;
    if (*__sspi_port & __sspi_in)
      received |= 1;
    *__sspi_lat &= ~__sspi_clk;
  }
  return received;
}

void Soft_SPI_Write(unsigned char data_)
{
  Soft_SPI_Read(data_);
}
