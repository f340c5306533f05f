// The software I2C master against gpsim's 24xx024 EEPROM on two pins of port B: what it writes
// comes back, a missing slave is not acknowledged, and the bus traffic decoded from the pins is
// the transactions the program asked for. gpsim's EEPROM does not answer this master after a
// repeated start, though the pins show one (SDA falling while SCL is high, read back by the
// program) and it answers the MSSP's; so the read sets the address with a stop and a start, and
// the repeated start is checked on the pins, before an address nobody answers.

#include "BusLibraryHarness.h"

namespace dedavi::libraries {
namespace {

class SoftI2c : public BusLibraryFixture {};

const char* const kEepromRoundTrip = R"(
unsigned char ackAddress, ackWord, ackRead, ackMissing, first, second;
void main(void)
{
    Soft_I2C_Config(&PORTB, 4, 3);
    Soft_I2C_Start();
    ackAddress = Soft_I2C_Write(0xA0);
    ackWord = Soft_I2C_Write(0x10);
    Soft_I2C_Write(0x5A);
    Soft_I2C_Write(0xC3);
    Soft_I2C_Stop();
    Delay_ms(6);
    Soft_I2C_Start();
    Soft_I2C_Write(0xA0);
    Soft_I2C_Write(0x10);
    Soft_I2C_Stop();
    Soft_I2C_Start();
    ackRead = Soft_I2C_Write(0xA1);
    first = Soft_I2C_Read(1);
    second = Soft_I2C_Read(0);
    Soft_I2C_Stop();
    Soft_I2C_Start();
    Soft_I2C_Write(0xA0);
    Soft_I2C_Start();
    ackMissing = Soft_I2C_Write(0x90);
    Soft_I2C_Stop();
    done();
}
)";

TEST_F(SoftI2c, WritesAndReadsBackAnEeprom) {
  for (const std::string& device : LibraryDevices()) {
    SCOPED_TRACE(device);
    const bool pic18 = TargetOf(device).Pic18;
    const TTraceRun run = BuildAndTrace("softi2c" + device, device, kEepromRoundTrip,
                                        {"portb", "trisb", pic18 ? "latb" : "portb"},
                                        {"ackAddress", "ackWord", "ackRead", "ackMissing", "first", "second"},
                                        I2cBusWiring("portb4", "portb3", true));
    if (HasFailure()) return;
    EXPECT_EQ(run.Values.at("ackAddress"), 0u);
    EXPECT_EQ(run.Values.at("ackWord"), 0u);
    EXPECT_EQ(run.Values.at("ackRead"), 0u);
    EXPECT_EQ(run.Values.at("ackMissing"), 1u);
    EXPECT_EQ(run.Values.at("first"), 0x5Au);
    EXPECT_EQ(run.Values.at("second"), 0xC3u);
    const std::vector<std::string> expected{"S", "A0", "10",  "5A", "C3", "P", "S",  "A0", "10", "P",
                                            "S", "A1", "FF+", "FF", "P",  "S", "A0", "Sr", "90", "P"};
    EXPECT_EQ(DecodeI2c(PortLevels(run.Writes, 'b', true), 4, 3), expected);
  }
}

// Without pull-ups (in gpsim an undriven pin reads low) the clock never rises: the master gives
// up waiting for a stretched clock instead of hanging, and reports no acknowledge.
TEST_F(SoftI2c, BusWithoutPullUpsDoesNotHang) {
  const TTraceRun run = BuildAndTrace("softi2cfloating", "P16F877A", R"(
unsigned char ack;
void main(void)
{
    Soft_I2C_Config(&PORTB, 4, 3);
    Soft_I2C_Start();
    ack = Soft_I2C_Write(0xA0);
    Soft_I2C_Stop();
    done();
}
)",
                                      {}, {"ack"});
  if (HasFailure()) return;
  EXPECT_EQ(run.Values.at("ack"), 1u);
}

}  // namespace
}  // namespace dedavi::libraries
