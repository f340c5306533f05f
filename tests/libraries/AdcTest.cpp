// The A/D unit on the chip, one case per converter layout gpsim models: the channel, clock and
// justification it sets, the conversion it waits for, the result of a known voltage on the
// channel's pin, and the error value for a channel beyond the converter, which leaves it alone.
// No P18F452: gpsim 0.31 crashes converting on it. The layouts gpsim lacks are built and linked.

#include "SerialLibraryHarness.h"

namespace dedavi::libraries {
namespace {

struct TAdcCase {
  const char* Device;
  int Channel;
  const char* Pin;    // gpsim's name of the channel's pin
  int Beyond;         // the first channel past the field
  unsigned On;        // ADCON0 with the channel selected and the converter on
  unsigned Go;        // and the conversion started
  unsigned Ended;     // ADCON0 after the conversion
  int Bits;           // of the result
  // gpsim converts a pin only after its ANSEL bit was written, though the chip resets with the
  // pins analog: the program writes the reset value first.
  const char* AnalogPins;
  std::vector<std::pair<std::string, unsigned>> Set;  // other registers as the unit leaves them
};

void PrintTo(const TAdcCase& c, std::ostream* os) { *os << c.Device; }

// Copies the definitions of a device the fixture does not copy into the program folder `home`.
void AddDevice(const std::string& home, const std::string& device) {
  for (const char* ext : {".c", ".tlk"})
    fs::copy_file(fs::path(DEDAVI_PROGRAM_DIR) / "Defs" / (device + ext), home + "Defs/" + device + ext,
                  fs::copy_options::skip_existing);
}

class AdcLayout : public SerialLibraryFixture, public ::testing::WithParamInterface<TAdcCase> {};

TEST_P(AdcLayout, ConvertsAChannelAndRefusesOneBeyondTheConverter) {
  const TAdcCase& c = GetParam();
  AddDevice(Home, c.Device);
  Build(c.Device, 20, R"(
unsigned int good, bad;
void done(void) {}
void main(void)
{
  )" + std::string(c.AnalogPins) + R"(
  good = Adc_Read()" + std::to_string(c.Channel) + R"();
  bad = Adc_Read()" + std::to_string(c.Beyond) + R"();
  done();
}
)");
  if (HasFailure()) return;
  // 1.25 V on the channel's pin, a quarter of VDD; every other pin floats low.
  const std::vector<std::string> wiring = {"module library libgpsim_modules", "module load pullup vin",
                                           "vin.voltage = 1.25", "node ain",
                                           std::string("attach ain ") + c.Pin + " vin.pin"};
  std::vector<std::string> registers = {"adcon0"};
  for (const auto& [name, value] : c.Set) registers.push_back(name);
  const TChipRun run = Run({"adcon0"}, registers, {{"good", 2}, {"bad", 2}}, 2000000, wiring);
  const std::vector<unsigned> writes = run.WritesTo("adcon0");
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[0], c.On) << "the channel, converter on";
  EXPECT_EQ(writes[1], c.Go) << "then GO";
  EXPECT_EQ(run.Registers.at("adcon0"), c.Ended) << "the conversion ended; the bad channel changed nothing";
  for (const auto& [name, value] : c.Set) EXPECT_EQ(run.Registers.at(name), value) << name;
  // Right-justified: a quarter of full scale, within the converter's rounding.
  const int quarter = 1 << (c.Bits - 2);
  EXPECT_NEAR(static_cast<int>(run.Variables.at("good")), quarter, 2);
  EXPECT_EQ(run.Variables.at("bad"), 0xFFFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdcLayout,
    ::testing::Values(
        // Fosc/32 in ADCON0; right-justified in ADCON1.
        TAdcCase{"P16F877A", 5, "porte0", 8, 0xA9, 0xAD, 0xA9, 10, "", {{"adcon1", 0x80}}},
        // A 4-bit channel field from bit 2 below the clock bits.
        TAdcCase{"P16F887", 5, "porte0", 16, 0x95, 0x97, 0x95, 10, "ANSEL = 0xFF; ANSELH = 0x3F;", {{"adcon1", 0x80}}},
        // A 4-bit channel field from bit 2; right-justified, 12 TAD, Fosc/64 in ADCON2; VDD, VSS
        // and every pin analog in ADCON1.
        TAdcCase{"P18F4550", 5, "porte0", 16, 0x15, 0x17, 0x15, 10, "", {{"adcon1", 0x00}, {"adcon2", 0xAE}}},
        // The 8-bit ADRES converters: a 3-bit and a 2-bit field from bit 3, every pin analog.
        TAdcCase{"P16F74", 5, "porte0", 8, 0xA9, 0xAD, 0xA9, 8, "", {{"adcon1", 0x00}}},
        // The P16C71 flags the end of a conversion with ADIF in ADCON0 bit 1.
        TAdcCase{"P16C71", 2, "porta2", 4, 0x91, 0x95, 0x93, 8, "", {{"adcon1", 0x00}}},
        // ADFM in ADCON0, Fosc/32 in ADCON1: a 4-bit field, a 3-bit one, and the P16F91x whose
        // bit above the 3-bit field is VCFG0 (channel 8 must not reach it).
        TAdcCase{"P16F690", 9, "portc7", 16, 0xA5, 0xA7, 0xA5, 10, "ANSEL = 0xFF; ANSELH = 0x0F;", {{"adcon1", 0x20}}},
        TAdcCase{"P16F684", 5, "portc1", 8, 0x95, 0x97, 0x95, 10, "ANSEL = 0xFF;", {{"adcon1", 0x20}}},
        TAdcCase{"P16F913", 4, "porta5", 8, 0x91, 0x93, 0x91, 10, "ANSEL = 0x1F;", {{"adcon1", 0x20}}},
        // No ADCON1: Fosc/32 in ANSEL beside the analog pins (all four from reset), a 3-bit and a
        // 2-bit field.
        TAdcCase{"P12F683", 2, "gpio2", 8, 0x89, 0x8B, 0x89, 10, "", {{"ansel", 0x2F}}},
        TAdcCase{"P12F675", 1, "gpio1", 4, 0x85, 0x87, 0x85, 10, "", {{"ansel", 0x2F}}}));

// The layouts gpsim does not model: the device lists the unit for its converter and a program
// calling Adc_Read on it builds and links.
class AdcLayoutBuild : public SerialLibraryFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(AdcLayoutBuild, LinksAdcRead) {
  const std::string device = GetParam();
  AddDevice(Home, device);
  Build(device, 8, "unsigned int v;\nvoid done(void) {}\nvoid main(void)\n{\n  v = Adc_Read(2);\n  done();\n}\n");
  if (HasFailure()) return;
  EXPECT_EQ(Procedures().count("adc_read"), 1u);
}

// P16F72x (8-bit, clock in ADCON1), P10F320 (one ADCON), PIC18 J parts (clock in ADCON1),
// P18F25K50 (unnamed 5-bit field), P18F4431 (channel groups through ADCHS).
INSTANTIATE_TEST_SUITE_P(Devices, AdcLayoutBuild,
                         ::testing::Values("P16F722", "P10F320", "P18F46J11", "P18F25K50", "P18F4431"));

}  // namespace
}  // namespace dedavi::libraries
