// The software SPI master on port B (data in RB0, data out RB1, clock RB2) with data out wired
// back to data in: every byte sent comes back, and the data-out pin read at each rising clock
// edge (decoded from the port writes) carries the bytes sent, most significant bit first, with
// the clock back low between bytes.

#include "BusLibraryHarness.h"

namespace dedavi::libraries {
namespace {

class SoftSpi : public BusLibraryFixture {};

const char* const kLoopBack = R"(
unsigned char first, second;
void main(void)
{
    Soft_SPI_Config(&PORTB, 0, 1, 2);
    first = Soft_SPI_Read(0xA5);
    Soft_SPI_Write(0x3C);
    second = Soft_SPI_Read(0x81);
    done();
}
)";

TEST_F(SoftSpi, SendsAndReceivesOnAnyPins) {
  for (const std::string& device : LibraryDevices()) {
    SCOPED_TRACE(device);
    const TTraceRun run = BuildAndTrace("softspi" + device, device, kLoopBack, {"portb", "latb", "trisb"},
                                        {"first", "second"}, "node loop\nattach loop portb1 portb0\n");
    if (HasFailure()) return;
    EXPECT_EQ(run.Values.at("first"), 0xA5u);
    EXPECT_EQ(run.Values.at("second"), 0x81u);
    const std::vector<TPinSample> pins = PortLevels(run.Writes, 'b');
    EXPECT_EQ(DecodeSpi(pins, 1, 2), (std::vector<unsigned>{0xA5, 0x3C, 0x81}));
    EXPECT_FALSE(Bit(pins.back().Levels, 2)) << "the clock idles low";
  }
}

}  // namespace
}  // namespace dedavi::libraries
