/*
 * Runs a built project for "dedavic sim" and prints what it did. ParseArgs fills a TSimArgs. The
 * project and its debug information are read, and then either a TRunController drives the
 * simulator or RunIcdEmulated drives an emulated in-circuit unit through the real link. Both paths
 * turn the breakpoint texts into TBreakpointRow entries, resolve the --print names, run the
 * actions in order and print one tab-separated line per action. They stop at the first action that
 * does not end normally and finish with the variables, the cycle count and the simulated time.
 * SimInterrupted is shared between the SIGINT handler and both run loops.
 */
#include "cli/SimCommand.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "cli/CliPrompt.h"
#include "debug/peripherals/PinStimulus.h"
#include "debug/RunController.h"
#include "debug/peripherals/PeripheralBus.h"
#include "icd/DeviceDatabase.h"
#include "icd/EmulatedIcdProbe.h"
#include "icd/Form_Dbg.h"
#include "icd/IcdDebuggerFactory.h"
#include "icd/IcdSession.h"
#include "icd/UsbTransport.h"
#include "project/IniFile.h"
#include "project/Paths.h"
#include "project/ProgramFolder.h"
#include "project/ProjectFile.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"

namespace dedavi {

const char kSimCommandLine[] = "  sim PATH.raz [options] [actions]         run the built program in the simulator\n";
const char kSimUsageText[] =
    "\n"
    "sim options:\n"
    "  --break FILE:LINE    stop a run on this source line (repeatable)\n"
    "  --break-addr ADDR    stop a run at this program address, decimal, 0x or $ hex (repeatable)\n"
    "  --cycles N           stop once N instruction cycles have run (default 10000000)\n"
    "  --adc CHANNEL=VALUE  the converter reads VALUE on channel CHANNEL: its 10-bit result,\n"
    "                       0 to 1023, or volts against a 5 V reference, e.g. 2.5V (repeatable)\n"
    "  --stimulus FILE      drive input pins from FILE: lines \"CYCLE PIN LEVEL\", e.g.\n"
    "                       \"1500 RB0 1\"; CYCLE counts instruction cycles from reset\n"
    "  --uart-out FILE      write every byte the USART sends to FILE\n"
    "  --no-peripherals     simulate the core alone: no timers, interrupts or other\n"
    "                       peripherals, RETFIE leaves GIE alone, SLEEP stays put\n"
    "  --print VAR...       afterwards print each variable: name, decimal, hexadecimal\n"
    "  --ram-fill BYTE      start with general-purpose RAM holding BYTE instead of zero, as a\n"
    "                       chip's RAM holds anything at power-up\n"
    "  --icd-emulated       debug in-circuit instead: the project built with \"build --icd\" runs\n"
    "                       on an emulated TavraICD unit (our simulator as the chip), driven\n"
    "                       through the in-circuit link, drivers and USB transport; the actions\n"
    "                       and output are the same, the cycles those the emulated chip counted;\n"
    "                       --step-out only where the chip offers it (PIC18FJ), no --ram-fill,\n"
    "                       a run reaching --cycles is halted as a user would, so it stops a\n"
    "                       little later, and a run also ends (status 3) after 60 s\n"
    "sim actions, done in order (none: --run):\n"
    "  --run  --step  --step-over  --step-out\n"
    "sim prints a line per action (stop, how, FILE:LINE, PC), the variables, then the cycle\n"
    "count and the simulated time at the project's clock, fields separated by tabs.\n"
    "sim exit status: 0 stopped at a breakpoint or the steps finished, 1 failed, 2 usage error,\n"
    "  3 cycle limit reached, 4 fault (a data word, a return with an empty call stack, a\n"
    "  code word that cannot be read, a write through FSR beyond data memory, SLEEP),\n"
    "  130 interrupted\n";

namespace {

// Ten million instruction cycles, the default that the help text states for --cycles.
constexpr uint64_t kDefaultCycleLimit = 10000000;

// Set by the SIGINT handler and polled by both run loops, which then pause the run as a user's
// pause would.
volatile std::sig_atomic_t SimInterrupted = 0;
extern "C" void OnSimInterrupt(int) {
  // A second ^C while the first is still being handled leaves at once with the interrupted status.
  // _Exit runs no cleanup and flushes no stdio buffers.
  if (SimInterrupted) std::_Exit(kSimInterrupted);
  SimInterrupted = 1;
}

// The parsed command line. Breakpoints stay as text here, because checking them needs the debugger
// that only exists after the project is loaded.
struct TSimArgs {
  std::string Path;
  std::vector<std::string> SourceBreaks;
  std::vector<std::string> AddressBreaks;
  uint64_t CycleLimit = kDefaultCycleLimit;
  std::vector<TDebugCommand> Actions;
  std::vector<std::string> Prints;
  std::optional<std::uint8_t> RamFill;
  bool Peripherals = true;
  // Each pair is a channel and its 10-bit converter result; volts have already been converted.
  std::vector<std::pair<unsigned, unsigned>> Analog;  // channel, result
  std::string StimulusFile;
  std::string UartOut;
  bool IcdEmulated = false;
};

// "3=512" or "0=2.5V"; nullopt for anything else.
std::optional<std::pair<unsigned, unsigned>> ParseAnalog(const std::string& text) {
  // For example, "3=512" gives channel 3 and result 512, and "0=2.5V" gives 2.5 / 5 * 1023 + 0.5 =
  // 512.0, so 512. The channel must be below TPeripheralInputs::kChannels.
  const auto eq = text.find('=');
  if (eq == std::string::npos) return std::nullopt;
  int64_t channel = 0;
  if (!ParseInteger(Trim(text.substr(0, eq)), channel) || channel < 0 ||
      channel >= static_cast<int64_t>(TPeripheralInputs::kChannels))
    return std::nullopt;
  std::string value = Trim(text.substr(eq + 1));
  if (!value.empty() && (value.back() == 'V' || value.back() == 'v')) {
    value.pop_back();
    char* end = nullptr;
    const double volts = std::strtod(value.c_str(), &end);
    // The whole remaining text must be a number: "V" alone leaves an empty value, and "2.5xV"
    // leaves end pointing at 'x'.
    if (value.empty() || *end != '\0' || volts < 0 || volts > 5) return std::nullopt;
    return std::pair{static_cast<unsigned>(channel), static_cast<unsigned>(volts / 5 * 1023 + 0.5)};
  }
  int64_t result = 0;
  if (!ParseInteger(value, result) || result < 0 || result > 1023) return std::nullopt;
  return std::pair{static_cast<unsigned>(channel), static_cast<unsigned>(result)};
}

// Prints the same way as Fail, but the two return different statuses: 2 for a bad command line and
// 1 for a failure after parsing.
int Usage(const std::string& why) {
  std::fprintf(stderr, "dedavic: %s\n", why.c_str());
  return kSimUsage;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "dedavic: %s\n", why.c_str());
  return kSimFailed;
}

std::optional<int64_t> ParseAddress(std::string text) {
  text = Trim(text);
  // "$1F" is rewritten to "0x1F", so ParseInteger accepts the three spellings the help names. It
  // also parses --ram-fill's byte.
  if (!text.empty() && text[0] == '$') text = "0x" + text.substr(1);
  int64_t value = 0;
  if (text.empty() || !ParseInteger(text, value)) return std::nullopt;
  return value;
}

std::string Hex(uint64_t value, int digits) {
  char buf[32];
  // The width is a minimum, not a limit: Hex(0x1F, 4) gives "0x001F", and a value with more digits
  // is printed in full.
  std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return buf;
}

// Parses the command line; returns an exit status when it is not usable.
std::optional<int> ParseArgs(const std::vector<std::string>& args, TSimArgs& a) {
  // "--step-into" is an unlisted spelling of --step. Actions are kept in command-line order, each
  // time one is given.
  static const std::pair<const char*, TDebugCommand> kActions[] = {
      {"--run", TDebugCommand::RunPause},
      {"--step", TDebugCommand::StepInto},
      {"--step-into", TDebugCommand::StepInto},
      {"--step-over", TDebugCommand::StepOver},
      {"--step-out", TDebugCommand::StepOut},
  };
  // Only the actions depend on order; every option can appear anywhere, before or after the
  // project path.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool isAction = false;
    for (const auto& [name, command] : kActions)
      if (arg == name) {
        a.Actions.push_back(command);
        isAction = true;
      }
    if (isAction) continue;
    if (arg == "--no-peripherals") {
      a.Peripherals = false;
      continue;
    }
    if (arg == "--adc" || arg == "--stimulus") {
      // Guards the lookahead: an option at the end of the words would otherwise read past the last
      // one.
      if (i + 1 >= args.size()) return Usage(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--stimulus") {
        a.StimulusFile = value;
        continue;
      }
      std::optional<std::pair<unsigned, unsigned>> analog = ParseAnalog(value);
      if (!analog)
        return Usage("--adc takes CHANNEL=VALUE, VALUE 0 to 1023 or 0V to 5V, not '" + value + "'");
      a.Analog.push_back(*analog);
      continue;
    }
    if (arg == "--uart-out") {
      if (i + 1 >= args.size()) return Usage(arg + " needs a file name");
      a.UartOut = args[++i];
      continue;
    }
    if (arg == "--icd-emulated") {
      a.IcdEmulated = true;
      continue;
    }
    if (arg == "--break" || arg == "--break-addr" || arg == "--cycles" || arg == "--ram-fill") {
      if (i + 1 >= args.size()) return Usage(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--break") {
        a.SourceBreaks.push_back(value);
      } else if (arg == "--break-addr") {
        a.AddressBreaks.push_back(value);
      } else if (arg == "--ram-fill") {
        // Reuses the address parser, so "255", "0xFF" and "$FF" all give the same fill byte.
        const std::optional<int64_t> fill = ParseAddress(value);
        if (!fill || *fill < 0 || *fill > 0xFF)
          return Usage("--ram-fill takes a byte, 0 to 255 (decimal, 0x or $ hex), not '" + value + "'");
        a.RamFill = static_cast<std::uint8_t>(*fill);
      } else {
        int64_t n = 0;
        // Zero and negative limits are rejected, because a run could not take a single cycle.
        if (!ParseInteger(value, n) || n <= 0) return Usage("--cycles takes a positive number, not '" + value + "'");
        a.CycleLimit = static_cast<uint64_t>(n);
      }
    } else if (arg == "--print") {
      size_t before = a.Prints.size();
      while (i + 1 < args.size() && !args[i + 1].starts_with("--")) a.Prints.push_back(args[++i]);
      if (a.Prints.size() == before) return Usage("--print needs at least one variable name");
    } else if (arg.starts_with("-")) {
      return Usage("unknown option '" + arg + "' for sim");
    } else if (a.Path.empty()) {
      a.Path = arg;
    } else {
      return Usage("sim takes one project file");
    }
  }
  if (a.Path.empty()) return Usage("sim needs a project file (PATH.raz)");
  // The emulated chip's RAM comes from the emulated unit's power-up, so a fill cannot be applied
  // there.
  if (a.IcdEmulated && a.RamFill) return Usage("--ram-fill is for the simulator; the emulated chip starts as it powers up");
  // With no action given, a single run is the default, as the help text says.
  if (a.Actions.empty()) a.Actions.push_back(TDebugCommand::RunPause);
  return std::nullopt;
}

