// The data EEPROM unit on the chip: bytes written are in gpsim's EEPROM afterwards and read
// back the same, a rewrite replaces a byte, and the unlock sequence runs as the chip wants it.

#include "SerialLibraryHarness.h"

namespace dedavi::libraries {
namespace {

class EepromLibrary : public SerialLibraryFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(EepromLibrary, WritesReachTheEepromAndReadBack) {
  Build(GetParam(), 20, R"(
unsigned char first, last, again;
void done(void) {}
void main(void)
{
  Eeprom_Write(0, 0x11);
  Eeprom_Write(255, 0xA5);
  Eeprom_Write(7, 0x3C);
  Eeprom_Write(7, 0xC3);
  first = Eeprom_Read(0);
  last = Eeprom_Read(255);
  again = Eeprom_Read(7);
  done();
}
)");
  if (HasFailure()) return;
  const TChipRun run = Run({"eecon2"}, {"eecon1"}, {{"first", 1}, {"last", 1}, {"again", 1}}, 5000000);
  ASSERT_GE(run.Eeprom.size(), 256u);
  EXPECT_EQ(run.Eeprom[0], 0x11u);
  EXPECT_EQ(run.Eeprom[7], 0xC3u);
  EXPECT_EQ(run.Eeprom[255], 0xA5u);
  EXPECT_EQ(run.Eeprom[1], 0u);
  EXPECT_EQ(run.Variables.at("first"), 0x11u);
  EXPECT_EQ(run.Variables.at("last"), 0xA5u);
  EXPECT_EQ(run.Variables.at("again"), 0xC3u);
  EXPECT_EQ(run.WritesTo("eecon2"), (std::vector<unsigned>{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}));
  EXPECT_EQ(run.Registers.at("eecon1") & 0x06u, 0u) << "write finished and writes disabled again";
}

INSTANTIATE_TEST_SUITE_P(Devices, EepromLibrary, ::testing::Values("P16F877A", "P18F452"));

}  // namespace
}  // namespace dedavi::libraries
