// What a PIC18 adds to the core table: arrays and structs over several banks reached through
// pointers, three-byte program-memory pointers read with table reads, and the two interrupt
// priorities running on timers while main computes. Judged by gpdasm and gpsim like the core
// table, on both PIC18 devices.

#include "EndToEndHarness.h"

namespace dedavi::endtoend {
namespace {

// The sum of n bytes counting up from seed (wrapping at 256).
uint32_t ByteRunSum(unsigned n, unsigned seed) {
  uint32_t s = 0;
  for (unsigned k = 0; k < n; ++k) s += (seed + k) & 0xFF;
  return s;
}

std::vector<TProgram> Programs() {
  std::vector<TProgram> p;
  // 1000 bytes of arrays lie across four banks: every byte goes through a pointer, and the sums
  // show a store or read landing in the wrong bank.
  p.push_back({"DataInSeveralBanksThroughPointers", Header() + R"(
unsigned char big0[200]; unsigned char big1[250]; unsigned char big2[250]; unsigned int words[100];
struct Rec { unsigned char tag; long value; } recs[20];
unsigned int sum0, sum1, sum2, w99, w50; long rsum; unsigned char last1, last2, i;
unsigned int *wp; struct Rec *rp;
void fill(unsigned char *dst, unsigned char n, unsigned char seed)
{
    while (n--) *dst++ = seed++;
}
unsigned int total(unsigned char *src, unsigned char n)
{
    unsigned int s = 0;
    while (n--) s += *src++;
    return s;
}
void main(void)
{
    fill(big0, 200, 1); fill(big1, 250, 2); fill(big2, 250, 3);
    sum0 = total(big0, 200); sum1 = total(big1, 250); sum2 = total(big2, 250);
    last1 = *(big1 + 249); last2 = big2[249];
    for (i = 0; i < 100; i++) words[i] = i * 300;
    wp = &words[99]; w99 = *wp; w50 = *(wp - 49);
    for (i = 0; i < 20; i++) { rp = &recs[i]; rp->tag = i; rp->value = (long)i * 100000; }
    rsum = 0;
    for (rp = recs; rp < recs + 20; rp++) rsum += rp->value + rp->tag;
    done();
}
)",
               {{"sum0", 2, ByteRunSum(200, 1)}, {"sum1", 2, ByteRunSum(250, 2)}, {"sum2", 2, ByteRunSum(250, 3)},
                {"last1", 1, 251}, {"last2", 1, 252}, {"w99", 2, 29700}, {"w50", 2, 15000}, {"rsum", 4, 19000190}}});
  // A pointer to program memory is three bytes; reads through it, its steps and its indexing
  // are table reads of the right bytes.
  p.push_back({"ProgramMemoryPointerTableReads", Header() + R"(
const unsigned char msg[] = "PIC18 TABLE";
const long big[4] = { 100000, -2, 305419896, 7 };
const unsigned char *cp; const long *lp;
unsigned char n, c0, c5, size, upper; long l2, lsum;
unsigned char count(const unsigned char *s)
{
    unsigned char k = 0;
    while (*s++) k++;
    return k;
}
void main(void)
{
    cp = msg;
    n = count(cp);
    c0 = *cp; c5 = cp[5];
    size = sizeof(cp);
    lp = big + 2;
    l2 = *lp;
    lsum = big[0] + lp[1] + lp[-1];
    done();
}
)",
               {{"n", 1, 11}, {"c0", 1, 'P'}, {"c5", 1, ' '}, {"size", 1, 3}, {"cp+2", 1, 0}, {"l2", 4, 305419896},
                {"lsum", 4, 100005}}});
  // Timer 0 interrupts at high priority, timer 1 at low, both counting to ten while main runs
  // library arithmetic and pointer loops; main's results must come out as without interrupts.
  p.push_back({"BothInterruptPrioritiesOnTimers", Header() + R"(
volatile unsigned char highCount, lowCount, highSeenLow;
unsigned char buf[40]; unsigned char *bp;
long acc; long quot; unsigned int copied; unsigned char k;
void interrupt(void)
{
    if (INTCON & 0x04) {
        INTCON &= 0xFB;
        if (highCount < 10) highCount++;
    }
}
void interrupt_low(void)
{
    if (PIR1 & 0x01) {
        PIR1 &= 0xFE;
        TMR1H = 0xFE;
        if (lowCount < 10) lowCount++;
    }
}
void main(void)
{
    T0CON = 0xC8;
    TMR1H = 0xFE; TMR1L = 0;
    T1CON = 0x01;
    RCON |= 0x80;
    INTCON2 |= 0x04;
    IPR1 &= 0xFE;
    PIR1 &= 0xFE;
    PIE1 |= 0x01;
    INTCON |= 0x20;
    INTCON |= 0xC0;
    do {
        acc = 0; copied = 0;
        for (k = 0; k < 40; k++) buf[k] = k + 1;
        for (bp = buf; bp < buf + 40; bp++) copied += *bp;
        for (k = 1; k <= 30; k++) acc += (long)k * 12345;
        quot = acc / 7;
    } while (highCount < 10 || lowCount < 10);
    INTCON &= 0x3F;
    done();
}
)",
               {{"highCount", 1, 10}, {"lowCount", 1, 10}, {"copied", 2, 820}, {"acc", 4, 5740425},
                {"quot", 4, 5740425 / 7}}});
  return p;
}

// Only the PIC18 devices: the P16F877A has neither the banks nor the priorities.
std::vector<TProgram> OnPic18Devices() {
  std::vector<TProgram> out;
  for (TProgram& program : OnEveryDevice(Programs()))
    if (TargetOf(program.Device).Pic18) out.push_back(std::move(program));
  return out;
}

class Pic18EndToEnd : public EndToEndFixture {};

TEST_P(Pic18EndToEnd, GpsimAgreesWithC) { BuildAndRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Programs, Pic18EndToEnd, ::testing::ValuesIn(OnPic18Devices()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace dedavi::endtoend
