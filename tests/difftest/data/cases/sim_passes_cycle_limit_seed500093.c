// A generated program that stores into the bit-fields of gb12, the union gu13, the st8 structs gs9
// and gs10 and the long array ga7, and calls fn14 twice through fnptr. Before done(), main copies
// each bit-field into a plain u16, because DUMP takes an address and a bit-field has none. fn18
// and fn23 are not called from main. On AVR, done() prints each global as '=name' and its bytes in
// hex, then a '.' line.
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

// Unreduced (seed 500093): at level 0 our simulator runs on past the cycle limit without stopping (found parked at address 1); levels 1 to 5 agree with the oracle.

volatile s16 in1 = 5;
volatile s16 in2 = 4593;
u16 gv3 = 25791;
volatile u32 gv4 = 10;
s32 gv5 = 2084010732L;
u8 gv6 = 9;
s32 ga7[4] = {(-2147483647L), 1145873348L, 2147483647L, (-2147483647L)};
struct st8
{
  s32 m0;
  s16 m1;
  s8 m2;
};
struct st8 gs9 = {(-453097977L), (-19137), (-127)};
struct st8 gs10 = {1, (-7391), 10};
// Each store keeps only the field's width: f1 = 65535 leaves 0x1FFF, and f3 = 16400 (0x4010)
// leaves 0.
struct bt11
{
  unsigned int f0 : 3;
  unsigned int f1 : 13;
  unsigned int f2 : 1;
  unsigned int f3 : 4;
} gb12;
union un
{
  u32 w;
  u16 h[2];
  u8 b[4];
};
union un gu13;
u16 (*fnptr)(u16, u8);

u16 gb12_f0 = 0;
u16 gb12_f1 = 0;
u16 gb12_f2 = 0;
u16 gb12_f3 = 0;
u32 sink = 0;

u16 fn14(u16 pa, u8 pb)
{
  u8 i0;
  u8 i1;
  s8 lv15 = (gs9.m1 & 1);
  struct st8 ls16;
  union un lu17;
  ls16.m0 = 127;
  ls16.m1 = ga7[(gv4) & 3];
  ls16.m2 = gs10.m1;
  lu17.w = gu13.b[(ga7[(lv15) & 3]) & 3];
  // pb is at most 255, and gv3 holds 25791 at both calls from main, so those calls take the else
  // branch.
  if ((u16)(pb) > (u16)(gv3))
  {
    pb %= ((u32)(lu17.h[0]) | 1);
    ls16.m0 = ((s16)((~(s16)(in1))) << 6);
  }
  else
  {
    // gu13.w = 1454765233 is 0x56B5F4B1, so the first call copies 0xB1 into ga7[1].
    ga7[1] = gu13.b[0];
    // f0 is still 0 and in1 is 5, so the comparison holds, the negation is false and this block is
    // skipped.
    if (!((u8)(((u8)gb12.f0)) <= (u8)(in1)))
    {
      lu17.h[(in2) & 1] = ((-(s16)(in1)) + (((u8)((gv4 * ga7[2])) == (u8)((ls16.m1 % ((u8)(gv3) | 1)))) ? (u32)(gv3) : (u32)(in1)));
      pb = (in2 ^ 68);
    }
  }
  gb12.f2 = (u8)(ga7[(((u8)gb12.f3)) & 3]);
  // f2 holds 1, the low bit of (u8)0x80000001 from ga7[0]. Its complement, -2, leaves 0xFE in
  // gs10.m2.
  gs10.m2 = (~(s16)(((u8)gb12.f2)));
  gv5 = (~(s32)(in1));
  gs9.m2 = ((u8)gb12.f0);
  return gs10.m1;
}

u32 fn18(u16 p0, s32 p1, s32 p2)
{
  u8 i0;
  u8 i1;
  u8 lv19 = (63 & in1);
  s16 lv20 = (in1 + gs9.m1);
  u32 lv21 = lv19;
  union un lu22;
  lu22.w = 2147483647L;
  gs10 = gs9;
  gv5 *= (~(s16)(p1));
  gv5 >>= 7;
  return in1;
}

