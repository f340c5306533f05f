// The MSSP I2C master against gpsim's 24xx024 EEPROM on the module's pins (RC4 SDA, RC3 SCL on
// both chips): a page written comes back through a random read with a repeated start, and the
// module is told to do exactly the steps the program asked for, in order (read back from the
// writes to SSPCON2 and SSPBUF). gpsim's MSSP reports an acknowledge for every byte, even with
// nothing but pull-ups on the bus, so a missing slave is checked with the software master only.

#include "BusLibraryHarness.h"

namespace dedavi::libraries {
namespace {

class I2cMaster : public BusLibraryFixture {};

const char* const kEepromRoundTrip = R"(
unsigned char idleBefore, idleAfter, ackAddress, ackWord, ackRead, first, second;
void main(void)
{
    I2C_Init(100000);
    idleBefore = I2C_Is_Idle();
    I2C_Send_Start();
    ackAddress = I2C_Wr(0xA0);
    ackWord = I2C_Wr(0x10);
    I2C_Wr(0x5A);
    I2C_Wr(0xC3);
    I2C_Send_Stop();
    Delay_ms(6);
    I2C_Send_Start();
    I2C_Wr(0xA0);
    I2C_Wr(0x10);
    I2C_Send_Restart();
    ackRead = I2C_Wr(0xA1);
    first = I2C_Rd(1);
    second = I2C_Rd(0);
    I2C_Send_Stop();
    I2C_Send_Start();
    I2C_Wr(0x90);
    I2C_Send_Stop();
    idleAfter = I2C_Is_Idle();
    done();
}
)";

// The module steps: S, Sr, P, R (receive), A or N (acknowledge or not a received byte), and the
// bytes written to SSPBUF. Each SSPCON2 write names the bits it sets that were clear.
std::vector<std::string> ModuleSteps(const std::vector<TRegisterWrite>& writes) {
  std::vector<std::string> out;
  unsigned before = 0;
  for (const TRegisterWrite& w : writes) {
    if (w.Register == "sspbuf") {
      char text[4];
      std::snprintf(text, sizeof text, "%02X", w.Value);
      out.push_back(text);
    } else if (w.Register == "sspcon2") {
      const unsigned set = w.Value & ~before;
      if (set & 0x01) out.push_back("S");
      if (set & 0x02) out.push_back("Sr");
      if (set & 0x04) out.push_back("P");
      if (set & 0x08) out.push_back("R");
      if (set & 0x10) out.push_back(w.Value & 0x20 ? "N" : "A");
      before = w.Value;
    }
  }
  return out;
}

TEST_F(I2cMaster, WritesAndReadsBackAnEeprom) {
  for (const std::string& device : LibraryDevices()) {
    SCOPED_TRACE(device);
    const TTraceRun run = BuildAndTrace(
        "i2c" + device, device, kEepromRoundTrip, {"sspcon2", "sspbuf"},
        {"idleBefore", "idleAfter", "ackAddress", "ackWord", "ackRead", "first", "second"},
        I2cBusWiring("portc4", "portc3", true));
    if (HasFailure()) return;
    EXPECT_EQ(run.Values.at("idleBefore"), 1u);
    EXPECT_EQ(run.Values.at("idleAfter"), 1u);
    EXPECT_EQ(run.Values.at("ackAddress"), 0u);
    EXPECT_EQ(run.Values.at("ackWord"), 0u);
    EXPECT_EQ(run.Values.at("ackRead"), 0u);
    EXPECT_EQ(run.Values.at("first"), 0x5Au);
    EXPECT_EQ(run.Values.at("second"), 0xC3u);
    const std::vector<std::string> expected{"S",  "A0", "10", "5A", "C3", "P", "S", "A0", "10", "Sr", "A1",
                                            "R",  "A",  "R",  "N",  "P",  "S", "90", "P"};
    EXPECT_EQ(ModuleSteps(run.Writes), expected);
  }
}

// The i2c_eeprom example writes its four bytes, reads all four back and says so on PORTB.
TEST_F(I2cMaster, EepromExampleReadsBackWhatItWrote) {
  const TTraceRun run = BuildAndTraceExample("i2c_eeprom", "I2cEeprom", 200000, {"sspbuf"},
                                             {"matches", "readBack", "readBack+1", "readBack+2", "readBack+3"},
                                             I2cBusWiring("portc4", "portc3", true));
  if (HasFailure()) return;
  EXPECT_EQ(run.Values.at("matches"), 4u);
  EXPECT_EQ(run.Values.at("readBack+3"), 0xCDu);
  std::vector<unsigned> sent;
  for (const TRegisterWrite& w : run.Writes)
    if (w.Register == "sspbuf") sent.push_back(w.Value);
  EXPECT_EQ(sent, (std::vector<unsigned>{0xA0, 0x20, 0x12, 0x34, 0xAB, 0xCD, 0xA0, 0x20, 0xA1}));
}

}  // namespace
}  // namespace dedavi::libraries
