#pragma once
// The bus libraries' harness: a program using one library is built with dedavic, run in gpsim
// to done() with gpsim's register-write log on, and optionally with gpsim modules (an I2C
// EEPROM, pull-ups) wired to its pins. The log gives every write to the port, latch and
// direction registers of interest; PortLevels turns those into the levels the chip drives on
// its pins over time, which the decoders below read back as bus traffic.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "cli/EndToEndHarness.h"

namespace dedavi::libraries {

using endtoend::TargetOf;
using test::TBuildTestFolder;
namespace fs = std::filesystem;
using endtoend::TProgram;
using endtoend::TTarget;

struct TRegisterWrite {
  uint64_t Cycle;
  std::string Register;  // gpsim's lower-case name, "portb", "trisb", "sspbuf"...
  unsigned Value;
};

struct TTraceRun {
  std::vector<TRegisterWrite> Writes;
  std::map<std::string, unsigned> Values;  // the program's variables, one byte each, at done()
  bool ReachedDone = false;
  std::string GpsimText;
};

// The levels of one port's pins after each write that changed them: an output pin shows its
// latch, an input pin reads as 1 (the bus pull-up, or nothing driving it). gpsim logs a write to
// a PIC16 port as the port's value read back, in which an input pin shows the level outside, so
// the latch behind an input pin is not known; on an open-drain bus (`openDrain`) only the
// direction counts: an output pin drives low.
struct TPinSample {
  uint64_t Cycle;
  unsigned Levels;
  unsigned Driven = 0;  // the output pins
};

inline std::vector<TPinSample> PortLevels(const std::vector<TRegisterWrite>& writes, char port,
                                          bool openDrain = false) {
  const std::string p(1, static_cast<char>(std::tolower(port)));
  unsigned latch = 0, tris = 0xFF;
  std::vector<TPinSample> out{{0, 0xFF, 0}};
  for (const TRegisterWrite& w : writes) {
    if (w.Register == "port" + p || w.Register == "lat" + p)
      latch = w.Value;
    else if (w.Register == "tris" + p)
      tris = w.Value;
    else
      continue;
    const unsigned levels = ((openDrain ? 0 : latch) & ~tris & 0xFF) | tris;
    const unsigned driven = ~tris & 0xFF;
    if (levels != out.back().Levels || driven != out.back().Driven) out.push_back({w.Cycle, levels, driven});
  }
  return out;
}

inline bool Bit(unsigned levels, int pin) { return (levels >> pin & 1) != 0; }

// I2C as the master drove it: "S" start, "P" stop, "Sr" repeated start, and each 9-bit frame as
// the byte's two hex digits (the ninth bit, the acknowledge, is the slave's and not seen here,
// except when the master drives it low: then "+" follows the byte).
inline std::vector<std::string> DecodeI2c(const std::vector<TPinSample>& samples, int sda, int scl) {
  std::vector<std::string> out;
  bool started = false;
  int bits = 0;
  unsigned byte = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    const unsigned before = samples[i - 1].Levels, now = samples[i].Levels;
    const bool sclHigh = Bit(before, scl) && Bit(now, scl);
    if (sclHigh && Bit(before, sda) && !Bit(now, sda)) {
      out.push_back(started ? "Sr" : "S");
      started = true;
      bits = 0;
      byte = 0;
    } else if (sclHigh && !Bit(before, sda) && Bit(now, sda)) {
      out.push_back("P");
      started = false;
    } else if (started && !Bit(before, scl) && Bit(now, scl)) {
      if (bits < 8) {
        byte = byte << 1 | (Bit(now, sda) ? 1 : 0);
        ++bits;
      } else {
        char text[8];
        std::snprintf(text, sizeof text, "%02X%s", byte, Bit(now, sda) ? "" : "+");
        out.push_back(text);
        bits = 0;
        byte = 0;
      }
    }
  }
  return out;
}

// SPI mode 0 as the master drove it: the data-out pin sampled at each rising clock edge, eight
// bits to a byte, most significant first.
inline std::vector<unsigned> DecodeSpi(const std::vector<TPinSample>& samples, int sdo, int sck) {
  std::vector<unsigned> out;
  unsigned byte = 0;
  int bits = 0;
  for (size_t i = 1; i < samples.size(); ++i)
    if (!Bit(samples[i - 1].Levels, sck) && Bit(samples[i].Levels, sck)) {
      byte = byte << 1 | (Bit(samples[i].Levels, sdo) ? 1 : 0);
      if (++bits == 8) {
        out.push_back(byte);
        bits = 0;
        byte = 0;
      }
    }
  return out;
}

// What an HD44780 latches at each falling edge of E: RS, RW and the data lines (given from the
// most significant down, D7 first) read as a number, with the cycle it happened at.
struct TLcdStrobe {
  uint64_t Cycle;
  bool Rs;
  bool Rw;
  unsigned Value;
};

inline unsigned LevelsAt(const std::vector<TPinSample>& samples, uint64_t cycle) {
  unsigned levels = samples.front().Levels;
  for (const TPinSample& s : samples)
    if (s.Cycle <= cycle) levels = s.Levels;
  return levels;
}