// A source breakpoint row for "FILE:LINE"; the caption is the file's name in the program, so
// that the source test compares it with the current file.
std::optional<TBreakpointRow> SourceBreakpoint(const TAbstractDebuger& d, const std::string& text, std::string& error) {
  // The last colon splits the text, so a file name containing colons still keeps its line number.
  const size_t colon = text.rfind(':');
  int64_t line = 0;
  // The line has to fit the int field of the row, which is why it is capped at 0x7FFFFFFF.
  if (colon == std::string::npos || !ParseInteger(text.substr(colon + 1), line) || line <= 0 || line > 0x7FFFFFFF) {
    error = "--break takes FILE:LINE, not '" + text + "'";
    return std::nullopt;
  }
  const std::string file = text.substr(0, colon);
  const int index = d.FileIndexOf(file);
  if (index < 0) {
    std::string known;
    for (const std::string& f : d.FileNames) known += (known.empty() ? "" : ", ") + f;
    error = "'" + file + "' is not a source file of the program (its files: " + known + ")";
    return std::nullopt;
  }
  // The caption takes the program's own spelling of the file name, not the user's, so that the
  // later comparison with the current file matches.
  const std::string& name = d.FileNames[static_cast<size_t>(index)];
  bool hasCode = false;
  for (const TCodeLine& cl : d.CodeLines)
    if (cl.Line == line && SameText(cl.File, name)) hasCode = true;
  if (!hasCode) {
    error = name + ":" + std::to_string(line) + " carries no code; a breakpoint there would never stop";
    return std::nullopt;
  }
  return TBreakpointRow{name, std::to_string(line), static_cast<int>(line)};
}

