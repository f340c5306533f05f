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

// The int result of a binary operation, met by a 4-byte operand, is widened without its sign:
// (a + b) + l with a + b == -65 gives 0x0000FFC7 instead of 0xFFFFFFC7, at every level.
volatile s16 ia = (-65);
volatile s16 ib = 0;
volatile s8 ic = (-65);
u32 gl = 8;
u32 r1 = 0;
s32 r2 = 0;
u32 r3 = 0;

void done(void)
{
  DUMP(r1, 4);
  DUMP(r2, 4);
  DUMP(r3, 4);
  FINISH();
}

void main(void)
{
  r1 = (ia + ib) ^ gl;
  r2 = (ia + ib) + (s32)gl;
  r3 = (ic + ic) ^ gl;
  done();
}

// expect r1 B7FFFFFF
// expect r2 C7FFFFFF
// expect r3 76FFFFFF