s8 fn23(void)
{
  u8 i0;
  u8 i1;
  s32 lv24 = ga7[(ga7[3]) & 3];
  for (i0 = 0; i0 < 1; i0++)
  {
    gb12.f3 |= gu13.h[((-(u16)(in2))) & 1];
  }
  if ((u16)(((u8)gb12.f0)) <= (u16)(((u8)gb12.f3)))
  {
    for (i0 = 0; i0 < 2; i0++)
    {
      if ((s32)(in1) <= (s32)(lv24))
      {
        lv24 = gv6;
      }
      gv6 <<= 3;
      gv3 &= gu13.w;
    }
  }
  else
  {
    gu13.b[(lv24) & 3] = (s32)(0);
  }
  gu13.w = gu13.w;
  gv4 = ((gv4 - ga7[(lv24) & 3]) ^ 0);
  return (((-(u32)(((u8)gb12.f0))) * gv3) * ((u16)((~(u16)(gs10.m1))) >> 15));
}

void done(void)
{
  DUMP(gv3, 2);
  DUMP(gv4, 4);
  DUMP(gv5, 4);
  DUMP(gv6, 1);
  DUMP(ga7, 16);
  DUMP(gs9, 7);
  DUMP(gs10, 7);
  DUMP(gu13, 4);
  DUMP(gb12_f0, 2);
  DUMP(gb12_f1, 2);
  DUMP(gb12_f2, 2);
  DUMP(gb12_f3, 2);
  DUMP(sink, 4);
  FINISH();
}

void main(void)
{
  u8 i0;
  u8 i1;
  gb12.f0 = 0;
  gb12.f1 = 65535U;
  gb12.f2 = 4669;
  gb12.f3 = 16400;
  gu13.w = 1454765233L;
  fnptr = fn14;
  gv5 = fnptr((u16)(((!((s16)(((u16)(gv3) >> ((u8)(ga7[(gs10.m2) & 3]) & 15))) == (s16)((s32)(2)))) ? (s32)(6) : (s32)(1))), (u8)((((u8)gb12.f2) % ((u16)(gv4) | 1))));
  gv5 = ((s32)(gu13.w) << 11);
  i0 = 0;
  // The continue jumps to the while test, not past it, so with i0 at 1 the loop ends after one
  // pass either way.
  do
  {
    // fn14 returns gs10.m1, -7391 as u16, which is 58145. ga7[1] & 15 is 0xB1 & 15 = 1, so on AVR
    // the shifted value wraps to 0xC642.
    gs10.m1 = ((u16)(fnptr((u16)(ga7[3]), (u8)(gs9.m1))) << ((u8)(ga7[1]) & 15));
    gu13.b[0] -= ((((u16)(((s32)(in1) << 22)) >= (u16)((-32767))) && ((gv5) != 0)) ? (u32)((~(s16)(gv3))) : (u32)((-2147483647L)));
    i0++;
    if ((u16)(ga7[(ga7[(gu13.w) & 3]) & 3]) <= (u16)(14)) continue;
  } while (i0 < 1);
  if (!((u16)(((u8)gb12.f0)) == (u16)(2)))
  {
    // gv6 (9) is no more than in2 (4593), so f0 takes (s8)in1 = 5.
    gb12.f0 = (s32)((((s32)((s8)(gv6)) <= (s32)(in2)) ? (s8)(in1) : (s8)((ga7[(((u8)gb12.f0)) & 3] - 204))));
    gv3 = gu13.b[(((u8)gb12.f3)) & 3];
  }
  else
  {
    switch ((u32)(((u8)gb12.f2)))
    {
      case 2:
        gb12.f1 = ga7[0];
        gb12.f1 = (ga7[(ga7[(gv4) & 3]) & 3] | ((u32)(in2) << ((u8)(((s16)(gv4) >> 2)) & 31)));
        break;
    }
  }
  gu13.h[1] -= 0;
  ga7[3] = ((s32)((((u8)gb12.f0) | gs9.m1)) << 6);
  sink = 0 ^ in1 ^ in2 ^ gv3 ^ gv4 ^ gv5 ^ gv6 ^ ga7[0] ^ gs9.m0 ^ gs10.m0 ^ gu13.w;
  gb12_f0 = gb12.f0;
  gb12_f1 = gb12.f1;
  gb12_f2 = gb12.f2;
  gb12_f3 = gb12.f3;
  done();
}

// expect ga7 01000080B1000000FFFFFF7FC04FEDFF
// expect gb12_f0 0500
// expect gb12_f1 FF1F
// expect gb12_f2 0100
// expect gb12_f3 0000
// expect gs10 0100000042C6FE
// expect gs9 0746FEE43FB500
// expect gu13 B0F4B556
// expect gv3 B000
// expect gv4 0A000000
// expect gv5 FAFFFFFF
// expect gv6 09
// expect sink 0A5CB4CD
