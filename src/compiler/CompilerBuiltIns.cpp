// Routines the front end compiles itself: clock-dependent delays, the clock as a constant, NOP,
// peripheral set-ups whose register values come from the project clock, and pin-configuration
// routines that hand their pins to library units as link-time constants.
//
// Arguments are read one at a time and checked as they come; after a failed check the rest of
// the call is stepped over, so one bad argument gives one message.

#include <algorithm>
#include <cmath>

#include "compiler/DedavICompiler.h"
#include "compiler/DelayLoops.h"
#include "compiler/LibraryPeripherals.h"
#include "project/ProjectFile.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

// A pin-configuration routine: its ports, the library constants its pins go to (in argument
// order), the library routine that takes the ports, and the message when the unit lacks one.
struct TPinConfig {
  const char* Name;
  int Ports;
  std::vector<const char*> Constants;
  const char* InitRoutine;
  const char* Corrupted;
};

const std::vector<TPinConfig>& PinConfigs() {
  static const std::vector<TPinConfig> table = {
      {"soft_i2c_config", 1, {"____sdai2c", "____scli2c"}, "soft_i2c_init", "soft I2C unit is corrupted"},
      {"soft_spi_config", 1, {"____rxsh", "____txsh", "____clksh"}, "soft_spi_init", "soft SPI unit is corrupted"},
      {"man_send_config", 1, {"MANTXPIN"}, "man_send_Init", "Manchester unit is corrupted"},
      {"man_receive_config", 1, {"MANRXPIN"}, "man_receive_Init", "Manchester unit is corrupted"},
      {"lcd_config", 1, {"___RS", "___ENABLE", "___RW", "___DB7", "___DB6", "___DB5", "___DB4"}, "Lcd_init",
       "LCD unit is corrupted"},
      {"lcd8_config", 2,
       {"__LCD8_RS", "__LCD8_ENABLE", "__LCD8_RW", "__LCD8_DB7", "__LCD8_DB6", "__LCD8_DB5", "__LCD8_DB4",
        "__LCD8_DB3", "__LCD8_DB2", "__LCD8_DB1", "__LCD8_DB0"},
       "Lcd8_init", "LCD8 unit is corrupted"},
  };
  return table;
}

const TPinConfig* FindPinConfig(const std::string& lower) {
  for (const TPinConfig& c : PinConfigs())
    if (lower == c.Name) return &c;
  return nullptr;
}

bool IsUsartInit(const std::string& lower) {
  return lower == "usart_init" || lower == "usart_init1" || lower == "usart_init2";
}
bool IsPwmInit(const std::string& lower) {
  if (lower == "pwm_init") return true;
  return lower.size() == 9 && lower.starts_with("pwm") && lower.ends_with("_init") && lower[3] >= '1' &&
         lower[3] <= '5';
}
bool IsI2cInit(const std::string& lower) { return lower == "i2c_init" || lower == "i2c1_init" || lower == "i2c2_init"; }

// The digit that numbers a second or third peripheral of a kind ("" for the plain name).
std::string UnitDigit(const std::string& lower) {
  const char c = IsI2cInit(lower) ? lower[3] : lower.back();
  return c >= '1' && c <= '9' ? std::string(1, c) : std::string();
}

}  // namespace

bool TDedavICompiler::IsAlwaysBuiltIn(const std::string& name) {
  const std::string lower = LowerCase(name);
  return IsUsartInit(lower) || IsPwmInit(lower) || IsI2cInit(lower);
}

const std::vector<std::string>& TDedavICompiler::BuiltInRoutineNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all = {"delay_ms", "delay_us", "clock_khz", "clock_mhz", "_nop_",
                                     "usart_init", "usart_init1", "usart_init2", "pwm_init"};
    for (char n = '1'; n <= '5'; ++n) all.push_back(std::string("pwm") + n + "_init");
    for (const char* name : {"i2c_init", "i2c1_init", "i2c2_init"}) all.push_back(name);
    for (const TPinConfig& c : PinConfigs()) all.push_back(c.Name);
    all.push_back("soft_uart_init");
    return all;
  }();
  return names;
}

bool TDedavICompiler::IsBuiltInName(const std::string& name) {
  const std::string lower = LowerCase(name);
  const std::vector<std::string>& names = BuiltInRoutineNames();
  return std::find(names.begin(), names.end(), lower) != names.end();
}

