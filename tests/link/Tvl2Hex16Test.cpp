/*
 * Checks the PIC16 writer without outside tools. EncodeRecord is driven one instruction record at
 * a time to pin each 14-bit word and the exact warning and error texts. Generate is run on .dbg
 * files built with TDbgBuilder to pin the Intel HEX lines, the words written back into the .dbg
 * file and the stops on bad input. The fixture's linker supplies the RAM names, labels, constants
 * and tables that operands resolve against, and it collects every message, so cases that compare
 * messages clear them first. Each Generate call saves its records to the same .dbg path before the
 * writer runs, so a later case replaces an earlier one.
 */
#include "link/Tvl2Hex16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/Pic16InstructionSet.h"
#include "link/IntelHex.h"
#include "link/LinkedDbgFixture.h"
#include "project/Paths.h"
#include "project/TempDir.h"

namespace dedavi {
namespace {

class Tvl2Hex16Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names span banks so that bank bits are seen to drop: y at 0xA1 is bank 1 and big at 0x1A5 is
    // bank 3, and an instruction keeps only the low 7 bits. For example, ANDWF y,1 gives 0x0500 |
    // 0x80 | 0x21 = 0x05A1.
    L.Ram = {{"STATUS", 3}, {"PORTB", 6}, {"x", 0x20}, {"y", 0xA1}, {"big", 0x1A5}};
    L.Labels = {{"_main", 0}, {"loop", 5}, {"far", 0x812}};
    // Constants stand as destinations, bit numbers and literals. TWO is out of range as a
    // destination, NINE as a bit number, and K300 must be cut to a byte. The second field is the
    // name the bad-destination message shows, as in "E _TWO is bad destination ".
    L.Constants = {{"ZERO", {0, "_ZERO", 0x100}}, {"ONE", {1, "_ONE", 0x101}}, {"TWO", {2, "_TWO", 0x102}},
                   {"SEVEN", {7, "_SEVEN", 0x103}}, {"NINE", {9, "_NINE", 0x104}}, {"K300", {300, "_K300", 0x105}}};
    // The table that "#msg" operands resolve to. #msg gives its low byte 0x34 and @#msg its high
    // byte 0x12. An offset is added before the byte is taken, so @#msg+300 is 0x1360 and gives
    // 0x13.
    L.Functions = {{"table__msg", 0x1234}};
    // The file that messages of an encoded instruction report, as
    // MessagesCarryTheInstructionsLineAndFile expects.
    L.Files = {"main.c"};
    L.Dbg = Dir / "prog.dbg";
    L.Hex = Dir / "prog.hex";
  }

  // The code field one instruction record gets, and the messages of encoding it.
  std::string Encode(int opcode, const std::string& s0 = {}, const std::string& s1 = {}, int32_t address = 0) {
    TTVLStructure r(rkInstruction);
    r.Ints[1] = opcode;
    // The source line each message carries; MessagesCarryTheInstructionsLineAndFile checks for 7.
    r.Ints[2] = 7;
    // The instruction's own word address, the base that "$" operands count from.
    r.Ints[6] = address;
    r.Strs[0] = s0;
    r.Strs[1] = s1;
    // A fresh writer for each call, sharing the fixture's linker, so messages pile up in
    // L.Messages across calls.
    Ttvl2hex16 writer(L);
    writer.EncodeRecord(r);
    // Strs[5] holds the encoded word as four uppercase hex digits, the same form
    // Ttvl2hexVM::HexWord gives.
    return r.Strs[5];
  }

  // Saves the records, runs the writer and gives the HEX text ("" when none was written).
  std::string Generate(const TDbgBuilder& dbg, Ttvl2hex16& writer) {
    // EXPECT rather than ASSERT, since the ASSERT macros cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(dbg.Save(L.Dbg));
    writer.Generate();
    std::string hex;
    ReadFileText(L.Hex, hex);
    return hex;
  }

  test::TempDir Dir;
  TFixtureLinker L;
};