std::optional<TBreakpointRow> AddressBreakpoint(const TAbstractDebuger& d, const TDisAssmList& listing,
                                                const std::string& text, std::string& error) {
  std::optional<int64_t> address = ParseAddress(text);
  if (!address) {
    error = "--break-addr takes an address (decimal, 0x or $ hexadecimal), not '" + text + "'";
    return std::nullopt;
  }
  // A PIC18 counts program memory in bytes, and its instructions start at even addresses.
  const int64_t step = d.ByteAddressedCode ? 2 : 1;
  // Records counts instructions: 1000 records on a PIC18 give end 2000, valid addresses 0 to 1999,
  // and the message shows 0x07CF.
  const int64_t end = static_cast<int64_t>(d.Records.size()) * step;
  if (*address < 0 || *address >= end) {
    error = "address " + text + " is outside the program (0x0000.." + Hex(static_cast<uint64_t>(end - 1), 4) + ")";
    return std::nullopt;
  }
  if (*address % step != 0) {
    error = "address " + text + " is odd; PIC18 instructions start at even addresses";
    return std::nullopt;
  }
  const int32_t listingLine = listing.LineOf(static_cast<uint32_t>(*address));
  // The row is numbered by the listing line, 1-based, when the disassembly has one for the
  // address; otherwise the address itself stands in its place.
  const std::string editorLine = std::to_string(listingLine >= 0 ? listingLine + 1 : *address);
  // The row carries the address negated in its last field, where source rows carry their line.
  return TBreakpointRow{"listing", editorLine, -static_cast<int>(*address)};
}

