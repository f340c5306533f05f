#pragma once
// The end-to-end harness: each C program is built by dedavic into a HEX file;
// gpdasm must decode every word to the instruction our .asm shows at that address, and gpsim,
// running the HEX to the call of done(), must find in RAM the values C gives for this dialect
// (char unsigned, short 8 bits, int 16, long 32, one 32-bit float). Our simulator then runs the
// same program to the same address and must leave what gpsim leaves: every general-purpose
// register of the device's banks, W, C, Z (and DC, N on a PIC18) and the instruction-cycle count. Each test file holds a table of programs and
// instantiates the fixture over it, for every device of OnEveryDevice.

#include <gtest/gtest.h>

#include <fstream>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "debug/Breakpoints.h"
#include "debug/Pic16Simulator.h"
#include "debug/Pic18Simulator.h"
#include "debug/RunController.h"
#include "project/BuildTestFolder.h"
#include "project/ChildProcess.h"
#include "project/ProjectFile.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"
#include "project/UserPrompt.h"
#include "support/OutsideTools.h"

namespace dedavi::endtoend {

namespace fs = std::filesystem;
using test::TBuildTestFolder;

struct TExpect {
  std::string Variable;
  int Width;       // bytes read from RAM, least significant first
  uint32_t Value;  // the bytes C stores, as an unsigned number
};

struct TProgram {
  std::string Name;
  std::string Source;
  std::vector<TExpect> Expect;
  // Why our simulator is not compared with gpsim on this program; empty: it is.
  std::string SimulatorDifference = {};
  // More source files of the project (name, text); headers are written but not listed.
  std::vector<std::pair<std::string, std::string>> OtherFiles = {};
  // 0 to 255: both simulators start with every general-purpose register holding this byte, as a
  // chip powers up with RAM in no known state; -1: zero.
  int RamFill = -1;
  // Why the program does not apply to PIC18 (its inline assembly or registers are PIC16's);
  // empty: it runs there too.
  std::string NotOnPic18 = {};
  // The device it is built for; OnEveryDevice fills it in.
  std::string Device = "P16F877A";
};

// A device the programs run on: its name for gpsim and gpdasm and its general-purpose RAM.
struct TTarget {
  std::string Device;
  std::string Processor;
  bool Pic18;
  std::vector<std::pair<unsigned, unsigned>> Ram;
};

inline const std::vector<TTarget>& Targets() {
  // The P16F877A's four banks (0x70-0x7F is shared by all); a PIC18's banks are one range.
  static const std::vector<TTarget> targets{
      {"P16F877A", "p16f877a", false, {{0x20, 0x7F}, {0xA0, 0xEF}, {0x110, 0x16F}, {0x190, 0x1EF}}},
      {"P18F452", "p18f452", true, {{0x000, 0x5FF}}},
      {"P18F4550", "p18f4550", true, {{0x000, 0x7FF}}}};
  return targets;
}

inline const TTarget& TargetOf(const std::string& device) {
  for (const TTarget& t : Targets())
    if (t.Device == device) return t;
  return Targets().front();
}

// Each program once per device; the PIC16 one keeps its name, the others get the device's.
inline std::vector<TProgram> OnEveryDevice(const std::vector<TProgram>& programs) {
  std::vector<TProgram> out;
  for (const TTarget& target : Targets())
    for (TProgram program : programs) {
      if (target.Pic18) program.Name += "_" + target.Device;
      program.Device = target.Device;
      out.push_back(std::move(program));
    }
  return out;
}

// The device float of a value (exact for the values the programs use).
inline uint32_t FloatBits(double v) {
  if (v == 0) return 0;
  int e = 0;
  const double m = std::frexp(std::fabs(v), &e);
  const uint32_t mantissa = static_cast<uint32_t>(std::nearbyint(std::ldexp(m, 24)));
  return static_cast<uint32_t>(e + 126) << 24 | (v < 0 ? 0x800000u : 0) | (mantissa & 0x7FFFFF);
}

inline uint32_t Bits(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v)); }

inline std::string Header() { return "void done(void)\n{\n}\n\n"; }

// The function a program calls when its results are in. PIC18 definitions name the A/D bit DONE,
// and names are compared without case, so there the programs call it by another name.
inline std::string StopFunction(const TTarget& target) { return target.Pic18 ? "results_in" : "done"; }