// A library routine called on a chip without its peripheral: its unit is not listed for the
// device, or names registers the device lacks. The message names the register looked for, or
// the bit whose place shows a peripheral of another layout.
bool TDedavICompiler::ReportMissingPeripheral(const std::string& routine, int64_t position) {
  if (!Project) return false;
  const TNameTable* definition = Tables.LibraryVariableTable();
  const std::string missing = MissingPeripheral(
      routine, [&](const std::string& r) { return DeviceRegister(r) != nullptr; },
      [&](const std::string& name) -> std::optional<int64_t> {
        const TIntermObj* found = definition ? definition->Find(name) : nullptr;
        if (!found || found->Storage != skReadOnly) return std::nullopt;
        return found->Value;
      });
  if (missing.empty()) return false;
  Messages.ReportErrorText(24, position, routine + ": " + Project->DeviceName + " " + missing);
  if (Is("(")) SkipBalanced("(", ")");
  return true;
}

double TDedavICompiler::ClockMHz() const { return Project ? Project->DeviceClock : 0.0; }

// The clock constants, also in constant expressions: "(" ")" follows the name.
TIntermObj* TDedavICompiler::ClockConstant(const std::string& lower) {
  NoteClockUse();
  const double f = ClockMHz();
  return Literals.ConstantOfValue(static_cast<int64_t>(std::nearbyint(lower == "clock_khz" ? f * 1000 : f)));
}

// A call of a built-in routine; the current token is the "(" after its name.
TIntermObj* TDedavICompiler::CallBuiltIn(const std::string& name, int64_t position) {
  const std::string lower = LowerCase(name);
  TIntermObj* done = VoidValue(name + "()");
  if (!IsBuiltInName(lower)) {
    if (!ReportMissingPeripheral(name, position)) Messages.ReportError(24, position, name);
    if (Is("(")) SkipBalanced("(", ")");
    return FakeObject();
  }
  if (lower == "clock_khz" || lower == "clock_mhz") {
    if (!ReadBuiltInArguments({})) return Literals.ConstantOfValue(0);
    return ClockConstant(lower);
  }
  if (lower == "_nop_") {
    if (ReadBuiltInArguments({})) EmitBuiltInLine("NOP");
    return done;
  }
  if (lower == "delay_ms" || lower == "delay_us") {
    if (!ReadBuiltInArguments({TBuiltInArg::Constant})) return done;
    NoteClockUse();
    const double micro = static_cast<double>(BuiltInArgs[0]) * (lower == "delay_ms" ? 1000.0 : 1.0);
    const TDelayLoops loops = DelayLoopLines(ClockMHz(), micro);
    if (loops.OutOfRange) {
      Messages.ReportError(23, position);
      return done;
    }
    for (const std::string& line : loops.Lines) EmitBuiltInLine(line);
    return done;
  }
  if (IsUsartInit(lower))
    UsartInit(lower, position);
  else if (IsPwmInit(lower))
    PwmInit(name, position);
  else if (IsI2cInit(lower))
    I2cInit(name, lower, position);
  else if (lower == "soft_uart_init")
    SoftUartInit(position);
  else
    PinConfig(lower, position);
  return done;
}

