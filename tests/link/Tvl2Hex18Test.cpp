/*
 * Checks the PIC18 writer that turns instruction records into code words and an Intel HEX file,
 * using a fixture linker whose RAM names, labels and constants SetUp fills. Encode builds one
 * instruction record, runs EncodeRecord on a fresh writer and returns the code text it leaves,
 * while messages pile up in the fixture's list, which each case clears first. Generate saves a
 * debug file built by the test, runs the whole writer and reads the hex file back as lines.
 */
#include "link/Tvl2Hex18.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/Pic18InstructionSet.h"
#include "link/IntelHex.h"
#include "link/LinkedDbgFixture.h"
#include "project/Paths.h"
#include "project/TempDir.h"

namespace dedavi {
namespace {

class Tvl2Hex18Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the low byte of each address reaches the code word: x gives 0x20 in 2620 and y gives
    // 0xA5 in 51A5.
    L.Ram = {{"STATUS", 0xFD8}, {"x", 0x020}, {"y", 0x1A5}};
    L.Labels = {{"_main", 0}, {"here", 0x100}};
    // K300 is 0x12C, so a byte literal keeps 0x2C and the "@K300" case gets the 0x01 above it;
    // NINE is too large for a destination or a bit number, while ONE passes.
    L.Constants = {{"ONE", {1, "_ONE", 0x400}}, {"NINE", {9, "_NINE", 0x402}}, {"K300", {300, "_K300", 0x404}}};
    L.Files = {"main.c"};
    L.Dbg = Dir / "prog.dbg";
    L.Hex = Dir / "prog.hex";
  }

  // The code field one instruction record at `address` gets.
  std::string Encode(int opcode, const std::string& s0 = {}, const std::string& s1 = {}, const std::string& s2 = {},
                     int32_t address = 0) {
    TTVLStructure r(rkInstruction);
    // Ints[2] is the source line that messages carry, which the branch test checks as 7; Ints[6]
    // is the instruction's own address, from which relative branches are measured.
    r.Ints[1] = opcode;
    r.Ints[2] = 7;
    r.Ints[6] = address;
    r.Strs[0] = s0;
    r.Strs[1] = s1;
    r.Strs[2] = s2;
    Ttvl2hex18 writer(L);
    writer.EncodeRecord(r);
    // The writer leaves the code in Strs[5]; a two-word instruction such as GOTO or LFSR gives
    // both words separated by a tab.
    return r.Strs[5];
  }

  std::vector<std::string> Generate(const TDbgBuilder& dbg, Ttvl2hex18& writer) {
    EXPECT_TRUE(dbg.Save(L.Dbg));
    writer.Generate();
    std::string hex;
    ReadFileText(L.Hex, hex);
    return SplitLines(hex);
  }

  test::TempDir Dir;
  TFixtureLinker L;
};

