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

// A value read through a global pointer and stored straight into a variable (x = *p) was
// read through FSR0 without loading it: the first read took whatever FSR0 held, and a second
// read of the same pointer the byte after it, as the read steps FSR0 (reduced from seed 3).
u8 gv5 = 145;
struct st9 { u8 m2; u8 m3; };
struct st9 gs11 = {11, 47};
u8 *gp16 = &gv5;
u8 r1 = 0;
u8 r2 = 0;
u8 r3 = 0;

void done(void)
{
  DUMP(gs11, 2);
  DUMP(r1, 1);
  DUMP(r2, 1);
  DUMP(r3, 1);
  FINISH();
}

void main(void)
{
  gs11.m3 = *gp16;
  r1 = *gp16 ^ gs11.m3;
  r2 = *gp16;
  r3 = gs11.m3;
  done();
}

// device P18F452
// expect gs11 0B91
// expect r1 00
// expect r2 91
// expect r3 91
