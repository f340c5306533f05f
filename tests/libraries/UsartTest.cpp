// The hardware USART unit on the chip: the baud-rate set-up and the transmitter as gpsim sees
// them, and every byte of a RAM string and a string literal reaching TXREG in order.

#include "SerialLibraryHarness.h"

namespace dedavi::libraries {
namespace {

class UsartLibrary : public SerialLibraryFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(UsartLibrary, SetsUpTheBaudRateAndSendsBytesAndStrings) {
  Build(GetParam(), 4, R"(
unsigned char text[4];
unsigned char ready;
void done(void) {}
void main(void)
{
  text[0] = 'h'; text[1] = 'i'; text[2] = 0;
  Usart_Init(9600);
  Usart_Write(0x41);
  Usart_Write_Text(text);
  Usart_Write_Text("ok");
  ready = Usart_Data_Ready();
  done();
}
)");
  if (HasFailure()) return;
  const TChipRun run = Run({"txreg"}, {"spbrg", "txsta", "rcsta"}, {{"ready", 1}});
  // 4 MHz / 9600 baud: the high-speed divider 25, BRGH set.
  EXPECT_EQ(run.Registers.at("spbrg"), 25u);
  EXPECT_EQ(run.Registers.at("txsta") & 0x34u, 0x24u) << "TXEN and BRGH set, SYNC clear";
  EXPECT_EQ(run.Registers.at("rcsta"), 0x90u) << "serial port and continuous receive on";
  EXPECT_EQ(run.WritesTo("txreg"), (std::vector<unsigned>{0x41, 'h', 'i', 'o', 'k'}));
  EXPECT_EQ(run.Variables.at("ready"), 0u) << "nothing was received";
}

// The software UART's TX (RB2) drives the USART's RX (RC7): each byte sent arrives,
// Usart_Data_Ready tells so, and Usart_Read returns it. (Each is read before the next is sent:
// gpsim 0.31 returns the first byte again when two wait in the receive buffer.)
TEST_P(UsartLibrary, ReceivesBytesAndTellsWhenOneIsReady) {
  Build(GetParam(), 4, R"(
unsigned char before, first, second, after;
void done(void) {}
void main(void)
{
  Usart_Init(9600);
  Soft_Uart_Init(PORTB, 1, 2, 9600, 0);
  before = Usart_Data_Ready();
  Soft_Uart_Write(0x3A);
  while (!Usart_Data_Ready())
    ;
  first = Usart_Read();
  Soft_Uart_Write(0xE1);
  while (!Usart_Data_Ready())
    ;
  second = Usart_Read();
  after = Usart_Data_Ready();
  done();
}
)");
  if (HasFailure()) return;
  const TChipRun run = Run({}, {}, {{"before", 1}, {"first", 1}, {"second", 1}, {"after", 1}}, 2000000,
                           {"node line", "attach line portb2 portc7"});
  EXPECT_EQ(run.Variables.at("before"), 0u);
  EXPECT_EQ(run.Variables.at("first"), 0x3Au);
  EXPECT_EQ(run.Variables.at("second"), 0xE1u);
  EXPECT_EQ(run.Variables.at("after"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Devices, UsartLibrary, ::testing::Values("P16F877A", "P18F452"));

// The P18F26K22's second USART: set up from the clock, and the bytes of a string and a single
// write reach TXREG2 and not the first USART.
TEST_F(SerialLibraryFixture, TheSecondUsartSendsOnItsOwnRegisters) {
  Build("P18F26K22", 4, R"(
unsigned char text[3];
unsigned char ready;
void done(void) {}
void main(void)
{
  text[0] = 'a'; text[1] = 'b'; text[2] = 0;
  Usart_Init2(9600);
  Usart_Write2(0x5C);
  Usart_Write_Text2(text);
  ready = Usart_Data_Ready2();
  done();
}
)");
  if (HasFailure()) return;
  const TChipRun run = Run({"txreg1", "txreg2"}, {"spbrg2", "txsta2", "rcsta2"}, {{"ready", 1}});
  EXPECT_EQ(run.Registers.at("spbrg2"), 25u);
  EXPECT_EQ(run.Registers.at("txsta2") & 0x34u, 0x24u);
  EXPECT_EQ(run.Registers.at("rcsta2"), 0x90u);
  EXPECT_EQ(run.WritesTo("txreg2"), (std::vector<unsigned>{0x5C, 'a', 'b'}));
  EXPECT_TRUE(run.WritesTo("txreg1").empty());
  EXPECT_EQ(run.Variables.at("ready"), 0u);
}

// A program that writes one byte links Usart_Write and leaves the rest of the unit out.
TEST_F(SerialLibraryFixture, OnlyTheCalledUsartRoutinesAreLinked) {
  Build("P16F877A", 4, "void done(void) {}\nvoid main(void)\n{\n  Usart_Init(9600);\n  Usart_Write(1);\n  done();\n}\n");
  if (HasFailure()) return;
  const auto procedures = Procedures();
  EXPECT_TRUE(procedures.count("usart_write"));
  EXPECT_FALSE(procedures.count("usart_write_text"));
  EXPECT_FALSE(procedures.count("usart_read"));
  EXPECT_FALSE(procedures.count("usart_data_ready"));
}

// A library routine called on a chip without its peripheral stops the build with the routine,
// the chip and the register looked for: whether the chip's map does not list the unit (no USART
// on the P16F84A) or the unit is there but the chip lacks that one CCP.
struct TMissingCase {
  const char* Device;
  const char* Call;
  const char* Message;
};

void PrintTo(const TMissingCase& c, std::ostream* os) { *os << c.Device << " " << c.Call; }

class MissingPeripheral : public SerialLibraryFixture, public ::testing::WithParamInterface<TMissingCase> {};

TEST_P(MissingPeripheral, TheBuildNamesTheMissingRegister) {
  const TMissingCase& c = GetParam();
  const std::string output =
      Build(c.Device, 4, std::string("void done(void) {}\nvoid main(void)\n{\n  ") + c.Call + ";\n  done();\n}\n", false);
  EXPECT_NE(output.find(c.Message), std::string::npos) << output;
  EXPECT_NE(output.find("build failed"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingPeripheral,
                         ::testing::Values(TMissingCase{"P16F84A", "Usart_Write(1)", "Usart_Write: P16F84A has no TXREG"},
                                           TMissingCase{"P16F84A", "Usart_Data_Ready()", "Usart_Data_Ready: P16F84A has no TXREG"},
                                           TMissingCase{"P18F452", "Usart_Write2(1)", "Usart_Write2: P18F452 has no TXREG2"},
                                           TMissingCase{"P16F628A", "Adc_Read(0)", "Adc_Read: P16F628A has no ADCON0"},
                                           TMissingCase{"P16F84A", "PWM1_Set_Duty(3)", "PWM1_Set_Duty: P16F84A has no CCPR1L"},
                                           TMissingCase{"P16F877A", "PWM3_Set_Duty(3)", "PWM3_Set_Duty: P16F877A has no CCPR3L"},
                                           TMissingCase{"P16F84A", "I2C_Wr(1)", "I2C_Wr: P16F84A has no SSPCON2"},
                                           TMissingCase{"P16F84A", "I2C_Init(100000)", "I2C_Init: P16F84A has no SSPCON2"},
                                           TMissingCase{"P18F452", "I2C2_Wr(1)", "I2C2_Wr: P18F452 has no SSP2CON2"},
                                           TMissingCase{"P18F452", "I2C2_Init(100000)", "I2C2_Init: P18F452 has no SSP2CON2"},
                                           TMissingCase{"P18F452", "SPI2_Read(1)", "SPI2_Read: P18F452 has no SSP2BUF"}));

}  // namespace
}  // namespace dedavi::libraries