TEST_F(Tvl2Hex18Test, OperandRulesAndTheirMessages) {
  struct Case {
    int Opcode;
    const char* S0;
    const char* S1;
    const char* S2;
    const char* Code;
    std::vector<std::string> Messages;
  } cases[] = {
      // fixed words the core defines
      {kPic18RETFIE, "", "", "", "0011", {}},
      {kPic18RETURN, "", "", "", "0012", {}},
      {kPic18TBLWTPostDec, "", "", "", "000E", {}},
      {kPic18GOTO, "_main", "", "", "EF00\tF000", {}},
      // destination, bit number, access
      {kPic18ADDWF, "x", "", "0", "2620", {"E : bad destination ADDWF x,,0"}},  // the text shows the gap
      {kPic18ADDWF, "x", "ONE", "0", "2620", {}},
      {kPic18ADDWF, "x", "NINE", "0", "2620", {"E NINE: bad destination "}},
      {kPic18MOVF, "y", "0", "", "51A5", {}},  // no access operand: BSR
      {kPic18BSF, "x", "", "0", "8220", {"E Bad bit number  "}},
      {kPic18BSF, "x", "NINE", "0", "8220", {"E Bad bit number  NINE"}},
      {kPic18BSF, "x", "Q", "0", "8220", {"E Q: const not found "}},
      {kPic18CLRF, "nosuch", "0", "", "6A00", {"E not found:  nosuch"}},
      // literals
      {kPic18MOVLW, "K300", "", "", "0E2C", {}},
      {kPic18MOVLW, "@K300", "", "", "0E01", {}},
      {kPic18MOVLW, "@@y", "", "", "0E00", {}},
      {kPic18MOVLW, "@nosuch", "", "", "0E00", {"E nosuch: not found "}},
      {kPic18MOVLW, "nosuch", "", "", "0E00", {"E nosuch: const not found "}},
      {kPic18MOVLW, "#_none", "", "", "0E00", {"E Const flash #_none"}},
      {kPic18XORLW, "300", "", "", "0A2C", {"W Const truncated:  300"}},
      {kPic18ANDLW, "300", "", "", "0B2C", {"W Const truncated: 300"}},
      {kPic18IORLW, "300", "", "", "092C", {"W Const truncated:  300"}},
      {kPic18MULLW, "K300", "", "", "0D2C", {"W K300: const truncated "}},
      {kPic18RETLW, "x", "", "", "0C00", {"E x: const not found "}},
      // bank, pointer and fast bit: a value out of range would be wrong code, so it is an error
      {kPic18MOVLB, "15", "", "", "010F", {}},
      {kPic18MOVLB, "16", "", "", "0100", {"E bank const out of range  16"}},
      {kPic18LFSR, "3", "x", "", "EE00\tF020", {"E Const truncated:  3"}},
      {kPic18LFSR, "1", "nosuch", "", "EE10\tF000", {"E nosuch: const not found "}},
      {kPic18RETFIE, "2", "", "", "0010", {"E 2: const out of range "}},
      {kPic18RETFIE, "ONE", "", "", "0011", {}},
  };
  for (const Case& c : cases) {
    L.Messages.clear();
    // The mnemonic and first operand are streamed so a failing row of the table can be found.
    EXPECT_EQ(Encode(c.Opcode, c.S0, c.S1, c.S2), c.Code) << Pic18Instruction(c.Opcode)->Mnemonic << " " << c.S0;
    EXPECT_EQ(L.Texts(), c.Messages) << Pic18Instruction(c.Opcode)->Mnemonic << " " << c.S0;
  }
}

TEST_F(Tvl2Hex18Test, RelativeBranchesCheckTheirReach) {
  struct Case {
    int Opcode;
    int32_t Address;  // of the branch; the target "here" is at 0x100
    const char* Code;
    bool InRange;
  } cases[] = {
      {kPic18BZ, 0x100 - 2 - 2 * 127, "E07F", true},  {kPic18BZ, 0x100 - 2 - 2 * 128, "E000", false},
      {kPic18BNC, 0x100 - 2 + 2 * 128, "E380", true}, {kPic18BNC, 0x100 - 2 + 2 * 129, "E300", false},
      {kPic18BRA, 0x100 - 2 + 2 * 1024, "D400", true}, {kPic18BRA, 0x100 - 2 + 2 * 1025, "D000", false},
      {kPic18RCALL, 0x100, "DFFF", true},
  };
  for (const Case& c : cases) {
    L.Messages.clear();
    // Offset is (target - address - 2) / 2 words: BZ at 0x100 - 256 gives 254 / 2 = 127, encoded
    // E07F; one word further gives 128, past the 8-bit reach, so only the opcode E000 remains and
    // a message is added.
    EXPECT_EQ(Encode(c.Opcode, "here", "", "", c.Address), c.Code) << c.Address;
    EXPECT_EQ(L.Messages.empty(), c.InRange) << c.Address;
  }
  L.Messages.clear();
  // 2 * 1100 bytes past the target is beyond the 11-bit reach of -1024..1023 words that BRA shows
  // above.
  Encode(kPic18RCALL, "here", "", "", 0x100 + 2 * 1100);
  EXPECT_EQ(L.Texts(), std::vector<std::string>{"E here  rcall address out of range"});
  L.Messages.clear();
  // (0x100 - 0x400 - 2) / 2 = -0x302 / 2 = -385 words, the figure the message must state.
  Encode(kPic18BC, "here", "", "", 0x400);
  ASSERT_EQ(L.Messages.size(), 1u);
  EXPECT_EQ(L.Messages[0].Text, "here: branch target out of range (-385 words, BC here reaches -128..127)");
  EXPECT_EQ(L.Messages[0].Line, 7);
}

