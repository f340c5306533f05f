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

// A call through a function pointer needs the indirect-call routine of the run-time library:
// the PIC18 memory maps did not list that library unit, so the build failed with "Routine
// _____DoIFC not defined".
u16 (*fnptr)(u16, u8);
u16 result = 0;

u16 target(u16 pa, u8 pb)
{
  return pa + pb + 0x1200;
}

void done(void)
{
  DUMP(result, 2);
  FINISH();
}

void main(void)
{
  fnptr = target;
  result = fnptr(0x0304, 5);
  done();
}

// device P18F452
// expect result 0915
