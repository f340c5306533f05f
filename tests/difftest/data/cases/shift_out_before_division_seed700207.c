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

// "(u32)lv << 14" stored to a signed char through "/": the division needs every bit of the
// shift, but the optimizer took the one-byte width the destination gave the shift's temporary
// and folded the shift, which moves every bit out of one byte, to 0.
volatile u8 in1 = 3;
volatile u32 ww = 305419896UL;
u8 g = 127;
s8 r1 = 0;
s8 r2 = 0;

s8 fn1(u8 p0)
{
  u8 lv25 = p0;
  r2 = (((u32)(lv25) << 14) / 7);
  return (((u32)(lv25) << 14) / (((s16)(((8 ^ ww) / ((u8)(in1) | 1))) & 63) + 2));
}

void done(void)
{
  DUMP(r1, 1);
  DUMP(r2, 1);
  FINISH();
}

void main(void)
{
  r1 = fn1(g);
  done();
}

// expect r1 69
// expect r2 24
