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

// "32767 - ga8[...]" is an int temporary in the place of the signed char element it reads: the
// element's sign was read after the low byte of the difference had overwritten it.
volatile s8 in4 = 116;
s16 gv6 = 32767;
s8 ga8[4] = {127, 1, 14, 127};
u16 gv7 = 0;
s16 *gp14 = &gv6;

void done(void)
{
  DUMP(gv7, 2);
  FINISH();
}

void main(void)
{
  gv7 = ((-(s32)(in4)) + (45589U + (32767 - ga8[((*gp14)) & 3])));
  done();
}

// expect gv7 2131
