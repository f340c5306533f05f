// Programs where a narrower signed value meets a wider operand, unsigned constants and mixed
// byte comparisons, four-byte carries across banks, and programs that only store a function's
// address. The optimizer lets the operation that makes a temporary write the wider
// destination directly, so the operation that reads it back must widen it with its own sign;
// a function whose address is stored must be linked though nothing calls it; a byte result
// combined in place takes its upper byte from the signs it had before; a call through a
// pointer reaches its target whatever banks its helper variables got. Judged by gpsim like
// the core table.

#include "EndToEndHarness.h"

namespace dedavi::endtoend {
namespace {

std::vector<TProgram> Programs() {
  std::vector<TProgram> p;
  // Each signed int or signed char result (temporary, compound assignment, argument, return,
  // cast) against a long or unsigned long: bitwise, add and sub done in place on the destination,
  // and comparisons.
  p.push_back({"NarrowSignedTemporaryMeetsWiderOperand", Header() + R"(
volatile int ia = -65, ib = 0, iw = 1000;
volatile signed char ic = -65, id = -1;
unsigned long gl = 8, gm = 0xFFFF00FFUL;
long gs = 1000;
unsigned long r1, r3, r4, r5; long r2, r6, r7, r9, r10, r11, r12, r13, r14; int r8;
unsigned char r15, r16;
long passl(long v) { return v; }
long back(void) { return ia + ib; }
void main(void)
{
    long l;
    r1 = (ia + ib) ^ gl;
    r2 = (ia + ib) + (long)gl;
    r3 = (ic + ic) ^ gl;
    r4 = (ia + ib) | gl;
    r5 = (ia + ib) & gm;
    r6 = (ia + ib) - (long)gl;
    r7 = (ic + ic) + gs;
    r8 = (ic & id) - iw;
    r9 = gs; r9 += ia + ib;
    l = gs; l ^= ic + ic; r10 = l;
    r11 = passl(ia + ib);
    r12 = back();
    r13 = (long)(ic + ic) * gs;
    r14 = gs - (ic + ic);
    r15 = (ia + ib) < gl;
    r16 = (ia + ib) < gs;
    done();
    while (1);
}
)",
                 {{"r1", 4, 0xFFFFFFB7u}, {"r2", 4, Bits(-57)}, {"r3", 4, 0xFFFFFF76u}, {"r4", 4, 0xFFFFFFBFu},
                  {"r5", 4, 0xFFFF00BFu}, {"r6", 4, Bits(-73)}, {"r7", 4, 870}, {"r8", 2, Bits(-1065)},
                  {"r9", 4, 935}, {"r10", 4, Bits(1000 ^ -130)}, {"r11", 4, Bits(-65)}, {"r12", 4, Bits(-65)},
                  {"r13", 4, Bits(-130000)}, {"r14", 4, 1130}, {"r15", 1, 0}, {"r16", 1, 1}}});
  // A complement and a byte operation kept wider, then read as long.
  p.push_back({"NarrowSignedResultReadBackAsLong", Header() + R"(
volatile int ia = -300;
volatile signed char ic = -100, id = 3;
unsigned long gl = 0x10000UL;
long r1, r2, r3; unsigned long r4;
void main(void)
{
    r1 = (~ia) + gl;
    r2 = (ic - id) ^ gl;
    r3 = (ic | id) - (long)gl;
    r4 = (ia >> 1) + gl;
    done();
    while (1);
}
)",
                 {{"r1", 4, Bits(299 + 0x10000)}, {"r2", 4, Bits(-103 ^ 0x10000)}, {"r3", 4, Bits((-100 | 3) - 0x10000)},
                  {"r4", 4, Bits(-150 + 0x10000)}}});
  // An unsigned constant of an operand's own size makes the operation unsigned, as C has it for
  // 40000U and 0xFF00 with a 16-bit int; a constant the other operand's type cannot hold, and a
  // signed char against an unsigned char, are compared in a type that holds both.
  p.push_back({"UnsignedConstantsAndMixedByteComparisons", Header() + R"(
volatile int li = -65;
volatile signed char c1 = -65, c2 = 3, s = 0, t = -100;
volatile unsigned char u = 200;
volatile long ll = -100000L;
unsigned int r1, r2; long r3; unsigned char r4, r5, r6, r7, r8, r9; unsigned long r10;
void main(void)
{
    r1 = li % 40000U;
    r2 = 40000U / (c1 - c2);
    r3 = li & 0xFF00;
    r4 = 40000U >= (c2 - c1);
    r5 = s < 200;
    r6 = t > 150;
    r7 = s < u;
    r8 = t < c1;
    r9 = ll > 3000000000;
    r10 = ll / 0x80000000;
    done();
    while (1);
}
)",
                 {{"r1", 2, 25471}, {"r2", 2, 0}, {"r3", 4, 0xFF00}, {"r4", 1, 1}, {"r5", 1, 1}, {"r6", 1, 0},
                  {"r7", 1, 1}, {"r8", 1, 1}, {"r9", 1, 1}, {"r10", 4, 1}}});
  // The array fills bank 0 but for la and lb, so the results lie in bank 1: the bank switch for
  // each upper byte of the destination must not land between the carry's skip and the add,
  // which the carries chosen here make skip.
  p.push_back({"FourByteAddAndSubAcrossBanks", Header() + R"(
volatile unsigned char pad[70];
volatile long la = 0x000100FFL;
long lb = 0x01FFFF01L;
long lc = -2L;
long r1, r2, r3, r4;
void main(void)
{
    pad[0] = 1;
    r1 = la + lb;
    r2 = la - lc;
    r3 = lb + la;
    r4 = lc - la;
    done();
    while (1);
}
)",
                 {{"r1", 4, 0x02010000u}, {"r2", 4, 0x00010101u}, {"r3", 4, 0x02010000u}, {"r4", 4, 0xFFFEFEFFu}}});
  // A byte result ("0 ^ in1" is a signed char) left in the int destination, then combined in
  // place with a byte of the other signedness: the upper byte comes from both operands' signs
  // as they were before the low byte was overwritten.
  p.push_back({"ByteResultCombinedInPlaceKeepsWidth", Header() + R"(
volatile signed char in1 = 116, n1 = -3;
volatile unsigned char in2 = 255;
int r1, r2, r3, r4, r5, r6; unsigned long r7;
void main(void)
{
    r1 = 0 ^ in1 ^ in2;
    r2 = 0 ^ n1 ^ in2;
    r3 = (0 | n1) & in2;
    r4 = (0 ^ n1) | in2;
    r5 = (1 ^ in1) ^ n1;
    r6 = (0 | in2) ^ n1;
    r7 = 0 ^ in1 ^ in2 ^ r2;
    done();
    while (1);
}
)",
                 {{"r1", 2, 0x008B}, {"r2", 2, 0xFF02}, {"r3", 2, 0x00FD}, {"r4", 2, 0xFFFF}, {"r5", 2, 0xFF88},
                  {"r6", 2, 0xFF02}, {"r7", 4, 0xFFFFFF89u}}});
  // A complement narrowed to the int cast around it, written straight into a long destination
  // that then has no narrowed width of its own: the operation takes the destination's full
  // class, not the class numbered by its size (3, signed char).
  p.push_back({"NarrowedComplementWrittenIntoLongDestination", Header() + R"(
long ga[2] = {0, 0x1234L};
long gl = 0x00F0L;
long *gp = ga;
unsigned long r1, r2, r3; long r4;
void main(void)
{
    r1 = (int)(~(unsigned long)gl);
    r2 = (int)(~(unsigned long)ga[1]);
    r3 = (int)(~(unsigned long)(gp[1]));
    r4 = (unsigned int)(~(unsigned long)gl);
    done();
    while (1);
}
)",
                 {{"r1", 4, 0xFFFFFF0Fu}, {"r2", 4, 0xFFFFEDCBu}, {"r3", 4, 0xFFFFEDCBu}, {"r4", 4, 0xFF0Fu}}});
  // A shift that moves every bit out of the byte the destination keeps, followed by a "/" that
  // needs all of it: not folded to 0.
  p.push_back({"ShiftOutOfByteBeforeDivision", Header() + R"(
volatile unsigned char g = 127;
signed char r1; unsigned char r2; int r3;
void main(void)
{
    unsigned char v = g;
    r1 = ((unsigned long)v << 14) / 7;
    r2 = ((unsigned long)v << 9) % 1000;
    r3 = ((unsigned long)v << 20) / 100000;
    done();
    while (1);
}
)",
                 {{"r1", 1, ((127u << 14) / 7) & 0xFF}, {"r2", 1, ((127u << 9) % 1000) & 0xFF},
                  {"r3", 2, (127u << 20) / 100000}}});
  // Calls through a pointer and reads of a const table with bank 0 nearly full: the saved
  // PCLATH and the two bytes of the jump address land in various banks, and the routine that
  // jumps switches no bank itself.
  for (const int pad : {70, 72, 74, 76, 77, 78})
    p.push_back({"PointerCallWithBankZeroFilledTo" + std::to_string(pad), Header() + R"(
volatile unsigned char pad[)" + std::to_string(pad) + R"(];
unsigned int twice(unsigned int v, unsigned char k) { return v * 2 + k; }
unsigned int (*fp)(unsigned int, unsigned char);
const unsigned char table[4] = {11, 22, 33, 44};
volatile unsigned char idx = 2;
unsigned int r1; unsigned char r2; unsigned int r3;
void main(void)
{
    pad[0] = 1;
    fp = twice;
    r1 = fp(100, 5);
    r2 = table[idx];
    r3 = fp(r1, table[idx + 1]);
    done();
    while (1);
}
)",
                 {{"r1", 2, 205}, {"r2", 1, 33}, {"r3", 2, 454}}});
  // A constant minus a signed char element, kept as an int temporary in the element's place:
  // the element's sign is taken before the low byte of the difference overwrites it.
  p.push_back({"ConstantMinusByteIntoItsOwnPlace", Header() + R"(
signed char ga[4] = {127, -5, 100, -128};
volatile unsigned char idx = 0;
unsigned int r1; int r2, r3;
void main(void)
{
    r1 = 45589U + (32767 - ga[idx]);
    r2 = 7 + (300 - ga[idx + 1]);
    r3 = 7 + (-1 - ga[idx + 3]);
    done();
    while (1);
}
)",
                 {{"r1", 2, (45589u + 32640u) & 0xFFFF}, {"r2", 2, 312}, {"r3", 2, 134}}});
  // A product by a power of two is a shift left in STACK_0; the cast to long after it still
  // writes the extension, which the comparison reads.
  p.push_back({"ShiftedProductCastToLong", Header() + R"(
signed char sc = -8;
int si = -300;
volatile unsigned char zero = 0;
unsigned char r1, r2; long r3;
void main(void)
{
    r1 = (long)zero >= (long)(sc * 2);
    r2 = (long)(si * 4) < (long)zero;
    r3 = (long)(sc * 8) ^ (long)zero;
    done();
    while (1);
}
)",
                 {{"r1", 1, 1}, {"r2", 1, 1}, {"r3", 4, Bits(-64)}}});
  // The address is only stored: in main, in a global's initial value and in the interrupt
  // routine. Each function is linked with its parameter block and what it calls.
  p.push_back({"FunctionAddressStoredButNeverCalled", Header() + R"(
unsigned int helper(unsigned int v) { return v * 3; }
unsigned int target(unsigned int pa, unsigned char pb) { return pa + pb; }
unsigned int tripled(unsigned int pa, unsigned char pb) { return helper(pa) + pb; }
unsigned int spare(unsigned int pa, unsigned char pb) { return pa - pb; }
unsigned int (*fnptr)(unsigned int, unsigned char);
unsigned int (*initial)(unsigned int, unsigned char) = tripled;
unsigned int (*fromInterrupt)(unsigned int, unsigned char);
unsigned int result = 0;
unsigned char stored;
void interrupt(void) { fromInterrupt = spare; }
void main(void)
{
    fnptr = target;
    result = 1;
    stored = fnptr != 0 && initial != 0;
    done();
    while (1);
}
)",
                 {{"result", 2, 1}, {"stored", 1, 1}}});
  return p;
}

class MixedWidthPrograms : public EndToEndFixture {};

TEST_P(MixedWidthPrograms, GpsimAgreesWithC) { BuildAndRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Programs, MixedWidthPrograms, ::testing::ValuesIn(OnEveryDevice(Programs())),
                         [](const ::testing::TestParamInfo<TProgram>& info) { return info.param.Name; });

}  // namespace
}  // namespace dedavi::endtoend
