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

// The P18F26K22's 1024 bytes: the address's high byte reaches EEADRH, so 0x100 and 0x3FF are
// bytes of their own and not 0x00 and 0xFF again. gpsim 0.31 writes there but reads with EEADR
// alone, so the reads are checked by the address the chip holds at each read command.
TEST_F(SerialLibraryFixture, EepromBeyond256BytesTakesTheWholeAddress) {
  Build("P18F26K22", 20, R"(
unsigned char got;
void done(void) {}
void main(void)
{
  Eeprom_Write(0x000, 0x11);
  Eeprom_Write(0x0FF, 0x22);
  Eeprom_Write(0x100, 0x33);
  Eeprom_Write(0x2A5, 0x44);
  Eeprom_Write(0x3FF, 0x55);
  got = Eeprom_Read(0x000);
  got = Eeprom_Read(0x100);
  got = Eeprom_Read(0x2A5);
  got = Eeprom_Read(0x3FF);
  done();
}
)");
  if (HasFailure()) return;
  const TChipRun run = Run({"eeadr", "eeadrh", "eecon1"}, {}, {}, 5000000);
  ASSERT_EQ(run.Eeprom.size(), 1024u);
  const std::vector<std::pair<unsigned, unsigned>> written{{0x000, 0x11}, {0x0FF, 0x22}, {0x100, 0x33},
                                                           {0x2A5, 0x44}, {0x3FF, 0x55}};
  for (const auto& [address, value] : written) EXPECT_EQ(run.Eeprom[address], value) << address;
  EXPECT_EQ(run.Eeprom[0x001], 0u) << "nothing else written";
  // The first EECON1 write after an address starts a write (WREN) or a read; gpsim logs the
  // read command with RD already cleared.
  std::vector<unsigned> reads;
  unsigned address = 0;
  bool addressed = false;
  for (const TRegisterWrite& w : run.Writes) {
    if (w.Register == "eeadr") address = (address & 0xFF00u) | w.Value;
    else if (w.Register == "eeadrh") address = (address & 0xFFu) | (w.Value << 8);
    else if (addressed && (w.Value & 0x04) == 0) reads.push_back(address);
    addressed = w.Register != "eecon1";
  }
  EXPECT_EQ(reads, (std::vector<unsigned>{0x000, 0x100, 0x2A5, 0x3FF}));
}

// A library unit is compiled once for the family and reused on the next device: its registers
// must be those of the device it is linked for. The P16F628A has its EEPROM registers in bank 1
// at other addresses than the P16F877A (bank 2 and 3).
TEST_F(SerialLibraryFixture, AUnitCompiledForOneDeviceWorksOnAnother) {
  const std::string program = "unsigned char got;\nvoid done(void) {}\nvoid main(void)\n{\n  Eeprom_Write(9, 0x66);\n"
                              "  got = Eeprom_Read(9);\n  done();\n}\n";
  Build("P16F877A", 4, program);
  Build("P16F628A", 4, program);
  if (HasFailure()) return;
  const TChipRun run = Run({}, {}, {{"got", 1}}, 5000000);
  ASSERT_GE(run.Eeprom.size(), 10u);
  EXPECT_EQ(run.Eeprom[9], 0x66u);
  EXPECT_EQ(run.Variables.at("got"), 0x66u);
}

}  // namespace
}  // namespace dedavi::libraries