// The variable a name stands for: its key, its C name when only one variable has it, or
// "function.name" for a local.
const TWatchClass* FindVariable(const TAbstractDebuger& d, const std::string& name, std::string& error) {
  // An exact key wins outright. Otherwise a plain name matches variables by C name in any
  // function, while "f.x" matches only x in function f.
  auto byKey = d.Variables.find(name);
  if (byKey != d.Variables.end()) return byKey->second.get();
  std::vector<const TWatchClass*> matches;
  const size_t dot = name.find('.');
  for (const auto& [key, watch] : d.Variables) {
    if (dot != std::string::npos) {
      if (SameText(watch->Function, name.substr(0, dot)) && SameText(watch->Name, name.substr(dot + 1)))
        matches.push_back(watch.get());
    } else if (SameText(watch->Name, name)) {
      matches.push_back(watch.get());
    }
  }
  // Exactly one match is needed; an ambiguous name lists each candidate with its key so the user
  // can pass the key instead.
  if (matches.size() == 1) return matches[0];
  if (matches.empty()) {
    error = "unknown variable '" + name + "'";
  } else {
    error = "variable '" + name + "' is ambiguous:";
    for (const TWatchClass* w : matches)
      error += " " + (w->Function.empty() ? w->Name : w->Function + "." + w->Name) + " (" + w->Key + ")";
  }
  return nullptr;
}