// "$0123\t\tname" lines of one section of the .lst file.
inline std::map<std::string, unsigned> ListSection(const std::string& lst, const std::string& title) {
  std::map<std::string, unsigned> out;
  bool in = false;
  std::regex entry(R"(^\$([0-9A-Fa-f]+)\s+(\S+?):?\s*$)");
  std::smatch m;
  for (const std::string& line : SplitLines(lst)) {
    if (line.find("**") != std::string::npos) in = line.find(title) != std::string::npos;
    else if (in && std::regex_match(line, m, entry)) out[LowerCase(m[2].str())] = std::stoul(m[1], nullptr, 16);
  }
  return out;
}

// What one simulator leaves at the stop: data memory by address, W, STATUS, the program counter
// and the instruction cycles since reset.
struct TMachineState {
  std::map<unsigned, unsigned> Ram;
  unsigned W = 0;
  unsigned Status = 0;
  unsigned PC = 0;
  uint64_t Cycles = 0;
};

// Reads gpsim's "dump r" table, the "W = " and "pc = " lines that follow it and the answer to
// "cycles" ("<decimal> = 0x<hex>"). False when any of them is missing. A PIC18's pc is shown in
// words and read here as a byte address.
inline bool ReadGpsimState(const std::string& text, const TTarget& target, TMachineState& state) {
  std::regex row(R"(^([0-9a-fA-F]{4}):\s+((?:(?:[0-9a-fA-F]{2}|--)\s+){16}))");
  std::regex w(R"(^W = ([0-9a-fA-F]+)\s*$)");
  std::regex pc(R"(^pc = 0x([0-9a-fA-F]+)\s*$)");
  std::regex cycles(R"((?:^|> )(\d+) = 0x[0-9a-fA-F]+\s*$)");
  bool haveW = false, havePc = false, haveCycles = false;
  std::smatch m;
  for (const std::string& line : SplitLines(text)) {
    if (std::regex_search(line, m, row)) {
      const unsigned base = std::stoul(m[1], nullptr, 16);
      std::istringstream cells(m[2].str());
      std::string cell;
      for (unsigned k = 0; cells >> cell; ++k)
        if (cell != "--") state.Ram[base + k] = std::stoul(cell, nullptr, 16);
    } else if (std::regex_search(line, m, w)) {
      state.W = std::stoul(m[1], nullptr, 16);
      haveW = true;
    } else if (std::regex_search(line, m, pc)) {
      state.PC = std::stoul(m[1], nullptr, 16) * (target.Pic18 ? 2 : 1);
      havePc = true;
    } else if (std::regex_search(line, m, cycles)) {
      state.Cycles = std::stoull(m[1]);
      haveCycles = true;
    }
  }
  const unsigned status = target.Pic18 ? 0xFD8 : 3;
  state.Status = state.Ram.count(status) ? state.Ram[status] : 0;
  return haveW && havePc && haveCycles && state.Ram.count(target.Ram.back().second);
}

inline std::string Hex(unsigned value) {
  std::ostringstream out;
  out << "0x" << std::hex << std::uppercase << value;
  return out.str();
}

// A program folder of the test's own holding the devices and the libraries, so units compiled
// on demand (for one clock or one set of library constants) do not meet other tests'.
// Copies keep their modification times: a compiled unit left in the program folder by an earlier
// run must still look older than a source changed since, or stale library code passes for fresh.
inline void CopyKeepingTimes(const fs::path& from, const fs::path& to) {
  if (fs::is_directory(from)) {
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(from)) CopyKeepingTimes(e.path(), to / e.path().filename());
    return;
  }
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::last_write_time(to, fs::last_write_time(from));
}

inline std::string CopyProgramFolder(TBuildTestFolder& dir) {
  const std::string home = dir.Folder("home");
  const fs::path from = DEDAVI_PROGRAM_DIR;
  fs::create_directories(home + "Defs");
  for (const TTarget& target : Targets())
    for (const char* ext : {".c", ".tlk"}) {
      const std::string f = "Defs/" + target.Device + ext;
      CopyKeepingTimes(from / f, home + f);
    }
  CopyKeepingTimes(from / "Uses", home + "Uses");
  if (fs::exists(from / "include")) CopyKeepingTimes(from / "include", home + "include");
  return home;
}

