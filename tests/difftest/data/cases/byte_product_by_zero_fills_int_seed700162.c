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

// "0 * in4" is a byte product kept as an int: the shortcut for 0 cleared only its low byte and
// left the scratch register's upper byte from the condition before, so the unsigned long
// compare came out the other way.
volatile s16 in3 = (-9296);
volatile u8 in4 = 1;
u16 gv6 = 63426U;
u16 r = 0;

void done(void)
{
  DUMP(r, 2);
  FINISH();
}

void main(void)
{
  r = ((!((s32)(gv6) >= (s32)(gv6))) ? (u8)(7) : (u8)((((u32)((0 * in4)) > (u32)(in3)) ? (u16)((u16)(184)) : (u16)(in3))));
  done();
}

// expect r B000