// The device's 4-byte floating-point format: exponent in bits 31..24, sign in bit 23.
double DeviceFloat(uint32_t raw) {
  // Moves the device's exponent from bits 31..24 to 30..23 and its sign from bit 23 to bit 31, and
  // keeps mantissa bits 22..0. For example, device 1.0 is 0x7F000000, and (0x7F << 23) gives IEEE
  // 0x3F800000, which is 1.0.
  const uint32_t ieee = (raw & 0x007FFFFF) | ((raw & 0x00800000) << 8) | ((raw >> 24) << 23);
  float f;
  // memcpy reinterprets the bits as a float without breaking aliasing rules.
  std::memcpy(&f, &ieee, sizeof f);
  return f;
}

void PrintVariable(TAbstractDebuger& d, const std::string& shownName, const TWatchClass& w) {
  std::optional<uint32_t> address = WatchAddressNow(d, w);
  if (!address) {
    // WatchAddressNow found no address for the variable at this point, so it prints a placeholder
    // instead of reading RAM.
    std::printf("%s\tinaccessible\n", shownName.c_str());
    return;
  }
  if (w.TypeInfo) {  // an array, structure or union: its bytes
    std::string bytes;
    // Aggregates are shown as raw bytes, at most 256 of them, read one at a time from RAM.
    for (int i = 0; i < w.Size && i < 256; ++i)
      bytes += (i ? " " : "") + Hex(static_cast<uint32_t>(d.GetRam(*address + static_cast<uint32_t>(i))) & 0xFF, 2);
    std::printf("%s\t{...}\t%s\n", shownName.c_str(), bytes.c_str());
    return;
  }
  // Scalars are read as 1, 2 or 4 bytes; any other size of 2 or more, such as 3, is read as 2.
  const int size = w.Size == 4 ? 4 : w.Size >= 2 ? 2 : 1;
  const uint32_t value = ReadWatchValue(d, w, *address);
  std::string decimal;
  if (w.Kind == tcFloat && size == 4) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", DeviceFloat(value));
    decimal = buf;
  } else if (IsSignedKind(w.Kind)) {
    const int shift = 32 - 8 * size;
    // Sign-extends from the variable's width: with one byte, 0xFF << 24 is 0xFF000000, and the
    // arithmetic shift back gives -1.
    decimal = std::to_string(static_cast<int32_t>(value << shift) >> shift);
  } else {
    decimal = std::to_string(value);
  }
  // The hexadecimal field has two digits per byte read, so an int of 0x12 prints as 0x0012.
  std::printf("%s\t%s\t%s\n", shownName.c_str(), decimal.c_str(), Hex(value, 2 * size).c_str());
}

const char* CommandName(TDebugCommand c) {
  // The first field of each action's output line.
  switch (c) {
    case TDebugCommand::StepInto: return "step";
    case TDebugCommand::StepOver: return "step-over";
    case TDebugCommand::StepOut: return "step-out";
    case TDebugCommand::RunToCursor: return "run-to";
    default: return "run";
  }
}


// A run that reaches no breakpoint on the emulated chip is halted after this much wall time at
// the latest, besides the cycle limit.
constexpr double kIcdWaitSeconds = 60;

