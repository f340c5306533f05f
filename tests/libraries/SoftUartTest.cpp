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

class SoftUartHighBanks : public SerialLibraryFixture {};

// No gpsim processor has a port above bank 1, so the loops meet a bank-2 register on the
// P16F877A: the unit's addresses are moved to EEADR (0x10D) and EEADRH (0x10F), whose bank-0
// twins PIR2 and TMR1H take the writes when IRP is not set. Afterwards a write through a
// pointer must land in bank 0 again.
TEST_F(SoftUartHighBanks, TheBitLoopsReachABank2Register) {
  Build("P16F877A", 4, R"(
unsigned char got, buf[3];
void done(void) {}
void put(unsigned char *p) { *p = 0x5C; }
void main(void)
{
  Soft_Uart_Init(PORTB, 1, 2, 9600, 0);
  Port_Address = 0x10D;
  Tris_Address = 0x10F;
  SU_Internal(10);
  Soft_Uart_Write(0x55);
  Soft_Uart_Write(0xA3);
  put(&buf[1]);
  Soft_Uart_Read(&got);
  put(&buf[2]);
  done();
}
)");
  if (HasFailure()) return;
  const TChipRun run = Run({"eeadr", "eeadrh", "pir2", "tmr1h"}, {"eeadrh"}, {{"buf", 3}});
  const double bit = 4e6 / 4 / 9600;
  EXPECT_EQ(DecodeSerial(run.Writes, "eeadr", 2, false, bit), (std::vector<unsigned>{0x55, 0xA3}));
  EXPECT_TRUE(run.WritesTo("pir2").empty() && run.WritesTo("tmr1h").empty()) << "a write missed bank 2";
  EXPECT_EQ(run.Registers.at("eeadrh") & 0x06u, 0x02u) << "the direction register: RX set, TX clear";
  EXPECT_EQ(run.Variables.at("buf"), 0x5C5C00u) << "IRP left set after sending or receiving";
}

// The P16F946's PORTF (0x188) and TRISF (0x185) lie in bank 3, TRISF not 0x80 above its port.
// Our simulator runs that chip: the set-up and a byte sent leave TRISF and PORTF as the pins
// ask, and the bank-0 and bank-1 registers at the same offsets (PORTD, TRISD, TRISA) alone.
TEST_F(SoftUartHighBanks, APortInBank3OnTheP16F946) {
  Build("P16F946", 4, R"(
unsigned char pf, tf, pd, td, ta;
void done(void) {}
void main(void)
{
  PORTD = 0;
  TRISD = 0x0B;
  TRISA = 0x39;
  TRISF = 0xFF;
  Soft_Uart_Init(PORTF, 1, 2, 9600, 0);
  Soft_Uart_Write(0x55);
  pf = PORTF;
  tf = TRISF;
  pd = PORTD;
  td = TRISD;
  ta = TRISA;
  done();
}
)");
  if (HasFailure()) return;
  TChildProcessOptions options;
  options.OutputFile = Dir.Path("sim.txt");
  options.ExtraEnvironment = {"DEDAVI_HOME=" + Home, "DEDAVI_USER_DIR=" + Dir.Folder("user")};
  options.Timeout = std::chrono::seconds(60);
  const TChildResult r = RunChildProcess({DEDAVI_CLI, "sim", Base + ".raz", "--break-addr",
                                          std::to_string(Procedures().at("done")), "--print", "pf", "tf", "pd",
                                          "td", "ta"},
                                         options);
  const std::string out = TBuildTestFolder::Read(options.OutputFile);
  ASSERT_EQ(r.ExitCode, 0) << out;
  std::map<std::string, unsigned> values;
  std::smatch m;
  for (const std::string& line : SplitLines(out))
    if (std::regex_match(line, m, std::regex(R"((\w+)\t(\d+)\t0x[0-9A-Fa-f]+\s*)"))) values[m[1]] = std::stoul(m[2]);
  ASSERT_EQ(values.size(), 5u) << out;
  EXPECT_EQ(values["pf"] & 0x04u, 0x04u) << "TX back at the stop level";
  EXPECT_EQ(values["tf"], 0xFBu) << "RX an input, TX an output";
  EXPECT_EQ(values["pd"], 0x00u);
  EXPECT_EQ(values["td"], 0x0Bu);
  EXPECT_EQ(values["ta"], 0x39u);
}

}  // namespace
}  // namespace dedavi::libraries
