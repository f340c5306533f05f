// Random instruction programs run in this simulator and in gpsim, an outside reference; after
// every few instructions the general-purpose RAM, FSR, W, the flags and bank bits of STATUS and
// the cycle count must agree. Programs avoid what this simulator does not model (peripherals,
// SLEEP, the watchdog) and what the chip makes read-only (STATUS TO/PD as a destination).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "HexProgram.h"
#include "Pic16TestProgram.h"
#include "compiler/Pic16InstructionSet.h"
#include "debug/Pic16Simulator.h"
#include "support/OutsideTools.h"

namespace dedavi {
namespace {

namespace fs = std::filesystem;

// One random program: a main body of items, an endless loop at its end, then subroutines.
class TRandomProgram {
 public:
  explicit TRandomProgram(unsigned seed) : Rng_(seed) {
    const int subroutines = 3;
    const int items = 120;
    Emit("nop");  // gpsim does not stop at a breakpoint on the reset address
    for (int i = 0; i < items; ++i) {
      if (i % 12 == 0) Checkpoints_.push_back(Label());
      Item(subroutines);
    }
    Checkpoints_.push_back(Label());
    Lines_.push_back(Label() + "\tgoto\t$");
    for (int s = 0; s < subroutines; ++s) {
      Lines_.push_back("sub" + std::to_string(s));
      for (int k = 0, n = Pick(1, 8); k < n; ++k) Alu();
      Lines_.push_back(Pick(0, 1) ? "\treturn" : "\tretlw\t" + Hex(Pick(0, 255)));
    }
    // A table read by a computed jump, in a page of its own.
    Lines_.push_back("\torg 0x600");
    Lines_.push_back("table");
    Emit("addwf", "0x02,1");
    for (int k = 0; k < 8; ++k) Emit("retlw", Hex(Pick(0, 255)));
  }

  std::string Source() const {
    std::string text = "\tprocessor p16f877a\n\torg 0\n";
    for (const std::string& l : Lines_) text += l + "\n";
    return text + "\tend\n";
  }
  // Labels (in address order) at which both simulators are compared.
  const std::vector<std::string>& Checkpoints() const { return Checkpoints_; }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Rng_); }
  static std::string Hex(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
  }
  std::string Label() {
    std::string name = "L" + std::to_string(Labels_++);
    Lines_.push_back(name);
    return name;
  }
  void Emit(const std::string& mnemonic, const std::string& operands = "") {
    Lines_.push_back("\t" + mnemonic + (operands.empty() ? "" : "\t" + operands));
  }
  // General-purpose registers in any bank of the 16F877A, or INDF (FSR always points at RAM).
  std::string File() { return Pick(0, 9) == 0 ? "0x00" : Hex(Pick(0x20, 0x7F)); }

  void Alu() {
    static const char* fileDest[] = {"addwf", "andwf", "comf", "decf", "incf", "iorwf", "movf",
                                     "rlf",   "rrf",   "subwf", "swapf", "xorwf"};
    static const char* literal[] = {"movlw", "addlw", "sublw", "andlw", "iorlw", "xorlw"};
    switch (Pick(0, 9)) {
      case 0: case 1: case 2: case 3:
        Emit(fileDest[Pick(0, 11)], File() + "," + (Pick(0, 1) ? "1" : "0"));
        break;
      case 4: case 5: Emit(literal[Pick(0, 5)], Hex(Pick(0, 255))); break;
      case 6: Emit("movwf", File()); break;
      case 7: Emit(Pick(0, 1) ? "bsf" : "bcf", File() + "," + std::to_string(Pick(0, 7))); break;
      case 8: Emit("clrf", File()); break;
      default: Emit(Pick(0, 3) ? "clrw" : "nop"); break;
    }
  }

