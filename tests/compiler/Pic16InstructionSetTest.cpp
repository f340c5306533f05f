/*
 * Checks the PIC16 instruction table and its helpers: lookup by number and by name, cycle counts
 * and affected flags, encoding operands into 14-bit words and decoding them back, and agreement
 * with the gpdasm disassembler over every possible word. The gpdasm comparison writes the words to
 * an Intel HEX file in a temporary directory for this process, runs the tool and reads its
 * listing. When the tool does not run, the map comes back empty and the test is skipped.
 */
#include "compiler/Pic16InstructionSet.h"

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

TEST(Pic16InstructionSet, TableIsNumberedInOrderAndLookedUpByName) {
  // Numbers run from 1 to kPic16OpcodeCount with no gaps, and each record's Number equals its
  // position. The name lookup finds each record in upper or lower case.
  for (int n = 1; n <= kPic16OpcodeCount; ++n) {
    const TPic16Instruction* insn = Pic16Instruction(n);
    ASSERT_NE(insn, nullptr);
    EXPECT_EQ(insn->Number, n);
    EXPECT_EQ(Pic16OpcodeOf(insn->Mnemonic), n);
    EXPECT_EQ(Pic16OpcodeOf(LowerCase(insn->Mnemonic)), n);
  }
  EXPECT_EQ(Pic16OpcodeOf("clrw"), 4);
  EXPECT_EQ(Pic16OpcodeOf("MovLw"), 29);
  EXPECT_EQ(Pic16OpcodeOf("MOVFF"), 0);
  EXPECT_EQ(Pic16OpcodeOf(""), 0);
  // 0 and 36 lie outside the table and give null.
  EXPECT_EQ(Pic16Instruction(0), nullptr);
  EXPECT_EQ(Pic16Instruction(36), nullptr);
}

TEST(Pic16InstructionSet, CyclesAndFlagsFollowTheDatasheet) {
  struct Case {
    const char* mnemonic;
    unsigned notSkipped, skipped;
    std::uint8_t flags;
  };
  const Case cases[] = {
      {"ADDWF", 1, 1, kPic16FlagC | kPic16FlagDC | kPic16FlagZ},
      {"SUBLW", 1, 1, kPic16FlagC | kPic16FlagDC | kPic16FlagZ},
      {"RLF", 1, 1, kPic16FlagC},
      {"MOVF", 1, 1, kPic16FlagZ},
      {"MOVWF", 1, 1, 0},
      {"DECFSZ", 1, 2, 0},
      {"INCFSZ", 1, 2, 0},
      {"BTFSC", 1, 2, 0},
      {"BTFSS", 1, 2, 0},
      {"CALL", 2, 2, 0},
      {"GOTO", 2, 2, 0},
      {"RETLW", 2, 2, 0},
      {"RETURN", 2, 2, 0},
      {"RETFIE", 2, 2, 0},
      {"SLEEP", 1, 1, kPic16FlagPD | kPic16FlagTO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mnemonic);
    // The second argument of Pic16Cycles selects the count when the skip happens. Only the four
    // skip instructions differ, with 1 against 2.
    const TPic16Instruction& insn = *Pic16Instruction(Pic16OpcodeOf(c.mnemonic));
    EXPECT_EQ(Pic16Cycles(insn, false), c.notSkipped);
    EXPECT_EQ(Pic16Cycles(insn, true), c.skipped);
    EXPECT_EQ(insn.Flags, c.flags);
  }
}

// Every operand value of every instruction encodes to a word that decodes back to it.
TEST(Pic16InstructionSet, EncodeDecodeRoundTrip) {
  for (const TPic16Instruction& insn : kPic16Instructions) {
    SCOPED_TRACE(std::string(insn.Mnemonic));
    // f covers all 7 file bits, and db covers the 3 bit-number bits, with its low bit also used as
    // the destination. k steps by 7 through the 11-bit address range. Every encoded word must stay
    // below 0x4000, the 14-bit limit.
    for (unsigned f = 0; f < 128; ++f)
      for (unsigned db = 0; db < 8; ++db)
        for (unsigned k = 0; k < 2048; k += 7) {
          std::uint16_t w = Pic16Encode(insn.Number, f, db, k);
          ASSERT_LT(w, 0x4000);
          ASSERT_EQ(Pic16Decode(w), insn.Number) << std::hex << w;
          switch (insn.Operands) {
            case TPic16Operands::FileDest:
              ASSERT_EQ(Pic16File(w), f);
              ASSERT_EQ(Pic16Dest(w), db & 1);
              break;
            case TPic16Operands::File: ASSERT_EQ(Pic16File(w), f); break;
            case TPic16Operands::FileBit:
              ASSERT_EQ(Pic16File(w), f);
              ASSERT_EQ(Pic16Bit(w), db);
              break;
            // A literal keeps only the low 8 bits of k.
            case TPic16Operands::Literal8: ASSERT_EQ(Pic16Literal(w), k & 0xFF); break;
            case TPic16Operands::Address11: ASSERT_EQ(Pic16Address(w), k); break;
            // An instruction without operands must ignore all three values and give its fixed
            // pattern.
            case TPic16Operands::None: ASSERT_EQ(w, insn.Pattern); break;
          }
        }
  }
  // For ADDWF on 0x25 with destination 1, the pattern 0x0700, the destination bit 0x80 and the
  // file 0x25 combine to 0x07A5. Opcode 0 encodes to 0.
  EXPECT_EQ(Pic16Encode(kPic16ADDWF, 0x25, 1), 0x07A5);
  EXPECT_EQ(Pic16Encode(kPic16BSF, 0x03, 5), 0x1683);
  EXPECT_EQ(Pic16Encode(kPic16GOTO, 0, 0, 0x123), 0x2923);
  EXPECT_EQ(Pic16Encode(kPic16CLRW), 0x0100);
  EXPECT_EQ(Pic16Encode(kPic16ADDLW, 0, 0, 5), 0x3F05);
  EXPECT_EQ(Pic16Encode(0), 0);
}