TEST_F(Tvl2Hex16Test, EncodesEveryInstruction) {
  struct Case {
    int Opcode;
    const char* S0;
    const char* S1;
    uint16_t Word;
  } cases[] = {
      {kPic16ADDWF, "x", "0", 0x0720},  {kPic16ADDWF, "x", "1", 0x07A0},   {kPic16ANDWF, "y", "1", 0x05A1},
      {kPic16CLRF, "x", "", 0x01A0},    {kPic16CLRW, "", "", 0x0100},      {kPic16COMF, "x", "0", 0x0920},
      {kPic16DECF, "x", "1", 0x03A0},   {kPic16DECFSZ, "x", "1", 0x0BA0},  {kPic16INCF, "x", "0", 0x0A20},
      {kPic16INCFSZ, "x", "1", 0x0FA0}, {kPic16IORWF, "x", "0", 0x0420},   {kPic16MOVF, "x+1", "0", 0x0821},
      {kPic16MOVWF, "PORTB", "", 0x0086}, {kPic16NOP, "", "", 0x0000},     {kPic16RLF, "x", "1", 0x0DA0},
      {kPic16RRF, "x", "0", 0x0C20},    {kPic16SUBWF, "x", "1", 0x02A0},   {kPic16SWAPF, "x", "0", 0x0E20},
      {kPic16XORWF, "x", "1", 0x06A0},  {kPic16BCF, "STATUS", "5", 0x1283}, {kPic16BSF, "PORTB", "7", 0x1786},
      {kPic16BTFSC, "STATUS", "2", 0x1903}, {kPic16BTFSS, "x", "SEVEN", 0x1FA0}, {kPic16ADDLW, "5", "", 0x3F05},
      {kPic16ANDLW, "0x0F", "", 0x390F}, {kPic16CALL, "far", "", 0x2012},  {kPic16CLRWDT, "", "", 0x0064},
      {kPic16GOTO, "loop", "", 0x2805}, {kPic16IORLW, "128", "", 0x3880}, {kPic16MOVLW, "255", "", 0x30FF},
      {kPic16RETFIE, "", "", 0x0009},   {kPic16RETLW, "65", "", 0x3441},   {kPic16RETURN, "", "", 0x0008},
      {kPic16SLEEP, "", "", 0x0063},    {kPic16SUBLW, "10", "", 0x3C0A},   {kPic16XORLW, "$AA", "", 0x3AAA},
  };
  for (const Case& c : cases) {
    // Each operand form's word, e.g. BCF STATUS,5 is 0x1000 | 5<<7 | 3 = 0x1283. CALL far keeps
    // only the low 11 bits of 0x812, giving 0x2012.
    EXPECT_EQ(Encode(c.Opcode, c.S0, c.S1), Ttvl2hexVM::HexWord(c.Word)) << Pic16Instruction(c.Opcode)->Mnemonic << " " << c.S0;
    // Decoding the word must give back the opcode, so encoder and decoder agree on every form
    // listed.
    EXPECT_EQ(Pic16Decode(c.Word), c.Opcode);
  }
  // Every operand here is valid, so no warning or error may come out.
  EXPECT_TRUE(L.Messages.empty());
}

