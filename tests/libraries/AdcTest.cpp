// The A/D unit on the chip: the channel, clock and justification it sets, the conversion it
// waits for, and the error value for a channel beyond the converter, which leaves it alone.
// P16F877A only: gpsim 0.31 crashes converting on the P18F452.

#include "SerialLibraryHarness.h"

namespace dedavi::libraries {
namespace {

TEST_F(SerialLibraryFixture, AdcReadsAChannelAndRefusesOneBeyondTheConverter) {
  Build("P16F877A", 20, R"(
unsigned int good, bad;
void done(void) {}
void main(void)
{
  good = Adc_Read(5);
  bad = Adc_Read(8);
  done();
}
)");
  if (HasFailure()) return;
  const TChipRun run = Run({"adcon0"}, {"adcon0", "adcon1"}, {{"good", 2}, {"bad", 2}});
  const std::vector<unsigned> writes = run.WritesTo("adcon0");
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[0], 0xA9u) << "Fosc/32, channel 5, converter on";
  EXPECT_EQ(writes[1], 0xADu) << "then GO";
  EXPECT_EQ(run.Registers.at("adcon0"), 0xA9u) << "the conversion ended; channel 8 changed nothing";
  EXPECT_EQ(run.Registers.at("adcon1") & 0x80u, 0x80u) << "right-justified";
  EXPECT_LE(run.Variables.at("good"), 1023u);
  EXPECT_EQ(run.Variables.at("bad"), 0xFFFFu);
}

}  // namespace
}  // namespace dedavi::libraries
