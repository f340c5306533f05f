// The PIC18 HEX file checked against an outside disassembler (gpdasm of gputils): every
// instruction form, written by the PIC18 writer and disassembled for a P18F452, must come back as
// the mnemonic our .asm file shows with the operands the record asked for, and the configuration
// bytes and EEPROM data must sit where the programmers look for them.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/Pic18InstructionSet.h"
#include "link/GpdasmListing.h"
#include "link/IntelHex.h"
#include "link/LinkedDbgFixture.h"
#include "link/ListExporter.h"
#include "link/Tvl2Hex18.h"
#include "project/ChildProcess.h"
#include "project/Paths.h"
#include "project/TempDir.h"

namespace dedavi {
namespace {

using test::ParseGpdasm;
using test::TDisassembled;

TEST(Tvl2Hex18Gpdasm, EveryInstructionFormDisassemblesAsWritten) {
  const std::string gpdasm = FindOnPath("gpdasm");
  if (gpdasm.empty()) GTEST_SKIP() << "gpdasm is not installed";
  test::TempDir dir;
  TFixtureLinker linker;
  // Instructions keep only the low byte of a file address, so y at 0x1A5 prints as 0xa5 and arr at
  // 0x300 as 0x00. MOVFF and LFSR keep the full address, such as 0x301 and 0x300.
  linker.Ram = {{"STATUS", 0xFD8}, {"PORTB", 0xF81}, {"x", 0x020}, {"y", 0x1A5}, {"arr", 0x300}};
  // _f at 0x220 is where function f is placed below, so CALL _f reaches real code.
  linker.Labels = {{"top", 0x0000}, {"near", 0x0080}, {"mid", 0x0800}, {"far", 0x1234}, {"_f", 0x0220}};
  // msg is found by its second field "_msg". #_msg gives the low byte of 0x7ABC (0xbc), @#_msg the
  // next byte (0x7a) and @@#_msg the byte above that (0x00).
  linker.Constants = {{"SEVEN", {7, "_SEVEN", 0x400}}, {"ONE", {1, "_ONE", 0x402}}, {"msg", {0, "_msg", 0x7ABC}}};
  linker.Dbg = dir / "prog.dbg";
  linker.Hex = dir / "prog.hex";

  // Operands gpdasm must print; branch and call targets are byte addresses.
  struct Line {
    int Opcode;
    const char* S0;
    const char* S1;
    // What S1 and S2 mean depends on the instruction. ADDWF takes destination then access bit, BSF
    // takes bit number then access bit, and CPFSEQ takes the access bit in S1.
    const char* S2;
    // Empty operands get defaults shown here: RETFIE with none prints fast bit 0x1, RETURN prints
    // 0x0.
    const char* Expected;
  } program[] = {
      {kPic18ADDWF, "x", "0", "0", "0x20, 0x0, 0x0"},     {kPic18ADDWFC, "y", "1", "1", "0xa5, 0x1, 0x1"},
      {kPic18ANDWF, "x+2", "1", "0", "0x22, 0x1, 0x0"},   {kPic18CLRF, "PORTB", "0", "", "0x81, 0x0"},
      {kPic18COMF, "x", "ONE", "0", "0x20, 0x1, 0x0"},    {kPic18CPFSEQ, "y", "1", "", "0xa5, 0x1"},
      {kPic18CPFSGT, "x", "0", "", "0x20, 0x0"},          {kPic18CPFSLT, "x", "0", "", "0x20, 0x0"},
      {kPic18DECF, "x", "F", "0", "0x20, 0x1, 0x0"},      {kPic18DECFSZ, "x", "W", "0", "0x20, 0x0, 0x0"},
      {kPic18DCFSNZ, "arr", "1", "1", "0x00, 0x1, 0x1"},  {kPic18INCF, "x", "1", "0", "0x20, 0x1, 0x0"},
      {kPic18INCFSZ, "x", "0", "0", "0x20, 0x0, 0x0"},    {kPic18INFSNZ, "x", "1", "0", "0x20, 0x1, 0x0"},
      {kPic18IORWF, "PORTB", "0", "0", "0x81, 0x0, 0x0"}, {kPic18MOVF, "y", "0", "1", "0xa5, 0x0, 0x1"},
      {kPic18MOVFF, "arr+1", "PORTB", "", "0x301, 0xf81"}, {kPic18MOVWF, "y", "1", "", "0xa5, 0x1"},
      {kPic18MULWF, "x", "0", "", "0x20, 0x0"},           {kPic18NEGF, "x", "0", "", "0x20, 0x0"},
      {kPic18RLCF, "x", "1", "0", "0x20, 0x1, 0x0"},      {kPic18RLNCF, "x", "0", "0", "0x20, 0x0, 0x0"},
      {kPic18RRCF, "x", "1", "0", "0x20, 0x1, 0x0"},      {kPic18RRNCF, "x", "0", "0", "0x20, 0x0, 0x0"},
      {kPic18SETF, "x", "0", "", "0x20, 0x0"},            {kPic18SUBFWB, "x", "1", "0", "0x20, 0x1, 0x0"},
      {kPic18SUBWF, "x", "0", "0", "0x20, 0x0, 0x0"},     {kPic18SUBWFB, "x", "1", "0", "0x20, 0x1, 0x0"},
      {kPic18SWAPF, "x", "0", "0", "0x20, 0x0, 0x0"},     {kPic18TSTFSZ, "y", "1", "", "0xa5, 0x1"},
      {kPic18XORWF, "x", "1", "0", "0x20, 0x1, 0x0"},     {kPic18BCF, "STATUS", "0", "0", "0xd8, 0x0, 0x0"},
      {kPic18BSF, "PORTB", "SEVEN", "0", "0x81, 0x7, 0x0"}, {kPic18BTFSC, "STATUS", "2", "0", "0xd8, 0x2, 0x0"},
      {kPic18BTFSS, "y", "5", "1", "0xa5, 0x5, 0x1"},     {kPic18BTG, "x", "3", "0", "0x20, 0x3, 0x0"},
      {kPic18BC, "near", "", "", "0x000080"},             {kPic18BN, "top", "", "", "0x000000"},
      {kPic18BNC, "near", "", "", "0x000080"},            {kPic18BNN, "near", "", "", "0x000080"},
      {kPic18BNOV, "near", "", "", "0x000080"},           {kPic18BNZ, "$+1", "", "", "0x000056"},
      {kPic18BOV, "$-2", "", "", "0x000052"},             {kPic18BRA, "mid", "", "", "0x000800"},
      {kPic18BZ, "$", "", "", "0x00005a"},                {kPic18CALL, "_f", "", "", "0x000220, 0x0"},
      {kPic18CALL, "0x1000", "1", "", "0x001000, 0x1"},   {kPic18CLRWDT, "", "", "", ""},
      {kPic18DAW, "", "", "", ""},                        {kPic18GOTO, "far", "", "", "0x001234"},
      {kPic18GOTO, "$-1", "", "", "0x000068"},            {kPic18NOP, "", "", "", ""},
      {kPic18POP, "", "", "", ""},                        {kPic18PUSH, "", "", "", ""},
      {kPic18RCALL, "top", "", "", "0x000000"},           {kPic18RESET, "", "", "", ""},
      {kPic18RETFIE, "", "", "", "0x1"},                  {kPic18RETFIE, "0", "", "", "0x0"},
      {kPic18RETLW, "SEVEN", "", "", "0x07"},             {kPic18RETURN, "", "", "", "0x0"},
      {kPic18RETURN, "1", "", "", "0x1"},                 {kPic18SLEEP, "", "", "", ""},
      {kPic18ADDLW, "@y", "", "", "0x01"},                {kPic18ANDLW, "0x0F", "", "", "0x0f"},
      {kPic18IORLW, "SEVEN", "", "", "0x07"},             {kPic18LFSR, "2", "arr", "", "0x2, 0x300"},
      {kPic18LFSR, "0", "0x5FF", "", "0x0, 0x5ff"},       {kPic18MOVLB, "5", "", "", "0x5"},
      {kPic18MOVLW, "#_msg", "", "", "0xbc"},             {kPic18MOVLW, "@#_msg", "", "", "0x7a"},
      {kPic18MOVLW, "@@#_msg", "", "", "0x00"},           {kPic18MOVLW, "-1", "", "", "0xff"},
      {kPic18MULLW, "200", "", "", "0xc8"},               {kPic18RETLW2, "0x41", "", "", "0x41"},
      {kPic18SUBLW, "x", "", "", "0x20"},                 {kPic18XORLW, "0x80", "", "", "0x80"},
      {kPic18TBLRD, "", "", "", ""},                      {kPic18TBLRDPostInc, "", "", "", ""},
      {kPic18TBLRDPostDec, "", "", "", ""},               {kPic18TBLRDPreInc, "", "", "", ""},
      {kPic18TBLWT, "", "", "", ""},                      {kPic18TBLWTPostInc, "", "", "", ""},
      {kPic18TBLWTPostDec, "", "", "", ""},               {kPic18TBLWTPreInc, "", "", "", ""},
  };
  // Every opcode of the table appears at least once.
  std::vector<bool> seen(kPic18OpcodeCount + 1);
  // Opcodes run from 1 to kPic18OpcodeCount, so index 0 of seen is never set or checked.
  for (const Line& l : program) seen[static_cast<size_t>(l.Opcode)] = true;
  // An opcode added to the instruction set without a row in program makes this check fail.
  for (int op = 1; op <= kPic18OpcodeCount; ++op) EXPECT_TRUE(seen[static_cast<size_t>(op)]) << op;

  // Built for the P18F452, the part gpdasm is told to disassemble for below.
  TDbgBuilder dbg("P18F452");
  dbg.Function("main", 0);
  // The last argument is the size in bytes, two per word, so two-word forms such as MOVFF, CALL,
  // GOTO and LFSR move the next address on by 4.
  for (const Line& l : program) dbg.Instr(l.Opcode, l.S0, l.S1, l.S2, 2 * Pic18Instruction(l.Opcode)->Words);
  dbg.EndFunction();
  dbg.Function("f", 0x220).Instr(kPic18RETURN, "", "", "", 2).EndFunction();  // leaves erased words between
  ASSERT_TRUE(dbg.Save(linker.Dbg));

  Ttvl2hex18 writer(linker);
  // Three configuration bytes at separate addresses. 0x300000 and 0x300003 to 0x300005 are left
  // out, to show that only the given bytes are written.
  writer.ConfigWords = {{"CONFIG1H", 0x300001, 0x22}, {"CONFIG2L", 0x300002, 0x0F}, {"CONFIG4L", 0x300006, 0x81}};
  writer.UseEeprom = true;
  // 20 bytes, 0xA0 to 0xB3, checked one by one from 0xF00000 below.
  for (int i = 0; i < 20; ++i) writer.EepromData.push_back(static_cast<uint8_t>(0xA0 + i));
  writer.Generate();
  // The message after the assertion is only built when it fails, so Texts()[0] is read only when
  // an error exists.
  ASSERT_EQ(linker.ErrorCount(), 0) << linker.Texts()[0];

  TListExporter exporter;
  exporter.DbgPath = linker.Dbg;
  // Exporting the .lst also writes prog.asm, whose lines AddressMap indexes.
  ASSERT_EQ(exporter.Export(dir / "prog.lst"), 0);
  const std::vector<std::string> asmLines = SplitLines(dir.Read("prog.asm"));

  TChildProcessOptions options;
  options.OutputFile = dir / "dis.txt";
  const TChildResult run = RunChildProcess({gpdasm, "-p", "p18f452", linker.Hex}, options);
  ASSERT_EQ(run.Status, TChildStatus::Exited) << run.Error;
  ASSERT_EQ(run.ExitCode, 0) << dir.Read("dis.txt");
  // Keyed by byte address, the same unit AddressMap gives.
  const std::map<int32_t, TDisassembled> dis = ParseGpdasm(dir.Read("dis.txt"));

  // Every instruction of our .asm file: "$AAAA\t$WWWW[\tWWWW]\t\t\tMNEMONIC\toperands".
  ASSERT_EQ(exporter.AddressMap.size(), std::size(program) + 1);
  // Only the program rows: the last AddressMap entry is f's RETURN, which has no Expected text.
  for (size_t i = 0; i < std::size(program); ++i) {
    const auto [address, lineIndex] = exporter.AddressMap[i];
    const std::string& line = asmLines[static_cast<size_t>(lineIndex)];
    // Characters 7 to 10 are the first word after "$AAAA\t$", so for two-word forms only the first
    // word is compared.
    const uint16_t ourWord = static_cast<uint16_t>(std::stoi(line.substr(7, 4), nullptr, 16));
    const size_t text = line.find("\t\t\t") + 3;
    const std::string ourMnemonic = line.substr(text, line.find('\t', text) - text);
    auto it = dis.find(address);
    ASSERT_NE(it, dis.end()) << line;
    EXPECT_EQ(it->second.Word, ourWord) << line;
    EXPECT_EQ(it->second.Mnemonic, ourMnemonic) << line;
    EXPECT_EQ(it->second.Operands, program[i].Expected) << line;
  }
  // From the word after the last program instruction up to f at 0x220, each word gpdasm lists must
  // be the erased 0xFFFF.
  for (int32_t a = exporter.AddressMap[std::size(program) - 1].first + 2; a < 0x220; a += 2)
    if (dis.count(a)) {
      EXPECT_EQ(dis.at(a).Word, 0xFFFF) << a;
    }

  // Configuration bytes at their own addresses, EEPROM data from 0xF00000, a short last line kept.
  TIntelHexImage image;
  std::string error;
  ASSERT_TRUE(LoadIntelHexFile(linker.Hex, image, error)) << error;
  // Configuration bytes that were not given stay out of the image rather than being filled.
  EXPECT_FALSE(image.Contains(0x300000));
  EXPECT_EQ(image.ByteAt(0x300001), 0x22);
  EXPECT_EQ(image.ByteAt(0x300002), 0x0F);
  EXPECT_FALSE(image.Contains(0x300003));
  EXPECT_EQ(image.ByteAt(0x300006), 0x81);
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(image.ByteAt(0xF00000 + i), 0xA0 + i) << i;
  // Nothing is padded after the 20th EEPROM byte.
  EXPECT_FALSE(image.Contains(0xF00000 + 20));
}

}  // namespace
}  // namespace dedavi
