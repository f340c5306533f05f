// The chip variant comes from the device definitions alone: each device gets the timers and
// interrupt sources its register and bit names show, at its own addresses.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "debug/peripherals/ChipVariant.h"
#include "debug/peripherals/DeviceRegisterFile.h"

namespace dedavi {
namespace {

namespace fs = std::filesystem;

TChipVariant VariantOf(const std::string& device) {
  TDeviceRegisterFile file;
  EXPECT_TRUE(file.LoadFromFile(std::string(DEDAVI_PROGRAM_DIR) + "/Defs/" + device + ".c")) << device;
  return ChipVariantOf(file, device.starts_with("P18"));
}

struct TExpectedVariant {
  const char* Device;
  std::int32_t Timer0, Timer0Control, Timer1, Timer2Period;
  // The EEPROM flag lies in PIR2 where a chip has one, else in PIR1, else nowhere.
  std::int32_t EepromFlag;
  int EepromBit;
};

TEST(ChipVariant, TimersAndFlagsAtEachDevicesAddresses) {
  const TExpectedVariant table[] = {
      {"P16F877A", 0x001, 0x081, 0x00E, 0x092, 0x00D, 4},
      {"P16F628A", 0x001, 0x081, 0x00E, 0x092, 0x00C, 7},
      {"P16F84A", 0x001, 0x081, kNoRegister, kNoRegister, kNoRegister, 0},
      {"P10F320", 0x001, 0x00E, kNoRegister, 0x012, kNoRegister, 0},
      {"P18F452", 0xFD6, 0xFD5, 0xFCE, 0xFCB, 0xFA1, 4},
  };
  for (const TExpectedVariant& e : table) {
    SCOPED_TRACE(e.Device);
    const TChipVariant v = VariantOf(e.Device);
    EXPECT_EQ(v.Timer0.Low, e.Timer0);
    EXPECT_EQ(v.Timer0.Control, e.Timer0Control);
    EXPECT_EQ(v.Timer1.Low, e.Timer1);
    EXPECT_EQ(v.Timer2.Period, e.Timer2Period);
    const TInterruptSource* eeprom = v.Source("eeprom");
    EXPECT_EQ(eeprom ? eeprom->Flag.Register : kNoRegister, e.EepromFlag);
    if (eeprom) {
      EXPECT_EQ(eeprom->Flag.Bit, e.EepromBit);
    }
    const TInterruptSource* timer0 = v.Source("timer0");
    ASSERT_NE(timer0, nullptr);
    EXPECT_EQ(timer0->Flag.Register, v.Intcon);
    EXPECT_EQ(timer0->Flag.Bit, 2);
    EXPECT_EQ(timer0->Enable.Bit, 5);
    EXPECT_FALSE(timer0->Peripheral);
  }
}

TEST(ChipVariant, PrioritiesOnlyOnThePic18) {
  const TChipVariant pic18 = VariantOf("P18F452");
  ASSERT_TRUE(pic18.PriorityEnable.Present());
  EXPECT_EQ(pic18.Source("timer1")->Priority.Register, 0xF9F);  // IPR1
  EXPECT_EQ(pic18.Source("timer0")->Priority.Bit, 2);           // INTCON2 TMR0IP
  EXPECT_FALSE(pic18.Source("int0")->Priority.Present());       // always high
  const TChipVariant pic16 = VariantOf("P16F877A");
  EXPECT_FALSE(pic16.PriorityEnable.Present());
  EXPECT_FALSE(pic16.Source("timer1")->Priority.Present());
}

// Every device definition gives a variant whose registers lie in its data space, and every
// source with a flag also has its enable.
TEST(ChipVariant, EveryDeviceDefinitionGivesAVariant) {
  int devices = 0;
  for (const auto& entry : fs::directory_iterator(std::string(DEDAVI_PROGRAM_DIR) + "/Defs")) {
    if (entry.path().extension() != ".c") continue;
    const std::string device = entry.path().stem().string();
    SCOPED_TRACE(device);
    const TChipVariant v = VariantOf(device);
    const std::int32_t limit = device.starts_with("P18") ? 0x1000 : 0x8000;
    for (const TTimerRegisters* t : {&v.Timer0, &v.Timer1, &v.Timer2})
      for (std::int32_t r : {t->Low, t->High, t->Control, t->Period}) EXPECT_LT(r, limit);
    for (const TInterruptSource& s : v.Interrupts) {
      EXPECT_TRUE(s.Enable.Present()) << s.Name;
      EXPECT_LT(s.Flag.Bit, 8) << s.Name;
    }
    ++devices;
  }
  EXPECT_GT(devices, 0);
}

TEST(DeviceRegisterFile, ReadsTheDeclarationFormsAndSkipsTheRest) {
  TDeviceRegisterFile f;
  f.LoadFromText(
      "// comment\n"
      "register volatile unsigned char TMR0 absolute 0x001;\n"
      "register volatile unsigned int TMR1 absolute 0x00E;\n"
      "const unsigned char T0IF = 2;\n"
      "const unsigned char T0IF = 5;\n"
      "const unsigned int _WDT_OFF = 0x3FFB;\n"
      "register volatile unsigned char BROKEN absolute;\n");
  EXPECT_EQ(f.Register("TMR0"), 0x001u);
  EXPECT_FALSE(f.Register("TMR1"));  // the 16-bit view; its halves are what the timers use
  EXPECT_FALSE(f.Register("BROKEN"));
  EXPECT_EQ(f.Bit("T0IF"), 2);
  EXPECT_EQ(f.Constant("_WDT_OFF"), 0x3FFBu);
  TDeviceRegisterFile missing;
  EXPECT_FALSE(missing.LoadFromFile("/nonexistent/Defs/P16X.c"));
  EXPECT_TRUE(missing.Empty());
}

}  // namespace
}  // namespace dedavi
