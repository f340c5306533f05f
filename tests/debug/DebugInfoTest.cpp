// Loading the linked debug information: records indexed by program counter, fillers for holes,
// second code words, the file table, variables with their types, the code lines; and what a
// malformed file does.

#include "debug/DebugInfo.h"

#include <gtest/gtest.h>

#include "DbgProgram.h"
#include "compiler/IntermObj.h"
#include "compiler/TVLRecordKinds.h"
#include "debug/Pic16Simulator.h"
#include "project/BuildTestFolder.h"

namespace dedavi {
namespace {

using test::TBuildTestFolder;

std::unique_ptr<TPic16Simulator> LoadedSimulator(const TDbgBuilder& b, TBuildTestFolder& dir, bool* ok = nullptr) {
  const std::string path = dir.Path("prog.dbg");
  EXPECT_TRUE(b.Save(path));
  auto sim = std::make_unique<TPic16Simulator>(test::Pic16F877ALayout());
  const bool loaded = sim->LoadDebugInfo(path);
  if (ok) *ok = loaded;
  return sim;
}

TEST(DebugInfo, CounterProgramIsIndexedByProgramCounterWithFillersInItsHole) {
  TBuildTestFolder dir;
  TDbgBuilder b = test::CounterProgram();
  b.File.Insert(1, rkReserved10002);
  auto sim = LoadedSimulator(b, dir);
  EXPECT_EQ(sim->DeviceName, "P16F877A");
  EXPECT_FALSE(sim->IcdBuild);
  EXPECT_EQ(sim->FileNames, (std::vector<std::string>{"main.c", "sub.c"}));
  ASSERT_EQ(sim->Records.size(), 11u);
  for (size_t pc = 0; pc < sim->Records.size(); ++pc) EXPECT_EQ(sim->Records[pc].Address, static_cast<int>(pc));
  for (size_t hole : {6u, 7u}) {
    const TCodeRecord& filler = sim->Records[hole];
    EXPECT_EQ(filler.Kind, 0);
    EXPECT_EQ(filler.Opcode, 0);
    EXPECT_EQ(filler.FileIndex, 1);
    EXPECT_EQ(filler.Operands[0], "nop");
    EXPECT_EQ(filler.CodeWord, "0000");
  }
  EXPECT_EQ(sim->Records[3].Operands[0], "8");
  EXPECT_EQ(sim->Records[3].Line, 4);
  EXPECT_EQ(sim->Records[9].FileIndex, 1);
  EXPECT_EQ(sim->Records[9].Line, 10);
  EXPECT_EQ(sim->Records[9].CodeWord, "00A1");

  const std::vector<TCodeLine> lines = {{"main.c", 2}, {"main.c", 3}, {"main.c", 4}, {"main.c", 5},
                                        {"main.c", 6}, {"sub.c", 10}, {"sub.c", 11}};
  EXPECT_EQ(sim->CodeLines, lines);

  ASSERT_EQ(sim->Variables.size(), 3u);
  const TWatchClass& y = *sim->Variables.at("F_Y");  // keys compare without case
  EXPECT_EQ(y.Name, "y");
  EXPECT_EQ(y.Key, "f_y");
  EXPECT_EQ(y.Function, "f");
  EXPECT_EQ(y.Address, 0x21);
  EXPECT_EQ(y.RawAddress, 0x21);
  EXPECT_EQ(y.Size, 1);
  EXPECT_EQ(y.TypeInfo, nullptr);
  EXPECT_EQ(sim->Variables.at("_n")->Kind, tcInt);
  EXPECT_EQ(sim->Variables.at("_n")->Size, 2);
}

TEST(DebugInfo, RecordsOutOfOrderAreSortedAndALaterWordAtAnAddressWins) {
  TDbgBuilder b("P16F628A", true);
  b.Function("late", 4).Line("a.c", 9, 0);
  test::Code(b, "nop");
  b.At(0).Function("main", 0).Line("a.c", 1, 0);
  test::Code(b, "goto 4");
  b.At(4).Line("a.c", 2, 0);
  test::Code(b, "clrw");  // the same address again
  b.SourceFile(0, "a.c");
  TBuildTestFolder dir;
  auto sim = LoadedSimulator(b, dir);
  EXPECT_TRUE(sim->IcdBuild);
  EXPECT_EQ(sim->DeviceName, "P16F628A");
  ASSERT_EQ(sim->Records.size(), 5u);
  EXPECT_EQ(sim->Records[0].CodeWord, "2804");
  EXPECT_EQ(sim->Records[4].CodeWord, "0100");
  EXPECT_EQ(sim->Records[4].Line, 2);
  EXPECT_EQ(sim->Records[2].CodeWord, "0000");
}

// PIC18: record index = byte address / 2; a two-word instruction (its words separated by a tab)
// gets a NOP record for its second word, and a separate second code word a data record.
TEST(DebugInfo, ByteAddressedCodeGivesSecondWordsARecordOfTheirOwn) {
  TDbgBuilder b("P18F452");
  b.Function("main", 0).Line("m.c", 7, 0);
  b.Instr(49, "main", "", "", 4);  // GOTO
  b.File.Last().Strs[5] = "EF00\tF000";
  b.Instr(64, "1", "", "", 2);
  b.File.Last().Strs[5] = "0E01";
  b.File.Last().Strs[6] = "1234";
  b.Instr(50, "", "", "", 2);
  b.File.Last().Strs[5] = "0000";
  b.SourceFile(0, "m.c");
  TIntermObjOwner types;
  TDebugInfo info = NormaliseDebugInfo(b.File, true, types);
  ASSERT_EQ(info.Records.size(), 4u);
  EXPECT_EQ(info.Records[1].Kind, rkInstruction);
  EXPECT_EQ(info.Records[1].Address, 2);
  EXPECT_EQ(info.Records[1].Operands[0], "nop");
  EXPECT_EQ(info.Records[1].Line, 7);
  EXPECT_EQ(info.Records[2].CodeWord, "0E01");
  // The second code word of MOVLW at 4 lands at 6 and is then overwritten by the NOP there.
  EXPECT_EQ(info.Records[3].Address, 6);
  EXPECT_EQ(info.Records[3].CodeWord, "0000");
  for (size_t i = 0; i < info.Records.size(); ++i) EXPECT_EQ(info.Records[i].Address, static_cast<int>(2 * i));
}

// An array variable takes its type from the type record that follows it; a scalar has none.
TEST(DebugInfo, StructuredVariablesGetTheirTypeDescription) {
  TDbgBuilder b = test::CounterProgram();
  b.Variable("buf", "_buf", 0x30, 4);
  b.File.Last().Ints[1] = tcArray;
  TTVLStructure& var = b.File.Add(rkVariable);
  var.Ints[1] = TVLType::Array;
  var.Ints[3] = -1;
  var.Ints[4] = TVLScope::Global;
  var.Ints[6] = 0x30;
  var.Strs[0] = "buf";
  var.Strs[2] = "_buf";
  TTVLStructure& dims = b.File.Add(rkDerivedType);
  dims.Ints[1] = 4;
  dims.Ints[2] = 4;
  b.File.Add(rkType).Ints[1] = TVLType::UChar;
  TTVLStructure& scalar = b.File.Add(rkVariable);  // a scalar's type record changes nothing
  scalar.Ints[1] = TVLType::UChar;
  scalar.Strs[2] = "_x";
  b.SourceFile(0, "main.c").SourceFile(1, "sub.c");
  TIntermObjOwner types;
  TDebugInfo info = NormaliseDebugInfo(b.File, false, types);
  ASSERT_TRUE(info.Variables.count("_buf"));
  const TIntermObj* type = info.Variables.at("_buf")->TypeInfo;
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->TypeCode, tcArray);
  ASSERT_FALSE(type->Dims.empty());
  EXPECT_EQ(type->Dims[0], 4);
  EXPECT_EQ(info.Variables.at("_x")->TypeInfo, nullptr);
  EXPECT_TRUE(info.Problems.empty()) << info.Problems.front();
}

TEST(DebugInfo, MalformedInputLosesNothingAndNeverAllocatesForNonsense) {
  TBuildTestFolder dir;
  auto sim = LoadedSimulator(test::CounterProgram(), dir);
  ASSERT_EQ(sim->Records.size(), 11u);
  // A missing file changes nothing.
  EXPECT_TRUE(sim->LoadDebugInfo(dir.Root + "absent.dbg"));
  EXPECT_EQ(sim->Records.size(), 11u);
  // A file that is not debug information is reported.
  bool ok = true;
  dir.Write("text.dbg", "hello");
  EXPECT_FALSE(sim->LoadDebugInfo(dir.Root + "text.dbg"));
  EXPECT_FALSE(sim->LoadProblem().empty());
  EXPECT_TRUE(sim->Records.empty());

  // An instruction at an absurd address and a second variable with a taken key are left out.
  TDbgBuilder b = test::CounterProgram();
  b.At(0x7FFFFFF0);
  test::Code(b, "nop");
  b.At(-3);
  test::Code(b, "nop");
  b.Variable("x again", "_x", 0x40);
  TIntermObjOwner types;
  TDebugInfo info = NormaliseDebugInfo(b.File, false, types);
  EXPECT_EQ(info.Records.size(), 11u);
  EXPECT_EQ(info.Variables.at("_x")->Address, 0x20);
  EXPECT_EQ(info.Problems.size(), 3u);

  // A file cut in the middle keeps the records before the cut.
  std::string image = test::CounterProgram().File.Encode();
  dir.Write("cut.dbg", image.substr(0, image.size() / 2));
  sim = LoadedSimulator(test::CounterProgram(), dir, &ok);
  EXPECT_FALSE(sim->LoadDebugInfo(dir.Root + "cut.dbg"));
  EXPECT_FALSE(sim->Records.empty());
  EXPECT_TRUE(sim->FileNames.empty());  // the file table was at the end
}

// The program's own STATUS variable is where the simulator reads the bank bits.
TEST(DebugInfo, ProgramStatusVariableMovesTheBankBits) {
  TDbgBuilder b = test::CounterProgram();
  b.Variable("STATUS", "STATUS", 0x83);
  TBuildTestFolder dir;
  auto sim = LoadedSimulator(b, dir);
  EXPECT_EQ(sim->StatusAddress(), 0x83u);
}

}  // namespace
}  // namespace dedavi