// "(" arguments ")" of a built-in, each checked against its kind; the integral values land in
// BuiltInArgs, the pointers and registers in BuiltInObjects. False after a report.
bool TDedavICompiler::ReadBuiltInArguments(const std::vector<TBuiltInArg>& kinds) {
  BuiltInArgs.clear();
  BuiltInObjects.clear();
  auto fail = [&](int number, int64_t at, const std::string& text) {
    Messages.AddRecoveryToken(")");
    Messages.AddRecoveryToken(";");
    if (number == 46)  // its catalogue text is another; this one has its own
      Messages.ReportErrorText(number, at, text);
    else if (text.empty())
      Messages.ReportError(number, at);
    else
      Messages.ReportError(number, at, text);
    if (Is(")")) Parser.Advance();
    return false;
  };
  if (!Is("(")) return fail(0, Parser.Current.Position, "(");
  Parser.Advance();
  if (IsKeyword("void") && Parser.Next.Text == ")") Parser.Advance();
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (Is(")")) return fail(14, Parser.Current.Position, {});
    const int64_t at = Parser.Current.Position;
    OpenNarrowing(nullptr);
    TIntermObj* value = ParseAssignmentExpression();
    CloseNarrowing();
    const TBuiltInArg kind = kinds[i];
    if (kind == TBuiltInArg::Pointer) {
      if (!value || Layout.CodeOf(value) != tcPointer) return fail(46, at, "Pointer expected");
      BuiltInObjects.push_back(value);
      BuiltInArgs.push_back(0);
    } else if (kind == TBuiltInArg::Register) {
      const TNameTable* registers = Tables.LibraryVariableTable();
      const bool isRegister = value && value->Storage == skRam && registers && registers->Find(value->Ident) == value;
      if (!isRegister) return fail(46, at, "Pointer expected");
      BuiltInObjects.push_back(value);
      BuiltInArgs.push_back(0);
    } else {
      const int32_t code = value ? Layout.CodeOf(value) : tcVoid;
      const bool constant = value && IsIntegralCode(code) &&
                            (value->Storage == skLiteral || (value->Storage == skReadOnly && value->InitList.empty()));
      if (!constant) return fail(4, at, "Integral constant expected");
      const int64_t number = value->Value;
      if (number < 0 && kind == TBuiltInArg::Baud) return fail(4, at, "Integral constant must be greater than 0");
      if (number < 0 && kind != TBuiltInArg::Flag) return fail(4, at, "Exp must be greater then 0");
      if (kind == TBuiltInArg::Pin && number >= 8) return fail(23, at, {});
      if (kind == TBuiltInArg::Baud && number == 0) return fail(4, at, "baudrate must be greater than zero");
      BuiltInArgs.push_back(number);
      BuiltInObjects.push_back(nullptr);
    }
    if (i + 1 < kinds.size()) {
      if (Is(")")) return fail(14, Parser.Current.Position, {});
      if (!Is(",")) return fail(0, Parser.Current.Position, ",");
      Parser.Advance();
    }
  }
  if (Is(",")) return fail(13, Parser.Current.Position, {});
  if (!Is(")")) {
    // Something other than the argument list's end: an argument the routine does not take.
    const bool none = kinds.empty();
    return fail(none ? 13 : 0, Parser.Current.Position, none ? std::string() : ")");
  }
  Parser.Advance();
  return true;
}

void TDedavICompiler::EmitBuiltInLine(const std::string& line) {
  Mir().Asm(line, 0);
  ReferenceAsmOperands(line);
}

TIntermObj* TDedavICompiler::DeviceRegister(const std::string& name) const {
  const TNameTable* registers = Tables.LibraryVariableTable();
  TIntermObj* found = registers ? registers->Find(name) : nullptr;
  return found && found->Storage == skRam ? found : nullptr;
}

// A call of the library routine that ends a set-up; false when no routine of that name is known.
bool TDedavICompiler::CallLibraryRoutine(const std::string& name) {
  const TLookupResult found = Tables.Lookup(name, Function);
  TIntermObj* routine = found.Object;
  if (!routine || Layout.CodeOf(routine) != tcFunction) return false;
  Mir().Call(nullptr, routine, routine->AsmName);
  if (Function) Function->AddCallee(routine->StorageClass == scStatic ? routine->AsmName : routine->Ident);
  return true;
}

void TDedavICompiler::SetLibraryConstant(const std::string& name, int64_t value) {
  for (auto& [constant, v] : LibraryConstantValues)
    if (SameText(constant, name)) {
      v = value;
      return;
    }
  LibraryConstantValues.emplace_back(name, value);
}

bool TDedavICompiler::HasLibraryConstant(const std::string& name) const {
  const TNameTable* globals = Tables.LibraryVariableTable();
  const TIntermObj* found = globals ? globals->Find(name) : nullptr;
  return found && found->Storage == skReadOnly;
}

// Baud-rate generator of a USART: the high-speed divider when it fits, else the low-speed one.
void TDedavICompiler::UsartInit(const std::string& lower, int64_t position) {
  if (!ReadBuiltInArguments({TBuiltInArg::Constant})) return;
  NoteClockUse();
  const int64_t baud = BuiltInArgs[0];
  if (baud == 0) {
    Messages.ReportError(4, position, "Exp must be greater then 0");
    return;
  }
  const std::string digit = UnitDigit(lower);
  TIntermObj* rate = DeviceRegister("SPBRG" + digit);
  TIntermObj* status = DeviceRegister("TXSTA" + digit);
  if (!rate || !status) {
    Messages.ReportError(4, position, std::string(!rate ? "SPBRG" : "TXSTA") + digit + " not found");
    return;
  }
  const double f = ClockMHz();
  auto divider = [&](double scale) { return std::nearbyint(f / static_cast<double>(baud) * scale) - 1; };
  double g = divider(62500);
  std::string speed = "BSF";
  if (g < 1 || g > 255) {
    g = divider(15625);
    speed = "BCF";
  }
  if (g < 1 || g > 255) {
    Messages.ReportError(26, position, FormatClockValue(f));
    return;
  }
  // The assignment names the register only inside the instruction; the linker places what a
  // function references.
  if (Function) Function->AddReference(rate->Ident, rate);
  AssignTo(rate, Literals.ConstantOfValue(static_cast<int64_t>(g)), position);
  EmitBuiltInLine(speed + "\t" + status->AsmName + ", BRGH");
  if (!CallLibraryRoutine("Usart_init" + digit)) Messages.ReportError(12, position, "USART_Init not found");
}