// "sim --icd-emulated": the same session through the in-circuit link on the emulated unit.
int RunIcdEmulated(const TSimArgs& a, TProjectInfo& project, TCliPrompt& prompt) {
  // The emulated session runs the hex file from "build --icd", not the simulator's build, so the
  // file is checked first.
  if (!FileExists(project.HexFileName))
    return Fail("no program " + project.HexFileName + "; build the project with build --icd first");
  std::string error;
  std::unique_ptr<TEmulatedIcdProbe> probe = MakeEmulatedIcdProbe(project.HexFileName, project.DeviceName, error);
  if (!probe) return Fail(error);

  TBreakpointList breakpoints;
  // Stays null until the session below exists; events the transport delivers before then only
  // reach the probe.
  TIcdSession* session = nullptr;
  // Only one halt is requested per action, and the flag is cleared before each action. haltReason
  // tells the action loop which limit ended the run.
  bool haltAsked = false;
  std::string haltReason;
  // The 60 s limit is measured from here, so it covers the whole session rather than each action
  // separately.
  const auto started = std::chrono::steady_clock::now();
  auto nowMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  TIcdHost host;
  host.NowMs = nowMs;
  host.ShowError = [&](const std::string& text) { prompt.ShowMessage(TPromptIcon::Error, text); };
  // The event loop: the unit's events (a running chip goes on), the poll timer, and the limits
  // that pause a run as the user's pause would.
  host.ProcessEvents = [&](int maxWaitMs) {
    probe->ProcessEvents(maxWaitMs);
    if (!session) return;
    TAbstractDebuger* d = session->Debugger();
    if (d && d->Running && !haltAsked) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      // When several limits hold at once, the first in this order wins: cycles, then ^C, then wall
      // time.
      if (probe->Chip().Cycles() >= a.CycleLimit) haltReason = "cycle limit";
      else if (SimInterrupted) haltReason = "interrupted";
      else if (seconds > kIcdWaitSeconds) haltReason = "time limit";
      if (!haltReason.empty()) {
        haltAsked = true;
        session->Link().RequestHalt();
      }
    }
    // The session's poll timer runs from this same loop, which is also used while waiting.
    session->Timer.Tick(nowMs());
  };
  TUsbTransport transport(*probe, host);
  transport.Enumerate();
  if (transport.Devices().empty()) return Fail("the emulated unit is not listed");
  // The emulated probe is expected to be the only device listed, so the first one is selected.
  transport.SelectDevice(0);

  TDeviceDatabase database;
  const std::string folder = project.AppDir.empty() ? ProgramFolder() : project.AppDir;
  // Without AppDir the program's own folder supplies the Defs database the link needs to know the
  // chip.
  if (!database.Load(IncludeTrailingSlash(folder) + "Defs")) return Fail("no device database in " + folder + "Defs");
  TForm_Dbg link(transport, database, MakeIcdFamilyDriver);
  TIcdSession icd(link, project, prompt);
  session = &icd;
  icd.Breakpoints = &breakpoints;
  // Start performs a first step, which is waited out below before breakpoints are set.
  if (!icd.Start()) return Fail("in-circuit debugging did not start: " + project.ProjectFileName);
  TAbstractDebuger& d = *icd.Debugger();
  // The start's step ends in a halt like any other.
  auto waitForHalt = [&] {
    while (d.Running && icd.DebugMode()) transport.WaitSeconds(0.01);
  };
  waitForHalt();
  if (!icd.DebugMode()) return Fail("in-circuit debugging ended at the start");

  TDisAssmList listing;
  listing.LoadFromFile(ChangeFileExt(project.DbgFileName, ".dlt"));
  for (const std::string& text : a.SourceBreaks) {
    std::optional<TBreakpointRow> row = SourceBreakpoint(d, text, error);
    if (!row) return Fail(error);
    breakpoints.AddRow(*row);
  }
  for (const std::string& text : a.AddressBreaks) {
    std::optional<TBreakpointRow> row = AddressBreakpoint(d, listing, text, error);
    if (!row) return Fail(error);
    breakpoints.AddRow(*row);
  }
  // The link has a fixed breakpoint table; anything more than it holds is refused before the run.
  if (breakpoints.RowCount() > int(TIcdLinkTables::kBreakpoints))
    return Fail("in-circuit debugging takes at most 16 breakpoints");
  std::vector<const TWatchClass*> prints;
  for (const std::string& name : a.Prints) {
    const TWatchClass* w = FindVariable(d, name, error);
    if (!w) return Fail(error);
    prints.push_back(w);
  }

  // The handler is installed only after setup, so a ^C during loading still ends the program the
  // default way.
  std::signal(SIGINT, OnSimInterrupt);
  int status = kSimStopped;
  for (TDebugCommand command : a.Actions) {
    haltAsked = false;
    haltReason.clear();
    std::string how = command == TDebugCommand::RunPause ? "breakpoint" : "done";
    if (!icd.Execute(command)) {
      // A refused step-out means the chip offers none, as the help text notes. Any refusal gives
      // status 1.
      how = command == TDebugCommand::StepOut ? "not available" : "refused";
      status = kSimFailed;
    } else {
      waitForHalt();
      if (!icd.DebugMode()) {
        how = "stopped";
        status = kSimFault;
      } else if (!haltReason.empty()) {
        how = haltReason;
        // A time limit counts as a cycle limit, status 3, as the help text says.
        status = haltReason == "interrupted" ? kSimInterrupted : kSimCycleLimit;
      }
    }
    std::printf("%s\t%s\t%s:%d\tPC=%s\n", CommandName(command), how.c_str(), d.CurrentFile.c_str(), d.CurrentLine,
                Hex(d.PC, 4).c_str());
    // The line for the failing action is still printed; later actions do not run.
    if (status != kSimStopped) break;
  }
  // Variables and cycles are printed even after a failed action, from wherever the chip stopped.
  for (size_t i = 0; i < prints.size(); ++i) PrintVariable(d, a.Prints[i], *prints[i]);
  // The cycles come from the emulated chip's own count, which runs on a little past --cycles
  // because the halt arrives later.
  const uint64_t cycles = probe->Chip().Cycles();
  std::printf("cycles\t%llu\n", static_cast<unsigned long long>(cycles));
  std::printf("time\t%s at %s MHz\n", StopwatchTimeText(cycles, project.DeviceClock).c_str(),
              FormatClockValue(project.DeviceClock).c_str());
  std::fflush(stdout);
  icd.Stop();
  // Cleared so that events arriving after Stop no longer reach the finished session.
  session = nullptr;
  std::signal(SIGINT, SIG_DFL);
  return status;
}

}  // namespace

