// The routines the front end compiles itself, against a small device whose registers, library
// constants and library routines come from a definition compiled first, as the loader would
// hand them over.

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "StatementListing.h"
#include "compiler/TVLRecordKinds.h"
#include "project/BuildTestFolder.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {

// A device with one USART, timer 2, the MSSP, a port in bank 3 and the library units of the pin
// routines.
const char* const kFullDevice = R"(
register volatile unsigned char PORTB absolute 0x006;
register volatile unsigned char PORTD absolute 0x008;
register volatile unsigned char T2CON absolute 0x012;
register volatile unsigned char SSPCON2 absolute 0x091;
register volatile unsigned char PR2 absolute 0x092;
register volatile unsigned char SSPADD absolute 0x093;
register volatile unsigned char TXSTA absolute 0x098;
register volatile unsigned char SPBRG absolute 0x099;
register volatile unsigned char TRISF absolute 0x185;
register volatile unsigned char PORTF absolute 0x188;
const unsigned char ____sdai2c = 0;
const unsigned char ____scli2c = 0;
const unsigned char __LCD8_RS = 0; const unsigned char __LCD8_ENABLE = 0; const unsigned char __LCD8_RW = 0;
const unsigned char __LCD8_DB7 = 0; const unsigned char __LCD8_DB6 = 0; const unsigned char __LCD8_DB5 = 0;
const unsigned char __LCD8_DB4 = 0; const unsigned char __LCD8_DB3 = 0; const unsigned char __LCD8_DB2 = 0;
const unsigned char __LCD8_DB1 = 0; const unsigned char __LCD8_DB0 = 0;
const unsigned char ___soft_uart_RX = 0; const unsigned char ___soft_uart_TX = 0;
unsigned int Port_Address; unsigned int Tris_Address; unsigned char InvertMaskRd; unsigned char InvertMaskWr;
void Usart_init(void) {}
void PWM1_Init(void) {}
void I2C_Init(void) {}
void soft_i2c_init(unsigned char *port) {}
void Lcd8_init(unsigned char *control, unsigned char *data) {}
void SU_Internal(unsigned char bitTime) {}
)";

// A small chip: ports only.
const char* const kSmallDevice = R"(
register volatile unsigned char PORTB absolute 0x006;
)";

// Fixture: the device text is compiled first as the library, and then the main unit is compiled
// against the device's functions and globals. Messages and a listing without positions are kept
// for the checks.
struct BuiltIns {
  testing::CompileText Device;
  test::TBuildTestFolder Dir;
  TProjectInfo Project;
  TDedavICompiler Compiler;
  std::vector<TErrorStructure> Messages;
  std::string Listing;

  // The body goes into main, unless it is the whole unit.
  BuiltIns(double clock, const std::string& body, const char* device = kFullDevice, bool wholeUnit = false)
      : Device(device, TFamily::Pic16, "dev") {
    // The device name set here is the one the peripheral messages quote.
    Project.DeviceName = "P16F877A";
    Project.DeviceClock = clock;
    // The project's last compiled file points at an empty main.c in a fresh test folder.
    Project.LastCompiledFile = Dir.Write("main.c", "");
    // The main unit resolves registers, library constants and library routines through the device
    // compile's tables.
    Compiler.Symbols().SetLibrarySymbols(&Device.Tables().Functions, &Device.Tables().Globals);
    Compiler.SetMessageSink([this](std::unique_ptr<TErrorStructure> r) { Messages.push_back(*r); });
    Compiler.SetFamily(TFamily::Pic16);
    Compiler.SetProject(&Project);
    Compiler.SetUnitName("main");
    // Unless wholeUnit is set, the body sits inside main after the declaration of x, which many
    // bodies assign.
    Compiler.SetText(wholeUnit ? "\r\n" + body : "\r\nunsigned char x;\nvoid main(void)\n{\n" + body + "\n}\n");
    Compiler.Compile();
    Listing = testing::ListingWithoutPositions(Compiler);
  }
  // The body's first line is line 4 of the unit.
  static constexpr int32_t kFirstLine = 4;