// Timer 2 period for a PWM frequency, with the prescaler raised until the period fits a byte.
void TDedavICompiler::PwmInit(const std::string& name, int64_t position) {
  if (!ReadBuiltInArguments({TBuiltInArg::Constant})) return;
  NoteClockUse();
  const int64_t frequency = BuiltInArgs[0];
  if (frequency == 0) {
    Messages.ReportError(4, position, "Exp must be greater then 0");
    return;
  }
  if (!DeviceRegister("T2CON")) {
    Messages.ReportError(4, position, "T2CON not found");
    return;
  }
  int64_t n = static_cast<int64_t>(std::trunc(ClockMHz() * 1e6)) / frequency / 4 - 1;
  std::vector<std::string> lines = {"BCF\tT2CON, T2CKPS0", "BCF\tT2CON, T2CKPS1"};
  if (n > 255) {
    lines.push_back("BSF\tT2CON, T2CKPS0");
    n /= 4;
  }
  if (n > 255) {
    lines.push_back("BSF\tT2CON, T2CKPS1");
    n /= 4;
  }
  // Above 255 even with the largest prescaler; below 0 the frequency is beyond the timer.
  if (n > 255 || n < 0) {
    Messages.ReportError(23, position);
    return;
  }
  lines.push_back("MOVLW\t" + std::to_string(n));
  lines.push_back("MOVWF\tPR2");
  for (const std::string& line : lines) EmitBuiltInLine(line);
  if (!CallLibraryRoutine(name)) Messages.ReportError(12, position, "PWM_Init not found");
}

// The MSSP baud-rate reload for an I2C master clock.
void TDedavICompiler::I2cInit(const std::string& name, const std::string& lower, int64_t position) {
  if (ReportMissingPeripheral(name, position)) return;
  if (!ReadBuiltInArguments({TBuiltInArg::Constant})) return;
  NoteClockUse();
  const int64_t clock = BuiltInArgs[0];
  if (clock == 0) {
    Messages.ReportError(4, position, "Exp must be greater then 0");
    return;
  }
  const std::string digit = UnitDigit(lower);
  TIntermObj* reload = DeviceRegister(digit.empty() ? "SSPADD" : "SSP" + digit + "ADD");
  if (!reload) {
    Messages.ReportError(4, position, (digit.empty() ? "SSPADD" : "SSP" + digit + "ADD") + " not found");
    return;
  }
  const int64_t n = static_cast<int64_t>(std::trunc(ClockMHz() * 1e6)) / clock / 4;
  if (n > 255) {
    Messages.ReportError(23, position);
    return;
  }
  EmitBuiltInLine("MOVLW\t" + std::to_string(n));
  EmitBuiltInLine("MOVWF\t" + reload->AsmName);
  if (!CallLibraryRoutine(name)) Messages.ReportError(12, position, name + " not found");
}

