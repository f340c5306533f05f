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

// "gv6 * 2" becomes a shift left in STACK_0 and the copy after it was dropped as having nothing
// to do, though it was the cast to s32 that writes the upper bytes the comparison reads.
volatile u8 in1 = 0;
s8 gv6 = -8;
struct bt10 { unsigned int f1 : 5; } gb11;
union un { u32 w; u16 h[2]; u8 b[4]; };
union un gu12;
u32 gv5 = 3;

void done(void)
{
  DUMP(gv5, 4);
  FINISH();
}

void main(void)
{
  gu12.w = 2947620896UL;
  gv5 = ((!((s32)(((u8)gb11.f1)) >= (s32)((gv6 * 2)))) ? (s8)(gu12.h[0]) : (s8)(in1));
  done();
}

// expect gv5 00000000
