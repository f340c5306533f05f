// Random PIC18 instruction programs run in this simulator and in gpsim, an outside reference;
// at checkpoints along the way the general-purpose RAM, FSR0..2, BSR, PROD, TABLAT, W, STATUS
// and the cycle count must agree. The programs use every standard instruction but SLEEP and
// RESET, touch no peripheral, and keep STATUS out of destinations (the chip's write to it there
// is not the same on every part) and the pointers inside RAM.
//
// OV is left out: gpsim (0.31) sets it for ADDWF and ADDLW when a positive W meets a negative
// operand (W = 0x02, ADDLW 0xF7 gives OV = 1; 2 + -9 does not overflow), so BOV and BNOV are left
// out too. gpsim also counts one cycle for a table read, where the chip takes two; our count
// is compared less one cycle per table read; BSF and BCF on an indirect alias write the bit
// into a value of their own instead of the register reached (0x55 at FSR1 + 1, BSF PREINC1,3
// gives 0x08), so they leave the aliases out (BTG, which gpsim gets right, leaves out PREINCn);
// and ADDWF to W through PREINCn or POSTDECn leaves FSRn unchanged, so ADDWF leaves the aliases
// out too. Our own tests hold all of these to the instruction descriptions.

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

#include "Pic16TestProgram.h"
#include "compiler/Pic18InstructionSet.h"
#include "debug/Pic18Simulator.h"
#include "support/OutsideTools.h"

namespace dedavi {
namespace {

namespace fs = std::filesystem;

class TRandomProgram {
 public:
  explicit TRandomProgram(unsigned seed) : Rng_(seed) {
    const int subroutines = 4, items = 140;
    Emit("nop");  // gpsim does not stop at a breakpoint on the reset address
    for (int n = 0; n < 3; ++n) Emit("lfsr", std::to_string(n) + ", " + Hex(0x100 + 0x80 * n));
    Emit("movlb", std::to_string(Pick(1, 3)));
    for (int i = 0; i < items; ++i) {
      if (i % 10 == 0) Checkpoints_.push_back(Label());
      Item(subroutines);
    }
    Checkpoints_.push_back(Label());
    Lines_.push_back(Label() + "\tbra\t$");
    for (int s = 0; s < subroutines; ++s) {
      Lines_.push_back("sub" + std::to_string(s));
      for (int k = 0, n = Pick(1, 6); k < n; ++k) Alu();
      switch (Pick(0, 3)) {
        case 0: Emit("return", "0"); break;
        case 1: Emit("retlw", Hex(Pick(0, 255))); break;
        case 2: Emit("retfie", "0"); break;
        default: Emit("return", "1"); break;  // fast return: shadows from the call or before
      }
    }
    Lines_.push_back("\torg 0x2000");
    Lines_.push_back("table");
    std::string bytes;
    for (int k = 0; k < 32; ++k) bytes += (k ? "," : "") + Hex(Pick(0, 255));  // reads stay inside
    Emit("db", bytes);
  }

  std::string Source() const {
    std::string text = "\tprocessor p18f452\n\torg 0\n";
    for (const std::string& l : Lines_) text += l + "\n";
    return text + "\tend\n";
  }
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
  // A file operand with its access bit: access RAM, a banked register (BSR is 1..3), W, or one
  // of the indirect aliases of the three channels.
  std::string File(bool preIncrement = true, bool indirect = true) {
    switch (Pick(0, indirect ? 9 : 5)) {
      case 0: case 1: case 2: return Hex(Pick(0x00, 0x7F)) + ", 0";
      case 3: case 4: return Hex(Pick(0x00, 0xFF)) + ", 1";
      case 5: return "0xFE8, 0";  // WREG
      default: {
        static const int kBase[3] = {0xFEB, 0xFE3, 0xFDB};
        char buf[16];
        int kind = Pick(0, 4);
        if (!preIncrement && kind == 1) kind = 4;
        std::snprintf(buf, sizeof buf, "0x%03X, 0", kBase[Pick(0, 2)] + kind);
        return buf;
      }
    }
  }
  std::string Dest() { return Pick(0, 1) ? ", 1" : ", 0"; }
  // File operand with the destination between f and a.
  std::string FileDest(bool indirect = true) {
    std::string f = File(true, indirect);
    const std::size_t comma = f.find(',');
    return f.substr(0, comma) + Dest() + f.substr(comma);
  }
  std::string Gpr() { return Hex(Pick(0, 0x2FF)); }

