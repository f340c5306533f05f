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

// A bit-field stored from a value read through a global pointer: the front end passed the
// pointer's target to the bit-field store as it stands, and the store read it through FSR0
// without loading it, so the field took whatever FSR0 pointed at.
u32 ga10[4] = {9, 0, 1, 0};
u8 other[2] = {0xD6, 0x07};
u32 *gp17 = ga10;
u8 *gp18 = other;
struct bt14
{
  unsigned int f0 : 13;
  unsigned int f1 : 11;
} gb15;
u16 r0 = 0;
u16 r1 = 0;
u16 r2 = 0;

void done(void)
{
  DUMP(r0, 2);
  DUMP(r1, 2);
  DUMP(r2, 2);
  FINISH();
}

void main(void)
{
  r0 = *gp18;
  gb15.f1 = *gp17;
  r1 = gb15.f1;
  r2 = gb15.f0;
  done();
}

// device P18F452
// expect r0 D600
// expect r1 0900
// expect r2 0000
