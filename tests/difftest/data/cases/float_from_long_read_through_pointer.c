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

// A long read through a pointer and converted to float: the optimizer let the read write the
// float variable itself, so the conversion read that variable as a float and converted nothing.
// The results are read back as integers: the device's float bytes are not the oracle's.
long gl = -1234567L;
long *pl = &gl;
int gi = -1234;
int *pi = &gi;
float gf = -1234.75;
float *pf = &gf;
s32 r1 = 0;
s32 r2 = 0;
s32 r3 = 0;
s16 r4 = 0;

void done(void)
{
  DUMP(r1, 4);
  DUMP(r2, 4);
  DUMP(r3, 4);
  DUMP(r4, 2);
  FINISH();
}

void main(void)
{
  float f = *pl;
  s32 a = (float)*pi;
  s16 b = *pf;
  float g;
  g = *pl;
  r1 = f;
  r2 = g * 2;
  r3 = a;
  r4 = b;
  done();
}

// expect r1 7929EDFF
// expect r2 F252DAFF
// expect r3 2EFBFFFF
// expect r4 2EFB
