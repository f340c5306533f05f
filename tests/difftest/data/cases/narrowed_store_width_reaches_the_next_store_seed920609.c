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

// Two stores into gv7 in one function, each computed straight into it: the comparison in one
// byte, the subtraction in two. The width was kept on the variable, and the rewrite of the
// earlier store came last, so the subtraction wrote only gv7's low byte.
volatile s32 in4 = 10;
u16 gv7 = 0;
struct st11
{
  s32 m1;
} gs12;

void fn18(void)
{
  gv7 = (u8)(0 >= gs12.m1);
  gv7 -= (69 ^ in4);
}

void done(void)
{
  DUMP(gv7, 2);
  FINISH();
}

void main(void)
{
  fn18();
  done();
}

// expect gv7 B2FF
