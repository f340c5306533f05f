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

// With bank 0 nearly full the saved PCLATH, and even one byte of the jump address, went to
// bank 1: the routine that jumps, which selects no bank, read the address from the wrong bank
// and restarted the program.
volatile u8 pad[72];
u16 (*fnptr)(u16, u8);
const u8 table[4] = {11, 22, 33, 44};
volatile u8 idx = 2;
u16 r1 = 0;
u8 r2 = 0;
u16 r3 = 0;

u16 twice(u16 v, u8 k)
{
  return v * 2 + k;
}

void done(void)
{
  DUMP(r1, 2);
  DUMP(r2, 1);
  DUMP(r3, 2);
  FINISH();
}

void main(void)
{
  pad[0] = 1;
  fnptr = twice;
  r1 = fnptr(100, 5);
  r2 = table[idx];
  r3 = fnptr(r1, table[idx + 1]);
  done();
}

// expect r1 CD00
// expect r2 21
// expect r3 C601