class EndToEndFixture : public ::testing::TestWithParam<TProgram> {
 protected:
  void SetUp() override {
    if (!testing::OutsideToolAvailable("gpsim") || !testing::OutsideToolAvailable("gpdasm") ||
        !testing::OutsideToolAvailable("mcpp"))
      GTEST_SKIP() << "gpsim, gpdasm or mcpp is not installed";
    Home = CopyProgramFolder(Dir);
  }

  std::string Build(const TProgram& program) {
    const TTarget& target = TargetOf(program.Device);
    // Whole words only: a variable may be called "done_count".
    auto own = [&](const std::string& text) {
      return target.Pic18 ? std::regex_replace(text, std::regex(R"(\bdone\b)"), StopFunction(target)) : text;
    };
    Dir.Write("prog/" + program.Name + ".c", own(program.Source));
    std::vector<std::string> units{program.Name + ".c"};
    for (const auto& [name, text] : program.OtherFiles) {
      Dir.Write("prog/" + name, own(text));
      if (name.ends_with(".c")) units.push_back(name);
    }
    std::string files = "[ProjectFiles]\nCount=" + std::to_string(units.size()) + "\n";
    for (size_t i = 0; i < units.size(); ++i) files += "Value" + std::to_string(i) + "=" + units[i] + "\n";
    Dir.Write("prog/" + program.Name + ".raz", "[DeviceName]\nValue=" + program.Device +
                                                   "\n[DeviceClock]\nValue=20\n[MainUnit]\nValue=" + program.Name + ".c\n" +
                                                   files);
    TChildProcessOptions options;
    options.OutputFile = Dir.Path("build.txt");
    options.ExtraEnvironment = {"DEDAVI_HOME=" + Home, "DEDAVI_USER_DIR=" + Dir.Folder("user")};
    options.Timeout = std::chrono::seconds(120);
    TChildResult r = RunChildProcess({DEDAVI_CLI, "build", Dir.Path("prog/" + program.Name + ".raz")}, options);
    const std::string output = TBuildTestFolder::Read(options.OutputFile);
    EXPECT_EQ(r.Status, TChildStatus::Exited) << r.Error;
    EXPECT_EQ(r.ExitCode, 0) << output;
    // Program memory used (words on a PIC16, bytes on a PIC18), for comparing the families.
    std::smatch used;
    if (std::regex_search(output, used, std::regex(R"(Used ROM: (\d+))"))) RecordProperty("UsedRom", used[1].str());
    return output;
  }

  // Our simulator, started from the project's debug information as "dedavic sim" starts it and
  // run to `stop` or the cycle limit. gpsim counts one cycle for a PIC18 table read, where the
  // chip takes two: its count is compared with ours less one per table read.
  void RunOurs(const std::string& projectFile, const TTarget& target, unsigned stop, TMachineState& state,
               int ramFill = -1) {
    TDefaultAnswerPrompt prompt;
    TProjectInfo project;
    ASSERT_TRUE(ReadProjectFile(project, projectFile, Home, prompt));
    TBreakpointList breakpoints;
    breakpoints.AddRow({"listing", "", -static_cast<int>(stop)});
    TRunController controller(project, prompt);
    controller.Breakpoints = &breakpoints;
    if (ramFill >= 0) controller.RamFill = static_cast<uint8_t>(ramFill);
    ASSERT_TRUE(controller.StartSimulator()) << (prompt.Shown.empty() ? "" : prompt.Shown.back());
    TAbstractDebuger& d = *controller.Debugger();
    // Start runs the reset instruction and then zeroes the counter; gpsim counts that instruction.
    const uint64_t reset = d.LastCycles;
    d.CycleLimit = kCycleLimit;
    uint64_t tableReads = 0;
    if (target.Pic18) d.OnTrace = [&](const std::string& trace) { tableReads += trace.starts_with("\t\tTBLRD"); };
    controller.Execute(TDebugCommand::RunPause);
    ASSERT_EQ(d.LastFault, TDebugFault::None) << DebugFaultText(d.LastFault) << " at " << Hex(d.PC);
    for (const auto& [low, high] : target.Ram)
      for (unsigned a = low; a <= high; ++a) state.Ram[a] = static_cast<unsigned>(d.GetRam(a)) & 0xFF;
    state.W = d.Ram[target.Pic18 ? TPic18Simulator::WAddress : TPic16Simulator::WAddress] & 0xFF;
    state.Status = static_cast<unsigned>(d.GetRam(target.Pic18 ? TPic18Simulator::StatusAddress : 3)) & 0xFF;
    state.PC = d.PC;
    state.Cycles = d.Cycles + reset - tableReads;
  }