int RunSimCommand(const std::vector<std::string>& args) {
  // --help is looked for before parsing, so it wins over any other error in the words.
  for (const std::string& arg : args)
    if (arg == "--help" || arg == "-h") {
      std::printf("usage: dedavic sim PATH.raz [options] [actions]\n%s", kSimUsageText);
      return kSimStopped;
    }
  TSimArgs a;
  if (std::optional<int> status = ParseArgs(args, a)) return *status;

  TCliPrompt prompt;
  TProjectInfo project;
  if (!ReadProjectFile(project, a.Path, ProgramFolder(), prompt)) return kSimFailed;
  // Both paths need the debug information; only the emulated one also needs the hex file.
  if (!FileExists(project.DbgFileName))
    return Fail("no debug information " + project.DbgFileName + "; build the project first");
  if (a.IcdEmulated) return RunIcdEmulated(a, project, prompt);

  TBreakpointList breakpoints;
  TRunController controller(project, prompt);
  controller.Breakpoints = &breakpoints;
  // RAM fill, peripheral switch, analog values and pin changes are all given before
  // StartSimulator, which creates the debugger that the breakpoints below are checked against.
  controller.RamFill = a.RamFill;
  controller.SimulatePeripherals = a.Peripherals;
  for (const auto& [channel, value] : a.Analog) controller.PeripheralInputs->SetAnalog(channel, value);
  if (!a.StimulusFile.empty()) {
    std::string error;
    std::optional<std::vector<TPinLevelChange>> changes = LoadPinStimulus(a.StimulusFile, error);
    if (!changes) return Fail(error);
    controller.PeripheralInputs->PinChanges = std::move(*changes);
  }
  if (!controller.StartSimulator()) return Fail("the simulator did not start: " + project.ProjectFileName);
  TAbstractDebuger& d = *controller.Debugger();

  std::string error;
  for (const std::string& text : a.SourceBreaks) {
    std::optional<TBreakpointRow> row = SourceBreakpoint(d, text, error);
    if (!row) return Fail(error);
    breakpoints.AddRow(*row);
  }
  for (const std::string& text : a.AddressBreaks) {
    std::optional<TBreakpointRow> row = AddressBreakpoint(d, controller.Disassembly, text, error);
    if (!row) return Fail(error);
    breakpoints.AddRow(*row);
  }
  std::vector<const TWatchClass*> prints;
  for (const std::string& name : a.Prints) {
    const TWatchClass* w = FindVariable(d, name, error);
    if (!w) return Fail(error);
    prints.push_back(w);
  }

  // The file is closed with fclose whenever the function returns, so it stays open for the whole
  // run.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> uartOut(nullptr, &std::fclose);
  if (!a.UartOut.empty()) {
    TPeripheralBus* bus = controller.Peripherals();
    // A device without a USART, or a run with --no-peripherals, gives no bus or no USART to hook.
    if (!bus || !bus->Usart())
      return Fail("--uart-out: the simulated " + project.DeviceName + " has no USART" +
                  (a.Peripherals ? "" : " (peripherals are off)"));
    uartOut.reset(std::fopen(a.UartOut.c_str(), "wb"));
    if (!uartOut) return Fail("--uart-out: cannot write " + a.UartOut);
    // Flushed per byte: a run stopped with ^C leaves what was sent.
    bus->Usart()->OnTransmit = [f = uartOut.get()](std::uint8_t byte, std::uint64_t) {
      std::fputc(byte, f);
      std::fflush(f);
    };
  }

  // The limit counts cycles since reset, so it applies to the total of all actions, not to each
  // one.
  d.CycleLimit = a.CycleLimit;
  std::signal(SIGINT, OnSimInterrupt);
  // Between chunks: a fault or an interrupt pauses the run, as the user's pause would.
  controller.ProcessEvents = [&] {
    // Checked between execution chunks: a fault or a ^C pauses the run, which returns from
    // Execute.
    if (d.LastFault != TDebugFault::None || SimInterrupted) controller.Pause();
  };

  int status = kSimStopped;
  for (TDebugCommand command : a.Actions) {
    controller.Execute(command);
    std::string how = command == TDebugCommand::RunPause ? "breakpoint" : "done";
    // A fault takes precedence over the cycle limit, and the cycle limit over an interrupt, when
    // deciding an action's status.
    if (d.LastFault != TDebugFault::None) {
      how = std::string("fault: ") + DebugFaultText(d.LastFault);
      status = kSimFault;
    } else if (d.Cycles >= d.CycleLimit) {
      how = "cycle limit";
      status = kSimCycleLimit;
    } else if (SimInterrupted) {
      how = "interrupted";
      status = kSimInterrupted;
    }
    std::printf("%s\t%s\t%s:%d\tPC=%s\n", CommandName(command), how.c_str(), d.CurrentFile.c_str(), d.CurrentLine,
                Hex(d.PC, 4).c_str());
    if (status != kSimStopped) break;
  }
  for (size_t i = 0; i < prints.size(); ++i) PrintVariable(d, a.Prints[i], *prints[i]);
  // The same closing lines as the emulated path: the total cycles and that count as time at the
  // project's clock.
  std::printf("cycles\t%llu\n", static_cast<unsigned long long>(d.Cycles));
  std::printf("time\t%s at %s MHz\n", StopwatchTimeText(d.Cycles, project.DeviceClock).c_str(),
              FormatClockValue(project.DeviceClock).c_str());
  std::fflush(stdout);
  std::signal(SIGINT, SIG_DFL);
  return status;
}

}  // namespace dedavi