TEST_F(Tvl2Hex18Test, InvalidOpcodeIsReportedAndNoHexWritten) {
  // Opcode 77 is not in the instruction set, so its code field is the erased word FFFF.
  EXPECT_EQ(Encode(77, "x"), "FFFF");
  EXPECT_EQ(L.Texts(), std::vector<std::string>{"E x 77 Invalid asm"});
  TDbgBuilder dbg("P18F452");
  dbg.Function("main", 0).Instr(kPic18NOP, "", "", "", 2).Instr(77, "x").EndFunction();
  Ttvl2hex18 writer(L);
  // One invalid instruction means no hex file is written, so the text read back is empty and there
  // are no lines.
  EXPECT_TRUE(Generate(dbg, writer).empty());
}

TEST_F(Tvl2Hex18Test, HexLayoutAboveSixtyFourKilobytesWithConfigurationAndEeprom) {
  // One word at 0, one at 0x10000: the lines between are erased, then an extended address
  // record starts the second 64 KiB.
  TDbgBuilder dbg("P18F4620");
  dbg.Function("main", 0).Instr(kPic18GOTO, "_main", "", "", 4).EndFunction();
  dbg.Function("far", 0x10000).Instr(kPic18RETURN, "", "", "", 2).EndFunction();
  L.Constants["_CONFIG1L"] = {0x300000, "__CONFIG1L", -1};
  Ttvl2hex18 writer(L);
  writer.ConfigWords = {{"CONFIG1L", 0, 0x21}, {"CONFIG1H", 0, 0x02}};  // no byte addresses: consecutive
  writer.UseEeprom = true;
  writer.EepromData = {1, 2, 3};
  const std::vector<std::string> lines = Generate(dbg, writer);
  ASSERT_EQ(L.ErrorCount(), 0) << L.Texts()[0];
  // 4096 lines of 16 bytes cover the first 65536 bytes, then come the extended-address records,
  // the program word, EEPROM, configuration and end lines.
  ASSERT_GE(lines.size(), 4096u + 7);
  // Words are written low byte first: GOTO's EF00 F000 appear as 00 EF 00 F0, and the rest of the
  // line is FF.
  EXPECT_EQ(lines[0], ":1000000000EF00F0FFFFFFFFFFFFFFFFFFFFFFFF1D");
  EXPECT_EQ(lines[4095].substr(0, 9), ":10FFF000");
  EXPECT_EQ(lines[4096], ":020000040001F9");
  EXPECT_EQ(lines[4097], ":100000001200FFFFFFFFFFFFFFFFFFFFFFFFFFFFEC");
  EXPECT_EQ(lines[4098], ":0200000400F00A");
  EXPECT_EQ(lines[4099], ":03000000010203F7");  // a short last line keeps its bytes
  EXPECT_EQ(lines[4100], ":020000040030CA");
  EXPECT_EQ(lines[4101], ":020000002102DB");
  EXPECT_EQ(lines.back(), ":00000001FF");

  TIntelHexImage image;
  std::string error;
  ASSERT_TRUE(LoadIntelHexFile(L.Hex, image, error)) << error;
  EXPECT_EQ(image.WordAt(0x8000), std::optional<uint16_t>(0x0012));  // word index of byte 0x10000
  EXPECT_EQ(image.ByteAt(0x300001), 0x02);
  EXPECT_EQ(image.ByteAt(0xF00002), 3);
}

}  // namespace
}  // namespace dedavi