  // Joins every message as "line: text" for the failure output.
  std::string All() const {
    std::string out;
    for (const auto& m : Messages) out += std::to_string(m.Line) + ": " + m.Text + " | ";
    return out;
  }
  bool Contains(const std::string& text) const { return Listing.find(text) != std::string::npos; }
  // The first error of the compile, as "line of the body: text"; the statement's block ends
  // there.
  std::string FirstError() const {
    if (Messages.empty()) return "no message";
    return std::to_string(Messages[0].Line - kFirstLine + 1) + ": " + Messages[0].Text;
  }
  // "caller -> callee" of every call record.
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    // Strs[0] is the caller and Strs[2] the callee.
    for (const TTVLStructure& r : Compiler.UnitRecords())
      if (r.Kind() == rkCall) out.push_back(r.Strs[0] + " -> " + r.Strs[2]);
    return out;
  }
  std::optional<int64_t> LibraryConstant(const std::string& name) const {
    // A linear search of the constants the compile set; nullopt when the name was never set.
    for (const auto& [constant, value] : Compiler.LibraryConstants())
      if (constant == name) return value;
    return std::nullopt;
  }
};

// Names are matched regardless of case. At 3.2768 MHz, Clock_MHz gives 3, the fraction dropped.
TEST(BuiltIns, ClockConstantsAndNopInAnyCase) {
  BuiltIns b(3.2768, "x = Clock_MHz();\nPORTB = CLOCK_KHZ() >> 8;\n_NOP_();");
  EXPECT_TRUE(b.Messages.empty()) << b.All();
  EXPECT_TRUE(b.Contains("x <- 3")) << b.Listing;
  EXPECT_TRUE(b.Contains("asm: NOP")) << b.Listing;
  // 3277 kHz >> 8 = 12, folded.
  EXPECT_TRUE(b.Contains("PORTB <- 12")) << b.Listing;
}

// Without a full fixture, Clock_kHz still folds in a constant initialiser: 8 MHz gives 8000.
TEST(BuiltIns, ClockConstantInAConstantInitializer) {
  test::TBuildTestFolder dir;
  TProjectInfo project;
  project.DeviceClock = 8;
  project.LastCompiledFile = dir.Write("main.c", "");
  TDedavICompiler compiler;
  std::vector<std::string> errors;
  compiler.SetMessageSink([&](std::unique_ptr<TErrorStructure> r) { errors.push_back(r->Text); });
  compiler.SetProject(&project);
  compiler.SetFamily(TFamily::Pic16);
  compiler.SetText("\r\nconst unsigned int kHz = Clock_kHz();\nunsigned int tick = Clock_kHz() / 4;\n");
  compiler.Compile();
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
  TIntermObj* kHz = compiler.Symbols().Globals.Find("kHz");
  ASSERT_NE(kHz, nullptr);
  EXPECT_EQ(kHz->Value, 8000);
}

// Delay_us(10) becomes a countdown on STACK_10 from 6 and Delay_ms(1) loads STACK_11 with 3. The
// unit's last record is the clock dependency, with Ints[6] set only when a delay was used and the
// clock in Strs[1].
TEST(BuiltIns, DelaysBecomeLoopsAndMarkTheUnitClockDependent) {
  BuiltIns b(8, "Delay_us(10);\ndelay_MS(1);");
  EXPECT_TRUE(b.Messages.empty()) << b.All();
  EXPECT_TRUE(
      b.Contains("asm: MOVLW\t6\n\tasm: MOVWF\tSTACK_10\n\tasm: DECFSZ\tSTACK_10,F\n\tasm: GOTO\t$-1\n\tasm: nop"))
      << b.Listing;
  EXPECT_TRUE(b.Contains("asm: MOVLW\t3\n\tasm: MOVWF\tSTACK_11")) << b.Listing;
  const TTVLStructure& clock = b.Compiler.UnitRecords().Last();
  ASSERT_EQ(clock.Kind(), rkClockDependency);
  EXPECT_EQ(clock.Ints[6], 1);
  EXPECT_EQ(clock.Strs[1], "8");

  BuiltIns plain(8, "x = 1;");
  EXPECT_EQ(plain.Compiler.UnitRecords().Last().Ints[6], 0);
}

