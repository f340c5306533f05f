// The PIC18 run-time library units through the front end with the PIC18 generator, as the build
// compiles them: each compiles without a message, its inline assembly included, and defines
// the routines generated code calls by name.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "P18TestSupport.h"
#include "codegen/Optimizer.h"
#include "compiler/DedavICompiler.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {

const std::string kLibrary = std::string(DEDAVI_PROGRAM_DIR) + "/Uses/p18/";

struct TCompiledUnit {
  std::vector<std::string> Messages;
  std::set<std::string> Functions;  // lower case
  std::vector<std::string> Code;
};

TCompiledUnit CompileLibraryUnit(const std::string& path, bool lineRecords = true) {
  TCompiledUnit out;
  std::string text;
  if (!ReadFileText(path, text)) {
    out.Messages.push_back("cannot read " + path);
    return out;
  }
  test::TOpenP18CodeGen generator;
  generator.EmitLineRecords = lineRecords;
  TDedavICompiler compiler;
  auto sink = [&](std::unique_ptr<TErrorStructure> r) { out.Messages.push_back(std::to_string(r->Line) + ": " + r->Text); };
  compiler.SetMessageSink(sink);
  generator.OnAsmMessage = sink;
  compiler.SetFamily(TFamily::Pic18);
  compiler.SetCodeGenerator(&generator);
  compiler.SetMir(std::make_unique<TMIRmachine>(std::make_unique<Toptimizer>()));
  compiler.SetUnitName(std::filesystem::path(path).stem().string());
  compiler.SetText("\r\n" + text);
  if (!compiler.Compile()) out.Messages.push_back("compile failed");
  for (const TTVLStructure& r : generator.Unit) {
    if (r.Kind() == rkFunctionBegin) out.Functions.insert(LowerCase(r.Strs[0]));
    if (r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction) out.Code.push_back(test::TOpenP18CodeGen::RecordText(r));
  }
  return out;
}

TEST(Pic18Library, EveryUnitCompilesWithoutAMessage) {
  int units = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kLibrary)) {
    if (entry.path().extension() != ".c") continue;
    ++units;
    SCOPED_TRACE(entry.path().filename().string());
    const TCompiledUnit unit = CompileLibraryUnit(entry.path().string());
    EXPECT_TRUE(unit.Messages.empty()) << unit.Messages.front();
    EXPECT_FALSE(unit.Code.empty());
    for (const std::string& line : unit.Code) EXPECT_FALSE(line.starts_with("DATA")) << line;
  }
  EXPECT_GE(units, 3);
}

TEST(Pic18Library, DefinesEveryRoutineTheGeneratorCalls) {
  std::set<std::string> defined;
  for (const char* name : {"math.c", "math_double.c", "icall.c"})
    for (const std::string& f : CompileLibraryUnit(kLibrary + name).Functions) defined.insert(f);
  // The C names are one underscore shorter than the names called.
  for (const char* routine :
       {"_Mul_8X8_U", "_Mul_16X16_U", "_mul_32x32_u", "_Mul_8X8_S", "_Mul_16X16_S", "_mul_32x32_s", "_Div_8X8_U",
        "_Div_16X16_U", "_div_32x32_u", "_Div_8X8_S", "_div_16x16_s", "_div_32x32_s", "_mul_32x32_fp",
        "_div_32x32_fp", "_add_32x32_fp", "_sub_32x32_fp", "_compare_double", "_equals_double", "_byte2double",
        "_word2double", "_longword2double", "_int2double", "_longint2double", "_double2byte", "_double2word",
        "_double2longword", "_double2int", "_double2longint", "_____DoIFC"})
    EXPECT_TRUE(defined.count(LowerCase(std::string(routine + 1)))) << routine;
}

TEST(Pic18Library, TheIndirectCallJumpsByWritingTheProgramCounter) {
  // Each line is its own source line: the line records between them keep the moves apart.
  EXPECT_EQ(CompileLibraryUnit(kLibrary + "icall.c").Code,
            (test::Code{"MOVF STACK_2,0", "MOVWF PCLATU", "MOVF STACK_1,0", "MOVWF PCLATH", "MOVF STACK_0,0",
                        "MOVWF PCL", "RETURN"}));
  // Without them the moves fuse, but PCL cannot be written by MOVFF: its load stays a MOVF.
  EXPECT_EQ(CompileLibraryUnit(kLibrary + "icall.c", false).Code,
            (test::Code{"MOVFF STACK_2,PCLATU", "MOVFF STACK_1,PCLATH", "MOVF STACK_0,0", "MOVWF PCL", "RETURN"}));
}

}  // namespace
}  // namespace dedavi