inline std::vector<TLcdStrobe> LcdStrobes(const std::vector<TPinSample>& control, const std::vector<TPinSample>& data,
                                          int rs, int enable, int rw, const std::vector<int>& dataPins) {
  std::vector<TLcdStrobe> out;
  for (size_t i = 1; i < control.size(); ++i) {
    // A pin that only floats (an input before the library set it up) strobes nothing.
    const unsigned before = control[i - 1].Levels;
    if (!Bit(control[i - 1].Driven, enable) || !Bit(before, enable) || Bit(control[i].Levels, enable)) continue;
    const unsigned lines = LevelsAt(data, control[i].Cycle);
    unsigned value = 0;
    for (int pin : dataPins) value = value << 1 | (Bit(lines, pin) ? 1 : 0);
    out.push_back({control[i].Cycle, Bit(before, rs), Bit(before, rw), value});
  }
  return out;
}

// The strobes as the display takes them: "C:28" a command, "D:H" a character; the first
// `single` strobes stand alone ("N:3", the reset nibbles of a 4-bit bus, or "N:30"), the rest
// are paired into bytes, high nibble first, when `nibbles`. The cycle of each is the strobe
// that completes it.
struct TLcdTransfer {
  uint64_t Cycle;
  std::string Text;
  unsigned Value;
  bool Data;
};

inline std::vector<TLcdTransfer> LcdTransfers(const std::vector<TLcdStrobe>& strobes, size_t single, bool nibbles) {
  std::vector<TLcdTransfer> out;
  char text[16];
  for (size_t i = 0; i < strobes.size(); ++i) {
    if (i < single) {
      std::snprintf(text, sizeof text, "N:%X", strobes[i].Value);
      out.push_back({strobes[i].Cycle, text, strobes[i].Value, false});
      continue;
    }
    unsigned value = strobes[i].Value;
    if (nibbles) {
      if (i + 1 >= strobes.size()) break;
      value = value << 4 | strobes[i + 1].Value;
      ++i;
    }
    if (strobes[i].Rs)
      std::snprintf(text, sizeof text, "D:%c", static_cast<char>(value));
    else
      std::snprintf(text, sizeof text, "C:%02X", value);
    out.push_back({strobes[i].Cycle, text, value, strobes[i].Rs});
  }
  return out;
}

class BusLibraryFixture : public endtoend::EndToEndFixture {
 protected:
  // Units another run compiled into the program folder come along with the copy, newer than
  // their sources by the copy's own dates, and would pass for fresh: each test compiles the
  // libraries from the sources under test.
  void SetUp() override {
    EndToEndFixture::SetUp();
    if (IsSkipped() || HasFailure()) return;
    for (const auto& entry : fs::recursive_directory_iterator(Home + "Uses"))
      if (entry.path().extension() == ".tvl") fs::remove(entry.path());
  }

  // Builds `source` for `device` and runs it in gpsim to done() (or the cycle limit), logging the
  // writes to `logged` registers. `wiring` is gpsim script text run before the program starts.
  TTraceRun BuildAndTrace(const std::string& name, const std::string& device, const std::string& source,
                          const std::vector<std::string>& logged, const std::vector<std::string>& variables,
                          const std::string& wiring = "") {
    TTraceRun run;
    TProgram program;
    program.Name = name;
    program.Device = device;
    program.Source = endtoend::Header() + source;
    Build(program);
    if (HasFailure()) return run;
    const std::string base = Dir.Root + "prog/" + name;
    const auto procedures = endtoend::ListSection(TBuildTestFolder::Read(base + ".lst"), "Procedures");
    const std::string stop = endtoend::StopFunction(TargetOf(device));
    if (!procedures.count(stop)) {
      ADD_FAILURE() << "no " << stop << " in " << base << ".lst";
      return run;
    }
    Trace(base, device, "break e " + std::to_string(procedures.at(stop)) + "\n", logged, variables, wiring, run);
    EXPECT_TRUE(run.ReachedDone) << "gpsim did not reach done()\n" << run.GpsimText;
    return run;
  }

