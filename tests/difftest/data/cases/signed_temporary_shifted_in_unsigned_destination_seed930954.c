typedef unsigned char u8;
typedef signed char s8;
typedef unsigned int u16;
typedef int s16;
typedef unsigned long u32;
typedef long s32;
#ifdef __AVR__
#include <avr/io.h>
#include <avr/interrupt.h>
#include <avr/sleep.h>
static void put(u8 ch) { while (!(UCSR0A & (1 << UDRE0))) {} UDR0 = ch; }
static void dump(const char *name, const void *at, u8 size)
{
  const u8 *b = (const u8 *)at;
  put('='); while (*name) put(*name++); put(' ');
  while (size--) { put("0123456789ABCDEF"[*b >> 4]); put("0123456789ABCDEF"[*b & 15]); b++; }
  put('\n');
}
#define DUMP(v, n) dump(#v, &v, n)
#define FINISH() do { put('.'); put('\n'); cli(); sleep_cpu(); } while (0)
#else
#define DUMP(v, n)
#define FINISH()
#endif

// A signed char widened to a signed int and shifted right, stored in an unsigned int: the
// widening was computed straight into the destination, and the shift then read it by the
// destination's type, unsigned, and shifted zeros in.
volatile s16 in1 = 5;
u16 r1 = 0;
u16 r2 = 0;

void done(void)
{
  DUMP(r1, 2);
  DUMP(r2, 2);
  FINISH();
}

void main(void)
{
  r1 = ((s16)(s8)(in1 - 6)) >> 8;
  r2 = ((s16)((in1 < 3) ? (s8)(4294967295UL) : (s8)(65535U))) >> 8;
  done();
}

// expect r1 FFFF
// expect r2 FFFF