TEST_F(Tvl2Hex16Test, OperandRulesAndTheirMessages) {
  struct Case {
    int Opcode;
    const char* S0;
    const char* S1;
    int32_t Address;
    uint16_t Word;
    std::vector<std::string> Messages;
  } cases[] = {
      // destination
      {kPic16ADDWF, "x", "", 0, 0x07A0, {"W Destination not specified  1 assumed"}},
      {kPic16ADDWF, "x", "ZERO", 0, 0x0720, {}},
      {kPic16ADDWF, "x", "ONE", 0, 0x07A0, {}},
      {kPic16ADDWF, "x", "TWO", 0, 0x07A0, {"E _TWO is bad destination "}},
      {kPic16ADDWF, "x", "Q", 0, 0x07A0, {"E Q: bad destination "}},
      {kPic16ADDWF, "x", "W", 0, 0x0720, {}},
      {kPic16ADDWF, "x", "f", 0, 0x07A0, {}},
      // file register
      {kPic16CLRF, "nosuch", "", 0, 0x0180, {"E not found:  nosuch"}},
      {kPic16MOVF, "x+2", "1", 0, 0x08A2, {}},
      {kPic16MOVWF, "big", "", 0, 0x00A5, {}},  // bank 3: only the low 7 bits
      {kPic16MOVWF, "0x1A3", "", 0, 0x00A3, {}},  // by number, as hand-written assembly may
      // bit number
      {kPic16BSF, "x", "", 0, 0x14A0, {"W Bit number omitted in asm "}},
      {kPic16BSF, "x", "NINE", 0, 0x14A0, {"E NINE: bad bit number "}},
      {kPic16BSF, "x", "8", 0, 0x14A0, {"E 8: bad bit number "}},
      // literals that may name a table, a constant or a RAM address
      {kPic16MOVLW, "K300", "", 0, 0x312C, {"W Const truncated:  K300"}},
      {kPic16MOVLW, "300", "", 0, 0x312C, {"W Const truncated:  300"}},
      {kPic16ADDLW, "300", "", 0, 0x3F2C, {"W Const truncated:  300"}},
      {kPic16RETLW, "0x1FF", "", 0, 0x35FF, {"W Const truncated:  0x1FF"}},
      {kPic16XORLW, "300", "", 0, 0x3A2C, {"W Const truncated:  300"}},
      {kPic16MOVLW, "#msg", "", 0, 0x3034, {}},
      {kPic16MOVLW, "@#msg", "", 0, 0x3012, {}},
      {kPic16RETLW, "#msg+3", "", 0, 0x3437, {}},
      {kPic16MOVLW, "@#msg+300", "", 0, 0x3013, {}},
      {kPic16MOVLW, "#nothing", "", 0, 0x3000, {"E #nothing: const not found "}},
      {kPic16MOVLW, "x", "", 0, 0x3020, {}},
      {kPic16MOVLW, "@big", "", 0, 0x3001, {}},
      {kPic16MOVLW, "ONE", "", 0, 0x3001, {}},
      {kPic16MOVLW, "junk", "", 0, 0x3000, {"E junk: const not found "}},
      // literals that are numbers or constants only
      {kPic16ANDLW, "ONE", "", 0, 0x3901, {}},
      {kPic16ANDLW, "junk", "", 0, 0x39FF, {"E junk: const not found "}},
      {kPic16SUBLW, "x", "", 0, 0x3CFF, {"E x: const not found "}},
      {kPic16IORLW, "256", "", 0, 0x3800, {"W Const truncated:  256"}},
      // jumps and calls
      {kPic16GOTO, "$", "", 0x10, 0x2810, {}},
      {kPic16GOTO, "$+2", "", 0x10, 0x2812, {}},
      {kPic16GOTO, "$ - 3", "", 0x10, 0x280D, {}},
      {kPic16GOTO, "nolabel", "", 0, 0x2800, {"E nolabel: label not found "}},
      {kPic16CALL, "0x100", "", 0, 0x2100, {}},
      {kPic16CALL, "_main", "", 0x10, 0x2000, {}},
      // opcodes outside the family
      {0, "junk", "f.c", 0, 0xFFFF, {"E junk 0 Invalid asm"}},
      {36, "junk", "f.c", 0, 0xFFFF, {"E junk 36 Invalid asm"}},
  };
  for (const Case& c : cases) {
    // Messages gather across Encode calls, so each case starts from none.
    L.Messages.clear();
    // The word is checked even when a message comes out. A missing or bad destination becomes 1,
    // and a bad bit number or an unknown register becomes 0. An unresolved MOVLW literal becomes
    // 0x00, but an unresolved ANDLW or SUBLW literal becomes 0xFF. An invalid opcode becomes
    // 0xFFFF.
    EXPECT_EQ(Encode(c.Opcode, c.S0, c.S1, c.Address), Ttvl2hexVM::HexWord(c.Word)) << c.Opcode << " " << c.S0 << "," << c.S1;
    // Messages are compared as full texts with their severity letter in front, spacing included,
    // and in order.
    EXPECT_EQ(L.Texts(), c.Messages) << c.Opcode << " " << c.S0 << "," << c.S1;
  }
}

