// The A/D unit on the chip, one case per converter layout: the channel, clock and
// justification it sets, the conversion it waits for, and the error value for a channel beyond
// the converter, which leaves it alone. No P18F452: gpsim 0.31 crashes converting on it.

#include "SerialLibraryHarness.h"

namespace dedavi::libraries {
namespace {

struct TAdcCase {
  const char* Device;
  int Beyond;         // the first channel past the field
  unsigned On;        // ADCON0 with channel 5 selected and the converter on
  unsigned Go;        // and the conversion started
  std::vector<std::pair<std::string, unsigned>> Set;  // other registers as the unit leaves them
};

void PrintTo(const TAdcCase& c, std::ostream* os) { *os << c.Device; }

class AdcLayout : public SerialLibraryFixture, public ::testing::WithParamInterface<TAdcCase> {};

TEST_P(AdcLayout, ReadsAChannelAndRefusesOneBeyondTheConverter) {
  const TAdcCase& c = GetParam();
  Build(c.Device, 20, R"(
unsigned int good, bad;
void done(void) {}
void main(void)
{
  good = Adc_Read(5);
  bad = Adc_Read()" + std::to_string(c.Beyond) + R"();
  done();
}
)");
  if (HasFailure()) return;
  std::vector<std::string> registers = {"adcon0"};
  for (const auto& [name, value] : c.Set) registers.push_back(name);
  const TChipRun run = Run({"adcon0"}, registers, {{"good", 2}, {"bad", 2}});
  const std::vector<unsigned> writes = run.WritesTo("adcon0");
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[0], c.On) << "channel 5, converter on";
  EXPECT_EQ(writes[1], c.Go) << "then GO";
  EXPECT_EQ(run.Registers.at("adcon0"), c.On) << "the conversion ended; the bad channel changed nothing";
  for (const auto& [name, value] : c.Set) EXPECT_EQ(run.Registers.at(name), value) << name;
  EXPECT_LE(run.Variables.at("good"), 1023u);
  EXPECT_EQ(run.Variables.at("bad"), 0xFFFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdcLayout,
    ::testing::Values(
        // Fosc/32 in ADCON0; right-justified in ADCON1.
        TAdcCase{"P16F877A", 8, 0xA9, 0xAD, {{"adcon1", 0x80}}},
        // A 4-bit channel field from bit 2 below the clock bits.
        TAdcCase{"P16F887", 16, 0x95, 0x97, {{"adcon1", 0x80}}},
        // A 4-bit channel field from bit 2; right-justified, 12 TAD, Fosc/64 in ADCON2; VDD, VSS
        // and every pin analog in ADCON1.
        TAdcCase{"P18F4550", 16, 0x15, 0x17, {{"adcon1", 0x00}, {"adcon2", 0xAE}}}));

}  // namespace
}  // namespace dedavi::libraries
