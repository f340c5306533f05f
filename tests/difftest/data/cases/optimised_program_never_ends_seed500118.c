// A generated program that runs a chain of mixed-width arithmetic over global scalars, the array
// ga9, the struct gs12, the union gu13 and pointers into them, then reports the final state. main
// calls fn19 through fnptr and directly, rewires fnptr to fn16, and folds the globals into sink
// before done(); fn29 and fn33 are not called from main. On AVR, done() sends each global over the
// UART as '=name' and its bytes in hex, then a '.' line; elsewhere DUMP and FINISH expand to
// nothing.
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
// Busy-waits on UDRE0 so UDR0 is only written once the previous byte has left the data register.
static void put(u8 ch) { while (!(UCSR0A & (1 << UDRE0))) {} UDR0 = ch; }
static void dump(const char *name, const void *at, u8 size)
{
  const u8 *b = (const u8 *)at;
  put('='); while (*name) put(*name++); put(' ');
  // Bytes go out in address order, high nibble first, so a little-endian long 10 prints as
  // 0A000000, which is why every expect line reads low byte first.
  while (size--) { put("0123456789ABCDEF"[*b >> 4]); put("0123456789ABCDEF"[*b & 15]); b++; }
  put('\n');
}
// The name comes from stringizing the argument, and n must be the object's real size because dump
// reads exactly n bytes from its address.
#define DUMP(v, n) dump(#v, &v, n)
#define FINISH() do { put('.'); put('\n'); cli(); sleep_cpu(); } while (0)
#else
#define DUMP(v, n)
#define FINISH()
#endif

// Unreduced (seed 500118): level 0 agrees with the oracle; at levels 1 to 5 the program never reaches done().

volatile u32 in1 = 2797453677UL;
// volatile makes each read a real load, so the expressions using these values are computed at run
// time rather than folded.
volatile s8 in2 = (-105);
volatile s32 in3 = 2147483647L;
s32 gv4 = 10;
u8 gv5 = 6;
volatile s32 gv6 = (-983408996L);
u32 gv7 = 0;
s32 gv8 = 2147483647L;
u32 ga9[2] = {13, 7};
struct st10
{
  u16 m0;
  u32 m1;
  s16 m2;
};
struct st11
{
  u32 m0;
  u16 m1;
  s16 m2;
};
struct st10 gs12 = {0, 2, (-32767)};
// w, h and b overlay the same four bytes, so a write through one member is read back through the
// others.
union un
{
  u32 w;
  u16 h[2];
  u8 b[4];
};
union un gu13;
// gp14[i] and ga9[i] name the same element, and *gp15 is gv5, so writes through the pointers
// change those globals.
u32 *gp14 = ga9;
u8 *gp15 = &gv5;
u16 (*fnptr)(u16, u8);

u32 sink = 0;

u16 fn16(u16 pa, u8 pb)
{
  u8 i0;
  u8 i1;
  u32 lv17 = ((s32)(in1) << ((u8)(in1) & 31));
  u16 la18[2];
  la18[0] = (((s32)(gs12.m2) >= (s32)(ga9[(gv8) & 1])) ? (u16)(gp14[(in1) & 1]) : (u16)((-17227)));
  la18[1] = (gu13.w ^ gv4);
  for (i0 = 0; i0 < 3; i0++)
  {
    gu13.h[(gv4) & 1] ^= 12;
    // -2147483647L is 0x80000001 and pa is only 16 bits wide, so the and keeps just bit 0 of pa;
    // for example, 5 becomes 1.
    pa &= (-2147483647L);
    gu13.w = (in2 + 11);
    gp14[(in3) & 1] *= gu13.b[(lv17) & 3];
  }
  gv6 = (((s32)(gu13.b[2]) == (s32)(((u16)(ga9[(pa) & 1]) <= (u16)(gs12.m2)))) ? (s32)(((((u8)(gs12.m1) <= (u8)(gs12.m1)) || ((pb) != 0)) ? (u32)(65535U) : (u32)(gv4))) : (s32)(in2));
  // Or-ing the divisor with 1 keeps it nonzero. The same pattern, and "(x & 63) + 2", guards every
  // division and remainder here.
  gp14[1] /= ((u32)(gs12.m0) | 1);
  return (((s8)(((((u32)(la18[(gs12.m1) & 1]) == (u32)(in2)) && ((pa) != 0)) ? (s8)((*gp15)) : (s8)(0))) == (s8)((in2 - gu13.b[1]))) ? (u32)((*gp15)) : (u32)(gu13.h[(in1) & 1]));
}