  // Builds the example project examples/<folder>/<project>.raz as it is and runs it in gpsim for
  // `cycles` instruction cycles: examples run forever.
  TTraceRun BuildAndTraceExample(const std::string& folder, const std::string& project, uint64_t cycles,
                                 const std::vector<std::string>& logged, const std::vector<std::string>& variables,
                                 const std::string& wiring = "") {
    TTraceRun run;
    const fs::path from = (fs::path(DEDAVI_TEST_DATA) / "../../../examples" / folder).lexically_normal();
    const std::string to = Dir.Folder("examples/" + folder);
    for (const auto& entry : fs::directory_iterator(from))
      if (entry.path().extension() == ".c" || entry.path().extension() == ".raz")
        fs::copy_file(entry.path(), to + entry.path().filename().string());
    TChildProcessOptions options;
    options.OutputFile = Dir.Path("build.txt");
    options.ExtraEnvironment = {"DEDAVI_HOME=" + Home, "DEDAVI_USER_DIR=" + Dir.Folder("user")};
    options.Timeout = std::chrono::seconds(120);
    const TChildResult r = RunChildProcess({DEDAVI_CLI, "build", to + project + ".raz"}, options);
    EXPECT_EQ(r.ExitCode, 0) << TBuildTestFolder::Read(options.OutputFile);
    if (HasFailure()) return run;
    std::string device;
    std::smatch m;
    const std::string raz = TBuildTestFolder::Read(to + project + ".raz");
    if (std::regex_search(raz, m, std::regex(R"(\[DeviceName\]\s*Value=(\S+))"))) device = m[1].str();
    Trace(to + project, device, "break c " + std::to_string(cycles) + "\n", logged, variables, wiring, run);
    return run;
  }

 private:
  void Trace(const std::string& base, const std::string& device, const std::string& stop,
             const std::vector<std::string>& logged, const std::vector<std::string>& variables,
             const std::string& wiring, TTraceRun& run) {
    const auto known = endtoend::ListSection(TBuildTestFolder::Read(base + ".lst"), "Variables");
    std::vector<unsigned> addresses;
    for (const std::string& v : variables) {
      // "name+n": the n-th byte of the variable
      std::string name = LowerCase(v);
      unsigned offset = 0;
      if (const size_t plus = name.find('+'); plus != std::string::npos) {
        offset = std::stoul(name.substr(plus + 1));
        name.resize(plus);
      }
      auto it = known.find(name);
      if (it == known.end()) it = known.find("_" + name);
      if (it == known.end()) {
        ADD_FAILURE() << v << " not in the variable list of " << base << ".lst";
        return;
      }
      addresses.push_back(it->second + offset);
    }
    {
      std::ofstream script(Dir.Path("trace.stc"));
      script << wiring << "log on " << Dir.Path("trace.log") << "\n";
      for (const std::string& r : logged) script << "log w " << r << "\n";
      script << stop << "break c " << kCycleLimit << "\nrun\nlog off\n";
      for (unsigned a : addresses) script << "reg(" << a << ")\n";
      script << "quit\n";
    }
    TChildProcessOptions sim;
    sim.OutputFile = Dir.Path("gpsim.txt");
    sim.Timeout = std::chrono::seconds(60);
    RunChildProcess({"gpsim", "-i", "-p", TargetOf(device).Processor, base + ".hex", "-c", Dir.Path("trace.stc")},
                    sim);
    run.GpsimText = TBuildTestFolder::Read(sim.OutputFile);
    std::smatch m;
    std::vector<unsigned> values;
    std::regex valueLine(R"(REG[0-9a-fA-F]+\[.*\] = \$([0-9a-fA-F]+))");
    for (const std::string& line : SplitLines(run.GpsimText))
      if (std::regex_search(line, m, valueLine)) values.push_back(std::stoul(m[1], nullptr, 16));
    run.ReachedDone = run.GpsimText.find("Hit a Breakpoint") != std::string::npos &&
                      run.GpsimText.find("cycle break") == std::string::npos;
    EXPECT_EQ(values.size(), variables.size()) << run.GpsimText;
    if (values.size() == variables.size())
      for (size_t i = 0; i < variables.size(); ++i) run.Values[variables[i]] = values[i];
    std::regex instruction(R"(^0x([0-9A-Fa-f]+) )");
    std::regex wrote(R"(^\s+Wrote: 0x([0-9A-Fa-f]+) to (\w+)\()");
    uint64_t cycle = 0;
    for (const std::string& line : SplitLines(TBuildTestFolder::Read(Dir.Path("trace.log")))) {
      if (std::regex_search(line, m, instruction))
        cycle = std::stoull(m[1], nullptr, 16);
      else if (std::regex_search(line, m, wrote) && m[2] != "indf" && m[2] != "indf0")
        run.Writes.push_back({cycle, m[2].str(), static_cast<unsigned>(std::stoul(m[1], nullptr, 16))});
    }
  }
};

// A device the libraries are checked on: the PIC16 and a PIC18 gpsim has the peripherals of.
inline std::vector<std::string> LibraryDevices() { return {"P16F877A", "P18F452"}; }

// gpsim script text: pull-ups on two pins (an I2C bus) and, when `eeprom`, a 24xx024 on them.
inline std::string I2cBusWiring(const std::string& sdaPin, const std::string& sclPin, bool eeprom) {
  std::string s = "module library libgpsim_modules\n";
  if (eeprom) s += "module load e24xx024 ee\n";
  s += "module load pullup rsda\nmodule load pullup rscl\nnode sda\nnode scl\n";
  s += "attach sda " + sdaPin + (eeprom ? " ee.SDA" : "") + " rsda.pin\n";
  s += "attach scl " + sclPin + (eeprom ? " ee.SCL" : "") + " rscl.pin\n";
  return s;
}

}  // namespace dedavi::libraries