  void BuildAndRun(const TProgram& program);

  static constexpr uint64_t kCycleLimit = 3000000;
  TBuildTestFolder Dir;
  std::string Home;
};

inline void EndToEndFixture::BuildAndRun(const TProgram& program) {
  const TTarget& target = TargetOf(program.Device);
  if (target.Pic18 && !program.NotOnPic18.empty()) {
    GTEST_SKIP() << "not for PIC18: " << program.NotOnPic18;
  }
  const std::string output = Build(program);
  if (HasFailure()) return;
  const std::string base = Dir.Root + "prog/" + program.Name;
  ASSERT_TRUE(fs::exists(base + ".hex")) << output;

  // Every word, disassembled by gpdasm, is the word our .asm shows at its address, and each
  // instruction's mnemonic is ours. A PIC18 two-word instruction shows its second word beside the
  // first; gpdasm gives it a line of its own.
  TChildProcessOptions quiet;
  quiet.OutputFile = Dir.Path("dis.txt");
  ASSERT_EQ(RunChildProcess({"gpdasm", "-p", target.Processor, base + ".hex"}, quiet).ExitCode, 0);
  std::map<unsigned, std::pair<unsigned, std::string>> theirs;  // word and mnemonic by address
  std::regex disassembled(R"(^([0-9a-fA-F]+):\s+([0-9a-fA-F]{4})\b\s*(\S*))");
  std::smatch m;
  for (const std::string& line : SplitLines(TBuildTestFolder::Read(quiet.OutputFile)))
    if (std::regex_search(line, m, disassembled))
      theirs[std::stoul(m[1], nullptr, 16)] = {std::stoul(m[2], nullptr, 16), UpperCase(m[3].str())};
  const std::string asmText = TBuildTestFolder::Read(base + ".asm");
  std::regex instruction(R"(^\$([0-9A-Fa-f]{4})\t\$([0-9A-Fa-f]{4})\t([0-9A-Fa-f]{4})?[^\t]*\t+([A-Za-z]+[*+-]*))");
  const unsigned step = target.Pic18 ? 2 : 1;
  int instructions = 0;
  for (const std::string& line : SplitLines(asmText)) {
    if (!std::regex_search(line, m, instruction)) continue;
    ++instructions;
    const unsigned address = std::stoul(m[1], nullptr, 16);
    ASSERT_TRUE(theirs.count(address)) << "no word at " << address;
    EXPECT_EQ(theirs[address].first, std::stoul(m[2], nullptr, 16)) << line;
    const std::string mnemonic = UpperCase(m[4].str());
    if (mnemonic != "DW") {
      EXPECT_EQ(theirs[address].second, mnemonic) << line;
    }
    if (m[3].matched) {
      ASSERT_TRUE(theirs.count(address + step)) << "no second word at " << address + step;
      EXPECT_EQ(theirs[address + step].first, std::stoul(m[3], nullptr, 16)) << line;
    }
  }
  EXPECT_GT(instructions, 0) << asmText;

  // gpsim runs to done() and reads the variables.
  const std::string lst = TBuildTestFolder::Read(base + ".lst");
  const auto procedures = ListSection(lst, "Procedures");
  const auto variables = ListSection(lst, "Variables");
  const std::string stopName = StopFunction(target);
  ASSERT_TRUE(procedures.count(stopName)) << lst;
  const unsigned done = procedures.at(stopName);
  std::vector<unsigned> addresses;
  for (const TExpect& e : program.Expect) {
    std::string name = LowerCase(e.Variable);
    unsigned offset = 0;
    if (const auto plus = name.find('+'); plus != std::string::npos) {
      offset = std::stoul(name.substr(plus + 1));
      name = name.substr(0, plus);
    }
    auto it = variables.find(name);
    if (it == variables.end()) it = variables.find("_" + name);
    ASSERT_NE(it, variables.end()) << e.Variable << " not in the variable list:\n" << lst;
    for (int k = 0; k < e.Width; ++k) addresses.push_back(it->second + offset + k);
  }
  {
    std::ofstream script(Dir.Path("run.stc"));
    if (program.RamFill >= 0)
      for (const auto& [low, high] : target.Ram)
        for (unsigned a = low; a <= high; ++a) script << "reg(" << a << ") = " << program.RamFill << "\n";
    // gpsim halts at a watchdog reset unless told otherwise; the chip goes on.
    script << target.Processor << ".BreakOnReset = false\n";
    script << "break e " << done << "\nbreak c " << kCycleLimit << "\nrun\n";
    for (unsigned a : addresses) script << "reg(" << a << ")\n";
    script << "dump r\ncycles\nquit\n";
  }
  TChildProcessOptions sim;
  sim.OutputFile = Dir.Path("gpsim.txt");
  sim.Timeout = std::chrono::seconds(30);
  RunChildProcess({"gpsim", "-i", "-p", target.Processor, base + ".hex", "-c", Dir.Path("run.stc")}, sim);
  const std::string simText = TBuildTestFolder::Read(sim.OutputFile);
  std::vector<unsigned> values;
  std::regex valueLine(R"(REG[0-9a-fA-F]+\[.*\] = \$([0-9a-fA-F]+))");
  for (const std::string& line : SplitLines(simText))
    if (std::regex_search(line, m, valueLine)) values.push_back(std::stoul(m[1], nullptr, 16));
  // The reads come last; gpsim echoes the writes of a RAM fill before them in the same form.
  if (values.size() > addresses.size()) values.erase(values.begin(), values.end() - static_cast<std::ptrdiff_t>(addresses.size()));
  ASSERT_EQ(values.size(), addresses.size()) << simText;
  size_t at = 0;
  for (const TExpect& e : program.Expect) {
    uint32_t got = 0;
    for (int k = 0; k < e.Width; ++k) got |= values[at++] << (8 * k);
    const uint32_t mask = e.Width >= 4 ? 0xFFFFFFFFu : (1u << (8 * e.Width)) - 1;
    EXPECT_EQ(got, e.Value & mask) << e.Variable;
  }

  TMachineState gpsimState, ourState;
  ASSERT_TRUE(ReadGpsimState(simText, target, gpsimState)) << simText;
  ASSERT_EQ(gpsimState.PC, done) << "gpsim did not reach done()\n" << simText;

  // Our simulator, from the same HEX build, stops where gpsim stopped with the same state.
  if (!program.SimulatorDifference.empty()) {
    RecordProperty("SimulatorNotCompared", program.SimulatorDifference);
    return;
  }
  RunOurs(base + ".raz", target, done, ourState, program.RamFill);
  if (HasFatalFailure()) return;
  ASSERT_EQ(ourState.PC, done) << "our simulator did not reach done() in " << kCycleLimit << " cycles";
  // A differing register, named after the variable that holds it.
  auto owner = [&](unsigned address) {
    std::string name;
    unsigned start = 0;
    for (const auto& [variable, at] : variables)
      if (at <= address && at >= start) {
        name = variable;
        start = at;
      }
    return name.empty() ? std::string() : " (" + name + "+" + std::to_string(address - start) + ")";
  };
  std::string differences;
  for (const auto& [low, high] : target.Ram)
    for (unsigned a = low; a <= high; ++a)
      if (ourState.Ram[a] != gpsimState.Ram[a])
        differences += Hex(a) + owner(a) + ": ours " + Hex(ourState.Ram[a]) + ", gpsim " + Hex(gpsimState.Ram[a]) + "\n";
  EXPECT_EQ(differences, "");
  EXPECT_EQ(ourState.W, gpsimState.W) << "W";
  EXPECT_EQ(ourState.Status & 1, gpsimState.Status & 1) << "C";
  EXPECT_EQ(ourState.Status >> 2 & 1, gpsimState.Status >> 2 & 1) << "Z";
  if (target.Pic18) {  // OV is left out: gpsim 0.31 computes it wrongly for ADDWF and ADDLW
    EXPECT_EQ(ourState.Status >> 1 & 1, gpsimState.Status >> 1 & 1) << "DC";
    EXPECT_EQ(ourState.Status >> 4 & 1, gpsimState.Status >> 4 & 1) << "N";
  }
  EXPECT_EQ(ourState.Cycles, gpsimState.Cycles) << "instruction cycles to done()";
}

inline void PrintTo(const TProgram& program, std::ostream* out) { *out << program.Name; }

}  // namespace dedavi::endtoend