// Port, pins, baud rate and polarity of the software UART: the pins become library constants,
// the rest is written straight into the library's variables.
void TDedavICompiler::SoftUartInit(int64_t position) {
  const TBuiltInArg pin = TBuiltInArg::Pin;
  if (!ReadBuiltInArguments({TBuiltInArg::Register, pin, pin, TBuiltInArg::Baud, TBuiltInArg::Flag})) return;
  NoteClockUse();
  TIntermObj* port = BuiltInObjects[0];
  const int64_t rx = BuiltInArgs[1];
  const int64_t tx = BuiltInArgs[2];
  const int64_t baud = BuiltInArgs[3];
  const bool inverted = BuiltInArgs[4] != 0;
  const double bitTime = std::nearbyint(ClockMHz() * 1e6 / (static_cast<double>(baud) * 40));
  if (bitTime >= 256) {
    Messages.ReportError(4, position, "too low baude rate for this Oscillator frequency");
    return;
  }
  const TLookupResult internal = Tables.Lookup("SU_Internal", Function);
  TIntermObj* routine = internal.Object && Layout.CodeOf(internal.Object) == tcFunction ? internal.Object : nullptr;
  if (!routine || !HasLibraryConstant("___soft_uart_RX") || !HasLibraryConstant("___soft_uart_TX")) {
    Messages.ReportError(12, position, "soft_uart .tvl not found or corrupted");
    return;
  }
  SetLibraryConstant("___soft_uart_RX", rx);
  SetLibraryConstant("___soft_uart_TX", tx);
  // Both addresses whole, as numbers: a PIC16 port may lie in bank 2 or 3, beyond what an
  // 8-bit literal takes.
  const TIntermObj* tris = DirectionRegisterOf(*port);
  const int32_t trisAddress = tris ? tris->Address : port->Address + (Family() == TFamily::Pic18 ? 0x12 : 0x80);
  for (const auto& [variable, address] : {std::pair{"_Port_Address", port->Address}, std::pair{"_Tris_Address", trisAddress}}) {
    EmitBuiltInLine("MOVLW\t" + std::to_string(address & 0xFF));
    EmitBuiltInLine("MOVWF\t" + std::string(variable));
    EmitBuiltInLine("MOVLW\t" + std::to_string(address >> 8));
    EmitBuiltInLine("MOVWF\t" + std::string(variable) + "+1");
  }
  EmitBuiltInLine("MOVLW\t" + std::to_string(static_cast<int64_t>(bitTime)));
  EmitBuiltInLine("MOVWF\tFARG_" + routine->Ident);
  if (inverted) {
    EmitBuiltInLine("MOVLW\t255");
    EmitBuiltInLine("MOVWF\t_InvertMaskRd");
    EmitBuiltInLine("MOVLW\t64");
    EmitBuiltInLine("MOVWF\t_InvertMaskWr");
  } else {
    EmitBuiltInLine("CLRF\t_InvertMaskRd");
    EmitBuiltInLine("CLRF\t_InvertMaskWr");
  }
  EmitBuiltInLine("CALL\t" + routine->AsmName);
  if (Function) Function->AddCallee(routine->Ident);
}

// The direction register of a port by name: TRISx beside PORTx or LATx, TRISIO beside GPIO;
// null for a port of another name, which gets the family's usual distance. The distance
// differs between chips and between ports of one chip (the P16F946's TRISF lies 3 below PORTF).
const TIntermObj* TDedavICompiler::DirectionRegisterOf(const TIntermObj& port) const {
  const std::string name = UpperCase(port.Ident);
  std::string tris;
  if (name == "GPIO") tris = "TRISIO";
  else if (name.size() == 5 && name.starts_with("PORT")) tris = "TRIS" + name.substr(4);
  else if (name.size() == 4 && name.starts_with("LAT")) tris = "TRIS" + name.substr(3);
  return tris.empty() ? nullptr : DeviceRegister(tris);
}

// Ports go to the last parameters of the library's init routine, pins to its constants.
void TDedavICompiler::PinConfig(const std::string& lower, int64_t position) {
  const TPinConfig& config = *FindPinConfig(lower);
  std::vector<TBuiltInArg> kinds(static_cast<size_t>(config.Ports), TBuiltInArg::Pointer);
  kinds.insert(kinds.end(), config.Constants.size(), TBuiltInArg::Pin);
  if (!ReadBuiltInArguments(kinds)) return;
  const TLookupResult found = Tables.Lookup(config.InitRoutine, Function);
  TIntermObj* routine = found.Object && Layout.CodeOf(found.Object) == tcFunction ? found.Object : nullptr;
  const bool complete = routine && routine->Params.size() >= static_cast<size_t>(config.Ports) &&
                        std::all_of(config.Constants.begin(), config.Constants.end(),
                                    [&](const char* c) { return HasLibraryConstant(c); });
  if (!complete) {
    Messages.ReportError(12, position, config.Corrupted);
    return;
  }
  for (size_t i = 0; i < config.Constants.size(); ++i)
    SetLibraryConstant(config.Constants[i], BuiltInArgs[static_cast<size_t>(config.Ports) + i]);
  const size_t first = routine->Params.size() - static_cast<size_t>(config.Ports);
  for (int p = 0; p < config.Ports; ++p)
    AssignTo(routine->Params[first + static_cast<size_t>(p)], BuiltInObjects[static_cast<size_t>(p)], position);
  Mir().Call(nullptr, routine, routine->AsmName);
  if (Function) Function->AddCallee(routine->Ident);
}

}  // namespace dedavi
