// The ports, CCP modules and converter on a bus over plain memory, driven register by register
// as a program would: what a pin reads, when a flag rises and what lands in the result
// registers, at which cycle. Registers are named as the P16F877A and P18F4550 definitions name
// them, so the chip variant comes from real device files.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "debug/peripherals/DeviceRegisterFile.h"
#include "debug/peripherals/PeripheralBus.h"

namespace dedavi {
namespace {

class IoBus {
 public:
  explicit IoBus(const std::string& device, std::vector<TPinLevelChange> stimulus = {})
      : Ram_(0x1000, 0), Changed_(0x1000, 0), Inputs_(std::make_shared<TPeripheralInputs>()) {
    EXPECT_TRUE(Defs_.LoadFromFile(std::string(DEDAVI_PROGRAM_DIR) + "/Defs/" + device + ".c"));
    Inputs_->PinChanges = std::move(stimulus);
    Bus_ = std::make_unique<TPeripheralBus>(ChipVariantOf(Defs_, device.starts_with("P18")), Inputs_);
    Bus_->Attach(Ram_.data(), Changed_.data(), 0x1000);
    Bus_->Reset();
  }
  std::uint32_t At(const std::string& name) const { return *Defs_.Register(name); }
  void Write(const std::string& name, unsigned value, std::uint64_t cycle) {
    Ram_[At(name)] = static_cast<std::uint16_t>(value);
    Bus_->Written(At(name), cycle);
  }
  unsigned Read(const std::string& name, std::uint64_t cycle) {
    Bus_->Read(At(name), cycle);
    return Ram_[At(name)] & 0xFF;
  }
  bool Bit(const std::string& name, int bit, std::uint64_t cycle) { return Read(name, cycle) >> bit & 1; }
  TPeripheralBus& Bus() { return *Bus_; }
  TPeripheralInputs& Inputs() { return *Inputs_; }