TEST_F(Tvl2Hex16Test, MessagesCarryTheInstructionsLineAndFile) {
  Encode(kPic16CLRF, "nosuch");
  ASSERT_EQ(L.Messages.size(), 1u);
  // 7 is the value Encode put in Ints[2].
  EXPECT_EQ(L.Messages[0].Line, 7);
  EXPECT_EQ(L.Messages[0].File, "main.c");
  L.Messages.clear();
  Encode(99, "junk", "other.c");  // an invalid opcode names the record's second operand as the file
  EXPECT_EQ(L.Messages[0].File, "other.c");
}

TEST_F(Tvl2Hex16Test, EncodedRecordsAndDataWordsAreLeftAlone) {
  TTVLStructure r(rkInstruction);
  r.Ints[1] = kPic16NOP;
  // A record whose code field is already filled keeps it, even though NOP alone would encode to
  // 0000.
  r.Strs[5] = "1234";
  Ttvl2hex16 writer(L);
  writer.EncodeRecord(r);
  EXPECT_EQ(r.Strs[5], "1234");
  TTVLStructure label(rkLabel);
  // Records other than instructions get no code field.
  writer.EncodeRecord(label);
  EXPECT_EQ(label.Strs[5], "");
}

TEST_F(Tvl2Hex16Test, ThreeWordProgramIsOneLineFilledWithErasedWords) {
  TDbgBuilder dbg;
  // GOTO "$" sits at word 2, so it encodes as 0x2802.
  dbg.Function("main", 0).Instr(kPic16MOVLW, "5").Instr(kPic16MOVWF, "PORTB").Instr(kPic16GOTO, "$").EndFunction();
  Ttvl2hex16 writer(L);
  // One 16-byte record at address 0. Each word is written low byte first (0x3005 as 0530), and the
  // five words after the program's three are the erased value 0x3FFF. D5 is the two's complement
  // of the byte sum, and the end record follows.
  EXPECT_EQ(Generate(dbg, writer),
            ":10000000053086000228FF3FFF3FFF3FFF3FFF3FD5\n"
            ":00000001FF\n");
  EXPECT_EQ(L.ErrorCount(), 0);
  // The words went back into the .dbg file.
  TNewTVLFile saved;
  ASSERT_EQ(saved.LoadFromFile(L.Dbg), 0);
  std::vector<std::string> codes;
  for (const TTVLStructure& r : saved)
    if (r.Kind() == rkInstruction) codes.push_back(r.Strs[5]);
  // Generate saved each instruction's encoded word into its record of the .dbg file.
  EXPECT_EQ(codes, (std::vector<std::string>{"3005", "0086", "2802"}));
}

TEST_F(Tvl2Hex16Test, WholeLinesNeedNoFiller) {
  // 8 words fill one 16-byte line exactly; 9 spill one word into a second line.
  for (int words : {8, 9}) {
    TDbgBuilder dbg;
    dbg.Function("main", 0);
    for (int i = 0; i < words; ++i) dbg.Instr(kPic16NOP);
    Ttvl2hex16 writer(L);
    Generate(dbg, writer);
    // Data lines plus the end record: no filler line is added for 8 words.
    ASSERT_EQ(writer.HexLines.size(), words == 8 ? 2u : 3u);
    // Eight NOPs are 16 zero bytes, so the checksum is 0x100 - 0x10 (the length byte) = 0xF0.
    EXPECT_EQ(writer.HexLines[0], ":10000000" + std::string(32, '0') + "F0");
    if (words == 9) {
      // The ninth NOP is word 8, byte address 0x0010, followed by seven filler words.
      EXPECT_EQ(writer.HexLines[1], ":100010000000FF3FFF3FFF3FFF3FFF3FFF3FFF3F2E");
    }
  }
}