TEST(Pic16InstructionSet, WordsOutsideTheSetDecodeToZero) {
  // None of these words matches an instruction in the set.
  for (std::uint16_t w : {0x0001, 0x0007, 0x000A, 0x0061, 0x0062, 0x0065, 0x0067, 0x0070})
    EXPECT_EQ(Pic16Decode(w), 0) << std::hex << w;
  EXPECT_EQ(Pic16Decode(0x0060), kPic16NOP);  // the x bits of NOP are don't-care
  EXPECT_EQ(Pic16Decode(0x0103), kPic16CLRW);
  // 0x3E05 decodes as ADDLW even though ADDLW encodes to 0x3F05, so the bit between them is
  // ignored; SUBLW accepts 0x3D05 the same way.
  EXPECT_EQ(Pic16Decode(0x3E05), kPic16ADDLW);
  EXPECT_EQ(Pic16Decode(0x3D05), kPic16SUBLW);
}

// --- comparison with gpdasm ---------------------------------------------------------------

// gpdasm's mnemonic for each word of a HEX file holding `words` from address 0.
std::map<unsigned, std::string> Disassemble(const std::vector<std::uint16_t>& words) {
  // The directory name carries the process id, so two test processes get separate directories. The
  // directory is removed whether or not the tool ran.
  auto dir = std::filesystem::temp_directory_path() / ("pic16set_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string hex = (dir / "words.hex").string(), lst = (dir / "words.txt").string();
  std::ofstream(hex) << testing::WordsToIntelHex(words);
  std::map<unsigned, std::string> result;
  if (testing::RunOutsideTool({"gpdasm", "-p", "p16f877a", hex}, lst)) {
    std::ifstream in(lst);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string addr, word, mnemonic;
      // Lines without three fields, or whose first field is not a hex address once a trailing
      // colon is dropped, are skipped.
      if (!(fields >> addr >> word >> mnemonic)) continue;
      if (!addr.empty() && addr.back() == ':') addr.pop_back();
      if (addr.empty() || addr.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) continue;
      // The listed address is used directly as the index into words.
      result[std::stoul(addr, nullptr, 16)] = UpperCase(mnemonic);
    }
  }
  std::filesystem::remove_all(dir);
  return result;
}

// Every 14-bit word is decoded as gpdasm decodes it. Program memory above 0x2000 holds the
// configuration words, so the upper half of the words is disassembled from address 0 too.
TEST(Pic16InstructionSet, DecodeAgreesWithGpdasmOnEveryWord) {
  for (unsigned half = 0; half < 2; ++half) {
    std::vector<std::uint16_t> words(0x2000);
    // Each word holds its own value, so word i of half 1 is 0x2000 + i, and together the halves
    // cover every 14-bit value.
    for (unsigned i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(half * 0x2000 + i);
    std::map<unsigned, std::string> theirs = Disassemble(words);
    if (theirs.empty()) GTEST_SKIP() << "gpdasm is not available";
    // gpdasm must list exactly one mnemonic per word.
    ASSERT_EQ(theirs.size(), words.size());
    for (unsigned i = 0; i < words.size(); ++i) {
      std::uint16_t w = words[i];
      const TPic16Instruction* ours = Pic16Instruction(Pic16Decode(w));
      // CLRW's low seven bits are don't-care in the datasheet; gpdasm only knows 0x0103.
      if (ours && ours->Number == kPic16CLRW && theirs[i] == "DW") continue;
      // A word the table does not decode is compared as DW. gpdasm's OPTION, TRIS and HALT also
      // count as DW, because the table has no entry for them.
      ASSERT_EQ(ours ? std::string(ours->Mnemonic) : std::string("DW"),
                theirs[i] == "OPTION" || theirs[i] == "TRIS" || theirs[i] == "HALT" ? "DW" : theirs[i])
          << "word 0x" << std::hex << w;
    }
  }
}

}  // namespace
}  // namespace dedavi
