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

// Two functions store into gv6 straight from an operation: the narrowed one in one byte, the
// other in four. The optimizer kept that width on the variable, not on the operation, so the
// last function optimized set it for both: the byte subtraction became a four-byte one whose
// constant operand had no name to link ("+1: not found").
volatile s16 in1 = -2;
u32 gv6 = 3932934338UL;
u8 ga7[1] = {5};
u32 r1 = 0;

void fn16(u16 pa, u8 pb)
{
  gv6 = (u8)(ga7[0] - 32767);
}

void done(void)
{
  DUMP(r1, 4);
  DUMP(gv6, 4);
  FINISH();
}

void main(void)
{
  gv6 = 0 | in1;
  r1 = gv6;
  fn16(4, 0);
  done();
}

// expect gv6 06000000
// expect r1 FEFFFFFF