TEST_F(Tvl2Hex16Test, GapsAreErasedAndDataRecordsKeepTheirWords) {
  TDbgBuilder dbg;
  // Data("3412") takes a word of its own whose code stays as given. The function late starts at
  // word 10, which leaves words 2 to 9 unused.
  dbg.Function("main", 0).Instr(kPic16GOTO, "loop").Data("3412").EndFunction();
  dbg.Function("late", 10).Instr(kPic16RETURN).EndFunction();
  Ttvl2hex16 writer(L);
  Generate(dbg, writer);
  ASSERT_EQ(L.ErrorCount(), 0) << L.Texts()[0];
  // Image holds one entry for each word from 0 to the last used one, gaps included.
  ASSERT_EQ(writer.Image.size(), 11u);
  std::vector<std::string> words;
  for (const THexCodeAndAddress& w : writer.Image) words.push_back(w.Code);
  EXPECT_EQ(words, (std::vector<std::string>{"2805", "3412", "3FFF", "3FFF", "3FFF", "3FFF", "3FFF", "3FFF", "3FFF",
                                             "3FFF", "0008"}));
  for (size_t i = 0; i < writer.Image.size(); ++i) EXPECT_EQ(writer.Image[i].Address, static_cast<int32_t>(i));
  ASSERT_EQ(writer.HexLines.size(), 3u);
  // The second line starts at byte 0x10, which is word 8. It holds two fillers, then RETURN
  // (0x0008) at word 10, then a filler.
  EXPECT_EQ(writer.HexLines[1].substr(0, 9), ":10001000");
  EXPECT_EQ(writer.HexLines[1].substr(9, 16), "FF3FFF3F0800FF3F");
}

TEST_F(Tvl2Hex16Test, ConfigurationWordsAndEepromData) {
  TDbgBuilder dbg;
  dbg.Function("main", 0).Instr(kPic16SLEEP).EndFunction();
  struct Case {
    TConfigValues Config;
    std::vector<uint8_t> Eeprom;
    std::vector<std::string> Lines;  // after the program line, before the end record
  } cases[] = {
      {{{"CONFIG", 0x2007, 0x3F72}}, {}, {":02400E00723FFF"}},
      {{{"CONFIG1", 0x2007, 0x3F72}, {"CONFIG2", 0x2008, 0x3EFF}}, {}, {":04400E00723FFF3EC0"}},
      // Words that are not neighbours each get a record of their own.
      {{{"A", 0x2008, 0x3EFF}, {"B", 0x2007, 0x3F72}}, {}, {":02401000FF3E71", ":02400E00723FFF"}},
      {{}, {1, 2, 3, 4, 5, 6, 7, 8}, {":10420000010002000300040005000600070008008A"}},
      {{}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {":10420000010002000300040005000600070008008A", ":0442100009000A0097"}},
      {{{"CONFIG", 0x2007, 0x3F72}}, {0xFF}, {":02420000FF00BD", ":02400E00723FFF"}},
  };
  // Config word 0x2007 lands at byte address 0x400E. Neighbouring words share a record, and other
  // words get one each in the given order. EEPROM byte n lands at 0x4200 + 2n as a word with high
  // byte 00, at most 8 bytes a line, and EEPROM lines come before configuration lines.
  for (const Case& c : cases) {
    L.Messages.clear();
    Ttvl2hex16 writer(L);
    writer.ConfigWords = c.Config;
    // UseEeprom, not the data alone, decides whether EEPROM lines are written, as the last check
    // below shows.
    writer.UseEeprom = !c.Eeprom.empty();
    writer.EepromData = c.Eeprom;
    Generate(dbg, writer);
    // Drops the program line at the front and the end record at the back.
    std::vector<std::string> lines(writer.HexLines.begin() + 1, writer.HexLines.end() - 1);
    EXPECT_EQ(lines, c.Lines);
    EXPECT_EQ(writer.HexLines.back(), ":00000001FF");
  }
  // EEPROM data given but not to be used.
  Ttvl2hex16 writer(L);
  writer.EepromData = {1, 2, 3, 4, 5, 6, 7, 8};
  Generate(dbg, writer);
  // Only the program line and the end record.
  EXPECT_EQ(writer.HexLines.size(), 2u);
}

