// The PWM unit on the chip: timer 2's period from the frequency, the duty of 0..255 as the
// 10-bit CCPRxL:DCxB value, and start and stop on the CCP mode bits.

#include "SerialLibraryHarness.h"

namespace dedavi::libraries {
namespace {

class PwmLibrary : public SerialLibraryFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  // gpsim 0.31 crashes when a running PWM is stopped on the P18F452, so there the stop is left
  // to the PIC16.
  bool Stops() const { return !TargetOf(GetParam()).Pic18; }
};

// 5 kHz at 4 MHz: PR2 = 199, no prescaler; the 10-bit duty is duty * 200 / 64.
TEST_P(PwmLibrary, PeriodDutyStartAndStopOnTwoUnits) {
  Build(GetParam(), 4, std::string(R"(
void done(void) {}
void main(void)
{
  PWM1_Init(5000);
  PWM1_Set_Duty(128);
  PWM1_Start();
  PWM2_Init(5000);
  PWM2_Set_Duty(255);
  PWM2_Start();
  PWM1_Set_Duty(1);
)") + (Stops() ? "  PWM2_Stop();\n" : "") + "  done();\n}\n");
  if (HasFailure()) return;
  const TChipRun run = Run({"ccpr1l", "ccp1con", "ccp2con"}, {"pr2", "t2con", "ccpr1l", "ccp1con", "ccpr2l", "ccp2con"});
  EXPECT_EQ(run.Registers.at("pr2"), 199u);
  EXPECT_EQ(run.Registers.at("t2con") & 0x07u, 0x04u) << "timer 2 on, prescaler 1";
  // duty 128: 25600 / 64 = 400 = 100:00; duty 1: 200 / 64 = 3 = 0:11; duty 255: 796 = 199:00.
  EXPECT_EQ(run.WritesTo("ccpr1l"), (std::vector<unsigned>{0, 100, 0}));
  EXPECT_EQ(run.Registers.at("ccp1con"), 0x3Cu) << "PWM mode with the low bits 11";
  EXPECT_EQ(run.Registers.at("ccpr2l"), 199u);
  const std::vector<unsigned> con2 = run.WritesTo("ccp2con");
  ASSERT_FALSE(con2.empty());
  EXPECT_NE(std::find(con2.begin(), con2.end(), 0x0Cu), con2.end()) << "started";
  EXPECT_EQ(run.Registers.at("ccp2con"), Stops() ? 0u : 0x0Cu) << "stopped: mode bits clear";
}

INSTANTIATE_TEST_SUITE_P(Devices, PwmLibrary, ::testing::Values("P16F877A", "P18F452"));

// Only the routines a program calls are linked: CCP1's set-up brings no other unit's code.
TEST_F(SerialLibraryFixture, OnlyTheCalledPwmRoutinesAreLinked) {
  Build("P16F877A", 4, "void done(void) {}\nvoid main(void)\n{\n  PWM1_Init(5000);\n  PWM1_Start();\n  done();\n}\n");
  if (HasFailure()) return;
  const auto procedures = Procedures();
  EXPECT_TRUE(procedures.count("pwm1_start"));
  for (const char* absent : {"pwm1_set_duty", "pwm1_stop", "pwm2_init", "pwm_unit2", "pwm_duty"})
    EXPECT_FALSE(procedures.count(absent)) << absent;
}

}  // namespace
}  // namespace dedavi::libraries
