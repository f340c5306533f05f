// The PIC18 generator behind the front end and the optimizer, as the build wires it: small
// programs give the PIC18 forms, and the run-time library units each compile without a
// message, their inline assembly included, and define the routines generated code calls.

#include <gtest/gtest.h>

#include <algorithm>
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

TCompiledUnit CompileForPic18(const std::string& name, const std::string& text, bool lineRecords) {
  TCompiledUnit out;
  test::TOpenP18CodeGen generator;
  generator.EmitLineRecords = lineRecords;
  TDedavICompiler compiler;
  auto sink = [&](std::unique_ptr<TErrorStructure> r) { out.Messages.push_back(std::to_string(r->Line) + ": " + r->Text); };
  compiler.SetMessageSink(sink);
  generator.OnAsmMessage = sink;
  compiler.SetFamily(TFamily::Pic18);
  compiler.SetCodeGenerator(&generator);
  compiler.SetMir(std::make_unique<TMIRmachine>(std::make_unique<Toptimizer>()));
  compiler.SetUnitName(name);
  compiler.SetText("\r\n" + text);
  if (!compiler.Compile()) out.Messages.push_back("compile failed");
  for (const TTVLStructure& r : generator.Unit) {
    if (r.Kind() == rkFunctionBegin) out.Functions.insert(LowerCase(r.Strs[0]));
    if (r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction) out.Code.push_back(test::TOpenP18CodeGen::RecordText(r));
  }
  return out;
}

TCompiledUnit CompileLibraryUnit(const std::string& path, bool lineRecords = true) {
  std::string text;
  if (!ReadFileText(path, text)) return {{"cannot read " + path}, {}, {}};
  return CompileForPic18(std::filesystem::path(path).stem().string(), text, lineRecords);
}

// The run-time units only: the peripheral libraries need the preprocessor and a device's
// registers, so they are built as a project does it (tests/libraries).
TEST(Pic18Library, EveryRuntimeUnitCompilesWithoutAMessage) {
  for (const char* name : {"math.c", "math_double.c", "icall.c"}) {
    SCOPED_TRACE(name);
    const TCompiledUnit unit = CompileLibraryUnit(kLibrary + name);
    EXPECT_TRUE(unit.Messages.empty()) << unit.Messages.front();
    EXPECT_FALSE(unit.Code.empty());
    for (const std::string& line : unit.Code) EXPECT_FALSE(line.starts_with("DATA")) << line;
  }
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

// True when `part` stands in `code` as one unbroken run.
bool Contains(const test::Code& code, const test::Code& part) {
  return std::search(code.begin(), code.end(), part.begin(), part.end()) != code.end();
}

TEST(Pic18Programs, CompileToThePic18Forms) {
  struct Case {
    const char* what;
    const char* source;
    test::Code part;
  };
  const Case cases[] = {
      {"byte copy", "unsigned char x, y;\nvoid main(void)\n{\n  x = y;\n}\n", {"MOVFF _y,_x"}},
      {"byte product", "unsigned char a, b, c;\nvoid main(void)\n{\n  c = a * b;\n}\n",
       {"MOVF _a,0", "MULWF _b", "MOVFF PRODL,STACK_0"}},
      {"copy through pointers", "int a[2], b[2];\nvoid main(void)\n{\n  int *p = a;\n  int *q = b;\n  *p = *q;\n}\n",
       {"MOVFF POSTINC0,STACK_0", "MOVFF POSTINC0,STACK_0+1"}},
      {"copy through pointers, written", "int a[2], b[2];\nvoid main(void)\n{\n  int *p = a;\n  int *q = b;\n  *p = *q;\n}\n",
       {"MOVFF STACK_0,POSTINC1", "MOVFF STACK_0+1,POSTINC1"}},
      {"long sum", "long a, b;\nvoid main(void)\n{\n  a = a + b;\n}\n",
       {"MOVF _b,0", "ADDWF _a,1", "MOVF _b+1,0", "ADDWFC _a+1,1", "MOVF _b+2,0", "ADDWFC _a+2,1", "MOVF _b+3,0",
        "ADDWFC _a+3,1"}},
      {"call through a pointer", "void f(void)\n{\n}\nvoid (*fp)(void);\nvoid main(void)\n{\n  fp = f;\n  fp();\n}\n",
       {"CALL _____DoIFC"}},
      {"low-priority interrupt", "unsigned char n;\nvoid interrupt_low(void)\n{\n  if (n) return;\n  n = 1;\n}\n",
       {"GOTO L_Low_Interrupt_end"}},
  };
  for (const Case& c : cases) {
    const TCompiledUnit unit = CompileForPic18("prog", c.source, false);
    EXPECT_TRUE(unit.Messages.empty()) << c.what << ": " << unit.Messages.front();
    EXPECT_TRUE(Contains(unit.Code, c.part)) << c.what << ":\n" << ::testing::PrintToString(unit.Code);
    for (const std::string& line : unit.Code) {
      EXPECT_FALSE(line.starts_with("CALL _mul")) << c.what;
      EXPECT_FALSE(line.starts_with("INCF FSR")) << c.what;  // the pointer pairs step themselves
    }
  }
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
