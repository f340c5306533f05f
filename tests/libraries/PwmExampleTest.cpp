// examples/pwm_dimmer in gpsim: timer 2 at 5 kHz from 20 MHz (prescaler 4, PR2 249), CCP1 in
// PWM mode, and the duty climbing a step a millisecond. PORTB's pull-ups hold the button open.

#include "SerialLibraryHarness.h"

namespace dedavi::libraries {
namespace {

TEST_F(SerialLibraryFixture, PwmDimmerExampleFadesTheLed) {
  BuildExample("pwm_dimmer", "PwmDimmer", "P16F877A");
  if (HasFailure()) return;
  const TChipRun run = Run({"ccpr1l"}, {"pr2", "t2con", "ccp1con"}, {}, 600000);
  EXPECT_EQ(run.Registers.at("pr2"), 249u);
  EXPECT_EQ(run.Registers.at("t2con") & 0x07u, 0x05u) << "timer 2 on, prescaler 4";
  EXPECT_EQ(run.Registers.at("ccp1con") & 0x0Fu, 0x0Cu) << "PWM mode";
  // About 5000 cycles a step: a hundred steps, each duty d giving CCPR1L = d * 250 / 256.
  const std::vector<unsigned> duty = run.WritesTo("ccpr1l");
  ASSERT_GT(duty.size(), 80u);
  ASSERT_LT(duty.size(), 140u);
  for (size_t i = 2; i < duty.size(); ++i) EXPECT_EQ(duty[i], (i - 1) * 250 / 256) << "step " << i - 1;
}

}  // namespace
}  // namespace dedavi::libraries