  void Alu() {
    static const char* fileDest[] = {"addwf", "addwfc", "andwf", "comf", "decf", "incf", "iorwf", "movf", "rlcf",
                                     "rlncf", "rrcf", "rrncf", "subfwb", "subwf", "subwfb", "swapf", "xorwf"};
    static const char* file[] = {"clrf", "setf", "negf", "movwf", "mulwf"};
    static const char* literal[] = {"movlw", "addlw", "sublw", "andlw", "iorlw", "xorlw", "mullw"};
    switch (Pick(0, 11)) {
      case 0: case 1: case 2: case 3: {
        const std::string op = fileDest[Pick(0, 16)];
        Emit(op, FileDest(op != "addwf"));
        break;
      }
      case 4: Emit(file[Pick(0, 4)], File()); break;
      case 5: case 6: Emit(literal[Pick(0, 6)], Hex(Pick(0, 255))); break;
      case 7: {
        static const char* bits[] = {"bsf", "bcf", "btg"};
        const int which = Pick(0, 2);
        std::string f = File(false, which == 2);
        const std::size_t comma = f.find(',');
        Emit(bits[which], f.substr(0, comma) + ", " + std::to_string(Pick(0, 7)) + f.substr(comma));
        break;
      }
      case 8: Emit("addlw", Hex(Pick(0, 255))); Emit("daw"); break;
      case 9: Emit("movff", Gpr() + ", " + Gpr()); break;
      case 10: Emit("movlb", std::to_string(Pick(1, 3))); break;
      default: Emit(Pick(0, 1) ? "nop" : "clrwdt"); break;
    }
  }

  void Item(int subroutines) {
    switch (Pick(0, 24)) {
      case 0: case 1: {  // a conditional skip over one instruction, of one word or two
        static const char* fileSkips[] = {"cpfseq", "cpfsgt", "cpfslt", "tstfsz"};
        static const char* destSkips[] = {"decfsz", "dcfsnz", "incfsz", "infsnz"};
        switch (Pick(0, 2)) {
          case 0: Emit(fileSkips[Pick(0, 3)], File()); break;
          case 1: Emit(destSkips[Pick(0, 3)], FileDest()); break;
          default: {
            std::string f = File();
            const std::size_t comma = f.find(',');
            Emit(Pick(0, 1) ? "btfsc" : "btfss", f.substr(0, comma) + ", " + std::to_string(Pick(0, 7)) + f.substr(comma));
          }
        }
        if (Pick(0, 2) == 0)
          Emit("movff", Gpr() + ", " + Gpr());
        else
          Alu();
        break;
      }
      case 2: {  // a conditional branch over one instruction
        static const char* branches[] = {"bc", "bnc", "bz", "bnz", "bn", "bnn"};
        const std::string over = "B" + std::to_string(Labels_++);
        Emit(branches[Pick(0, 5)], over);
        Alu();
        Lines_.push_back(over);
        break;
      }
      case 3: {  // a counted delay loop
        const std::string reg = Hex(Pick(0x00, 0x7F));
        Emit("movlw", Hex(Pick(0, 3) ? Pick(0, 255) : Pick(0, 2)));
        Emit("movwf", reg + ", 0");
        const std::string loop = "D" + std::to_string(Labels_++);
        Lines_.push_back(loop);
        Emit("decfsz", reg + ", 1, 0");
        Emit("bra", loop);
        break;
      }
      case 4: {
        const std::string sub = "sub" + std::to_string(Pick(0, subroutines - 1));
        switch (Pick(0, 2)) {
          case 0: Emit("call", sub + ", 0"); break;
          case 1: Emit("call", sub + ", 1"); break;
          default: Emit("rcall", sub); break;
        }
        break;
      }
      case 5: {  // table reads in every pointer mode
        static const char* reads[] = {"tblrd*", "tblrd*+", "tblrd*-", "tblrd+*"};
        Emit("movlw", "upper table");
        Emit("movwf", "0xFF8, 0");
        Emit("movlw", "high table");
        Emit("movwf", "0xFF7, 0");
        Emit("movlw", "low table + " + Hex(Pick(3, 12)));  // gpasm reads plain numbers as hexadecimal
        Emit("movwf", "0xFF6, 0");
        for (int k = 0, n = Pick(1, 3); k < n; ++k) Emit(reads[Pick(0, 3)]);
        Emit("movff", "0xFF5, " + Gpr());
        break;
      }
      case 6: {  // a jump over a bit of code
        const std::string over = "J" + std::to_string(Labels_++);
        Emit(Pick(0, 1) ? "bra" : "goto", over);
        Alu();
        Lines_.push_back(over);
        break;
      }
      case 7: Emit("push"); Emit("pop"); break;
      case 8: Emit("lfsr", std::to_string(Pick(0, 2)) + ", " + Hex(Pick(0x100, 0x280))); break;
      default: Alu(); break;
    }
  }