u16 fn19(u16 pa, u8 pb)
{
  u8 i0;
  u8 i1;
  s16 lv20 = (gs12.m1 / (((s16)((*gp15)) & 63) + 2));
  s32 lv21 = (in2 / 100);
  u8 la22[4];
  la22[0] = ga9[((*gp15)) & 1];
  la22[1] = in2;
  la22[2] = ((*gp15) % ((u32)((*gp14)) | 1));
  la22[3] = in3;
  gs12.m2 = (84 - gs12.m1);
  switch ((u8)((ga9[1] - gv4)))
  {
    case 2:
      gv4 = (u8)((ga9[(gu13.h[(gv7) & 1]) & 1] & la22[(gs12.m2) & 3]));
      switch ((u16)(gs12.m1))
      {
        case 13:
          (*gp15) = (u16)(in2);
          gu13.h[1] = (-(u16)((1 * in1)));
          break;
        case 3:
          pb = ((u8)(ga9[0]) - gp14[1]);
          gv4 *= gs12.m2;
          break;
        case 1:
          gv7 = ((((u8)((~(s16)(gp14[0]))) <= (u8)((lv20 | (*gp14)))) || ((((u16)(pb) == (u16)(gs12.m0))) != 0)) ? (u8)((-(u16)(gv5))) : (u8)(gu13.w));
          break;
        default:
          gp14[(la22[(gs12.m2) & 3]) & 1] %= ((u8)(in1) | 1);
          gu13.b[(la22[3]) & 3] >>= 1;
      }
      break;
    case 3:
      gv6 -= gs12.m0;
      break;
    default:
      pb = (s16)((~(u32)((((u8)(in1) >= (u8)(lv20)) ? (s8)(in2) : (s8)(gv6)))));
      gv8 = ((gu13.b[3] - la22[(gv8) & 3]) % ((u16)(gv6) | 1));
  }
  // -105 is stored as 0xFF97, the 97FF that ends gs12's expected bytes.
  gs12.m2 = in2;
  la22[(gs12.m1) & 3] >>= 1;
  gp14[0]++;
  // The u16 return keeps the low 16 bits of 2147483647, so each call yields 65535.
  return in3;
}

s8 fn23(s8 p0)
{
  u8 i0;
  u8 i1;
  u8 lv24 = gu13.w;
  s16 lv25 = gu13.h[(gs12.m0) & 1];
  u32 lv26 = (ga9[(in3) & 1] - gp14[(gp14[(gp14[1]) & 1]) & 1]);
  struct st11 ls27;
  u32 *lp28 = ga9;
  ls27.m0 = ga9[0];
  ls27.m1 = (gu13.w - gs12.m0);
  ls27.m2 = (in2 | in1);
  ga9[0] = (1 + gu13.w);
  gv8 = gv7;
  i0 = 4;
  // Tests i0 before decrementing it, so the body runs four times, with i0 equal to 3, 2, 1 and 0.
  while (i0--)
  {
    if ((u32)(gs12.m1) >= (u32)(gu13.w))
    {
      gv8 %= (((s16)(gv7) & 63) + 2);
      lv24++;
    }
    ls27.m2--;
    gv6 = ((((u8)(gv6) <= (u8)(in1)) | gv5) | (p0 & ga9[(gv8) & 1]));
  }
  return (((gp14[(lp28[0]) & 1] | p0) ^ lv25) | (*gp15));
}

s32 fn29(void)
{
  u8 i0;
  u8 i1;
  u8 lv30 = gp14[(in1) & 1];
  s8 lv31 = (u16)(lv30);
  s32 lv32 = gs12.m1;
  gu13.h[(ga9[1]) & 1] <<= 8;
  gv8 <<= 20;
  gs12.m1 <<= 25;
  if ((u16)(gu13.w) == (u16)((*gp15)))
  {
    gs12.m2++;
    gu13.b[(lv32) & 3] = ((ga9[(gs12.m1) & 1] & (((s32)(gv5) != (s32)(1878)) ? (s32)(ga9[0]) : (s32)(gv8))) | (41 | gu13.h[0]));
  }
  return (((u16)((fn19(in2, gu13.w) / ((u8)((in2 / (((s32)(in1) & 1023) + 2))) | 1))) == (u16)((s32)(fn19(gs12.m1, lv30)))) ? (s8)(fnptr((u16)((gp14[0] * ga9[(in1) & 1])), (u8)(gs12.m2))) : (s8)(((gu13.b[1] % ((u16)(gv7) | 1)) / (((s32)(((s32)(gs12.m0) << 21)) & 1023) + 2))));
}