 private:
  TDeviceRegisterFile Defs_;
  std::vector<std::uint16_t> Ram_;
  std::vector<std::uint8_t> Changed_;
  std::shared_ptr<TPeripheralInputs> Inputs_;
  std::unique_ptr<TPeripheralBus> Bus_;
};

// --- ports --------------------------------------------------------------------------------

TEST(Ports, OutputsReadTheLatchInputsTheOutside) {
  IoBus b("P16F877A", {{100, 'B', 7, true}, {100, 'B', 0, true}});
  b.Write("PORTB", 0x0F, 10);
  EXPECT_EQ(b.Read("PORTB", 20), 0x00) << "all pins are inputs after reset";
  b.Write("TRISB", 0xF0, 30);
  EXPECT_EQ(b.Read("PORTB", 40), 0x0F) << "the latch written before shows once the pins drive";
  EXPECT_EQ(b.Read("PORTB", 100), 0x8F) << "RB7 is an input and follows the stimulus; RB0 drives its latch";
  b.Write("TRISB", 0xFF, 110);
  EXPECT_EQ(b.Read("PORTB", 120), 0x81);
  EXPECT_EQ(b.Bus().Ports()->Directions(b.Bus().Cells(), b.Bus().Variant().PortIndex('B')), 0xFFu);
}

TEST(Ports, Pic18WritesToPortGoToTheLatch) {
  IoBus b("P18F4550");
  b.Write("TRISD", 0x00, 1);
  b.Write("PORTD", 0xA5, 2);
  EXPECT_EQ(b.Read("LATD", 3), 0xA5);
  EXPECT_EQ(b.Read("PORTD", 3), 0xA5);
  b.Write("LATD", 0x3C, 4);
  EXPECT_EQ(b.Read("PORTD", 5), 0x3C);
}

TEST(Ports, StimulusIsTheNextEventAndTakesEffectOnItsCycle) {
  IoBus b("P16F877A", {{500, 'A', 1, true}, {900, 'A', 1, false}});
  EXPECT_EQ(b.Bus().NextEvent(), 500u);
  EXPECT_FALSE(b.Bit("PORTA", 1, 499));
  EXPECT_TRUE(b.Bit("PORTA", 1, 500));
  EXPECT_EQ(b.Bus().NextEvent(), 900u);
  EXPECT_FALSE(b.Bit("PORTA", 1, 1000));
  EXPECT_EQ(b.Bus().NextEvent(), kNoEvent);
}

// INT on RB0 by INTEDG, and the RB7:RB4 change interrupt against the value last read.
TEST(Ports, EdgeAndChangeInterruptFlags) {
  struct Case {
    const char* Name;
    unsigned Option;  // OPTION_REG: bit 6 INTEDG
    char Pin;         // '0' or '4'..'7' on port B
    std::vector<bool> Levels;
    bool IntFlag, ChangeFlag;
  };
  const Case cases[] = {
      {"rising edge, INTEDG set", 0xFF, '0', {true}, true, false},
      {"falling edge, INTEDG set", 0xFF, '0', {true, false}, false, false},
      {"rising edge, INTEDG clear", 0xBF, '0', {true}, false, false},
      {"falling edge, INTEDG clear", 0xBF, '0', {true, false}, true, false},
      {"RB5 changes", 0xFF, '5', {true}, false, true},
      {"RB3 is not watched", 0xFF, '3', {true}, false, false},
  };
  for (const Case& c : cases) {
    std::vector<TPinLevelChange> stimulus;
    std::uint64_t t = 100;
    for (bool level : c.Levels) stimulus.push_back({t += 100, 'B', c.Pin - '0', level});
    IoBus b("P16F877A", stimulus);
    b.Write("OPTION_REG", c.Option, 10);
    b.Read("PORTB", 20);
    if (c.Levels.size() > 1) {
      // Only the last edge may count: clear what the first raised.
      b.Read("PORTB", 250);
      b.Write("INTCON", 0, 250);
    }
    const unsigned intcon = b.Read("INTCON", 1000);
    EXPECT_EQ((intcon >> 1 & 1) != 0, c.IntFlag) << c.Name;
    EXPECT_EQ((intcon & 1) != 0, c.ChangeFlag) << c.Name;
  }
}

TEST(Ports, ReadingPortBEndsTheMismatch) {
  IoBus b("P16F877A", {{100, 'B', 4, true}, {300, 'B', 4, true}});
  b.Read("PORTB", 150);  // sees RB4 high
  b.Write("INTCON", 0, 160);
  EXPECT_FALSE(b.Bit("INTCON", 0, 400)) << "a level already read is no change";
}

TEST(Ports, UserSetsAnInput) {
  IoBus b("P16F877A");
  b.Bus().SetInput(b.Bus().Variant().PortIndex('C'), 3, true, 50);
  EXPECT_TRUE(b.Bit("PORTC", 3, 60));
  b.Write("TRISC", 0xF7, 70);
  EXPECT_FALSE(b.Bit("PORTC", 3, 80)) << "as an output RC3 shows its latch";
}

// --- CCP --------------------------------------------------------------------------------------

// PWM on RC2 from timer 2: high from each period start until the 10-bit duty has passed.
TEST(Ccp, PwmPeriodAndDutyOnThePin) {
  struct Case {
    unsigned Pr2, T2con, Ccpr1l, Ccp1con;
    std::uint64_t Period, High;  // in cycles
  };
  const Case cases[] = {
      {99, 0x04, 25, 0x0C, 100, 25},    // prescale 1: 100 cycles, duty 100 quarter cycles
      {99, 0x04, 25, 0x2C, 100, 25},    // DC1B = 2: 102 quarter cycles; cycle 25 is high only in part
      {49, 0x05, 10, 0x0C, 200, 40},    // prescale 4
      {9, 0x06, 3, 0x1C, 160, 52},      // prescale 16: duty 13 * 16 / 4
      {99, 0x04, 0, 0x0C, 100, 0},      // duty 0: always low
      {99, 0x04, 200, 0x0C, 100, 100},  // duty past the period: always high
  };
  for (const Case& c : cases) {
    IoBus b("P16F877A");
    b.Write("TRISC", 0xFB, 1);
    b.Write("PR2", c.Pr2, 2);
    b.Write("CCPR1L", c.Ccpr1l, 3);
    b.Write("CCP1CON", c.Ccp1con, 4);
    const std::uint64_t start = 10;
    b.Write("T2CON", c.T2con, start);
    // Over two whole periods from the second on: the cycles RC2 reads high. A read in cycle t is
    // made at its end, t + 1, as the simulators make it.
    std::uint64_t high = 0;
    for (std::uint64_t t = start + c.Period; t < start + 3 * c.Period; ++t) high += b.Bit("PORTC", 2, t + 1);
    EXPECT_EQ(high, 2 * c.High) << "PR2 " << c.Pr2 << " T2CON " << c.T2con << " duty " << c.Ccpr1l;
    if (c.High > 0 && c.High < c.Period) {
      EXPECT_TRUE(b.Bit("PORTC", 2, start + 4 * c.Period + 1)) << "high in the period's first cycle";
      EXPECT_FALSE(b.Bit("PORTC", 2, start + 4 * c.Period + c.High + 1)) << "low once the duty passed";
      EXPECT_TRUE(b.Bit("PORTC", 2, start + 4 * c.Period + c.High)) << "high in the duty's last whole cycle";
    }
  }
}

TEST(Ccp, PwmDutyChangeWaitsForTheNextPeriod) {
  IoBus b("P16F877A");
  b.Write("TRISC", 0xFB, 1);
  b.Write("PR2", 99, 2);
  b.Write("CCPR1L", 10, 3);
  b.Write("CCP1CON", 0x0C, 4);
  b.Write("T2CON", 0x04, 10);  // periods start at 10, 110, 210...
  EXPECT_FALSE(b.Bit("PORTC", 2, 130));
  b.Write("CCPR1L", 50, 131);
  EXPECT_FALSE(b.Bit("PORTC", 2, 150)) << "the old duty holds to the end of the period";
  EXPECT_TRUE(b.Bit("PORTC", 2, 250)) << "the new duty from the next";
  EXPECT_EQ(b.Read("CCPR1H", 260), 50u) << "CCPR1H shows the duty in use";
}

TEST(Ccp, PwmPinNeedsTrisClear) {
  IoBus b("P16F877A");
  b.Write("PR2", 99, 2);
  b.Write("CCPR1L", 50, 3);
  b.Write("CCP1CON", 0x0C, 4);
  b.Write("T2CON", 0x04, 10);
  EXPECT_FALSE(b.Bit("PORTC", 2, 120)) << "an input pin reads the outside, not the PWM";
}

TEST(Ccp, CompareRaisesTheFlagAndDrivesThePin) {
  struct Case {
    unsigned Mode;
    bool Before, After;
  };
  const Case cases[] = {{0x08, false, true}, {0x09, true, false}, {0x0A, false, false}};
  for (const Case& c : cases) {
    IoBus b("P16F877A");
    b.Write("TRISC", 0x00, 1);
    b.Write("CCPR1H", 0x01, 2);
    b.Write("CCPR1L", 0x00, 3);
    b.Write("CCP1CON", c.Mode, 4);
    b.Write("T1CON", 0x01, 100);  // TMR1 reaches 0x0100 at cycle 356; the match shows a cycle on
    EXPECT_EQ(b.Bus().NextEvent(), 357u);
    EXPECT_FALSE(b.Bit("PIR1", 2, 356)) << c.Mode;
    EXPECT_EQ(b.Bit("PORTC", 2, 356), c.Before) << c.Mode;
    EXPECT_TRUE(b.Bit("PIR1", 2, 357)) << c.Mode;
    EXPECT_EQ(b.Bit("PORTC", 2, 357), c.After) << c.Mode;
  }
}

TEST(Ccp, CaptureLatchesTimer1OnTheChosenEdges) {
  struct Case {
    unsigned Mode;
    std::uint64_t Captured;  // the TMR1 count at the capturing edge; 0: none
  };
  // RC2 rises at 300, falls at 400, rises at 500, 600, 700, 800; TMR1 counts from cycle 100.
  std::vector<TPinLevelChange> edges{{300, 'C', 2, true}, {400, 'C', 2, false}, {500, 'C', 2, true},
                                     {550, 'C', 2, false}, {600, 'C', 2, true}, {650, 'C', 2, false},
                                     {700, 'C', 2, true}, {750, 'C', 2, false}, {800, 'C', 2, true}};
  const Case cases[] = {{0x04, 750 - 100}, {0x05, 800 - 100}, {0x06, 700 - 100}, {0x07, 0}};
  for (const Case& c : cases) {
    IoBus b("P16F877A", edges);
    b.Write("CCP1CON", c.Mode, 10);
    b.Write("T1CON", 0x01, 100);
    // The last capture by 800 (the flag cleared after each); a later edge would overwrite.
    std::uint64_t last = 0;
    for (std::uint64_t t = 250; t <= 800; t += 50)
      if (b.Bit("PIR1", 2, t)) {
        last = b.Read("CCPR1H", t) << 8 | b.Read("CCPR1L", t);
        b.Write("PIR1", 0, t);
      }
    EXPECT_EQ(last, c.Captured) << "mode " << c.Mode;
  }
}

// --- converter ------------------------------------------------------------------------------

TEST(Adc, ConversionTimeResultAndJustification) {
  struct Case {
    const char* Device;
    unsigned Adcon0, Adcon1, Adcon2;  // GO is set by the test
    unsigned Channel, Value;
    std::uint64_t Cycles;             // from the cycle after GO to DONE
    unsigned High, Low;
  };
  const Case cases[] = {
      // P16F877A: ADCS1:0 in ADCON0 7:6, ADCS2 in ADCON1 6, 12 TAD.
      {"P16F877A", 0x81, 0x80, 0, 0, 0x2F5, 96, 0x02, 0xF5},   // Fosc/32, right justified
      {"P16F877A", 0x99, 0x00, 0, 3, 0x2F5, 96, 0xBD, 0x40},   // channel 3, left justified
      {"P16F877A", 0x41, 0xC0, 0, 0, 1023, 48, 0x03, 0xFF},    // Fosc/16 (ADCS2 with 01)
      {"P16F877A", 0xC1, 0x80, 0, 0, 1, 240, 0x00, 0x01},      // RC clock: 12 x 4 us at 20 MHz
      // P18F4550: channel in ADCON0 5:2, clock and acquisition in ADCON2, 11 TAD + TACQ.
      {"P18F4550", 0x15, 0, 0x92, 5, 0x155, 8 * 15, 0x01, 0x55},  // Fosc/32, 4 TAD acquisition
      {"P18F4550", 0x01, 0, 0x06, 0, 0x3C3, 176, 0xF0, 0xC0},     // Fosc/64, none, left
  };
  for (const Case& c : cases) {
    IoBus b(c.Device);
    const bool pic18 = std::string(c.Device).starts_with("P18");
    const unsigned go = pic18 ? 0x02 : 0x04;
    b.Inputs().SetAnalog(c.Channel, c.Value);
    b.Inputs().SetAnalog(c.Channel + 1, 7);  // a neighbour that must not be read
    b.Write("ADCON1", c.Adcon1, 1);
    if (pic18) b.Write("ADCON2", c.Adcon2, 2);
    b.Write("ADCON0", c.Adcon0, 3);
    b.Write("PIR1", 0, 4);
    const std::uint64_t start = 101;
    b.Write("ADCON0", c.Adcon0 | go, start - 1);
    EXPECT_EQ(b.Bus().NextEvent(), start + c.Cycles) << c.Device << " " << c.Adcon0;
    EXPECT_TRUE(b.Read("ADCON0", start + c.Cycles - 1) & go) << "converting";
    EXPECT_FALSE(b.Bit("PIR1", 6, start + c.Cycles - 1));
    EXPECT_FALSE(b.Read("ADCON0", start + c.Cycles) & go) << "done";
    EXPECT_TRUE(b.Bit("PIR1", 6, start + c.Cycles)) << "ADIF";
    EXPECT_EQ(b.Read("ADRESH", start + c.Cycles), c.High) << c.Device << " " << c.Adcon0;
    EXPECT_EQ(b.Read("ADRESL", start + c.Cycles), c.Low) << c.Device << " " << c.Adcon0;
  }
}

TEST(Adc, NoConversionWithoutAdonAndClearingGoAbandonsOne) {
  IoBus b("P16F877A");
  b.Inputs().SetAnalog(0, 500);
  b.Write("ADCON0", 0x84, 10);  // GO without ADON
  EXPECT_EQ(b.Bus().NextEvent(), kNoEvent);
  b.Write("ADCON0", 0x85, 20);
  b.Write("ADCON0", 0x81, 25);
  EXPECT_EQ(b.Bus().NextEvent(), kNoEvent);
  EXPECT_FALSE(b.Bit("PIR1", 6, 200));
}

TEST(Adc, ValuesAreClampedToFullScale) {
  TPeripheralInputs inputs;
  inputs.SetAnalog(2, 5000);
  inputs.SetAnalog(TPeripheralInputs::kChannels, 9);  // past the last channel: ignored
  EXPECT_EQ(inputs.Analog(2), 1023u);
  EXPECT_EQ(inputs.Analog(TPeripheralInputs::kChannels), 0u);
}

}  // namespace
}  // namespace dedavi
