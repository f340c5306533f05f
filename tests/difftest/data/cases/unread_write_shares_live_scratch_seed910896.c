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

// The shift into lv25 is dead, but the load of its count stays (the count is volatile); with no
// reader that write was left out of the interference and took STACK_0, where the or's result
// still waited for "gv5++".
volatile s16 in1 = (-32767);
volatile u32 in2 = 0;
volatile u32 in3 = 0;
u8 ga7[4] = {154, 10, 255, 208};
u16 ga8[2] = {11, 0};
u8 gv5 = 1;
u8 *gp16 = &gv5;

void done(void)
{
  DUMP(gv5, 1);
  DUMP(ga8, 4);
  FINISH();
}

void main(void)
{
  u8 i0;
  s32 lv25 = 139;
  u16 *lp27 = ga8;
  for (i0 = 0; i0 < 3; i0++)
  {
    gv5 = ((-1730169167L) | (lp27[0] / ((u8)(in3) | 1)));
    lv25 = ((u16)((~(s32)(in2))) >> 1);
    gv5++;
  }
  lp27[(in1) & 1] = ga7[((*gp16)) & 3];
  done();
}

// expect ga8 0B009A00
// expect gv5 BC