  void Item(int subroutines) {
    switch (Pick(0, 19)) {
      case 0: case 1:  // bank and IRP bits
        Emit(Pick(0, 1) ? "bsf" : "bcf", "0x03," + std::to_string(Pick(5, 7)));
        break;
      case 2:  // point FSR at RAM of bank 0/2 or 1/3
        Emit("movlw", Hex(Pick(0, 1) ? Pick(0x20, 0x7F) : Pick(0xA0, 0xEF)));
        Emit("movwf", "0x04");
        break;
      case 3: {  // a conditional skip over one instruction
        static const char* skips[] = {"btfsc", "btfss", "decfsz", "incfsz"};
        int which = Pick(0, 3);
        Emit(skips[which], File() + "," + (which < 2 ? std::to_string(Pick(0, 7)) : std::string(Pick(0, 1) ? "1" : "0")));
        Alu();
        break;
      }
      case 4: {  // a counted delay loop
        std::string reg = Hex(Pick(0x20, 0x6F));
        Emit("movlw", Hex(Pick(0, 3) ? Pick(0, 255) : Pick(0, 2)));
        Emit("movwf", reg);
        std::string loop = Label();
        Emit("decfsz", reg + ",1");
        Emit("goto", loop);
        break;
      }
      case 5: Emit("call", "sub" + std::to_string(Pick(0, subroutines - 1))); break;
      case 6:  // read the table: PCLATH selects its page for the jump through PCL
        Emit("movlw", "0x06");
        Emit("movwf", "0x0A");
        Emit("movlw", Hex(Pick(0, 7)));
        Emit("call", "table");
        break;
      default: Alu(); break;
    }
  }

  std::mt19937 Rng_;
  std::vector<std::string> Lines_;
  std::vector<std::string> Checkpoints_;
  int Labels_ = 0;
};

// What both simulators are compared on at a checkpoint.
struct TSnapshot {
  std::map<unsigned, unsigned> Ram;  // general-purpose RAM, FSR and PCLATH
  unsigned W = 0;
  unsigned Status = 0;  // C, DC, Z and RP0, RP1, IRP
  std::uint64_t Cycles = 0;
};

std::string Describe(const TSnapshot& s) {
  std::ostringstream out;
  out << std::hex << "W=" << s.W << " STATUS=" << s.Status << std::dec << " cycles=" << s.Cycles;
  return out.str();
}

bool Compared(unsigned a) {
  return a == 4 || a == 0x0A || (a >= 0x20 && a <= 0x7F) || (a >= 0xA0 && a <= 0xEF) || (a >= 0x110 && a <= 0x16F) ||
         (a >= 0x1A0 && a <= 0x1EF);
}

constexpr unsigned kStatusMask = 0xE7;

// gpasm's symbol addresses, from its .lst symbol table ("L12  00000034").
std::map<std::string, unsigned> Symbols(const std::string& lstFile) {
  std::map<std::string, unsigned> symbols;
  std::ifstream in(lstFile);
  std::string line;
  std::regex entry(R"(^(L\d+|sub\d+)\s+([0-9A-Fa-f]{8})\s*$)");
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, entry)) symbols[m[1]] = std::stoul(m[2], nullptr, 16);
  return symbols;
}

