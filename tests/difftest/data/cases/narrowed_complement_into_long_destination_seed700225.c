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

// The complement, narrowed to the int cast around it, is written straight into the long
// destination: the operation was done in the class numbered by the destination's size, 3,
// which is signed char, so only one byte was complemented.
s32 ga7[2] = {0, 0};
s32 *gp14 = ga7;
s8 gv6 = (-127);
s8 *gp15 = &gv6;
u32 r1 = 0;
u32 r2 = 0;

void done(void)
{
  DUMP(r1, 4);
  DUMP(r2, 4);
  FINISH();
}

void main(void)
{
  r1 = (s16)((~(u32)(gp14[((*gp15)) & 1])));
  r2 = (s16)((~(u32)(ga7[1])));
  done();
}

// expect r1 FFFFFFFF
// expect r2 FFFFFFFF
