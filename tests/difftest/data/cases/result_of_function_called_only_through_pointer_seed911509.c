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

// fn16 is only called through fnptr, so no call gave its result object a size; the return of
// "(s8)(in2 / 16)" then wrote one byte of the u16 and left the quotient's second byte.
volatile u32 in2 = 3387875569UL;
u32 gv4 = 0;

u16 fn16(u16 pa, u8 pb)
{
  return (s8)((in2 / 16));
}

u16 (*fnptr)(u16, u8);

void done(void)
{
  DUMP(gv4, 4);
  FINISH();
}

void main(void)
{
  fnptr = fn16;
  gv4 = fnptr(1, 2);
  done();
}

// expect gv4 0F000000