// 8 000 000 / (16 × 9600) = 52.08, so SPBRG is 51 with BRGH set before the call to the library
// init.
TEST(BuiltIns, UsartBaudRateFromTheClock) {
  BuiltIns fast(8, "Usart_Init(9600);");
  EXPECT_TRUE(fast.Messages.empty()) << fast.All();
  EXPECT_TRUE(fast.Contains("SPBRG <- 51")) << fast.Listing;
  EXPECT_TRUE(fast.Contains("asm: BSF\tTXSTA, BRGH\n\tCALL _Usart_init")) << fast.Listing;

  // 20 MHz at 4800 baud: 260 − 1 is too much for high speed, 65 − 1 fits low speed.
  BuiltIns slow(20, "USART_INIT(4800);");
  EXPECT_TRUE(slow.Contains("SPBRG <- 64")) << slow.Listing;
  EXPECT_TRUE(slow.Contains("asm: BCF\tTXSTA, BRGH")) << slow.Listing;
}

// At 4 MHz and 5 kHz, 4 000 000 / (4 × 5000) − 1 = 199 fits with prescaler bits cleared. At 20
// MHz, I2C at 100 kHz loads SSPADD with 50, which is 20 000 000 / (4 × 100 000).
TEST(BuiltIns, TimerTwoForPwmAndTheMsspForI2c) {
  BuiltIns pwm(4, "PWM1_Init(5000);");
  EXPECT_TRUE(pwm.Messages.empty()) << pwm.All();
  EXPECT_TRUE(pwm.Contains("asm: BCF\tT2CON, T2CKPS0\n\tasm: BCF\tT2CON, T2CKPS1\n\tasm: MOVLW\t199\n"
                           "\tasm: MOVWF\tPR2\n"
                           "\tCALL _PWM1_Init"))
      << pwm.Listing;
  // 20 MHz, 5 kHz: 999 → prescaler 4 → 249.
  BuiltIns scaled(20, "PWM1_Init(5000);");
  EXPECT_TRUE(scaled.Contains("asm: BSF\tT2CON, T2CKPS0\n\tasm: MOVLW\t249")) << scaled.Listing;

  BuiltIns i2c(20, "I2C_Init(100000);");
  EXPECT_TRUE(i2c.Messages.empty()) << i2c.All();
  EXPECT_TRUE(i2c.Contains("asm: MOVLW\t50\n\tasm: MOVWF\tSSPADD\n\tCALL _I2C_Init")) << i2c.Listing;
}

// Pin numbers become the library's constants instead of code. The port pointers reach the init
// routines through their FARG parameters.
TEST(BuiltIns, PinsBecomeLibraryConstantsAndPortsGoToTheInitRoutine) {
  BuiltIns b(20, "Soft_I2C_Config(&PORTB, 4, 3);\nLcd8_Config(&PORTB, &PORTD, 2, 1, 0, 7, 6, 5, 4, 3, 2, 1, 0);");
  EXPECT_TRUE(b.Messages.empty()) << b.All();
  EXPECT_EQ(b.LibraryConstant("____sdai2c"), 4);
  EXPECT_EQ(b.LibraryConstant("____scli2c"), 3);
  EXPECT_EQ(b.LibraryConstant("__LCD8_RS"), 2);
  EXPECT_EQ(b.LibraryConstant("__LCD8_DB0"), 0);
  EXPECT_EQ(b.LibraryConstant("__LCD8_DB7"), 7);
  EXPECT_TRUE(b.Contains("CALL _soft_i2c_init")) << b.Listing;
  EXPECT_TRUE(b.Contains("CALL _Lcd8_init")) << b.Listing;
  EXPECT_NE(b.Listing.find("FARG_soft_i2c_init"), std::string::npos) << b.Listing;
}

// The receive and transmit pins become library constants. The bit time goes through
// FARG_SU_Internal.
TEST(BuiltIns, SoftUartWritesTheLibraryVariables) {
  BuiltIns b(20, "Soft_Uart_Init(PORTB, 1, 2, 9600, 1);");
  EXPECT_TRUE(b.Messages.empty()) << b.All();
  EXPECT_EQ(b.LibraryConstant("___soft_uart_RX"), 1);
  EXPECT_EQ(b.LibraryConstant("___soft_uart_TX"), 2);
  // 20 000 000 / (9600 × 40) = 52.08.
  EXPECT_TRUE(b.Contains("asm: MOVLW\t52\n\tasm: MOVWF\tFARG_SU_Internal\n\tasm: MOVLW\t255")) << b.Listing;
}

