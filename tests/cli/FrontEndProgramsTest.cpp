// Front-end end-to-end table: casts of addresses, addresses of constant data, pointers made from
// numbers, string casts, bit-field initialisers and signed bit-fields. Each program once built
// wrong code or was refused; the expected values are what C (in this dialect) stores.

#include "EndToEndHarness.h"

namespace dedavi::endtoend {
namespace {

std::vector<TProgram> Programs() {
  std::vector<TProgram> p;
  // A cast address points to the cast's type: steps and stores are bytes, not longs or structs.
  p.push_back({"CastAddressesInRam", Header() + R"(
struct P { unsigned char a; unsigned int b; };
struct P sa[3] = { {1, 0x1111}, {2, 0x2222}, {3, 0x3333} };
struct P s = { 7, 0x1234 };
unsigned int arr[4] = { 10, 20, 30, 40 };
int grid[2][3];
unsigned long tt = 0x12345678;
unsigned long g = 0xAABBCCDD;
unsigned long g2 = 0x11223344;
unsigned char after = 0x55;
unsigned char *gp = (unsigned char *)&tt + 1;
unsigned int *ip = &sa[1].b;
unsigned int *ap = &arr[1] + 1;
unsigned char *sp = (unsigned char *)&s;
unsigned char r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, keep;
unsigned int w1, w2, w3, w4;
void main(void)
{
    unsigned long l = 0xA1B2C3D4;
    unsigned int *q;
    unsigned char *p;
    r1 = *(2 + (unsigned char *)&tt);
    *(unsigned char *)&g = 0;
    *((unsigned char *)&g2 + 1) = 0;
    keep = after;
    r2 = ((unsigned char *)&tt)[3];
    r3 = *(unsigned char *)&s;
    p = (unsigned char *)&s;
    r4 = p[2];
    r5 = sp[1];
    r6 = *gp;
    w1 = *ip;
    w2 = *ap;
    q = &arr[1] + 2;
    w3 = *q;
    r7 = *((unsigned char *)&l + 2);
    r8 = ((unsigned char *)&l)[3];
    *((unsigned char *)&sa[2]) = 9;
    r9 = sa[2].a;
    r10 = *((unsigned char *)&sa[1] + 2);
    *((unsigned int *)&tt + 1) = 0x4242;
    r11 = &arr[3] - &arr[1];
    r12 = (unsigned char *)&arr[3] - (unsigned char *)&arr[0];
    grid[1][2] = 77;
    r13 = *((unsigned char *)grid + 10);
    w4 = *((unsigned int *)&g2);
    done();
    while(1);
}
)",
                 {{"r1", 1, 0x34}, {"g", 4, 0xAABBCC00u}, {"g2", 4, 0x11220044}, {"keep", 1, 0x55}, {"r2", 1, 0x12},
                  {"r3", 1, 7}, {"r4", 1, 0x12}, {"r5", 1, 0x34}, {"r6", 1, 0x56}, {"w1", 2, 0x2222},
                  {"w2", 2, 30}, {"w3", 2, 40}, {"r7", 1, 0xB2}, {"r8", 1, 0xA1}, {"r9", 1, 9}, {"r10", 1, 0x22},
                  {"tt", 4, 0x42425678}, {"r11", 1, 2}, {"r12", 1, 6}, {"r13", 1, 77}, {"w4", 2, 0x0044}}});
  // A store through a cast address changes the object itself: later reads see it, and the store
  // into a local is kept although nothing reads the local by name in between.
  p.push_back({"CastStoresReachTheObject", Header() + R"(
struct Q { unsigned char a; unsigned int b; } gs;
unsigned long g, r1; unsigned int h, r2, w1, w2, w4; unsigned long l1, l2;
void main(void)
{
    unsigned int loc = 0x1234;
    unsigned long ll = 0x11223344;
    struct Q qs;
    g = 5;
    *((unsigned int *)&g + 1) = 7;
    r1 = g;
    h = 0x1234;
    *(unsigned char *)&h = 0x55;
    r2 = h;
    *((unsigned char *)&loc) = 0x55;
    w1 = loc;
    *((unsigned int *)&ll + 1) = 0xABCD;
    l1 = ll;
    qs.b = 0x0707;
    *((unsigned char *)&qs + 1) = 9;
    w2 = qs.b;
    gs.b = 3;
    *((unsigned int *)((unsigned char *)&gs + 1)) = 0x4444;
    l2 = gs.b;
    w4 = *((unsigned int *)&ll);
    done();
    while(1);
}
)",
                 {{"r1", 4, 0x00070005}, {"r2", 2, 0x1255}, {"w1", 2, 0x1255}, {"l1", 4, 0xABCD3344u},
                  {"w2", 2, 0x0709}, {"l2", 4, 0x4444}, {"w4", 2, 0x3344}}});
  // The address of constant data is its place in program memory, read back through pointers.
  p.push_back({"AddressesOfConstData", Header() + R"(
struct P { unsigned char a; unsigned int b; };
const unsigned char cc = 123;
const unsigned char tab[3] = {1, 2, 3};
const unsigned int wt[2] = {0x1234, 0x5678};
const unsigned long cl = 0x01020304;
const struct P cstruct = { 5, 0xBEEF };
const struct P cst[2] = { {6, 0x0A0B}, {7, 0x0C0D} };
const unsigned char *cp3 = &cc;
const unsigned char *cp2 = &tab[2];
const unsigned int *wp = wt + 1;
const unsigned int *mp = &cst[1].b;
const unsigned char *const ptab[2] = { tab, &cc };
unsigned char r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13;
unsigned int w1, w2, w3, w4;
unsigned char i = 3, k = 2;
void main(void)
{
    const unsigned char *bp;
    const unsigned int *q;
    r1 = *cp3;
    r2 = *cp2;
    w1 = *wp;
    w2 = *mp;
    r3 = *((const unsigned char *)wt + 1);
    r4 = ((const unsigned char *)wt)[i];
    q = &cstruct.b;
    w3 = *q;
    r5 = *(const unsigned char *)&cstruct;
    r6 = *((const unsigned char *)&cstruct + 2);
    bp = (const unsigned char *)&cl;
    r7 = bp[k];
    r8 = *ptab[1];
    r9 = *(ptab[0] + k);
    bp = &cst[1].a;
    r10 = *bp;
    bp = &cc;
    r11 = bp[0];
    bp = &tab[1];
    r12 = *bp;
    q = &wt[1];
    w4 = *q;
    r13 = *(const unsigned char *)&cl;
    done();
    while(1);
}
)",
                 {{"r1", 1, 123}, {"r2", 1, 3}, {"w1", 2, 0x5678}, {"w2", 2, 0x0C0D}, {"r3", 1, 0x12},
                  {"r4", 1, 0x56}, {"w3", 2, 0xBEEF}, {"r5", 1, 5}, {"r6", 1, 0xBE}, {"r7", 1, 2}, {"r8", 1, 123},
                  {"r9", 1, 3}, {"r10", 1, 7}, {"r11", 1, 123}, {"r12", 1, 2}, {"w4", 2, 0x5678}, {"r13", 1, 4}}});
  // Numbers cast to pointers are values, not symbols: the null pointer and a fixed address.
  p.push_back({"PointersFromNumbers", Header() + R"(
void *vp = (void *)5;
unsigned char *up = (unsigned char *)7;
unsigned char *np = (unsigned char *)0;
unsigned char box absolute 0x30;
unsigned char r1, r2, r3;
void main(void)
{
    vp = (void *)0;
    up = (unsigned char *)0;
    r1 = (vp == 0) + (up == 0) + (np == 0);
    *(unsigned char *)0x30 = 77;
    r2 = box;
    box = 12;
    r3 = *((unsigned char *)0x2F + 1);
    done();
    while(1);
}
)",
                 {{"r1", 1, 3}, {"r2", 1, 77}, {"r3", 1, 12}}});
  // A string cast to a pointer initialises a global like the plain string does.
  p.push_back({"StringCastsInInitialisers", Header() + R"(
const char *s = (const char *) "Booting";
unsigned char r1, r2, r3, r4, i = 6;
void main(void)
{
    char *m;
    m = (char *) "ram";
    r1 = s[0];
    r2 = s[i];
    m[0] = 'R';
    r3 = m[0];
    r4 = m[2];
    done();
    while(1);
}
)",
                 {{"r1", 1, 'B'}, {"r2", 1, 'g'}, {"r3", 1, 'R'}, {"r4", 1, 'm'}}});
  // Initial values go to bit-fields in declaration order, whichever group first-fit packing chose.
  p.push_back({"BitFieldInitialisers", Header() + R"(
struct { unsigned a:4, b:3, c:12, d:3; } s = { 1, 2, 345, 6 };
struct { unsigned a:4; unsigned char x; unsigned b:12; unsigned c:4; } t = { 1, 2, 3, 4 };
const struct { unsigned a:4, b:12, c:3; } k = { 5, 1000, 7 };
struct { unsigned char n; unsigned f:10, g:10; } arr[2] = { {1, 2, 3}, {4, 5, 6} };
unsigned char ra, rb, vd, ta, tfx, tc, ka, kc, a0, a1; unsigned int rc, tb, kb, f0, g1;
void main(void)
{
    ra = s.a; rb = s.b; rc = s.c; vd = s.d;
    ta = t.a; tfx = t.x; tb = t.b; tc = t.c;
    ka = k.a; kb = k.b; kc = k.c;
    a0 = arr[0].n; f0 = arr[0].f; a1 = arr[1].n; g1 = arr[1].g;
    done();
    while(1);
}
)",
                 {{"ra", 1, 1}, {"rb", 1, 2}, {"rc", 2, 345}, {"vd", 1, 6}, {"ta", 1, 1}, {"tfx", 1, 2}, {"tb", 2, 3},
                  {"tc", 1, 4}, {"ka", 1, 5}, {"kb", 2, 1000}, {"kc", 1, 7}, {"a0", 1, 1}, {"f0", 2, 2}, {"a1", 1, 4},
                  {"g1", 2, 6}}});
  // Fields declared signed (or through a signed typedef) sign-extend; plain int and char stay unsigned.
  p.push_back({"SignedBitFields", Header() + R"(
typedef signed char sc;
struct { signed char a : 3; sc b : 4; int c : 3; signed int d : 10; unsigned e : 2; char f : 3; signed g : 12; } b;
const struct { signed a : 4; signed b : 9; } k = { -3, -200 };
int ra, rb, rc, vd, re, rf, rg, ka, kb, inc;
unsigned char neg;
void main(void)
{
    b.a = -2; ra = b.a;
    b.b = -3; rb = b.b;
    b.c = -2; rc = b.c;
    b.d = -100; vd = b.d;
    b.e = 3; re = b.e;
    b.f = 7; rf = b.f;
    b.g = -2000; rg = b.g;
    neg = b.a < 0;
    b.a += 1; inc = b.a;
    ka = k.a; kb = k.b;
    done();
    while(1);
}
)",
                 {{"ra", 2, Bits(-2)}, {"rb", 2, Bits(-3)}, {"rc", 2, 6}, {"vd", 2, Bits(-100)}, {"re", 2, 3},
                  {"rf", 2, 7}, {"rg", 2, Bits(-2000)}, {"neg", 1, 1}, {"inc", 2, Bits(-1)}, {"ka", 2, Bits(-3)},
                  {"kb", 2, Bits(-200)}}});
  // Stores into bit-fields through a pointer change only their bits, in one-byte and two-byte
  // groups; signed fields wrap to their width and read back sign-extended.
  p.push_back({"BitFieldsThroughPointers", Header() + R"(
struct F { unsigned a : 1; unsigned b : 2; unsigned c : 5; };
struct S { signed char a : 3; unsigned u : 5; signed int w : 12; };
struct F fl, *pf = &fl;
struct S s, *ps = &s;
unsigned char one = 1, r1, r2, r3, c1, c2;
int t1, t2, t3, t4, t5, t6;
int twice(int x)
{
    return x * 2;
}
void main(void)
{
    fl.c = 31;
    pf->b = 2;
    r1 = pf->b;
    pf->a = 1;
    fl.a = 0;
    pf->a = one;
    r2 = fl.a;
    r3 = fl.c;
    s.a = 3; s.u = 31; s.w = -1;
    s.a++;
    t1 = s.a;
    s.a--;
    t2 = s.a;
    t3 = ps->w;
    t4 = twice(s.a);
    c1 = s.a == -4;
    c2 = s.u;
    ps->w = -2048;
    t5 = ps->w;
    t6 = s.w >> 1;
    done();
    while(1);
}
)",
                 {{"r1", 1, 2}, {"r2", 1, 1}, {"r3", 1, 31}, {"t1", 2, Bits(-4)}, {"t2", 2, 3}, {"t3", 2, Bits(-1)},
                  {"t4", 2, 6}, {"c1", 1, 0}, {"c2", 1, 31}, {"t5", 2, Bits(-2048)}, {"t6", 2, Bits(-1024)}}});
  // A truth value needs every byte of what it tests: the operands of "&&", "||" and "!" are
  // computed in full even when the result goes to a byte.
  p.push_back({"LogicalOperandsInFull", Header() + R"(
volatile unsigned int a, b, x; volatile unsigned char k, zz;
unsigned char r1, r2, r3, r4, r5, r6, r7;
void main(void)
{
    a = 0x80; b = 0x80; x = 255; k = 1; zz = 0;
    r1 = k && (a + b);
    r2 = !~x;
    r3 = k && a + b;
    r4 = zz || ~x;
    r5 = k && b * 2;
    r6 = !(~x);
    r7 = zz || k && a << 1;
    done();
    while(1);
}
)",
                 {{"r1", 1, 1}, {"r2", 1, 0}, {"r3", 1, 1}, {"r4", 1, 1}, {"r5", 1, 1}, {"r6", 1, 0}, {"r7", 1, 1}}});
  // Functions only ever called through a pointer: no call sizes their result, yet the return
  // statement writes all of it, extending the narrower cast it returns.
  p.push_back({"ResultOfAFunctionOnlyCalledThroughAPointer", Header() + R"(
volatile unsigned long in2 = 3387875569UL;
volatile long in3 = -300;
unsigned int narrowed(void) { return (signed char)(in2 / 16); }
long widened(void) { return (signed char)in3; }
unsigned int (*fp)(void);
long (*lp)(void);
unsigned long r1; long r2;
void main(void)
{
    fp = narrowed;
    lp = widened;
    r1 = fp();
    r2 = lp();
    done();
    while (1);
}
)",
                 {{"r1", 4, 0x0F}, {"r2", 4, Bits(-44)}}});
  return p;
}

class FrontEndPrograms : public EndToEndFixture {};

TEST_P(FrontEndPrograms, BuildAndRunAsCSays) { BuildAndRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Programs, FrontEndPrograms, ::testing::ValuesIn(OnEveryDevice(Programs())),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace dedavi::endtoend
