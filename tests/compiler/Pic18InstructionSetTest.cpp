/*
 * Checks the PIC18 instruction table: its numbering against kNumbering, lookup by name, encodings
 * of one- and two-word instructions, cycle counts, word counts and flags, a round trip from fields
 * to words and back, and agreement with gpdasm over every first word. RETLW appears twice in the
 * numbering, at 56 and 66. The name lookup and the decoder give 56, so checks that would need 66
 * back skip it. The gpdasm listing gives byte addresses, which are halved to get word indices.
 */
#include "compiler/Pic18InstructionSet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "project/TextUtil.h"
#include "support/OutsideTools.h"


namespace dedavi {
namespace {

// The numbering every instruction record, the linker and the output writers share.
const char* const kNumbering[76] = {
    "ADDWF",  "ADDWFC", "ANDWF",  "CLRF",   "COMF",    "CPFSEQ",  "CPFSGT",  "CPFSLT",  "DECF",   "DECFSZ",
    "DCFSNZ", "INCF",   "INCFSZ", "INFSNZ", "IORWF",   "MOVF",    "MOVFF",   "MOVWF",   "MULWF",  "NEGF",
    "RLCF",   "RLNCF",  "RRCF",   "RRNCF",  "SETF",    "SUBFWB",  "SUBWF",   "SUBWFB",  "SWAPF",  "TSTFSZ",
    "XORWF",  "BCF",    "BSF",    "BTFSC",  "BTFSS",   "BTG",     "BC",      "BN",      "BNC",    "BNN",
    "BNOV",   "BNZ",    "BOV",    "BRA",    "BZ",      "CALL",    "CLRWDT",  "DAW",     "GOTO",   "NOP",
    "POP",    "PUSH",   "RCALL",  "RESET",  "RETFIE",  "RETLW",   "RETURN",  "SLEEP",   "ADDLW",  "ANDLW",
    "IORLW",  "LFSR",   "MOVLB",  "MOVLW",  "MULLW",   "RETLW",   "SUBLW",   "XORLW",   "TBLRD*", "TBLRD*+",
    "TBLRD*-", "TBLRD+*", "TBLWT*", "TBLWT*+", "TBLWT*-", "TBLWT+*",
};

TEST(Pic18InstructionSet, NumberingAndLookupByName) {
  // Entry n-1 of kNumbering holds the name of opcode n.
  for (int n = 1; n <= kPic18OpcodeCount; ++n) {
    const TPic18Instruction* insn = Pic18Instruction(n);
    ASSERT_NE(insn, nullptr);
    EXPECT_EQ(insn->Number, n);
    EXPECT_EQ(insn->Mnemonic, kNumbering[n - 1]) << n;
    if (n != kPic18RETLW2) {
      EXPECT_EQ(Pic18OpcodeOf(LowerCase(insn->Mnemonic)), n);
    }
  }
  // RETLW is in the table twice; the lookup finds the first, and both encode alike.
  EXPECT_EQ(Pic18OpcodeOf("RETLW"), 56);
  EXPECT_EQ(Pic18Instruction(66)->Mnemonic, "RETLW");
  EXPECT_EQ(Pic18Encode(56, {.Literal = 7}).Word[0], Pic18Encode(66, {.Literal = 7}).Word[0]);
  EXPECT_EQ(Pic18OpcodeOf("MovFF"), 17);
  EXPECT_EQ(Pic18OpcodeOf("CLRW"), 0);
  // TBLRD without one of its * forms is not a name in the table.
  EXPECT_EQ(Pic18OpcodeOf("TBLRD"), 0);
  EXPECT_EQ(Pic18OpcodeOf(""), 0);
  EXPECT_EQ(Pic18Instruction(0), nullptr);
  EXPECT_EQ(Pic18Instruction(77), nullptr);
}

TEST(Pic18InstructionSet, EncodingsFromTheDatasheet) {
  struct Case {
    int number;
    TPic18Fields fields;
    std::uint16_t w0, w1;
    int count;
  };
  // For CALL 0x12345 with fast set, the first word is 0xEC00 plus the fast bit 0x100 plus the low
  // eight address bits 0x45, giving 0xED45. The second word is 0xF000 plus the upper twelve bits
  // 0x123. LFSR 1 with 0x234 puts the register and the top four literal bits in the first word
  // (0xEE12) and the low eight bits in the second (0xF034).
  const Case cases[] = {
      {kPic18ADDWF, {.File = 0x25, .Dest = 1, .Access = 0}, 0x2625, 0xF000, 1},
      {kPic18MOVWF, {.File = 0x80, .Access = 1}, 0x6F80, 0xF000, 1},
      {kPic18BSF, {.File = 0x81, .Access = 0, .Bit = 5}, 0x8A81, 0xF000, 1},
      {kPic18MOVFF, {.File = 0x012, .File2 = 0xFE9}, 0xC012, 0xFFE9, 2},
      {kPic18CALL, {.Literal = 0x12345, .Fast = 1}, 0xED45, 0xF123, 2},
      {kPic18GOTO, {.Literal = 0x00100}, 0xEF00, 0xF001, 2},
      {kPic18LFSR, {.File = 1, .Literal = 0x234}, 0xEE12, 0xF034, 2},
      {kPic18BRA, {.Offset = -1}, 0xD7FF, 0xF000, 1},
      {kPic18BZ, {.Offset = -2}, 0xE0FE, 0xF000, 1},
      {kPic18RCALL, {.Offset = 5}, 0xD805, 0xF000, 1},
      {kPic18MOVLB, {.Literal = 0x1F}, 0x010F, 0xF000, 1},
      {kPic18RETURN, {.Fast = 1}, 0x0013, 0xF000, 1},
      {kPic18TBLRDPostInc, {}, 0x0009, 0xF000, 1},
      {0, {}, 0x0000, 0x0000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    TPic18Code code = Pic18Encode(c.number, c.fields);
    EXPECT_EQ(code.Count, c.count);
    EXPECT_EQ(code.Word[0], c.w0);
    // The second word is compared only for two-word instructions, and opcode 0 yields no words at
    // all.
    if (c.count == 2) {
      EXPECT_EQ(code.Word[1], c.w1);
    }
  }
  // These functions sign-extend the 11-bit and 8-bit offset fields, turning 0x7FF and 0xFE back
  // into -1 and -2.
  EXPECT_EQ(Pic18Branch11(0xD7FF), -1);
  EXPECT_EQ(Pic18Branch8(0xE0FE), -2);
}

TEST(Pic18InstructionSet, CyclesWordsAndFlags) {
  struct Case {
    const char* mnemonic;
    unsigned plain, taken;
    int words;
    std::uint8_t flags;
  };
  const Case cases[] = {
      {"ADDWF", 1, 1, 1, kPic18FlagsArith}, {"MOVF", 1, 1, 1, kPic18FlagZ | kPic18FlagN},
      {"RLCF", 1, 1, 1, kPic18FlagC | kPic18FlagZ | kPic18FlagN}, {"MOVWF", 1, 1, 1, 0},
      {"CPFSEQ", 1, 2, 1, 0},  {"BTFSS", 1, 2, 1, 0}, {"BZ", 1, 2, 1, 0}, {"BRA", 2, 2, 1, 0},
      {"MOVFF", 2, 2, 2, 0},   {"CALL", 2, 2, 2, 0},  {"GOTO", 2, 2, 2, 0}, {"LFSR", 2, 2, 2, 0},
      {"RETLW", 2, 2, 1, 0},   {"TBLRD*+", 2, 2, 1, 0}, {"CLRF", 1, 1, 1, kPic18FlagZ}, {"DAW", 1, 1, 1, kPic18FlagC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mnemonic);
    const TPic18Instruction& insn = *Pic18Instruction(Pic18OpcodeOf(c.mnemonic));
    // plain is the count when no branch or skip is taken, and taken is the count when it is. Only
    // the conditional instructions differ, while BRA, CALL and the table reads take 2 either way.
    EXPECT_EQ(Pic18Cycles(insn, false), c.plain);
    EXPECT_EQ(Pic18Cycles(insn, true), c.taken);
    EXPECT_EQ(insn.Words, c.words);
    EXPECT_EQ(insn.Flags, c.flags);
  }
  // A skip over a two-word instruction takes three cycles.
  EXPECT_EQ(Pic18Cycles(*Pic18Instruction(kPic18BTFSC), true, 2), 3u);
}

// Every operand value of every form encodes to a word that decodes back to the same number.
TEST(Pic18InstructionSet, EncodeDecodeRoundTrip) {
  for (const TPic18Instruction& insn : kPic18Instructions) {
    if (insn.Number == kPic18RETLW2) continue;
    SCOPED_TRACE(std::string(insn.Mnemonic));
    // f steps by 5 over 0 to 255. small supplies the destination (bit 0), the access bit (bit 2)
    // and the bit number (all three bits), and the offset f - 128 sweeps from -128 to 127.
    for (unsigned f = 0; f < 256; f += 5)
      for (unsigned small = 0; small < 8; ++small) {
        TPic18Fields fields{.File = f, .File2 = f * 3, .Dest = small & 1, .Access = small >> 2, .Bit = small,
                            .Literal = f * 977, .Offset = static_cast<int>(f) - 128, .Fast = small & 1};
        TPic18Code code = Pic18Encode(insn.Number, fields);
        ASSERT_EQ(Pic18Decode(code.Word[0]), insn.Number) << std::hex << code.Word[0];
        if (insn.Words == 2) {
          // A second word must carry 0xF in its top four bits.
          ASSERT_EQ(code.Word[1] & 0xF000, 0xF000);
        }
        // Operand fields are read back only for the file-register forms; the other forms are
        // checked through the decoded number alone.
        if (insn.Operands == TPic18Operands::FileDestAccess) {
          ASSERT_EQ(Pic18File(code.Word[0]), f);
          ASSERT_EQ(Pic18Dest(code.Word[0]), small & 1);
          ASSERT_EQ(Pic18Access(code.Word[0]), small >> 2);
        }
        if (insn.Operands == TPic18Operands::FileBitAccess) {
          ASSERT_EQ(Pic18Bit(code.Word[0]), small);
        }
      }
  }
}

// --- comparison with gpdasm ---------------------------------------------------------------

// gpdasm's mnemonic at each word address (lines of second words carry none).
std::map<unsigned, std::string> Disassemble(const std::vector<std::uint16_t>& words) {
  // The directory carries the process id and is removed whether or not gpdasm ran. An empty map
  // means the tool did not run.
  auto dir = std::filesystem::temp_directory_path() / ("pic18set_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string hex = (dir / "words.hex").string(), lst = (dir / "words.txt").string();
  std::ofstream(hex) << testing::WordsToIntelHex(words);
  std::map<unsigned, std::string> result;
  if (testing::RunOutsideTool({"gpdasm", "-p", "p18f8722", hex}, lst)) {
    std::ifstream in(lst);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string addr, word, mnemonic;
      if (!(fields >> addr >> word >> mnemonic)) continue;
      if (!addr.empty() && addr.back() == ':') addr.pop_back();
      if (addr.empty() || addr.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) continue;
      // Halving turns gpdasm's byte addresses into indices into words.
      result[std::stoul(addr, nullptr, 16) / 2] = UpperCase(mnemonic);
    }
  }
  std::filesystem::remove_all(dir);
  return result;
}

// Every 16-bit first word decodes as gpdasm decodes it, on a part with 128 KB of program memory
// so that every address is code. Each word is followed by a valid second word, so two-word
// instructions are read whole.
TEST(Pic18InstructionSet, DecodeAgreesWithGpdasmOnEveryWord) {
  for (unsigned quarter = 0; quarter < 4; ++quarter) {
    std::vector<std::uint16_t> words;
    for (unsigned i = 0; i < 0x4000; ++i) {
      // Each quarter holds 0x4000 first words, so the four quarters cover all 65536 values. The
      // index of a first word is always even.
      words.push_back(static_cast<std::uint16_t>(quarter * 0x4000 + i));
      words.push_back(0xF000);
    }
    std::map<unsigned, std::string> theirs = Disassemble(words);
    if (theirs.empty()) GTEST_SKIP() << "gpdasm is not available";
    for (unsigned i = 0; i < words.size(); i += 2) {
      const std::uint16_t w = words[i];
      const TPic18Instruction* ours = Pic18Instruction(Pic18Decode(w));
      // A first word that gpdasm did not list becomes ?, which matches neither a mnemonic nor DW,
      // so the test fails on it.
      std::string expected = theirs.count(i) ? theirs[i] : "?";
      // Words of the in-circuit debug executive, not part of the set.
      if (expected == "HALT" || expected == "TRAP" || expected == "TRET") expected = "DW";
      // A word outside the table is compared as DW.
      ASSERT_EQ(ours ? std::string(ours->Mnemonic) : std::string("DW"), expected) << "word 0x" << std::hex << w;
    }
  }
}

}  // namespace
}  // namespace dedavi