// Both addresses go whole to the unit: the port's, and its direction register's by name where
// the device names one (TRISF 3 below PORTF in bank 3), else 0x80 above the port.
TEST(BuiltIns, SoftUartGetsThePortAndItsDirectionRegister) {
  // PORTF has TRISF named in the device, so its direction register is 0x185. The device names no
  // TRIS for PORTD, so 0x008 + 0x80 = 0x088 is used.
  struct TCase {
    const char* Port;
    int Address, Tris;
  } cases[] = {{"PORTF", 0x188, 0x185}, {"PORTD", 0x008, 0x088}};
  for (const TCase& c : cases) {
    BuiltIns b(4, std::string("Soft_Uart_Init(") + c.Port + ", 1, 2, 9600, 0);");
    EXPECT_TRUE(b.Messages.empty()) << b.All();
    auto pair = [](const char* name, int address) {
      // Low byte then high byte: 0x188 gives MOVLW 136 and then MOVLW 1 into _Port_Address+1.
      return "asm: MOVLW\t" + std::to_string(address & 0xFF) + "\n\tasm: MOVWF\t" + name + "\n\tasm: MOVLW\t" +
             std::to_string(address >> 8) + "\n\tasm: MOVWF\t" + name + "+1";
    };
    EXPECT_TRUE(b.Contains(pair("_Port_Address", c.Address) + "\n\t" + pair("_Tris_Address", c.Tris)))
        << c.Port << "\n" << b.Listing;
  }
}

// Each bad call gives its message at its own line, and no code.
TEST(BuiltIns, BadArgumentsAreReportedAtTheirLine) {
  struct TCase {
    double Clock;
    std::string Call;
    std::string Error;  // "line: text", the call on line 2 of the body
  };
  const TCase cases[] = {
      {20, "Delay_ms(x);", "2: Integral constant expected"},
      {20, "Delay_ms(\"ten\");", "2: Integral constant expected"},
      {20, "Delay_us(1.5);", "2: Integral constant expected"},
      {20, "Delay_ms(-5);", "2: Exp must be greater then 0"},
      {20, "Delay_ms();", "2: Not enough parameters"},
      {20, "Delay_ms(1, 2);", "2: Too many actual parameters"},
      {20, "Delay_ms(65000);", "2: Argument is out of range"},
      {20, "Clock_kHz(1);", "2: Too many actual parameters"},
      {20, "Usart_Init(300);", "2: Cannot establish this baud rate at 20 MHz clock"},
      {3.2768, "Usart_Init(10);", "2: Cannot establish this baud rate at 3.2768 MHz clock"},
      {20, "Usart_Init(0);", "2: Exp must be greater then 0"},
      {20, "Usart_Init2(9600);", "2: SPBRG2 not found"},
      {20, "PWM1_Init(1000);", "2: Argument is out of range"},
      {4, "PWM1_Init(5000000);", "2: Argument is out of range"},
      {20, "I2C_Init(1000);", "2: Argument is out of range"},
      {20, "I2C2_Init(100000);", "2: I2C2_Init: P16F877A has no SSP2CON2"},
      {20, "Soft_I2C_Config(PORTB, 1, 2);", "2: Pointer expected"},
      {20, "Soft_I2C_Config(&PORTB, 8, 2);", "2: Argument is out of range"},
      {20, "Soft_SPI_Config(&PORTB, 1, 2, 3);", "2: Internal error soft SPI unit is corrupted"},
      {20, "Lcd_Config(&PORTB, 1, 2, 3, 4, 5, 6, 7);", "2: Internal error LCD unit is corrupted"},
      {20, "Soft_Uart_Init(&PORTB, 1, 2, 9600, 0);", "2: Pointer expected"},
      {20, "Soft_Uart_Init(PORTB, 1, 2, 0, 0);", "2: baudrate must be greater than zero"},
      {20, "Soft_Uart_Init(PORTB, 1, 2, -9600, 0);", "2: Integral constant must be greater than 0"},
      {20, "Soft_Uart_Init(PORTB, 1, 2, 300, 0);", "2: too low baude rate for this Oscillator frequency"},
      {20, "Frobnicate(1, 2);", "2: Undeclared identifier [Frobnicate] in expression"},
  };
  for (const TCase& c : cases) {
    // The bad call is the body's second line, between two good assignments. The first error must
    // point at it, and no inline asm of any set-up may reach the listing.
    BuiltIns b(c.Clock, "x = 1;\n" + c.Call + "\nx = 2;");
    EXPECT_EQ(b.FirstError(), c.Error) << c.Call;
    EXPECT_FALSE(b.Contains("asm:")) << c.Call << "\n" << b.Listing;
  }
}