  std::mt19937 Rng_;
  std::vector<std::string> Lines_;
  std::vector<std::string> Checkpoints_;
  int Labels_ = 0;
};

struct TSnapshot {
  std::map<unsigned, unsigned> Ram;
  std::uint64_t Cycles = 0;
};

// General-purpose RAM of the 18F452 (0x000-0x5FF) and the core registers the programs change.
bool Compared(unsigned a) {
  static const unsigned kCore[] = {0xFD8, 0xFD9, 0xFDA, 0xFE0, 0xFE1, 0xFE2, 0xFE8, 0xFE9, 0xFEA,
                                   0xFF3, 0xFF4, 0xFF5, 0xFF6, 0xFF7, 0xFF8};
  if (a < 0x600) return true;
  for (unsigned c : kCore)
    if (a == c) return true;
  return false;
}

std::string Name(unsigned a) {
  static const std::map<unsigned, const char*> kNames = {
      {0xFD8, "STATUS"}, {0xFD9, "FSR2L"}, {0xFDA, "FSR2H"}, {0xFE0, "BSR"}, {0xFE1, "FSR1L"}, {0xFE2, "FSR1H"},
      {0xFE8, "WREG"},   {0xFE9, "FSR0L"}, {0xFEA, "FSR0H"}, {0xFF3, "PRODL"}, {0xFF4, "PRODH"}, {0xFF5, "TABLAT"},
      {0xFF6, "TBLPTRL"}, {0xFF7, "TBLPTRH"}, {0xFF8, "TBLPTRU"}};
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%03X", a);
  auto it = kNames.find(a);
  return it == kNames.end() ? buf : std::string(it->second) + " " + buf;
}

std::map<std::string, unsigned> Symbols(const std::string& lstFile) {
  std::map<std::string, unsigned> symbols;
  std::ifstream in(lstFile);
  std::string line;
  std::regex entry(R"(^(L\d+)\s+([0-9A-Fa-f]{8})\s*$)");
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, entry)) symbols[m[1]] = std::stoul(m[2], nullptr, 16);
  return symbols;
}

std::vector<TSnapshot> RunGpsim(const std::string& dir, const std::string& hex, const std::vector<unsigned>& stops) {
  const std::string script = dir + "/run.stc", out = dir + "/gpsim.txt";
  {
    std::ofstream s(script);
    for (unsigned a : stops) s << "break e " << a << "\n";
    for (std::size_t i = 0; i < stops.size(); ++i) s << "run\ndump r\ncycles\n";
    s << "quit\n";
  }
  testing::RunOutsideTool({"gpsim", "-i", "-p", "p18f452", hex, "-c", script}, out, std::chrono::seconds(30));
  std::vector<TSnapshot> snaps;
  std::ifstream in(out);
  std::string line;
  std::regex row(R"(^([0-9a-fA-F]{3,4}):((?:\s+(?:[0-9a-fA-F]{2}|--)){16}))");
  std::regex cycleLine(R"((?:^|> )(\d+) = 0x[0-9a-fA-F]+\s*$)");
  std::smatch m;
  TSnapshot cur;
  while (std::getline(in, line)) {
    for (std::string::size_type p; (p = line.find("**gpsim> ")) != std::string::npos;) line.erase(p, 9);
    if (std::regex_search(line, m, row)) {
      const unsigned base = std::stoul(m[1], nullptr, 16);
      std::istringstream cells(m[2]);
      std::string cell;
      for (unsigned i = 0; cells >> cell; ++i)
        if (cell != "--" && Compared(base + i)) cur.Ram[base + i] = std::stoul(cell, nullptr, 16);
    } else if (std::regex_search(line, m, cycleLine)) {
      cur.Cycles = std::stoull(m[1]);
      snaps.push_back(cur);
      cur = TSnapshot();
    }
  }
  return snaps;
}

