// The software UART on the chip: the bytes its TX pin carries, decoded from gpsim's log of the
// port writes, the bit time measured between those writes, the inverted line, and reception
// from the hardware USART wired to its RX pin, with the time-out when nothing comes.

#include "SerialLibraryHarness.h"

namespace dedavi::libraries {
namespace {

struct TSoftUartCase {
  const char* Device;
  double ClockMHz;
  bool Inverted;
};

class SoftUartLibrary : public SerialLibraryFixture, public ::testing::WithParamInterface<TSoftUartCase> {};

TEST_P(SoftUartLibrary, SendsBytesWithTheBitTimeWithinTwoPercent) {
  const TSoftUartCase& c = GetParam();
  Build(c.Device, c.ClockMHz, std::string(R"(
void done(void) {}
void main(void)
{
  Soft_Uart_Init(PORTB, 1, 2, 9600, )") + (c.Inverted ? "1" : "0") + R"();
  Soft_Uart_Write(0x55);
  Soft_Uart_Write(0xA3);
  Soft_Uart_Write(0x00);
  Soft_Uart_Write(0xFF);
  done();
}
)");
  if (HasFailure()) return;
  const TChipRun run = Run({"portb"}, {"trisb"});
  const double bit = c.ClockMHz * 1e6 / 4 / 9600;
  EXPECT_EQ(DecodeSerial(run.Writes, "portb", 2, c.Inverted, bit), (std::vector<unsigned>{0x55, 0xA3, 0x00, 0xFF}));
  // The loop writes the port once a bit, ten writes a frame after the one that sets the idle
  // level: every interval inside a frame is one bit time.
  const std::vector<TRegisterWrite>& w = run.Writes;
  ASSERT_EQ(w.size(), 1u + 4 * 10);
  for (size_t frame = 0; frame < 4; ++frame)
    for (size_t k = 1; k < 10; ++k) {
      const size_t i = 1 + frame * 10 + k;
      EXPECT_NEAR(static_cast<double>(w[i].Cycle - w[i - 1].Cycle), bit, 0.02 * bit) << "frame " << frame << " bit " << k;
    }
  EXPECT_EQ(run.Registers.at("trisb") & 0x06u, 0x02u) << "RX an input, TX an output";
}

INSTANTIATE_TEST_SUITE_P(Cases, SoftUartLibrary,
                         ::testing::Values(TSoftUartCase{"P16F877A", 4, false}, TSoftUartCase{"P16F877A", 20, false},
                                           TSoftUartCase{"P16F877A", 4, true}, TSoftUartCase{"P18F452", 4, false},
                                           TSoftUartCase{"P18F452", 20, true}),
                         [](const ::testing::TestParamInfo<TSoftUartCase>& info) {
                           return std::string(info.param.Device) + "_" +
                                  std::to_string(static_cast<int>(info.param.ClockMHz)) + "MHz" +
                                  (info.param.Inverted ? "_inverted" : "");
                         });

class SoftUartReception : public SerialLibraryFixture, public ::testing::WithParamInterface<const char*> {};

// The hardware USART's TX (RC6) drives the software RX (RB1): the byte it sends in the
// background is what Soft_Uart_Read returns. With nothing on the line the read times out.
TEST_P(SoftUartReception, ReceivesFromTheHardwareUsartAndTimesOut) {
  Build(GetParam(), 4, R"(
unsigned char got, ok, quietGot, quiet;
void done(void) {}
void main(void)
{
  TRISC = 0xBF;  /* gpsim drives the USART's TX pin only as an output */
  Usart_Init(9600);
  Soft_Uart_Init(PORTB, 1, 2, 9600, 0);
  Usart_Write(0xC5);
  ok = Soft_Uart_Read(&got);
  quietGot = 0x77;
  quiet = Soft_Uart_Read(&quietGot);
  done();
}
)");
  if (HasFailure()) return;
  const TChipRun run = Run({}, {}, {{"got", 1}, {"ok", 1}, {"quietGot", 1}, {"quiet", 1}}, 2000000,
                           {"node line", "attach line portc6 portb1"});
  EXPECT_EQ(run.Variables.at("ok"), 1u);
  EXPECT_EQ(run.Variables.at("got"), 0xC5u);
  EXPECT_EQ(run.Variables.at("quiet"), 0u) << "time-out";
  EXPECT_EQ(run.Variables.at("quietGot"), 0x77u) << "nothing stored on a time-out";
}

INSTANTIATE_TEST_SUITE_P(Devices, SoftUartReception, ::testing::Values("P16F877A", "P18F452"));

}  // namespace
}  // namespace dedavi::libraries