std::vector<TSnapshot> RunGpsim(const std::string& dir, const std::string& hex, const std::vector<unsigned>& stops) {
  std::string script = dir + "/run.stc", out = dir + "/gpsim.txt";
  {
    std::ofstream s(script);
    for (unsigned a : stops) s << "break e " << a << "\n";
    for (std::size_t i = 0; i < stops.size(); ++i) s << "run\ndump r\ncycles\n";
    s << "quit\n";
  }
  testing::RunOutsideTool({"gpsim", "-i", "-p", "p16f877a", hex, "-c", script}, out, std::chrono::seconds(20));
  std::vector<TSnapshot> snaps;
  std::ifstream in(out);
  std::string line;
  std::regex row(R"(^([0-9a-f]{4}):((?:\s+(?:[0-9a-f]{2}|--)){16})\s)");
  std::regex wLine(R"(^W = ([0-9a-fA-F]+)\s*$)");
  std::regex cycleLine(R"(^(\d+) = 0x[0-9a-fA-F]+\s*$)");
  std::smatch m;
  TSnapshot cur;
  while (std::getline(in, line)) {
    for (std::string::size_type p; (p = line.find("**gpsim> ")) != std::string::npos;) line.erase(p, 9);
    if (std::regex_search(line, m, row)) {
      unsigned base = std::stoul(m[1], nullptr, 16);
      std::istringstream cells(m[2]);
      std::string cell;
      for (unsigned i = 0; cells >> cell; ++i) {
        if (cell == "--") continue;
        unsigned v = std::stoul(cell, nullptr, 16);
        if (Compared(base + i)) cur.Ram[base + i] = v;
        if (base + i == 3) cur.Status = v & kStatusMask;
      }
    } else if (std::regex_match(line, m, wLine)) {
      cur.W = std::stoul(m[1], nullptr, 16);
    } else if (std::regex_match(line, m, cycleLine)) {
      cur.Cycles = std::stoull(m[1]);
      snaps.push_back(cur);
      cur = TSnapshot();
    }
  }
  return snaps;
}

std::vector<TSnapshot> RunOurs(const std::vector<TCodeRecord>& records, const std::vector<unsigned>& stops) {
  TPic16Simulator sim(test::Pic16F877ALayout());
  sim.Records = records;
  sim.ProgramLoaded();
  std::vector<TSnapshot> snaps;
  for (unsigned stop : stops) {
    for (int guard = 0; sim.PC != stop && guard < 100000; ++guard)
      if (sim.ExecuteInstruction() != 0) break;
    TSnapshot s;
    for (unsigned a = 0; a < 0x200; ++a)
      if (Compared(a)) s.Ram[a] = sim.GetRam(a);
    s.W = sim.W();
    s.Status = sim.GetRam(3) & kStatusMask;
    s.Cycles = sim.Cycles;
    snaps.push_back(s);
  }
  return snaps;
}

TEST(Pic16GpsimDifferential, RandomProgramsAgree) {
  if (!testing::OutsideToolAvailable("gpsim") || !testing::OutsideToolAvailable("gpasm"))
    GTEST_SKIP() << "gpsim or gpasm is not installed";
  fs::path dir = fs::temp_directory_path() / ("pic16diff_" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRandomProgram program(seed);
    std::string asmFile = (dir / "prog.asm").string(), hex = (dir / "prog.hex").string();
    std::ofstream(asmFile) << program.Source();
    ASSERT_TRUE(testing::RunOutsideTool({"gpasm", "-p", "p16f877a", "-w", "2", "-o", hex, asmFile}, (dir / "gpasm.txt").string()))
        << program.Source();
    std::map<std::string, unsigned> symbols = Symbols((dir / "prog.lst").string());
    std::vector<unsigned> stops;
    for (const std::string& label : program.Checkpoints()) {
      ASSERT_TRUE(symbols.count(label)) << label;
      stops.push_back(symbols[label]);
    }
    std::vector<TSnapshot> theirs = RunGpsim(dir.string(), hex, stops);
    ASSERT_EQ(theirs.size(), stops.size()) << "gpsim output not understood";
    std::vector<TSnapshot> ours = RunOurs(test::RecordsOfWords(test::ReadHexWords(hex)), stops);
    for (std::size_t i = 0; i < stops.size(); ++i) {
      SCOPED_TRACE("at checkpoint " + program.Checkpoints()[i]);
      EXPECT_EQ(ours[i].W, theirs[i].W) << Describe(ours[i]) << " / gpsim " << Describe(theirs[i]);
      EXPECT_EQ(ours[i].Status, theirs[i].Status) << Describe(ours[i]) << " / gpsim " << Describe(theirs[i]);
      EXPECT_EQ(ours[i].Cycles, theirs[i].Cycles);
      for (auto [a, v] : theirs[i].Ram) EXPECT_EQ(ours[i].Ram[a], v) << std::hex << "RAM 0x" << a;
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << program.Source();
        fs::remove_all(dir);
        return;
      }
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace dedavi