u16 fn33(void)
{
  u8 i0;
  u8 i1;
  u32 lv34 = in3;
  // -23184 converted to u8 is 112, since 23184 = 90 * 256 + 144 and 256 - 144 = 112.
  s16 lv35 = fn16(gu13.w, (-23184));
  s16 la36[2];
  u32 *lp37 = ga9;
  la36[0] = gv6;
  la36[1] = gv7;
  gv5++;
  switch ((u8)(((s16)((((u8)(gu13.h[(gu13.h[(ga9[(gu13.w) & 1]) & 1]) & 1]) > (u8)(lp37[0])) ? (s32)(lv35) : (s32)(gs12.m0))) <= (s16)(14))))
  {
    case 1:
      gs12.m1 = (gs12.m1 * (((u16)(gv7) != (u16)(in3)) ? (s16)((lv34 ^ 0)) : (s16)(lv34)));
      break;
    case 255:
      gu13.w = (la36[0] & in2);
      for (i0 = 0; i0 < 3; i0++)
      {
        la36[0] += (~(u16)(((u32)(in2) << 20)));
      }
      break;
    default:
      gp14[(ga9[(gs12.m1) & 1]) & 1] = (lv35 - lv34);
  }
  gu13.w = (((s16)((((s16)(fn16(gs12.m1, gv4)) > (s16)(gs12.m2)) ? (s32)((gu13.b[1] ^ gp14[0])) : (s32)(in3))) <= (s16)(gs12.m2)) ? (u32)(gu13.w) : (u32)((((s32)(in1) != (s32)((u16)(127))) ? (s16)(fn19(gp14[0], la36[(lv34) & 1])) : (s16)(((s32)(lv35) != (s32)(52574U))))));
  return ((((u32)(in3) > (u32)(in3)) && ((((s32)(la36[0]) >> 14)) != 0)) - fn23((~(s32)(in1))));
}

void done(void)
{
  DUMP(gv4, 4);
  DUMP(gv5, 1);
  DUMP(gv6, 4);
  DUMP(gv7, 4);
  DUMP(gv8, 4);
  DUMP(ga9, 8);
  DUMP(gs12, 8);
  DUMP(gu13, 4);
  DUMP(sink, 4);
  FINISH();
}

void main(void)
{
  u8 i0;
  u8 i1;
  gu13.w = 0;
  fnptr = fn19;
  gv8 = fnptr((u16)((in3 * 1748330079L)), (u8)(((~(u16)(in1)) / ((u8)(in1) | 1))));
  ga9[(gu13.w) & 1] = 65535U;
  // gs12.m0 is never written, so this shifts ga9[0], just set to 65535. 0xFFFF << 25 keeps bits 25
  // to 31, giving 0xFE000000.
  ga9[(gs12.m0) & 1] <<= 25;
  gu13.b[(gs12.m1) & 3] = ((s32)((gv7 * (-12))) >> 13);
  switch ((u16)((((s16)((*gp15)) <= (s16)((-(u32)(gs12.m2)))) ? (s16)(ga9[1]) : (s16)(gv4))))
  {
    case 1:
      switch ((s32)(((s8)((-(s16)(in2))) <= (s8)(fn19(ga9[(gp14[(gv4) & 1]) & 1], gs12.m2)))))
      {
        case 0:
          gv7 += ((u32)(in1) >> ((u8)(gp14[(in1) & 1]) & 31));
          switch ((u32)((ga9[(gs12.m1) & 1] + (*gp15))))
          {
            case 1:
              ga9[(gv7) & 1] = (~(s16)(ga9[1]));
              break;
            default:
              ga9[(ga9[(in2) & 1]) & 1] = ((u8)(0) * gu13.b[0]);
          }
          break;
        case (-2147483647L):
          gs12.m1--;
          break;
        case 1:
          gv6 = ((s32)((-(u16)(gp14[(in3) & 1]))) >= (s32)(7));
          gv6 = ((u32)(((gv8 * gs12.m0) & in3)) << ((u8)((u8)(in2)) & 31));
      }
      break;
    default:
      gv8 = (~(u16)((s32)(gu13.h[(in2) & 1])));
  }
  // No later statement writes ga9[1], so it is 7 here; 32767 - 7 = 0x7FF8, and its low byte F8
  // lands in gu13.b[0], which gv5 then reads.
  gu13.b[(gs12.m0) & 3] = (32767 - ga9[1]);
  fnptr = fn16;
  gv5 = gu13.b[0];
  gv7 >>= 22;
  sink = 0 ^ in1 ^ in2 ^ in3 ^ gv4 ^ gv5 ^ gv6 ^ gv7 ^ gv8 ^ ga9[0] ^ gs12.m0 ^ gu13.w ^ *gp14 ^ *gp15;
  done();
}

// expect ga9 000000FE07000000
// expect gs12 00000200000097FF
// expect gu13 F8000000
// expect gv4 0A000000
// expect gv5 F8
// expect gv6 9C5E62C5
// expect gv7 00000000
// expect gv8 FFFF0000
// expect sink 9460DFE3
