// Programs using the CCP modules, the converter and the ports, built by dedavic and run to
// done() in gpsim and in our simulator: both must leave the same RAM, W, flags and cycle count.
// A PWM edge a cycle off changes how many samples of the pin read high; a compare match or a
// conversion that ends early or late changes the count of polls and the cycle count.

#include "cli/EndToEndHarness.h"

namespace dedavi::endtoend {
namespace {

std::vector<TProgram> Programs() {
  std::vector<TProgram> p;
  // PWM on RC2 sampled by the program: the samples that read high give the duty.
  p.push_back({"PwmDutySampledOnThePin", Header() + R"(
unsigned char high, low, i;
void main(void)
{
    TRISC = 0xFB;
    PR2 = 24;
    CCPR1L = 6;
    CCP1CON = 0x2C;
    T2CON = 0x04;
    for (i = 0; i < 200; i++) {
        if (PORTC & 0x04) high++; else low++;
    }
    done();
}
)",
               {{"i", 1, 200}}});
  // PWM with prescaler 4 and a duty change in the middle: the new duty from the next period.
  p.push_back({"PwmDutyChangedWithPrescaler", Header() + R"(
unsigned char before, after, i;
void main(void)
{
    TRISC = 0x00;
    PR2 = 9;
    CCPR1L = 2;
    CCP1CON = 0x0C;
    T2CON = 0x05;
    for (i = 0; i < 100; i++) if (PORTC & 0x04) before++;
    CCPR1L = 7;
    for (i = 0; i < 100; i++) if (PORTC & 0x04) after++;
    done();
}
)",
               {{"i", 1, 100}}});
  // Compare, software interrupt only: main polls CCP1IF, counting its polls.
  p.push_back({"CompareFlagPolled", Header() + R"(
unsigned char polls, low, high;
void main(void)
{
    CCPR1H = 0x01; CCPR1L = 0x23;
    CCP1CON = 0x0A;
    TMR1H = 0; TMR1L = 0;
    T1CON = 0x01;
    while (!(PIR1 & 0x04)) polls++;
    low = TMR1L; high = TMR1H;
    done();
}
)",
               {{"high", 1, 1}}});
  // Compare driving RC2 high on the match, with the CCP interrupt taken.
  p.push_back({"CompareSetsThePinInTheInterrupt", Header() + R"(
volatile unsigned char pin, hits;
void interrupt(void)
{
    PIR1 &= 0xFB;
    pin = PORTC & 0x04;
    hits++;
}
void main(void)
{
    TRISC = 0x00;
    PORTC = 0;
    CCPR1H = 0x00; CCPR1L = 0x80;
    CCP1CON = 0x08;
    PIE1 = 0x04;
    INTCON = 0xC0;
    TMR1H = 0; TMR1L = 0;
    T1CON = 0x01;
    while (hits == 0) ;
    INTCON = 0;
    done();
}
)",
               {{"pin", 1, 4}, {"hits", 1, 1}}});
  // A conversion of channel 0 polled by GO/DONE: the polls count the conversion time.
  p.push_back({"AdcConversionPolled", Header() + R"(
unsigned char polls, high, low;
void main(void)
{
    ADCON1 = 0x80;
    ADCON0 = 0x81;
    ADCON0 = 0x85;
    while (ADCON0 & 0x04) polls++;
    high = ADRESH; low = ADRESL;
    done();
}
)",
               {}});
  // Unrolled reads, one every two cycles: the cycle at which DONE, CCP1IF and the PWM edges
  // change shows in the samples, not just in a count.
  p.push_back({"AdcDoneReadEveryTwoCycles", Header() + R"(
unsigned char s[60];
void main(void)
{
    ADCON1 = 0x80;
    ADCON0 = 0x81;
    ADCON0 = 0x85;
    s[0] = ADCON0;
    s[1] = ADCON0;
    s[2] = ADCON0;
    s[3] = ADCON0;
    s[4] = ADCON0;
    s[5] = ADCON0;
    s[6] = ADCON0;
    s[7] = ADCON0;
    s[8] = ADCON0;
    s[9] = ADCON0;
    s[10] = ADCON0;
    s[11] = ADCON0;
    s[12] = ADCON0;
    s[13] = ADCON0;
    s[14] = ADCON0;
    s[15] = ADCON0;
    s[16] = ADCON0;
    s[17] = ADCON0;
    s[18] = ADCON0;
    s[19] = ADCON0;
    s[20] = ADCON0;
    s[21] = ADCON0;
    s[22] = ADCON0;
    s[23] = ADCON0;
    s[24] = ADCON0;
    s[25] = ADCON0;
    s[26] = ADCON0;
    s[27] = ADCON0;
    s[28] = ADCON0;
    s[29] = ADCON0;
    s[30] = ADCON0;
    s[31] = ADCON0;
    s[32] = ADCON0;
    s[33] = ADCON0;
    s[34] = ADCON0;
    s[35] = ADCON0;
    s[36] = ADCON0;
    s[37] = ADCON0;
    s[38] = ADCON0;
    s[39] = ADCON0;
    s[40] = ADCON0;
    s[41] = ADCON0;
    s[42] = ADCON0;
    s[43] = ADCON0;
    s[44] = ADCON0;
    s[45] = ADCON0;
    s[46] = ADCON0;
    s[47] = ADCON0;
    s[48] = ADCON0;
    s[49] = ADCON0;
    s[50] = ADCON0;
    s[51] = ADCON0;
    s[52] = ADCON0;
    s[53] = ADCON0;
    s[54] = ADCON0;
    s[55] = ADCON0;
    s[56] = ADCON0;
    s[57] = ADCON0;
    s[58] = ADCON0;
    s[59] = ADCON0;
    done();
}
)", {}});
  p.push_back({"CompareFlagReadEveryTwoCycles", Header() + R"(
unsigned char s[60];
void main(void)
{
    CCPR1H = 0x00; CCPR1L = 0x10;
    CCP1CON = 0x0A;
    TMR1H = 0; TMR1L = 0;
    T1CON = 0x01;
    s[0] = PIR1;
    s[1] = PIR1;
    s[2] = PIR1;
    s[3] = PIR1;
    s[4] = PIR1;
    s[5] = PIR1;
    s[6] = PIR1;
    s[7] = PIR1;
    s[8] = PIR1;
    s[9] = PIR1;
    s[10] = PIR1;
    s[11] = PIR1;
    s[12] = PIR1;
    s[13] = PIR1;
    s[14] = PIR1;
    s[15] = PIR1;
    s[16] = PIR1;
    s[17] = PIR1;
    s[18] = PIR1;
    s[19] = PIR1;
    s[20] = PIR1;
    s[21] = PIR1;
    s[22] = PIR1;
    s[23] = PIR1;
    s[24] = PIR1;
    s[25] = PIR1;
    s[26] = PIR1;
    s[27] = PIR1;
    s[28] = PIR1;
    s[29] = PIR1;
    s[30] = PIR1;
    s[31] = PIR1;
    s[32] = PIR1;
    s[33] = PIR1;
    s[34] = PIR1;
    s[35] = PIR1;
    s[36] = PIR1;
    s[37] = PIR1;
    s[38] = PIR1;
    s[39] = PIR1;
    s[40] = PIR1;
    s[41] = PIR1;
    s[42] = PIR1;
    s[43] = PIR1;
    s[44] = PIR1;
    s[45] = PIR1;
    s[46] = PIR1;
    s[47] = PIR1;
    s[48] = PIR1;
    s[49] = PIR1;
    s[50] = PIR1;
    s[51] = PIR1;
    s[52] = PIR1;
    s[53] = PIR1;
    s[54] = PIR1;
    s[55] = PIR1;
    s[56] = PIR1;
    s[57] = PIR1;
    s[58] = PIR1;
    s[59] = PIR1;
    done();
}
)", {}});
  p.push_back({"PwmPinReadEveryTwoCyclesFromTheStart", Header() + R"(
unsigned char s[70];
void main(void)
{
    TRISC = 0xFB;
    PR2 = 24;
    CCPR1L = 6;
    CCP1CON = 0x2C;
    T2CON = 0x04;
    asm { nop }
    s[0] = PORTC;
    s[1] = PORTC;
    s[2] = PORTC;
    s[3] = PORTC;
    s[4] = PORTC;
    s[5] = PORTC;
    s[6] = PORTC;
    s[7] = PORTC;
    s[8] = PORTC;
    s[9] = PORTC;
    s[10] = PORTC;
    s[11] = PORTC;
    s[12] = PORTC;
    s[13] = PORTC;
    s[14] = PORTC;
    s[15] = PORTC;
    s[16] = PORTC;
    s[17] = PORTC;
    s[18] = PORTC;
    s[19] = PORTC;
    s[20] = PORTC;
    s[21] = PORTC;
    s[22] = PORTC;
    s[23] = PORTC;
    s[24] = PORTC;
    s[25] = PORTC;
    s[26] = PORTC;
    s[27] = PORTC;
    s[28] = PORTC;
    s[29] = PORTC;
    s[30] = PORTC;
    s[31] = PORTC;
    s[32] = PORTC;
    s[33] = PORTC;
    s[34] = PORTC;
    s[35] = PORTC;
    s[36] = PORTC;
    s[37] = PORTC;
    s[38] = PORTC;
    s[39] = PORTC;
    s[40] = PORTC;
    s[41] = PORTC;
    s[42] = PORTC;
    s[43] = PORTC;
    s[44] = PORTC;
    s[45] = PORTC;
    s[46] = PORTC;
    s[47] = PORTC;
    s[48] = PORTC;
    s[49] = PORTC;
    s[50] = PORTC;
    s[51] = PORTC;
    s[52] = PORTC;
    s[53] = PORTC;
    s[54] = PORTC;
    s[55] = PORTC;
    s[56] = PORTC;
    s[57] = PORTC;
    s[58] = PORTC;
    s[59] = PORTC;
    s[60] = PORTC;
    s[61] = PORTC;
    s[62] = PORTC;
    s[63] = PORTC;
    s[64] = PORTC;
    s[65] = PORTC;
    s[66] = PORTC;
    s[67] = PORTC;
    s[68] = PORTC;
    s[69] = PORTC;
    done();
}
)", {}});
  return p;
}

class IoPeripheralEndToEnd : public EndToEndFixture {};

TEST_P(IoPeripheralEndToEnd, GpsimAgrees) { BuildAndRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Programs, IoPeripheralEndToEnd, ::testing::ValuesIn(Programs()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace dedavi::endtoend
