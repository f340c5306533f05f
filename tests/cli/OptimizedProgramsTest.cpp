// Programs once compiled wrongly on their way through the optimizer: a local copied once, a
// temporary placed in the local block, constants folded out of their operation's type, a member
// computed in place while still read, a local union losing a store, constant addresses of parts
// and casts. Each is judged by gpsim like the core table.

#include "EndToEndHarness.h"

namespace dedavi::endtoend {
namespace {

std::vector<TProgram> Programs() {
  std::vector<TProgram> p;
  // Locals that are only copied are read back in all their bytes, whatever fills them.
  p.push_back({"LocalCopiedOnceKeepsAllItsBytes", Header() + R"(
volatile unsigned int t; volatile long tl;
unsigned int r; int rint; long rl; float rf; unsigned int r8; unsigned long rul; int rneg; long rneg2;
float rfc; long rl2;
float half(float v) { return v / 2; }
long twice(long v) { return v * 2; }
void main(void)
{
    unsigned int u; int i; long l; float f; unsigned int w; unsigned long ul; int n; long m; float fc; long q;
    t = 0x1234; u = t; r = u;
    i = 300; rint = i;
    l = 300000; rl = l;
    f = half(5.0); rf = f;
    w = 0x8000; r8 = w;
    ul = 0xfffffff0; rul = ul;
    n = -300; rneg = n;
    m = -100000; rneg2 = m;
    fc = 1.5; rfc = fc;
    tl = 7; q = twice(tl); rl2 = q;
    done();
    while (1);
}
)",
                 {{"r", 2, 0x1234}, {"rint", 2, 300}, {"rl", 4, 300000}, {"rf", 4, FloatBits(2.5)},
                  {"r8", 2, 0x8000}, {"rul", 4, 0xFFFFFFF0u}, {"rneg", 2, Bits(-300)},
                  {"rneg2", 4, Bits(-100000)}, {"rfc", 4, FloatBits(1.5)}, {"rl2", 4, 14}}});
  // f is replaced by a temporary that lives across the division; the local block still holds f,
  // so the temporary must go after s, not onto it.
  p.push_back({"TemporaryNeverLandsOnALiveLocal", Header() + R"(
volatile int in_v; int r_m; int r_s;
void main(void)
{
    int y, f; int s = 0; unsigned char n;
    in_v = 300; r_m = -1000;
    for (n = 0; n < 2; n++) {
        f = in_v + n;
        s += f / 8;
        y = f;
        if (y > r_m) r_m = y;
    }
    r_s = s;
    done();
    while (1);
}
)",
                 {{"r_s", 2, 74}, {"r_m", 2, 301}}});
  // Folding, in the front end and after propagation, gives what the operation gives at run time.
  p.push_back({"FoldedConstantsKeepTheirOperationsType", Header() + R"(
volatile unsigned char is8;
unsigned char g = 0xfffffff8UL * 0xfffffff7UL == 0x48;
unsigned char r0; long r1; unsigned char r2; unsigned long r3; unsigned char r4; long r5; unsigned char r6;
unsigned long r7; int r8;
void main(void)
{
    unsigned long a, b; unsigned int u; unsigned char c;
    is8 = 8;
    r0 = g;
    r1 = 1 * 10000L * is8;
    r2 = (unsigned long)0xfffffff8 * (unsigned long)0xfffffff7 == 0x48;
    a = 0xfffffff8; b = 0xfffffff7; r3 = a * b; r4 = a * b == 0x48;
    u = 65535; r5 = u + 1;
    u = 2; r6 = u - 3 > 100;
    a = 0xffffffff; r7 = (a + 1) / 2;
    c = 300; r8 = c + 1;
    done();
    while (1);
}
)",
                 {{"r0", 1, 1}, {"r1", 4, 80000}, {"r2", 1, 1}, {"r3", 4, 0x48}, {"r4", 1, 1}, {"r5", 4, 0},
                  {"r6", 1, 1}, {"r7", 4, 0}, {"r8", 2, 45}}});
  // Every access to a member is an object of its own: the shift may not write g.i while the other
  // shift still reads it, through any kind of member or through a pointer.
  p.push_back({"MemberComputedFromItself", Header() + R"(
struct S { unsigned char a; unsigned int i; } g, *pg;
union U { unsigned long l; unsigned int i; unsigned char c[4]; } gu;
unsigned int arr[3];
unsigned int r1, r2, r3, r4, r5, r6; unsigned long r7; unsigned char r8; unsigned int r9, r10;
void main(void)
{
    struct S ls; union U lu; unsigned int buf[2]; unsigned int *p;
    g.i = 0x1234; g.i = (g.i << 8) | (g.i >> 8); r1 = g.i;
    arr[1] = 0x1234; arr[1] = (arr[1] << 8) | (arr[1] >> 8); r2 = arr[1];
    ls.i = 0x1234; ls.i = (ls.i >> 8) | (ls.i << 8); r3 = ls.i;
    pg = &g; pg->i = 0x1234; pg->i = (pg->i << 8) | (pg->i >> 8); r4 = pg->i;
    gu.l = 0x11223344; gu.l = gu.i + gu.c[3]; r7 = gu.l;
    lu.l = 0x11223344; lu.i = lu.c[2] - lu.c[1]; r5 = lu.i; r8 = lu.c[2];
    g.i = 0x0101; g.i = g.i - (g.i >> 4); r6 = g.i;
    g.i = 0x1234; g.i = (g.i << 8) | (pg->i >> 8); r9 = g.i;
    p = buf; buf[1] = 0x1234; buf[1] = (buf[1] << 8) | (p[1] >> 8); r10 = buf[1];
    done();
    while (1);
}
)",
                 {{"r1", 2, 0x3412}, {"r2", 2, 0x3412}, {"r3", 2, 0x3412}, {"r4", 2, 0x3412}, {"r5", 2, 0xFFEF},
                  {"r6", 2, 0xF1}, {"r7", 4, 0x3355}, {"r8", 1, 0x22}, {"r9", 2, 0x3412}, {"r10", 2, 0x3412}}});
  // A store to one member of a local aggregate, then a read of another access to it.
  p.push_back({"LocalAggregatesKeepTheirStores", Header() + R"(
volatile unsigned long t; unsigned long r; unsigned int r2; unsigned int r3;
struct P { unsigned char a; unsigned int i; } gp;
void main(void)
{
    union { unsigned long l; unsigned char c[4]; } x;
    struct { unsigned char b[2]; unsigned int w; } s;
    unsigned int y;
    t = 0x12345678;
    x.l = t; x.c[0] = 0; r = x.l;
    s.w = 0x1111; s.b[1] = 5; r2 = s.w + s.b[1];
    gp.i = 0x1234; y = gp.i; gp.i = 5; r3 = y;
    done();
    while (1);
}
)",
                 {{"r", 4, 0x12345600}, {"r2", 2, 0x1116}, {"r3", 2, 0x1234}}});
  // The second read through p follows a store to the parameter it points at.
  p.push_back({"ReadThroughAPointerAfterAParameterChanges", Header() + R"(
int r1;
void fa(int a, int b)
{
    int *p;
    p = &a; b = *p; a = 5; r1 = b + *p;
}
void main(void)
{
    fa(1, 0);
    done();
    while (1);
}
)",
                 {{"r1", 2, 6}}});
  // Constant addresses: a step from a member's address, a row of a two-dimensional array and a
  // cast to a pointer to bytes all land on the byte C names.
  p.push_back({"ConstantAddressesOfPartsAndCasts", Header() + R"(
struct T { int a; int w; int z; int q; } s;
int a2[2][3];
int r1, r2, r3, r4, r6; unsigned char r5;
void main(void)
{
    int i; int *p;
    s.a = 1; s.w = 2; s.z = 3; s.q = 4;
    r1 = *(&s.w + 1);
    *(&s.w + 1) = 30;
    r2 = s.z;
    i = 0x1234; *((unsigned char *)&i + 1) = 0; r3 = i;
    i = 0x1234; *((unsigned char *)&i) = 0; r4 = i;
    r5 = *((unsigned char *)&s.w + 1);
    a2[1][2] = 7; p = &a2[0][0]; r6 = p[5];
    done();
    while (1);
}
)",
                 {{"r1", 2, 3}, {"r2", 2, 30}, {"r3", 2, 0x34}, {"r4", 2, 0x1200}, {"r5", 1, 0}, {"r6", 2, 7},
                  {"s", 4, 1 | 2u << 16}, {"s+4", 4, 30 | 4u << 16}}});
  // A shift whose result nobody reads leaves the load of its count, which nothing reads either:
  // that write still takes a scratch register of its own, not the one of a temporary read after it.
  p.push_back({"UnreadWriteKeepsOffALiveTemporary", Header() + R"(
volatile unsigned long in2 = 0;
volatile unsigned char in3 = 0;
unsigned int ga[2] = {11, 0};
unsigned char g5; unsigned int g6;
void main(void)
{
    long unused;
    g5 = -1730169167L | (ga[0] / (in3 | 1));
    unused = (unsigned int)~in2 >> 1;
    g5++;
    g6 = 0x1200 | (ga[0] / (in3 | 1));
    unused = in2 << 3;
    g6 += 2;
    done();
    while (1);
}
)",
                 {{"g5", 1, 0xBC}, {"g6", 2, 0x120D}}});
  // A quotient by a power of two read back as signed char and returned as unsigned int: the
  // narrowing copy is propagated away, and the return must still extend the low byte's sign.
  p.push_back({"ShiftedQuotientReturnedThroughANarrowerCast", Header() + R"(
volatile unsigned long in2 = 3387875569UL;
volatile unsigned long in3 = 0x1480;
unsigned long r1, r2;
unsigned int quarter(void) { return (signed char)(in2 / 16); }
unsigned int eighth(void) { return (signed char)(in3 >> 3); }
void main(void)
{
    r1 = quarter();
    r2 = eighth();
    done();
    while (1);
}
)",
                 {{"r1", 4, 0x0F}, {"r2", 4, 0xFF90}}});
  // An integer read through a pointer goes straight into the variable its conversion writes
  // only when both are of one kind: a float holding a long's bytes converts nothing.
  p.push_back({"ValueReadThroughPointerIsConverted", Header() + R"(
long gl = -1234567; long *pl = &gl;
int gi = -1234; int *pi = &gi;
float gf = -1234.75; float *pf = &gf;
float r1, r2; long r3; int r4;
void main(void)
{
    float f = *pl;
    long a = (float)*pi;
    int b = *pf;
    r1 = f;
    r2 = *pl;
    r3 = a;
    r4 = b;
    done();
    while (1);
}
)",
                 {{"r1", 4, FloatBits(-1234567)}, {"r2", 4, FloatBits(-1234567)}, {"r3", 4, Bits(-1234)},
                  {"r4", 2, Bits(-1234)}}});
  // Operations write one variable straight away, one narrowed to a byte, in two functions and
  // in one: each keeps its own width, the byte subtraction does not become a four-byte one nor
  // the later subtraction a byte one.
  p.push_back({"EachStoreKeepsItsOwnWidth", Header() + R"(
volatile int in1 = -2;
volatile long in4 = 10;
unsigned long gv = 0xEA6BD0C2;
unsigned char ga[1] = {5};
unsigned int gw;
long gm;
unsigned long r1, r2;
void narrowed(void) { gv = (unsigned char)(ga[0] - 32767); }
void main(void)
{
    gv = 0 | in1;
    r1 = gv;
    narrowed();
    r2 = gv;
    gw = (unsigned char)(0 >= gm);
    gw -= 69 ^ in4;
    done();
    while (1);
}
)",
                 {{"r1", 4, 0xFFFFFFFEu}, {"r2", 4, 6}, {"gw", 2, 0xFFB2}}});
  // A signed value computed straight into an unsigned variable of its width is still shifted
  // as signed.
  p.push_back({"SignedValueShiftedInAnUnsignedDestination", Header() + R"(
volatile int in1 = 5;
unsigned int r1, r2;
void main(void)
{
    r1 = ((int)(signed char)(in1 - 6)) >> 8;
    r2 = ((int)(signed char)(in1 - 6)) >> 15;
    done();
    while (1);
}
)",
                 {{"r1", 2, 0xFFFF}, {"r2", 2, 0xFFFF}}});
  return p;
}

class OptimizedPrograms : public EndToEndFixture {};

TEST_P(OptimizedPrograms, RunAsCSays) { BuildAndRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Programs, OptimizedPrograms, ::testing::ValuesIn(OnEveryDevice(Programs())),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace dedavi::endtoend