// A device without the peripheral's register gets a "not found" or "has no" message. A device
// whose registers exist but whose library routine does not gets an internal error.
TEST(BuiltIns, SetUpsOnAChipWithoutThePeripheral) {
  struct TCase {
    std::string Call, Error;
  };
  const TCase cases[] = {
      {"Usart_Init(9600);", "1: SPBRG not found"},
      {"PWM1_Init(5000);", "1: T2CON not found"},
      {"I2C_Init(100000);", "1: I2C_Init: P16F877A has no SSPCON2"},
  };
  for (const TCase& c : cases) {
    BuiltIns b(20, c.Call, kSmallDevice);
    EXPECT_EQ(b.FirstError(), c.Error) << c.Call;
  }
  BuiltIns noLibrary(20, "Usart_Init(9600);\n", R"(
register volatile unsigned char TXSTA absolute 0x098;
register volatile unsigned char SPBRG absolute 0x099;
)");
  EXPECT_EQ(noLibrary.FirstError(), "1: Internal error USART_Init not found");
  BuiltIns noPwm(20, "PWM2_Init(5000);");
  EXPECT_EQ(noPwm.FirstError(), "1: Internal error PWM_Init not found");
}

// The dispatcher of calls through pointers reaches every function whose address is taken; a
// funcall pragma adds its callees, except to a function that already calls through a pointer.
TEST(BuiltIns, CallRecordsOfTheDispatcherAndTheFuncallPragma) {
  BuiltIns b(20, R"(#pragma funcall main helper
#pragma funcall viaPointer helper
void helper(void) {}
void target(void) {}
void (*fp)(void);
void viaPointer(void) { fp(); }
void main(void) { fp = target; viaPointer(); }
)",
             kFullDevice, true);
  EXPECT_TRUE(b.Messages.empty()) << b.All();
  const std::vector<std::string> calls = b.Calls();
  auto has = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); };
  EXPECT_TRUE(has("main -> helper"));
  EXPECT_TRUE(has("main -> viaPointer"));
  EXPECT_FALSE(has("viaPointer -> helper"));
  EXPECT_TRUE(has("____DoICF -> target"));
  EXPECT_FALSE(has("____DoICF -> helper"));
}

// The editor's tree of built-in routines: groups, and under each (indented by a tab) the names
// the front end compiles itself, every one of them once, beside the library routines of the
// group.
TEST(BuiltIns, TheEditorsTreeNamesEveryBuiltInRoutine) {
  // Lines without a leading tab count as groups. Lines with a single tab are built-in names. A
  // multiset is used so that a name listed twice shows up as a count of 2.
  std::ifstream in(std::string(DEDAVI_PROGRAM_DIR) + "/built_in.txt");
  ASSERT_TRUE(in) << "built_in.txt is not staged";
  std::multiset<std::string> listed;
  int groups = 0;
  for (std::string line; std::getline(in, line);) {
    ASSERT_FALSE(Trim(line).empty());
    if (line[0] != '\t') {
      ++groups;
      continue;
    }
    // A routine line before any group is rejected.
    ASSERT_GT(groups, 0) << line;
    // A library's routines and constants sit a level deeper, under the group's "Library" node.
    if (line.starts_with("\t\t") || line == "\tLibrary") continue;
    listed.insert(LowerCase(line.substr(1)));
  }
  // Each name the front end compiles itself must appear exactly once, compared in lower case.
  for (const std::string& name : TDedavICompiler::BuiltInRoutineNames()) EXPECT_EQ(listed.count(name), 1u) << name;
}

}  // namespace
}  // namespace dedavi
