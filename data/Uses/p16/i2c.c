/* I2C master on the MSSP module. I2C_Init(clock) loads SSPADD with the baud-rate reload for the
   project clock and then calls I2C_Init here. The SDA and SCL pins must be inputs (their TRIS
   bits set, as after reset): the module drives them itself. Every routine waits for the step it
   starts to finish, so they can be called back to back. The device definitions name bits
   I2C_START, I2C_STOP and I2C_READ, and names are compared without case: hence I2C_Send_Start,
   I2C_Send_Stop and I2C_Rd. The second module's unit includes this file with I2C_SECOND_MODULE
   and that module's register names defined: the same routines named I2C2_. */

/* The module's registers; a family's or a device's own names are defined before this file is
   included. */
#ifndef SSP_CON1
#define SSP_CON1 SSPCON
#define SSP_CON2 SSPCON2
#define SSP_STAT SSPSTAT
#define SSP_BUF SSPBUF
#endif

#ifdef I2C_SECOND_MODULE
#define I2C_NAME(routine) I2C2_##routine
#else
#define I2C_NAME(routine) I2C_##routine
#endif

/* SSP_CON2 bits */
#define I2C_SEN 0x01
#define I2C_RSEN 0x02
#define I2C_PEN 0x04
#define I2C_RCEN 0x08
#define I2C_ACKEN 0x10
#define I2C_ACKDT 0x20
#define I2C_ACKSTAT 0x40
/* SSP_STAT: a transmission is under way; the buffer is full */
#define I2C_RW 0x04
#define I2C_BF 0x01
/* PIR1: the module finished a step */
#define I2C_SSPIF 0x08

static void I2C_NAME(Wait)(unsigned char busy)
{
  while (SSP_CON2 & busy)
    ;
}

void I2C_NAME(Init)(void)
{
  SSP_STAT = 0x80;      /* slew-rate control off: standard speed */
  SSP_CON2 = 0;
  SSP_CON1 = 0x28;      /* module on, master mode with SSPADD as the reload */
}

/* 1 when the bus and the module are idle: nothing started, nothing sent. */
unsigned char I2C_NAME(Is_Idle)(void)
{
  if (SSP_CON2 & 0x1F)
    return 0;
  if (SSP_STAT & I2C_RW)
    return 0;
  return 1;
}

void I2C_NAME(Send_Start)(void)
{
  SSP_CON2 |= I2C_SEN;
  I2C_NAME(Wait)(I2C_SEN);
}

void I2C_NAME(Send_Restart)(void)
{
  SSP_CON2 |= I2C_RSEN;
  I2C_NAME(Wait)(I2C_RSEN);
}

void I2C_NAME(Send_Stop)(void)
{
  SSP_CON2 |= I2C_PEN;
  I2C_NAME(Wait)(I2C_PEN);
}

/* Sends a byte; 0 when the slave acknowledged it, 1 when not. */
unsigned char I2C_NAME(Wr)(unsigned char data_)
{
#ifdef I2C_SECOND_MODULE
  /* The second module's flag sits at different bits from chip to chip, so the unit waits on
     the module itself: BF ends with the eighth clock, R/W (transmit in progress) with the
     acknowledge clock. gpsim acknowledges every byte, so only hardware shows a NACK here. */
  SSP_BUF = data_;
  while (SSP_STAT & (I2C_BF | I2C_RW))
    ;
#else
  /* SSPIF rises after the ninth clock, once the acknowledge has been sampled; the end of
     R/W comes a bit earlier. */
  PIR1 &= ~I2C_SSPIF;
  SSP_BUF = data_;
  while ((PIR1 & I2C_SSPIF) == 0)
    ;
#endif
  if (SSP_CON2 & I2C_ACKSTAT)
    return 1;
  return 0;
}

/* Receives a byte; ack non-zero acknowledges it (more bytes wanted), 0 ends the read. */
unsigned char I2C_NAME(Rd)(unsigned char ack)
{
  unsigned char data_;
  SSP_CON2 |= I2C_RCEN;
  I2C_NAME(Wait)(I2C_RCEN);
  data_ = SSP_BUF;
  if (ack)
    SSP_CON2 &= ~I2C_ACKDT;
  else
    SSP_CON2 |= I2C_ACKDT;
  SSP_CON2 |= I2C_ACKEN;
  I2C_NAME(Wait)(I2C_ACKEN);
  return data_;
}

#ifndef I2C_SECOND_MODULE
/* The first MSSP by its number, as I2C1_Init(clock) calls it on a chip with two. (A call of
   I2C_Init here would be taken for the set-up with a clock.) */
void I2C1_Init(void)
{
  SSP_STAT = 0x80;
  SSP_CON2 = 0;
  SSP_CON1 = 0x28;
}
#endif