TEST_F(Tvl2Hex16Test, EncodingErrorsWriteNoHexAndLeaveTheDbgFileAsItWas) {
  TDbgBuilder dbg;
  dbg.Function("main", 0).Instr(kPic16MOVWF, "nosuch").Instr(kPic16NOP).EndFunction();
  Ttvl2hex16 writer(L);
  // One encoding error is enough to write no HEX file at all.
  EXPECT_EQ(Generate(dbg, writer), "");
  EXPECT_FALSE(FileExists(L.Hex));
  EXPECT_EQ(L.Texts(), (std::vector<std::string>{"E not found:  nosuch"}));
  // Encoding went on past the fault, but nothing was saved.
  EXPECT_EQ(writer.DbgFile[3].Strs[5], "0000");
  TNewTVLFile saved;
  ASSERT_EQ(saved.LoadFromFile(L.Dbg), 0);
  EXPECT_EQ(saved[3].Strs[5], "");
}

TEST_F(Tvl2Hex16Test, CancelAndMissingInputStopWithAMessage) {
  TDbgBuilder dbg;
  dbg.Function("main", 0).Instr(kPic16NOP).EndFunction();
  // Asks the fixture linker to signal a cancel. The writer must then stop with a single "user
  // abort" error and write no HEX file.
  L.CancelAt = 1;
  Ttvl2hex16 writer(L);
  EXPECT_EQ(Generate(dbg, writer), "");
  EXPECT_EQ(L.Texts(), (std::vector<std::string>{"E user abort "}));

  // A separate linker, so the error count below starts from zero.
  TFixtureLinker other;
  other.Dbg = Dir / "none.dbg";
  other.Hex = Dir / "none.hex";
  Ttvl2hex16 missing(other);
  missing.Generate();
  ASSERT_EQ(other.ErrorCount(), 1);
  // The error names the .dbg path that could not be read.
  EXPECT_NE(other.Messages[0].Text.find("none.dbg"), std::string::npos);

  // A file that exists but does not load as a .dbg file adds a second error on the same linker.
  WriteFileText(Dir / "bad.dbg", "TVX\x01");
  other.Dbg = Dir / "bad.dbg";
  Ttvl2hex16 corrupt(other);
  corrupt.Generate();
  EXPECT_EQ(other.ErrorCount(), 2);
  EXPECT_FALSE(FileExists(other.Hex));
}

TEST_F(Tvl2Hex16Test, CodeOutsideProgramMemoryIsReported) {
  TDbgBuilder dbg;
  // Word address 0x2000 lies past program memory; the message gives it in decimal, as 8192.
  dbg.Function("main", 0x2000).Instr(kPic16NOP).EndFunction();
  Ttvl2hex16 writer(L);
  EXPECT_EQ(Generate(dbg, writer), "");
  EXPECT_EQ(L.Texts(), (std::vector<std::string>{"E Code address out of program memory: 8192"}));
}

TEST(Tvl2HexOperands, DollarDistance) {
  struct Case {
    const char* Text;
    int64_t Distance;
  } cases[] = {{"$", 0}, {"$+3", 3}, {"$ + 12", 12}, {"$-2", -2}, {"$ - 7", -7}, {"$+", 0}};
  // Spaces around the sign are allowed, and a sign with no number after it counts as 0.
  for (const Case& c : cases) EXPECT_EQ(DollarDistance(c.Text), c.Distance) << c.Text;
}

}  // namespace
}  // namespace dedavi
