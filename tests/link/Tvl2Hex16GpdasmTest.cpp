// The PIC16 HEX file checked against an outside disassembler (gpdasm of gputils): every word of a
// program using each instruction and operand form must disassemble to the mnemonic our .asm file
// shows at that address, and the configuration word and EEPROM bytes must sit where the
// programmers look for them.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/Pic16InstructionSet.h"
#include "link/GpdasmListing.h"
#include "link/IntelHex.h"
#include "link/LinkedDbgFixture.h"
#include "link/ListExporter.h"
#include "link/Tvl2Hex16.h"
#include "project/ChildProcess.h"
#include "project/Paths.h"
#include "project/TempDir.h"

namespace dedavi {
namespace {

using test::ParseGpdasm;
using test::TDisassembled;

TEST(Tvl2Hex16Gpdasm, EveryInstructionDisassemblesAsOurAsmSaysIt) {
  const std::string gpdasm = FindOnPath("gpdasm");
  if (gpdasm.empty()) GTEST_SKIP() << "gpdasm is not installed";
  test::TempDir dir;
  TFixtureLinker linker;
  linker.Ram = {{"STATUS", 3}, {"PORTB", 6}, {"x", 0x20}, {"big", 0x1A5}};
  linker.Labels = {{"loop", 2}, {"far", 0x7F0}};
  linker.Constants = {{"SEVEN", {7, "_SEVEN", 0x100}}, {"ZERO", {0, "_ZERO", 0x101}}};
  linker.Functions = {{"table__msg", 0x0345}};
  linker.Dbg = dir / "prog.dbg";
  linker.Hex = dir / "prog.hex";

  // Operand value gpdasm must print for each instruction, in program order.
  struct Line {
    int Opcode;
    const char* S0;
    const char* S1;
    const char* Expected;
  } program[] = {
      {kPic16ADDWF, "x", "0", "0x20, 0x0"},      {kPic16ANDWF, "big", "1", "0x25, 0x1"},
      {kPic16CLRF, "x+1", "", "0x21"},           {kPic16CLRW, "", "", ""},
      {kPic16COMF, "x", "ZERO", "0x20, 0x0"},    {kPic16DECF, "x", "", "0x20, 0x1"},
      {kPic16DECFSZ, "x", "W", "0x20, 0x0"},     {kPic16INCF, "x", "F", "0x20, 0x1"},
      {kPic16INCFSZ, "x", "1", "0x20, 0x1"},     {kPic16IORWF, "PORTB", "0", "0x06, 0x0"},
      {kPic16MOVF, "x+3", "1", "0x23, 0x1"},     {kPic16MOVWF, "PORTB", "", "0x06"},
      {kPic16NOP, "", "", ""},                   {kPic16RLF, "x", "1", "0x20, 0x1"},
      {kPic16RRF, "x", "0", "0x20, 0x0"},        {kPic16SUBWF, "x", "1", "0x20, 0x1"},
      {kPic16SWAPF, "x", "0", "0x20, 0x0"},      {kPic16XORWF, "x", "1", "0x20, 0x1"},
      {kPic16BCF, "STATUS", "5", "0x03, 0x5"},   {kPic16BSF, "PORTB", "SEVEN", "0x06, 0x7"},
      {kPic16BTFSC, "STATUS", "0", "0x03, 0x0"}, {kPic16BTFSS, "x", "", "0x20, 0x1"},
      {kPic16ADDLW, "#msg", "", "0x45"},         {kPic16ANDLW, "0x0F", "", "0x0f"},
      {kPic16CALL, "far", "", "0x07f0"},          {kPic16CALL, "0x12", "", "0x0012"},
      {kPic16CLRWDT, "", "", ""},                {kPic16GOTO, "loop", "", "0x0002"},
      {kPic16GOTO, "$-1", "", "0x001b"},           {kPic16IORLW, "SEVEN", "", "0x07"},
      {kPic16MOVLW, "@#msg", "", "0x03"},        {kPic16MOVLW, "300", "", "0x2c"},
      {kPic16RETFIE, "", "", ""},                {kPic16RETLW, "#msg+2", "", "0x47"},
      {kPic16RETURN, "", "", ""},                {kPic16SLEEP, "", "", ""},
      {kPic16SUBLW, "200", "", "0xc8"},          {kPic16XORLW, "x", "", "0x20"},
  };
  TDbgBuilder dbg;
  dbg.Function("main", 0);
  for (const Line& l : program) dbg.Instr(l.Opcode, l.S0, l.S1);
  dbg.EndFunction();
  dbg.Function("tail", 0x40).Instr(kPic16RETURN).EndFunction();  // leaves a gap of erased words
  ASSERT_TRUE(dbg.Save(linker.Dbg));

  Ttvl2hex16 writer(linker);
  writer.ConfigWords = {{"CONFIG", 0x2007, 0x3F72}};
  writer.UseEeprom = true;
  for (int i = 0; i < 16; ++i) writer.EepromData.push_back(static_cast<uint8_t>(0xA0 + i));
  writer.Generate();
  ASSERT_EQ(linker.ErrorCount(), 0) << linker.Texts()[0];

  TListExporter exporter;
  exporter.DbgPath = linker.Dbg;
  ASSERT_EQ(exporter.Export(dir / "prog.lst"), 0);
  const std::vector<std::string> asmLines = SplitLines(dir.Read("prog.asm"));

  TChildProcessOptions options;
  options.OutputFile = dir / "dis.txt";
  const TChildResult run = RunChildProcess({gpdasm, "-p", "p16f877a", linker.Hex}, options);
  ASSERT_EQ(run.Status, TChildStatus::Exited) << run.Error;
  ASSERT_EQ(run.ExitCode, 0) << dir.Read("dis.txt");
  const std::map<int32_t, TDisassembled> dis = ParseGpdasm(dir.Read("dis.txt"));

  // Every instruction of our .asm file: "$AAAA\t$WWWW\t\t\tMNEMONIC\toperands".
  ASSERT_EQ(exporter.AddressMap.size(), std::size(program) + 1);
  for (size_t i = 0; i < exporter.AddressMap.size(); ++i) {
    const auto [address, lineIndex] = exporter.AddressMap[i];
    const std::string& line = asmLines[static_cast<size_t>(lineIndex)];
    const uint16_t ourWord = static_cast<uint16_t>(std::stoi(line.substr(7, 4), nullptr, 16));
    const std::string ourMnemonic = line.substr(line.find("\t\t\t") + 3, line.find('\t', line.find("\t\t\t") + 3) - line.find("\t\t\t") - 3);
    auto it = dis.find(address);
    ASSERT_NE(it, dis.end()) << line;
    EXPECT_EQ(it->second.Word, ourWord) << line;
    if (ourWord == 0x0100) {
      // CLRW leaves bits 0..6 free; gputils knows only its 0x0103 form and shows ours as data.
      EXPECT_EQ(ourMnemonic, "CLRW");
      EXPECT_EQ(it->second.Mnemonic, "DW");
      continue;
    }
    EXPECT_EQ(it->second.Mnemonic, ourMnemonic) << line;
    if (i < std::size(program)) {
      EXPECT_EQ(it->second.Operands, program[i].Expected) << line;
    }
  }
  // The gap between the two functions is erased program memory.
  for (int32_t a = static_cast<int32_t>(std::size(program)); a < 0x40; ++a)
    if (dis.count(a)) {
      EXPECT_EQ(dis.at(a).Word, 0x3FFF) << a;
    }

  // Configuration word and EEPROM data where device programmers expect them.
  TIntelHexImage image;
  std::string error;
  ASSERT_TRUE(LoadIntelHexFile(linker.Hex, image, error)) << error;
  EXPECT_EQ(image.WordAt(0x2007), std::optional<uint16_t>(0x3F72));
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(image.WordAt(0x2100 + i), std::optional<uint16_t>(0xA0 + i)) << i;
  EXPECT_EQ(image.WordAt(0x2110), std::nullopt);
  EXPECT_EQ(image.WordAt(0x41), std::optional<uint16_t>(0x3FFF));  // the last line's filler
  EXPECT_EQ(image.WordAt(0x48), std::nullopt);
}

}  // namespace
}  // namespace dedavi