// Records as the debug-information loader leaves them: a two-word instruction holds both words
// and its second word has a record of its own.
std::vector<TCodeRecord> RecordsOfHex(const std::string& hexFile) {
  std::map<unsigned, std::uint8_t> bytes;
  std::ifstream in(hexFile);
  std::string line;
  unsigned upper = 0;
  while (std::getline(in, line)) {
    if (line.size() < 11 || line[0] != ':') continue;
    auto byte = [&](size_t i) { return static_cast<unsigned>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16)); };
    const unsigned count = byte(0), addr = byte(1) << 8 | byte(2), type = byte(3);
    if (type == 4) upper = byte(4) << 8 | byte(5);
    if (type != 0) continue;
    for (unsigned i = 0; i < count; ++i)
      if ((upper << 16) + addr + i < 0x8000) bytes[(upper << 16) + addr + i] = static_cast<std::uint8_t>(byte(4 + i));
  }
  const std::size_t words = bytes.empty() ? 0 : bytes.rbegin()->first / 2 + 1;
  auto word = [&](std::size_t i) {
    auto lo = bytes.find(static_cast<unsigned>(2 * i)), hi = bytes.find(static_cast<unsigned>(2 * i + 1));
    return static_cast<std::uint16_t>((lo == bytes.end() ? 0 : lo->second) | (hi == bytes.end() ? 0 : hi->second) << 8);
  };
  std::vector<TCodeRecord> records(words);
  for (std::size_t i = 0; i < words; ++i) {
    TCodeRecord& rec = records[i];
    rec.Kind = 210;
    rec.Address = static_cast<int>(2 * i);
    rec.Line = static_cast<int>(i) + 1;
    rec.Opcode = Pic18Decode(word(i));
    rec.CodeWord = test::Hex4(word(i));
    if (IsPic18TwoWord(rec.Opcode) && i + 1 < words) {
      rec.CodeWord += "\t" + test::Hex4(word(i + 1));
      ++i;
      records[i].Address = static_cast<int>(2 * i);
      records[i].CodeWord = test::Hex4(word(i));
    }
  }
  return records;
}

std::vector<TSnapshot> RunOurs(const std::vector<TCodeRecord>& records, const std::vector<unsigned>& stops) {
  TPic18Simulator sim(TPic18MemoryLayout{0x80});
  sim.Records = records;
  sim.ProgramLoaded();
  std::vector<TSnapshot> snaps;
  std::uint64_t tableReads = 0;
  for (unsigned stop : stops) {
    for (int guard = 0; sim.PC != stop && guard < 100000; ++guard) {
      const int opcode = sim.PC / 2 < records.size() ? records[sim.PC / 2].Opcode : 0;
      if (sim.ExecuteInstruction() != 0) break;
      if (opcode >= kPic18TBLRD && opcode <= kPic18TBLRDPreInc) ++tableReads;
    }
    TSnapshot s;
    for (unsigned a = 0; a < 0x1000; ++a)
      if (Compared(a)) s.Ram[a] = static_cast<unsigned>(sim.GetRam(a));
    s.Cycles = sim.Cycles - tableReads;
    snaps.push_back(s);
  }
  return snaps;
}

TEST(Pic18GpsimDifferential, RandomProgramsAgree) {
  if (!testing::OutsideToolAvailable("gpsim") || !testing::OutsideToolAvailable("gpasm"))
    GTEST_SKIP() << "gpsim or gpasm is not installed";
  const fs::path dir = fs::temp_directory_path() / ("pic18diff_" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRandomProgram program(seed);
    const std::string asmFile = (dir / "prog.asm").string(), hex = (dir / "prog.hex").string();
    std::ofstream(asmFile) << program.Source();
    ASSERT_TRUE(testing::RunOutsideTool({"gpasm", "-p", "p18f452", "-w", "2", "-o", hex, asmFile},
                                        (dir / "gpasm.txt").string()))
        << program.Source();
    std::map<std::string, unsigned> symbols = Symbols((dir / "prog.lst").string());
    std::vector<unsigned> stops;
    for (const std::string& label : program.Checkpoints()) {
      ASSERT_TRUE(symbols.count(label)) << label;
      stops.push_back(symbols[label]);
    }
    const std::vector<TSnapshot> theirs = RunGpsim(dir.string(), hex, stops);
    ASSERT_EQ(theirs.size(), stops.size()) << "gpsim output not understood";
    const std::vector<TSnapshot> ours = RunOurs(RecordsOfHex(hex), stops);
    for (std::size_t i = 0; i < stops.size(); ++i) {
      SCOPED_TRACE("at checkpoint " + program.Checkpoints()[i]);
      EXPECT_EQ(ours[i].Cycles, theirs[i].Cycles);
      std::string differences;
      for (auto [a, v] : theirs[i].Ram) {
        const unsigned mask = a == 0xFD8 ? 0x17 : 0xFF;  // STATUS without OV
        const unsigned mine = ours[i].Ram.at(a) & mask;
        if (mine != (v & mask)) {
          char buf[64];
          std::snprintf(buf, sizeof buf, ": ours 0x%02X, gpsim 0x%02X\n", mine, v);
          differences += Name(a) + buf;
        }
      }
      EXPECT_EQ(differences, "");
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
