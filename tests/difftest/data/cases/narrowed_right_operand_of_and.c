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

// The right operand of && is computed in the width of the assignment's destination: with
// *p == 255, r = (c >= 0) && (~(u16)*p) stores 0, because ~ is computed in one byte (0x00),
// while (~(u16)*p) != 0 alone is 1. The narrowing rules mark no frame after the && as losing
// narrowing, so this may be the rules as written rather than the code: a question for whoever
// owns them.
volatile u16 in1 = 3;
u8 ga[4] = {255, 0, 144, 255};
u8 *gp = ga;
u8 r1 = 0;
u8 r2 = 0;

void done(void)
{
  DUMP(r1, 1);
  DUMP(r2, 1);
  FINISH();
}

void main(void)
{
  r1 = (((s8)((-(s16)((*gp)))) >= (s8)(((u16)(in1) >> 13))) && ((~(u16)((*gp)))));
  r2 = ga[1] + 1;
  done();
}

// expect r1 01
// expect r2 01
