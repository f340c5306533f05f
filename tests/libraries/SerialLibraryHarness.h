#pragma once
// Library programs on the chip: a program is built by dedavic for a device and a clock, gpsim
// runs it to the call of done() while logging every write to the registers a test names, and
// the test reads what the chip did: the writes with their instruction cycles, the registers and
// variables at the stop, and the data EEPROM.

#include "cli/EndToEndHarness.h"

namespace dedavi::libraries {

using endtoend::CopyProgramFolder;
using endtoend::ListSection;
using endtoend::TargetOf;
namespace fs = std::filesystem;
using test::TBuildTestFolder;

struct TRegisterWrite {
  uint64_t Cycle;
  std::string Register;  // gpsim's lower-case name
  unsigned Value;
};

struct TChipRun {
  std::vector<TRegisterWrite> Writes;
  std::map<std::string, unsigned> Registers;  // at the stop, by lower-case name
  std::map<std::string, unsigned> Variables;  // at the stop, by C name, as wide as asked
  std::vector<unsigned> Eeprom;
  bool Stopped = false;  // reached done()

  std::vector<unsigned> WritesTo(const std::string& reg) const {
    std::vector<unsigned> out;
    for (const TRegisterWrite& w : Writes)
      if (w.Register == reg) out.push_back(w.Value);
    return out;
  }
};

class SerialLibraryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OutsideToolAvailable("gpsim") || !testing::OutsideToolAvailable("mcpp"))
      GTEST_SKIP() << "gpsim or mcpp is not installed";
    Home = endtoend::CopyProgramFolder(Dir);
    // Devices beyond the end-to-end targets: another register layout, and chips without the
    // peripherals.
    for (const char* device : {"P16F628A", "P16F84A", "P18F26K22", "P12F675", "P16F887", "P16F946"})
      for (const char* ext : {".c", ".tlk"})
        fs::copy_file(fs::path(DEDAVI_PROGRAM_DIR) / "Defs" / (std::string(device) + ext),
                      Home + "Defs/" + device + ext, fs::copy_options::overwrite_existing);
  }

  static bool IsPic18(const std::string& device) { return device.starts_with("P18"); }
  static std::string StopName(const std::string& device) { return IsPic18(device) ? "results_in" : "done"; }

  // Builds `source` (which calls done() at its end) for the device at the clock; the build's
  // messages, or "" when it failed.
  std::string Build(const std::string& device, double clock, const std::string& source, bool mustSucceed = true) {
    Base = Dir.Root + "prog/" + device + "/lib";
    Device = device;
    const std::string text =
        IsPic18(device) ? std::regex_replace(source, std::regex(R"(\bdone\b)"), StopName(device)) : source;
    Dir.Write("prog/" + device + "/lib.c", text);
    std::ostringstream raz;
    raz << "[DeviceName]\nValue=" << device << "\n[DeviceClock]\nValue=" << clock
        << "\n[MainUnit]\nValue=lib.c\n[ProjectFiles]\nCount=1\nValue0=lib.c\n";
    Dir.Write("prog/" + device + "/lib.raz", raz.str());
    TChildProcessOptions options;
    options.OutputFile = Dir.Path("build.txt");
    options.ExtraEnvironment = {"DEDAVI_HOME=" + Home, "DEDAVI_USER_DIR=" + Dir.Folder("user")};
    options.Timeout = std::chrono::seconds(180);
    TChildResult r = RunChildProcess({DEDAVI_CLI, "build", Base + ".raz"}, options);
    const std::string output = TBuildTestFolder::Read(options.OutputFile);
    if (mustSucceed) {
      EXPECT_EQ(r.ExitCode, 0) << output;
    }
    return output;
  }

  // Builds a project of the source tree's examples/ as it is; the build's messages.
  std::string BuildExample(const std::string& folder, const std::string& project, const std::string& device) {
    const fs::path from = fs::path(DEDAVI_TEST_DATA) / "../../../examples" / folder;
    fs::copy(from.lexically_normal(), Dir.Folder("prog/" + folder), fs::copy_options::recursive);
    Base = Dir.Root + "prog/" + folder + "/" + project;
    Device = device;
    TChildProcessOptions options;
    options.OutputFile = Dir.Path("build.txt");
    options.ExtraEnvironment = {"DEDAVI_HOME=" + Home, "DEDAVI_USER_DIR=" + Dir.Folder("user")};
    options.Timeout = std::chrono::seconds(180);
    TChildResult r = RunChildProcess({DEDAVI_CLI, "build", Base + ".raz"}, options);
    const std::string output = TBuildTestFolder::Read(options.OutputFile);
    EXPECT_EQ(r.ExitCode, 0) << output;
    return output;
  }

  std::map<std::string, unsigned> Procedures() const {
    return ListSection(TBuildTestFolder::Read(Base + ".lst"), "Procedures");
  }

  // Runs the last build in gpsim, logging writes to `logged`, reading `registers` and the
  // variables (name, width in bytes) at done().
  TChipRun Run(const std::vector<std::string>& logged, const std::vector<std::string>& registers,
               const std::vector<std::pair<std::string, int>>& variables = {}, uint64_t cycleLimit = 2000000,
               const std::vector<std::string>& wiring = {}) {
    TChipRun run;
    const auto procedures = Procedures();
    const auto vars = ListSection(TBuildTestFolder::Read(Base + ".lst"), "Variables");
    // A program without done() (an example's endless loop) runs to the cycle limit.
    const std::string stop = StopName(Device);
    const bool toStop = procedures.count(stop) != 0;
    const std::string log = Dir.Path("writes.log");
    std::ofstream script(Dir.Path("lib.stc"));
    script << "log on " << log << "\n";
    for (const std::string& r : logged) script << "log w " << r << "\n";
    for (const std::string& line : wiring) script << line << "\n";
    if (toStop) script << "break e " << procedures.at(stop) << "\n";
    script << "break c " << cycleLimit << "\nrun\nlog off\n";
    for (const std::string& r : registers) script << r << "\n";
    std::vector<std::pair<std::string, unsigned>> reads;  // variable, address of each byte
    for (const auto& [name, width] : variables) {
      auto it = vars.find(LowerCase(name));
      if (it == vars.end()) it = vars.find("_" + LowerCase(name));
      EXPECT_NE(it, vars.end()) << name;
      if (it == vars.end()) continue;
      for (int k = 0; k < width; ++k) {
        script << "reg(" << it->second + k << ")\n";
        reads.emplace_back(name, k);
      }
    }
    script << "dump e\ncycles\nquit\n";
    script.close();
    TChildProcessOptions sim;
    sim.OutputFile = Dir.Path("gpsim.txt");
    sim.Timeout = std::chrono::seconds(60);
    RunChildProcess({"gpsim", "-i", "-p", LowerCase(Device), Base + ".hex", "-c", Dir.Path("lib.stc")}, sim);
    const std::string out = TBuildTestFolder::Read(sim.OutputFile);

    std::regex header(R"(^0x([0-9A-Fa-f]+) \S+ 0x)");
    std::regex wrote(R"(Wrote: 0x([0-9A-Fa-f]+) to ([a-z0-9_]+)\()");
    std::smatch m;
    uint64_t cycle = 0;
    for (const std::string& line : SplitLines(TBuildTestFolder::Read(log))) {
      if (std::regex_search(line, m, header)) cycle = std::stoull(m[1], nullptr, 16);
      else if (std::regex_search(line, m, wrote)) {
        const std::string reg = m[2];
        if (std::find(logged.begin(), logged.end(), reg) != logged.end())
          run.Writes.push_back({cycle, reg, static_cast<unsigned>(std::stoul(m[1], nullptr, 16))});
      }
    }
    std::regex value(R"(^(?:\*\*gpsim> )?([a-z0-9_]+) = 0x([0-9a-fA-F]+)\s*$)");
    std::regex regLine(R"(REG[0-9a-fA-F]+\[.*\] = \$([0-9a-fA-F]+))");
    std::regex eeRow(R"(^([0-9a-f]{4}):\s+((?:[0-9a-f]{2} ){16}))");
    size_t nextRead = 0;
    for (const std::string& line : SplitLines(out)) {
      if (std::regex_search(line, m, value)) run.Registers[m[1]] = static_cast<unsigned>(std::stoul(m[2], nullptr, 16));
      else if (std::regex_search(line, m, regLine) && nextRead < reads.size()) {
        const auto& [name, k] = reads[nextRead++];
        run.Variables[name] |= static_cast<unsigned>(std::stoul(m[1], nullptr, 16)) << (8 * k);
      } else if (std::regex_search(line, m, eeRow)) {
        std::istringstream cells(m[2].str());
        std::string cell;
        while (cells >> cell) run.Eeprom.push_back(static_cast<unsigned>(std::stoul(cell, nullptr, 16)));
      }
      if (line.find("Hit a Breakpoint") != std::string::npos) run.Stopped = true;
    }
    if (toStop) {
      EXPECT_TRUE(run.Stopped) << "gpsim did not reach done()\n" << out;
    }
    return run;
  }

  // The bytes a serial line carried, read from the writes to its port register: a start bit
  // found at a change to the active level, then eight data bits and the stop bit sampled in
  // their middles at `bitCycles`. A frame without its stop bit ends the list.
  static std::vector<unsigned> DecodeSerial(const std::vector<TRegisterWrite>& writes, const std::string& port,
                                            int pin, bool inverted, double bitCycles) {
    std::vector<std::pair<uint64_t, int>> levels;  // (cycle, line level as sent)
    for (const TRegisterWrite& w : writes)
      if (w.Register == port) levels.emplace_back(w.Cycle, static_cast<int>((w.Value >> pin) & 1) ^ (inverted ? 1 : 0));
    auto at = [&](double cycle) {
      int level = 1;
      for (const auto& [c, l] : levels)
        if (static_cast<double>(c) <= cycle) level = l;
      return level;
    };
    std::vector<unsigned> bytes;
    int last = 1;
    double after = 0;
    for (const auto& [c, l] : levels) {
      const bool start = static_cast<double>(c) >= after && last == 1 && l == 0;
      last = l;
      if (!start) continue;
      const double s = static_cast<double>(c);
      unsigned byte = 0;
      for (int k = 0; k < 8; ++k) byte |= static_cast<unsigned>(at(s + bitCycles * (k + 1.5))) << k;
      if (at(s + bitCycles * 9.5) != 1) break;
      bytes.push_back(byte);
      after = s + bitCycles * 9.5;
    }
    return bytes;
  }

  TBuildTestFolder Dir;
  std::string Home;
  std::string Base;
  std::string Device;
};

}  // namespace dedavi::libraries
