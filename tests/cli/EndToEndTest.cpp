// The core end-to-end table: each program covers one area of the dialect, from integer
// arithmetic to inline assembly; the harness judges every one with gpdasm, gpsim and our simulator.

#include "EndToEndHarness.h"

namespace dedavi::endtoend {
namespace {

// Each program starts with Header(), which defines the empty done() the harness stops at. Its
// expected results are listed as (variable, bytes, value). Negative values go through Bits, and
// the harness cuts those two's-complement bits to the width, so Bits(-2234) in two bytes means
// 0xF746.
std::vector<TProgram> Programs() {
  std::vector<TProgram> p;
  // Each result wraps at its own width: r8 = 200 + 100 = 300 keeps 44, rs8 = -100 - 50 = -150
  // becomes 106, and r16 = 70000 - 65536 = 4464. mixed promotes both bytes to int, so 200 + -100
  // gives 100.
  p.push_back({"IntegerAddSub", Header() + R"(
unsigned char a8; signed char s8; unsigned int u16; int i16; unsigned long u32; long i32;
unsigned char r8; signed char rs8; unsigned int r16; int ri16; unsigned long r32; long ri32; int mixed;
void main(void)
{
    a8 = 200; s8 = -100; u16 = 50000; i16 = -1234; u32 = 3000000000; i32 = -123456789;
    r8 = a8 + 100;
    rs8 = s8 - 50;
    r16 = u16 + 20000;
    ri16 = i16 - 1000;
    r32 = u32 + u16;
    ri32 = i32 + 1000000;
    mixed = a8 + s8;
    done();
}
)",
                 {{"r8", 1, 44}, {"rs8", 1, Bits(106)}, {"r16", 2, 4464}, {"ri16", 2, Bits(-2234)},
                  {"r32", 4, 3000050000u}, {"ri32", 4, Bits(-122456789)}, {"mixed", 2, 100}}});
  // m8 keeps only the low byte of 2250, while bytes, an int, keeps all of it. Division truncates
  // toward zero and the remainder takes the dividend's sign: -300 / 7 = -42 remainder -6, and
  // 123456789 / -1000 = -123456 remainder 789. uq needs unsigned 16-bit division, because 60000
  // does not fit an int.
  p.push_back({"MultiplyDivide", Header() + R"(
unsigned char x8, y8, m8, d8, r8; int i, j, m16, q16, rem16; long l, k, m32, q32, rem32;
unsigned int u, v, uq, ur; signed char sa, sb, sq, sr; int bytes;
void main(void)
{
    x8 = 250; y8 = 9; i = -300; j = 7; l = 123456789; k = -1000; u = 60000; v = 7; sa = -100; sb = 7;
    m8 = x8 * y8; d8 = x8 / y8; r8 = x8 % y8; bytes = x8 * y8;
    m16 = i * j; q16 = i / j; rem16 = i % j;
    m32 = l * 3; q32 = l / k; rem32 = l % k;
    uq = u / v; ur = u % v;
    sq = sa / sb; sr = sa % sb;
    done();
}
)",
                 {{"m8", 1, (250 * 9) & 0xFF}, {"d8", 1, 27}, {"r8", 1, 7}, {"bytes", 2, 2250},
                  {"m16", 2, Bits(-2100)}, {"q16", 2, Bits(-42)}, {"rem16", 2, Bits(-6)},
                  {"m32", 4, 370370367}, {"q32", 4, Bits(-123456)}, {"rem32", 4, 789},
                  {"uq", 2, 8571}, {"ur", 2, 3}, {"sq", 1, Bits(-14) & 0xFF}, {"sr", 1, Bits(-2) & 0xFF}}});
  // Signedness decides each comparison and shift. uw1 > uw2 holds only as unsigned, since 65535 as
  // an int is -1. uw1 >> 3 shifts in zeros to give 8191, while a >> 1 keeps the sign, so -5 gives
  // -3. sh4 keeps 2, the low byte of 0x102, and 3 << 14 gives 0xC000 in sixteen bits.
  p.push_back({"ComparisonsAndShifts", Header() + R"(
int a, b; unsigned int uw1, uw2; long la, lb; unsigned char n, c8;
unsigned char lt, gt, llt, eq, le, ne, sgt;
unsigned int sh1; int sh2; unsigned long sh3; unsigned char sh4; int sh5;
void main(void)
{
    a = -5; b = 3; uw1 = 65535; uw2 = 1; la = -70000; lb = 70000; n = 20; c8 = 0x81;
    lt = a < b; gt = uw1 > uw2; llt = la < lb; eq = a == -5; le = uw1 <= uw2; ne = la != lb; sgt = b > a;
    sh1 = uw1 >> 3; sh2 = a >> 1; sh3 = (unsigned long)1 << n; sh4 = c8 << 1; sh5 = b << 14;
    done();
}
)",
                 {{"lt", 1, 1}, {"gt", 1, 1}, {"llt", 1, 1}, {"eq", 1, 1}, {"le", 1, 0}, {"ne", 1, 1}, {"sgt", 1, 1},
                  {"sh1", 2, 8191}, {"sh2", 2, Bits(-3)}, {"sh3", 4, 1u << 20}, {"sh4", 1, 2}, {"sh5", 2, 0xC000}}});
  // The union stores the long least significant byte first, so b[1] of 0x12345678 is 0x56. q = pt
  // copies the whole struct, tag included, and each bit field reads back its own value.
  p.push_back({"StructsUnionsBitFields", Header() + R"(
struct flags { unsigned a : 1; unsigned b : 3; unsigned c : 4; };
struct point { int x; int y; unsigned char tag; };
union word { unsigned long l; unsigned char b[4]; };
struct flags fl; struct point pt, q; union word wd;
unsigned char rb, rc, rtag, rbyte1, ra; int rqx, ry;
void main(void)
{
    fl.a = 1; fl.b = 5; fl.c = 9;
    ra = fl.a; rb = fl.b; rc = fl.c;
    pt.x = 1000; pt.y = -2000; pt.tag = 7;
    q = pt;
    rqx = q.x; ry = q.y; rtag = q.tag;
    wd.l = 0x12345678;
    rbyte1 = wd.b[1];
    done();
}
)",
                 {{"ra", 1, 1}, {"rb", 1, 5}, {"rc", 1, 9}, {"rqx", 2, 1000}, {"ry", 2, Bits(-2000)}, {"rtag", 1, 7},
                  {"rbyte1", 1, 0x56}}});
  // arr[4] and arr[5] hold 12 and 15, so deref and next show that a byte pointer steps by one. The
  // int pointer walks 0, -100, -200 and -300 for -600. The const tables read back 150 and 1000 -
  // 2000 + 3000 = 2000.
  p.push_back({"ArraysAndPointers", Header() + R"(
unsigned char arr[10]; const unsigned char table[5] = {10, 20, 30, 40, 50};
const int wtable[3] = {1000, -2000, 3000};
unsigned char *ptr; unsigned char i, deref, next, sum; int wsum; int iarr[4]; int *ip; int isum;
void main(void)
{
    for (i = 0; i < 10; i++)
        arr[i] = i * 3;
    ptr = &arr[4];
    deref = *ptr;
    ptr++;
    next = *ptr;
    sum = 0;
    for (i = 0; i < 5; i++)
        sum += table[i];
    wsum = 0;
    for (i = 0; i < 3; i++)
        wsum += wtable[i];
    for (i = 0; i < 4; i++)
        iarr[i] = -100 * i;
    isum = 0;
    for (ip = iarr; ip < iarr + 4; ip++)
        isum += *ip;
    done();
}
)",
                 {{"deref", 1, 12}, {"next", 1, 15}, {"sum", 1, 150}, {"wsum", 2, 2000}, {"isum", 2, Bits(-600)}}});
  // The bit fields take 3 + 7 + 6 = 16 bits, and hi's 33 fits in its six. len counts the five
  // letters of HELLO before the terminator, and text[2] is 'L'. squares sum to 30, and both
  // entries of the const function-pointer table give 42: 21 * 2 and 41 + 1.
  p.push_back({"ProgramMemoryTablesAndBitFields", Header() + R"(
struct bits { unsigned lo : 3; unsigned mid : 7; unsigned hi : 6; };
struct bits bfl;
const char message[] = "HELLO";
const int squares[5] = {0, 1, 4, 9, 16};
typedef unsigned char (*op_t)(unsigned char);
unsigned char twice(unsigned char x) { return x * 2; }
unsigned char inc(unsigned char x) { return x + 1; }
const op_t ops[2] = {twice, inc};
const char *text;
unsigned char rlo, rmid, rhi, anyhi, c2, len, r1, r2, k; int sq;
void main(void)
{
    bfl.lo = 5; bfl.mid = 100; bfl.hi = 33;
    rlo = bfl.lo; rmid = bfl.mid; rhi = bfl.hi;
    anyhi = 0;
    if (bfl.hi) anyhi = 1;
    text = message;
    c2 = text[2];
    len = 0;
    while (*text++) len++;
    sq = 0;
    for (k = 0; k < 5; k++) sq += squares[k];
    r1 = ops[0](21);
    r2 = ops[1](41);
    done();
}
)",
                 {{"rlo", 1, 5}, {"rmid", 1, 100}, {"rhi", 1, 33}, {"anyhi", 1, 1}, {"c2", 1, 'L'}, {"len", 1, 5},
                  {"sq", 2, 30}, {"r1", 1, 42}, {"r2", 1, 42}}});
  {
    // Two units: a call across them, an extern variable, a static function and a static local
    // with an initial value in the second; a struct result, a pointer to a struct, a do-while and
    // a RAM string in the first.
    TProgram two{"TwoUnits", Header() + R"(
#include "lib.h"
int r1, r2; unsigned char c1;
struct pt { int x; int y; };
struct pt pts[3]; struct pt *pp;
struct pt make(int x, int y) { struct pt v; v.x = x; v.y = y; return v; }
char msg[] = "abc";
unsigned char count_down(unsigned char n) { unsigned char t = 0; do { t += n; } while (--n); return t; }
void main(void)
{
    unsigned char j;
    struct pt m;
    r1 = scale(10, 2);
    r2 = scale(-3, 4);
    c1 = calls;
    for (j = 0; j < 3; j++) { pts[j].x = j * 10; pts[j].y = -j; }
    pp = &pts[2];
    m = make(100, -7);
    r1 += pp->x + pp->y + m.x + m.y;
    c1 += count_down(4) + msg[1];
    done();
}
)",
                 {{"r1", 2, 36 + 20 - 2 + 100 - 7}, {"r2", 2, Bits(-8)}, {"c1", 1, 2 + 10 + 'b'}}};
    // scale increments calls and seen before returning. The first call gives 10 * 3 + 6 = 36, the
    // second -3 * 5 + 7 = -8, and calls ends at 2. r1 then adds pts[2] (20, -2) and make's (100,
    // -7) for 147. c1 adds count_down(4) = 4 + 3 + 2 + 1 and 'b'.
    two.OtherFiles = {{"lib.h", "int scale(int v, unsigned char k);\nextern unsigned char calls;\n"},
                      {"lib.c", R"(#include "lib.h"
unsigned char calls;
static unsigned char helper(unsigned char k) { return k + 1; }
int scale(int v, unsigned char k)
{
    static unsigned char seen = 5;
    calls++;
    seen++;
    return v * helper(k) + seen;
}
)"}};
    p.push_back(two);
  }
  // classify(3) falls through from case 2 and returns 20, while 7 takes the default. op is
  // reassigned between the calls, so r1 = 30 + 12 and r2 = 30 - 12 show that each call goes
  // through the pointer's current target.
  p.push_back({"FunctionPointersAndSwitch", Header() + R"(
int add(int a, int b) { return a + b; }
int sub(int a, int b) { return a - b; }
unsigned char classify(unsigned char v)
{
    switch (v) {
    case 1:
        return 10;
    case 2:
    case 3:
        return 20;
    default:
        return 99;
    }
}
int (*op)(int, int);
int r1, r2; unsigned char s1, s2, s3;
void main(void)
{
    op = add;
    r1 = op(30, 12);
    op = sub;
    r2 = op(30, 12);
    s1 = classify(1); s2 = classify(3); s3 = classify(7);
    done();
}
)",
                 {{"r1", 2, 42}, {"r2", 2, 18}, {"s1", 1, 10}, {"s2", 1, 20}, {"s3", 1, 99}}});
  // leaf returns (x + 1) * 2, and mid adds two leaf calls, using its x again after the first one
  // returns. mid(5) = 12 + 14 = 26 and other(0x0F) = 0x5A. r3 feeds those back as mid(0x5A) +
  // other(26) and keeps the low byte of the sum.
  p.push_back({"NestedCallsShareFrames", Header() + R"(
unsigned char leaf(unsigned char x) { unsigned char t; t = x + 1; return t * 2; }
unsigned char mid(unsigned char x) { unsigned char u; u = leaf(x) + leaf(x + 1); return u; }
unsigned char other(unsigned char y) { unsigned char v; v = y ^ 0x55; return v; }
unsigned char r1, r2, r3;
void main(void)
{
    r1 = mid(5);
    r2 = other(0x0F);
    r3 = mid(r2) + other(r1);
    done();
}
)",
                 {{"r1", 1, 26}, {"r2", 1, 0x5A}, {"r3", 1, ((0x5B * 2) + (0x5C * 2) + (26 ^ 0x55)) & 0xFF}}});
  // The initial values must already be in RAM when main starts: 42 + garr[3] = 46, -1234 * 2 =
  // -2468, 100000 + 1, and 300 + 7 from the initialized struct.
  p.push_back({"GlobalsWithInitialValues", Header() + R"(
unsigned char g1 = 42; int g2 = -1234; long g3 = 100000; unsigned char garr[4] = {1, 2, 3, 4};
struct pair { int a; unsigned char b; } gs = {300, 7};
unsigned char r1; int r2; long r3; int r4;
void main(void)
{
    r1 = g1 + garr[3];
    r2 = g2 * 2;
    r3 = g3 + 1;
    r4 = gs.a + gs.b;
    done();
}
)",
                 {{"r1", 1, 46}, {"r2", 2, Bits(-2468)}, {"r3", 4, 100001}, {"r4", 2, 307}}});
  // The values are exact in binary, so cmp2's equality holds: 1.5 * 2.25 = 3.375, 3.375 / 1.5 + 1
  // = 3.25, and 1.5 - 2.25 = -0.75. The casts truncate toward zero, 325.0 to 325 and -8.5 to -8.
  // fb is reloaded from the unsigned 40000 before cmp1 compares 1.5 with it.
  p.push_back({"FloatingPoint", Header() + R"(
float fa, fb, fc, fd, fe; long lr; int ir; unsigned char cmp1, cmp2, cmp3; unsigned int un;
void main(void)
{
    fa = 1.5; fb = 2.25;
    fc = fa * fb;
    fd = fc / fa + 1.0;
    fe = fa - fb;
    ir = (int)(fd * 100);
    lr = (long)(fa - 10.0);
    un = 40000;
    fb = un;
    cmp1 = fa < fb; cmp2 = fc == 3.375; cmp3 = fe > 0;
    done();
}
)",
                 {{"fc", 4, FloatBits(3.375)}, {"fd", 4, FloatBits(3.25)}, {"fe", 4, FloatBits(-0.75)},
                  {"ir", 2, 325}, {"lr", 4, Bits(-8)}, {"fb", 4, FloatBits(40000)}, {"cmp1", 1, 1}, {"cmp2", 1, 1},
                  {"cmp3", 1, 0}}});
  {
    // Enough code for a second page: forty functions, each a chain of byte operations.
    std::string src = Header() + "unsigned char results[40];\n";
    std::vector<TExpect> expect;
    // The host repeats each function's steps, keeping every result to a byte as unsigned char
    // does. x starts at f because main passes each function its own number. For step k the
    // constant is (7f + 13k) & 0xFF, so function 7 begins 7 + 49 = 56.
    for (int f = 0; f < 40; ++f) {
      src += "unsigned char step" + std::to_string(f) + "(unsigned char x)\n{\n";
      unsigned x = static_cast<unsigned>(f);
      for (int k = 0; k < 12; ++k) {
        const unsigned c = static_cast<unsigned>((f * 7 + k * 13) & 0xFF);
        if (k % 3 == 0) {
          src += "    x = x + " + std::to_string(c) + ";\n";
          x = (x + c) & 0xFF;
        } else if (k % 3 == 1) {
          src += "    x = x ^ " + std::to_string(c) + ";\n";
          x ^= c;
        } else {
          src += "    x = x - " + std::to_string(c) + ";\n";
          x = (x - c) & 0xFF;
        }
      }
      src += "    return x;\n}\n";
      // Only functions 7, 15, 23, 31 and 39 are checked, each through the "results+N" form, which
      // reads byte N of the array.
      if (f % 8 == 7) expect.push_back({"results+" + std::to_string(f), 1, x});
    }
    src += "void main(void)\n{\n    unsigned char i;\n    i = 0;\n";
    // main calls each of the forty functions once, so every one of them is run.
    for (int f = 0; f < 40; ++f) src += "    results[" + std::to_string(f) + "] = step" + std::to_string(f) + "(" + std::to_string(f) + ");\n";
    src += "    done();\n}\n";
    p.push_back({"TwoCodePages", src, expect});
  }
  {
    // Operands the compiler cannot fold: the run-time multiply and divide routines with their
    // loops, and a count-down loop, all run in the simulators.
    const unsigned seed[8] = {250, 9, 7, 200, 13, 3, 99, 1};
    // The host reference mirrors the program with fixed-width types, so each step wraps as the
    // device's unsigned char, int and long do. m32 starts at 1, as main sets it.
    uint8_t m8 = 0, d8 = 0, r8 = 0;
    int16_t m16 = 0, q16 = 0, rem16 = 0;
    int32_t m32 = 1, q32 = 0, rem32 = 0;
    uint16_t uq = 0;
    for (unsigned k = 0; k < 8; ++k) {
      // seed is unsigned, so the product is formed unsigned, and the cast keeps its low 16 bits,
      // which match the device's int product: 250 * -37 gives -9250.
      const int16_t i16 = static_cast<int16_t>(seed[k] * -37);
      const int16_t j16 = static_cast<int16_t>(seed[(k + 3) & 7] + 1);
      m8 = static_cast<uint8_t>(m8 + seed[k] * seed[(k + 1) & 7]);
      // OR-ing with 1 keeps every divisor odd and never zero. For example, k = 0 divides 250 by 7
      // | 1 = 7, giving 35.
      d8 = static_cast<uint8_t>(d8 + seed[k] / (seed[(k + 2) & 7] | 1));
      r8 = static_cast<uint8_t>(r8 ^ seed[k] % (seed[(k + 5) & 7] | 1));
      m16 = static_cast<int16_t>(m16 + i16 * j16);
      q16 = static_cast<int16_t>(q16 + i16 / j16);
      rem16 = static_cast<int16_t>(rem16 + i16 % j16);
      const int32_t l = static_cast<int32_t>(i16) * 1000 + static_cast<int32_t>(k);
      // The product and the sum are done in uint32_t, whose wrap matches the device's 32-bit long
      // without signed overflow on the host.
      m32 = static_cast<int32_t>(static_cast<uint32_t>(m32) + static_cast<uint32_t>(l) * 3u);
      // j16 is at least 1 + 1 = 2, so this divisor is at least 102.
      q32 += l / (j16 + 100);
      rem32 += l % 77;
      // k = 0 adds 60000 and k = 1 adds 59000 / 2 = 29500; the running sum wraps at 16 bits.
      uq = static_cast<uint16_t>(uq + (60000u - k * 1000u) / (k + 1));
    }
    // pause always leaves delay at 0. The last call passes seed[7] = 1, whose first decrement ends
    // the loop at once.
    p.push_back({"RunTimeArithmeticAndLoops", Header() + R"(
unsigned char seed[8] = {250, 9, 7, 200, 13, 3, 99, 1};
unsigned char k, m8, d8, r8; int i16, j16, m16, q16, rem16; long l, m32, q32, rem32; unsigned int u, uq;
unsigned char delay;
void pause(unsigned char n) { delay = n; while (--delay) ; }
void main(void)
{
    m8 = 0; d8 = 0; r8 = 0; m16 = 0; q16 = 0; rem16 = 0; m32 = 1; q32 = 0; rem32 = 0; uq = 0;
    for (k = 0; k < 8; k++) {
        i16 = seed[k] * -37;
        j16 = seed[(k + 3) & 7] + 1;
        m8 += seed[k] * seed[(k + 1) & 7];  // operands that each sit where the other must go
        d8 += seed[k] / (seed[(k + 2) & 7] | 1);
        r8 ^= seed[k] % (seed[(k + 5) & 7] | 1);
        m16 += i16 * j16;
        q16 += i16 / j16;
        rem16 += i16 % j16;
        l = (long)i16 * 1000 + k;
        m32 += l * 3;
        q32 += l / (j16 + 100);
        rem32 += l % 77;
        u = 60000 - k * 1000;
        uq += u / (k + 1);
        pause(seed[k]);
    }
    done();
}
)",
                 {{"m8", 1, m8}, {"d8", 1, d8}, {"r8", 1, r8}, {"m16", 2, Bits(m16)}, {"q16", 2, Bits(q16)},
                  {"rem16", 2, Bits(rem16)}, {"m32", 4, Bits(m32)}, {"q32", 4, Bits(q32)}, {"rem32", 4, Bits(rem32)},
                  {"uq", 2, uq}, {"delay", 1, 0}}});
  }
  // What compiled C rarely contains, written inline: counted DECFSZ/GOTO $-1 loops (a start of
  // 0 runs 256 times), a computed jump through PCL, and the carry through ADDWF, RLF, SUBLW, RRF.
  p.push_back({"InlineAssembly", Header() + R"(
unsigned char cnt, cnt2, r1, r2, r3, r4, r5, r6;
void main(void)
{
    cnt = 0; cnt2 = 7; r5 = 0;
    asm {
        DECFSZ _cnt, 1
        GOTO $-1
        DECFSZ _cnt2, 1
        GOTO $-1
        MOVLW 2
        ADDWF PCL, 1
        MOVLW 10
        MOVLW 20
        MOVLW 30
        MOVWF _r1
        MOVLW 0x9C
        MOVWF _r2
        MOVLW 0x75
        ADDWF _r2, 1
        RLF _r2, 0
        MOVWF _r3
        SWAPF _r3, 1
        MOVLW 0xFF
        MOVWF _r4
        INCFSZ _r4, 1
        INCF _r5, 1
        MOVLW 5
        SUBLW 3
        MOVWF _r6
        RRF _r6, 1
    }
    done();
}
)",
                 {{"cnt", 1, 0}, {"cnt2", 1, 0}, {"r1", 1, 30}, {"r2", 1, 0x11}, {"r3", 1, 0x32}, {"r4", 1, 0},
                  {"r5", 1, 0}, {"r6", 1, 0x7F}}});
  // Only the PIC16 copy runs this program. 0x9C + 0x75 = 0x111 leaves 0x11 with C set, RLF turns
  // it into 0x23, and SWAPF into 0x32. 3 - 5 leaves 0xFE with C clear, so RRF gives 0x7F. ADDWF
  // PCL with W = 2 skips two MOVLWs and leaves 30. INCFSZ takes 0xFF to 0 and skips INCF, so r5
  // stays 0.
  p.back().NotOnPic18 = "PIC16 instructions (RLF, RRF) and a computed jump over one-word steps";
  // Arrays take the RAM a one-byte pointer reaches (banks 0 and 1) first; the scalars then go
  // to banks 2 and 3 and are reached with bank selection.
  p.push_back({"VariablesInUpperBanks", Header() + R"(
unsigned char fill0[76]; unsigned char fill1[80];
unsigned char b1, b2, b3; int w1; long l1; unsigned char i;
void main(void)
{
    fill0[75] = 1; fill1[79] = 2;
    b1 = 11; b2 = 22; b3 = b1 + b2;
    w1 = -30000; l1 = 123456;
    for (i = 0; i < 4; i++) fill1[i] = i;
    b1 = fill0[75] + fill1[79] + fill1[3];
    done();
}
)",
                 {{"b1", 1, 6}, {"b2", 1, 22}, {"b3", 1, 33}, {"w1", 2, Bits(-30000)}, {"l1", 4, 123456}}});
  // In the last program b1 is overwritten with fill0[75] + fill1[79] + fill1[3] = 1 + 2 + 3 = 6.
  // b3 keeps the 11 + 22 it was given first.
  return p;
}

class EndToEnd : public EndToEndFixture {};

// One test runs per program and device; BuildAndRun skips the PIC18 copies of programs that set
// NotOnPic18.
TEST_P(EndToEnd, BuildsDisassemblesAndRunsAsCSays) { BuildAndRun(GetParam()); }

// Test names come from TProgram::Name, which gtest requires to be unique and made of letters,
// digits and underscores. The device suffix that OnEveryDevice adds keeps the PIC18 copies apart
// from the PIC16 ones.
INSTANTIATE_TEST_SUITE_P(Programs, EndToEnd, ::testing::ValuesIn(OnEveryDevice(Programs())),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace dedavi::endtoend
