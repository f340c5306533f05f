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

// A signed char result of "0 ^ in1" left in the int destination, then xored in place with an
// unsigned char: the upper byte took the sign of the already xored low byte.
volatile s8 in1 = 116;
volatile u8 in2 = 255;
volatile s8 n1 = -3;
s16 r1 = 0;
s16 r2 = 0;
u32 sink = 0;

void done(void)
{
  DUMP(r1, 2);
  DUMP(r2, 2);
  DUMP(sink, 4);
  FINISH();
}

void main(void)
{
  r1 = 0 ^ in1 ^ in2;
  r2 = 0 ^ n1 ^ in2;
  sink = 0 ^ in1 ^ in2 ^ r1;
  done();
}

// expect r1 8B00
// expect r2 02FF
// expect sink 00000000
