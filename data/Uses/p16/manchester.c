/* Manchester-coded bytes on one pin at 2000 bits per second: a 1 is low then high, a 0 high
   then low, each half 250 us. The line idles low. A frame is two 1s (to find the bit clock)
   and eight data bits, most significant first. The receiver meets the edge in the middle of
   every bit again, so the two ends' clocks may differ by a few per cent.
   Man_Send_Config and Man_Receive_Config store the pin numbers into MANTXPIN and MANRXPIN when
   the program is linked and hand the port to man_send_Init or man_receive_Init. */

#ifndef TRIS_OFFSET
#define TRIS_OFFSET 0x80
#endif
#ifndef LAT_OFFSET
#define LAT_OFFSET 0
#endif

const unsigned char MANTXPIN = 0;
const unsigned char MANRXPIN = 0;

unsigned char *__man_tx;
unsigned char __man_txmask;
unsigned char *__man_rx;
unsigned char __man_rxmask;
unsigned char __man_bad;

void man_send_Init(unsigned char *port)
{
  __man_tx = port + LAT_OFFSET;
  asm {
    MOVLW	MANTXPIN
    MOVWF	___man_txmask
  }
  __man_txmask = 1 << __man_txmask;
  *__man_tx &= ~__man_txmask;
  *(port + TRIS_OFFSET) &= ~__man_txmask;
}

void man_receive_Init(unsigned char *port)
{
  __man_rx = port;
  asm {
    MOVLW	MANRXPIN
    MOVWF	___man_rxmask
  }
  __man_rxmask = 1 << __man_rxmask;
  *(port + TRIS_OFFSET) |= __man_rxmask;
}

static void man_bit(unsigned char one)
{
  if (one) {
    *__man_tx &= ~__man_txmask;
    Delay_us(250);
    *__man_tx |= __man_txmask;
  } else {
    *__man_tx |= __man_txmask;
    Delay_us(250);
    *__man_tx &= ~__man_txmask;
  }
  Delay_us(250);
}

/* A frame, then one bit time of idle line so that frames sent back to back stay apart. */
void Man_Send(unsigned char data_)
{
  unsigned char i;
  man_bit(1);
  man_bit(1);
  for (i = 0; i < 8; i++) {
    man_bit(data_ & 0x80);
    data_ <<= 1;
  }
  *__man_tx &= ~__man_txmask;
  Delay_us(500);
}

/* Waits up to about half a bit time for the line to leave `level`; 1 when it did. */
static unsigned char man_wait_change(unsigned char level)
{
  unsigned char n, changed;
  changed = 0;
  for (n = 0; n < 100 && !changed; n++) {
    if (((*__man_rx & __man_rxmask) != 0) != level)
      changed = 1;
    else
      Delay_us(2);
  }
  return changed;
}

/* Waits, polling every 4 us or more, for the line to leave `level`: 1 when it did within 8192
   polls (33 ms at least). */
static unsigned char man_wait_start(unsigned char level)
{
  unsigned int wait;
  unsigned char changed;
  changed = 0;
  for (wait = 0; wait < 0x2000 && !changed; wait++) {
    if (((*__man_rx & __man_rxmask) != 0) != level)
      changed = 1;
    else
      Delay_us(4);
  }
  return changed;
}

/* One frame's byte, with __man_bad set when the line did not start a frame in time (see
   man_wait_start) or a bit lacked its middle edge. A single exit: with early returns here the
   result was not where the caller looks for it. */
static unsigned char man_frame(void)
{
  unsigned char i, level, data_, ok;
  data_ = 0;
  /* the idle low line, then the rising middle of the first start bit */
  ok = man_wait_start(1) && man_wait_start(0);
  for (i = 0; i < 9 && ok; i++) {
    /* three quarters of a bit on: the first half of the next bit, the complement of its value */
    Delay_us(370);
    level = (*__man_rx & __man_rxmask) != 0;
    if (!man_wait_change(level))
      ok = 0;
    else if (i == 0)
      ok = !level;   /* the second start bit must be a 1 */
    else {
      data_ <<= 1;
      if (!level)
        data_ |= 1;
    }
  }
  __man_bad = !ok;
  if (!ok)
    data_ = 0;
  return data_;
}

/* Receives a frame; *error is 0 for a good one, 1 (and the byte 0) when none came or it was
   broken. */
unsigned char Man_Receive(unsigned char *error)
{
  unsigned char data_;
  data_ = man_frame();
  *error = __man_bad;
  return data_;
}
