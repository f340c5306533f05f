/* Software I2C master on any two pins of one port. The bus is open-drain: a line is pulled low
   by making its pin an output with the latch at 0, and released (pulled high by the bus
   resistor) by making it an input. The latch is cleared again before every pull, because a
   read-modify-write of the port by other code may have copied a released line's 1 into it.
   Soft_I2C_Config stores the pin numbers into ____sdai2c and ____scli2c when the program is
   linked and hands the port to soft_i2c_init. Standard mode: at least 5 us per half clock. */

#ifndef TRIS_OFFSET
#define TRIS_OFFSET 0x80
#endif

const unsigned char ____sdai2c = 0;
const unsigned char ____scli2c = 0;

unsigned char *__si2c_port;
unsigned char *__si2c_tris;
unsigned char __si2c_sda;
unsigned char __si2c_scl;

static void si2c_sda_low(void)
{
  *__si2c_port &= ~__si2c_sda;
  *__si2c_tris &= ~__si2c_sda;
}

static void si2c_sda_release(void)
{
  *__si2c_tris |= __si2c_sda;
}

static void si2c_scl_low(void)
{
  *__si2c_port &= ~__si2c_scl;
  *__si2c_tris &= ~__si2c_scl;
}

/* A slave may hold the clock low to stretch it: wait until the line is really high, but not for
   ever (200 polls of 5 us or more), so that a bus without its pull-ups cannot hang the
   program. 1 when the clock rose. */
static unsigned char si2c_scl_release(void)
{
  unsigned char n;
  *__si2c_tris |= __si2c_scl;
  for (n = 0; n < 200 && (*__si2c_port & __si2c_scl) == 0; n++)
    Delay_us(5);
  Delay_us(4);
  return n < 200;
}

void soft_i2c_init(unsigned char *port)
{
  __si2c_port = port;
  __si2c_tris = port + TRIS_OFFSET;
  asm {
    MOVLW	____sdai2c
    MOVWF	___si2c_sda
    MOVLW	____scli2c
    MOVWF	___si2c_scl
  }
  __si2c_sda = 1 << __si2c_sda;
  __si2c_scl = 1 << __si2c_scl;
  *__si2c_port &= ~(__si2c_sda | __si2c_scl);
  *__si2c_tris |= __si2c_sda | __si2c_scl;
}

/* Start (also a repeated start): SDA falls while SCL is high. */
void Soft_I2C_Start(void)
{
  si2c_sda_release();
  Delay_us(4);
  si2c_scl_release();
  si2c_sda_low();
  Delay_us(4);
  si2c_scl_low();
}

/* Stop: SDA rises while SCL is high. */
void Soft_I2C_Stop(void)
{
  si2c_sda_low();
  si2c_scl_release();
  si2c_sda_release();
  Delay_us(4);
}

/* Sends a byte, most significant bit first; 0 when the slave acknowledged it, 1 when not. */
unsigned char Soft_I2C_Write(unsigned char data_)
{
  unsigned char i, ack;
  for (i = 0; i < 8; i++) {
    if (data_ & 0x80)
      si2c_sda_release();
    else
      si2c_sda_low();
    Delay_us(1);
    si2c_scl_release();
    si2c_scl_low();
    data_ <<= 1;
  }
  si2c_sda_release();
  Delay_us(1);
  /* a clock that never rose is no acknowledge either */
  ack = 1;
  if (si2c_scl_release() && (*__si2c_port & __si2c_sda) == 0)
    ack = 0;
  si2c_scl_low();
  return ack;
}

/* Receives a byte; ack non-zero acknowledges it (more bytes wanted), 0 ends the read. */
unsigned char Soft_I2C_Read(unsigned char ack)
{
  unsigned char i, data_;
  data_ = 0;
  si2c_sda_release();
  for (i = 0; i < 8; i++) {
    Delay_us(1);
    si2c_scl_release();
    data_ <<= 1;
    if (*__si2c_port & __si2c_sda)
      data_ |= 1;
    si2c_scl_low();
  }
  if (ack)
    si2c_sda_low();
  Delay_us(1);
  si2c_scl_release();
  si2c_scl_low();
  si2c_sda_release();
  return data_;
}
