// Finishing a unit: hidden interrupt context locals, the unit initialisation functions and the
// records the front end writes around the generated code.

#include <gtest/gtest.h>

#include <algorithm>

#include "CompileText.h"
#include "compiler/TVLRecordKinds.h"

namespace dedavi {
namespace {

using testing::CompileText;

std::vector<std::string> LocalNames(const TIntermObj* function) {
  std::vector<std::string> names;
  for (const TIntermObj* local : function->Locals) names.push_back(local->Ident);
  return names;
}

bool Calls(const TIntermObj* function, const std::string& callee) {
  return std::find(function->Callees.begin(), function->Callees.end(), callee) != function->Callees.end();
}

TEST(StatementsUnit, InitializedGlobalGivesGlobalIniThatMainCalls) {
  CompileText compiled("int x = 5;\nvoid main(void)\n{\n  x = 1;\n}\n");
  ASSERT_EQ(compiled.Compiler.ErrorCount(), 0) << compiled.All();
  TIntermObj* init = compiled.Function("GlobalInimain");
  ASSERT_NE(init, nullptr);
  EXPECT_TRUE(Calls(compiled.Function("main"), "GlobalInimain"));
  EXPECT_EQ(compiled.Function("Static?Inimain"), nullptr) << "no static locals with values";
  // Its body is empty: the generator fills in the stores.
  TMIRmachine& mir = compiled.Compiler.Mir();
  ASSERT_GE(mir.Count(), 2);
  EXPECT_EQ(mir[mir.Count() - 2]->Kind, mkBegin);
  EXPECT_EQ(mir[mir.Count() - 2]->Src1, init);
  EXPECT_EQ(mir[mir.Count() - 1]->Kind, mkEnd);
  EXPECT_EQ(mir[mir.Count() - 2]->Line, 1) << "the first initialized variable's line";
}

TEST(StatementsUnit, StaticLocalsWithValuesNameTheirFunctions) {
  CompileText compiled(
      "void count(void)\n{\n  static char n = 3;\n  n = 4;\n}\n"
      "void other(void)\n{\n  static char m;\n  m = 1;\n}\n"
      "void main(void)\n{\n}\n");
  ASSERT_EQ(compiled.Compiler.ErrorCount(), 0) << compiled.All();
  TIntermObj* statics = compiled.Function("Static?Inimain");
  ASSERT_NE(statics, nullptr);
  EXPECT_EQ(statics->Callees, std::vector<std::string>{"count"});
  EXPECT_NE(compiled.Function("GlobalInimain"), nullptr);
}

TEST(StatementsUnit, NothingToInitializeGivesNoInitFunctions) {
  // Read-only data lives in program memory: no stores at start-up.
  CompileText compiled("const char table[2] = {1, 2};\nchar x;\nvoid main(void)\n{\n}\n");
  ASSERT_EQ(compiled.Compiler.ErrorCount(), 0) << compiled.All();
  EXPECT_EQ(compiled.Function("GlobalInimain"), nullptr);
  EXPECT_TRUE(compiled.Function("main")->Callees.empty());
}

TEST(StatementsUnit, InterruptRoutinesGetTheirContextLocals) {
  struct Case {
    TFamily Family;
    const char* Source;
    const char* Routine;
    std::vector<std::string> Locals;
  };
  const Case cases[] = {
      {TFamily::Pic16, "void interrupt(void)\n{\n}\n", "interrupt", {"?saveFSR", "?saveSTATUS", "?savePCLATH"}},
      {TFamily::Pic18, "void interrupt(void)\n{\n}\n", "interrupt", {"?saveFSR0", "?saveFSR1"}},
      {TFamily::Pic18, "void interrupt_low(void)\n{\n}\n", "interrupt_low",
       {"?Low_saveWERG", "?Low_saveSTATUS", "?Low_saveBSR", "?Low_saveFSR0", "?Low_saveFSR1"}},
      // On PIC16 only "interrupt" is an interrupt routine.
      {TFamily::Pic16, "void interrupt_low(void)\n{\n}\n", "interrupt_low", {}},
      // Switched off by the pragma.
      {TFamily::Pic16, "#pragma disablecontexsaving\nvoid interrupt(void)\n{\n}\n", "interrupt", {}},
  };
  for (const Case& c : cases) {
    CompileText compiled(c.Source, c.Family);
    ASSERT_EQ(compiled.Compiler.ErrorCount(), 0) << c.Source << compiled.All();
    TIntermObj* routine = compiled.Function(c.Routine);
    ASSERT_NE(routine, nullptr) << c.Source;
    EXPECT_EQ(LocalNames(routine), c.Locals) << c.Source;
    for (const TIntermObj* local : routine->Locals) {
      EXPECT_EQ(local->AsmName, local->Ident);
      EXPECT_EQ(local->Storage, skRam);
      EXPECT_EQ(local->Owner, routine);
      EXPECT_EQ(compiled.Size(const_cast<TIntermObj*>(local)), local->Ident.find("FSR0") != std::string::npos ||
                                                                       local->Ident.find("FSR1") != std::string::npos
                                                                   ? 2
                                                                   : 1)
          << local->Ident;
    }
  }
}

// The front end's records frame whatever the generator wrote: the head first, the clock last,
// the call graph with a "nil" edge for a function that calls nothing.
TEST(StatementsUnit, RecordsFrameTheUnit) {
  CompileText compiled(
      "int x = 5;\nint twice(int v)\n{\n  return v;\n}\n"
      "void main(void)\n{\n  char local;\n  local = 2;\n  x = local;\n}\n");
  ASSERT_EQ(compiled.Compiler.ErrorCount(), 0) << compiled.All();
  const TNewTVLFile& unit = compiled.Compiler.UnitRecords();
  ASSERT_GE(unit.Count(), 4u);
  EXPECT_EQ(unit[0].Kind(), rkFileDate);
  EXPECT_EQ(unit[1].Kind(), rkSourceName);
  EXPECT_EQ(unit[1].Strs[0], "main.c");
  EXPECT_EQ(unit[2].Kind(), rkDevice);
  EXPECT_EQ(unit.Last().Kind(), rkClockDependency);
  EXPECT_EQ(unit.Last().Strs[1], "zzz");

  std::vector<std::string> functions, edges, variables;
  for (const TTVLStructure& r : unit) {
    if (r.Kind() == rkFunction) functions.push_back(r.Strs[0] + "#" + std::to_string(r.Ints[3]));
    if (r.Kind() == rkCall) edges.push_back(r.Strs[0] + "->" + r.Strs[2] + "@" + r.Strs[3]);
    if (r.Kind() == rkVariable)
      variables.push_back(r.Strs[0] + ":" + std::to_string(r.Ints[3]) + ":" + std::to_string(r.Ints[4]) + ":" + r.Strs[3]);
  }
  EXPECT_EQ(functions, (std::vector<std::string>{"twice#0", "main#1", "GlobalInimain#2"}));
  // Newest first: written for twice, main, GlobalIni in that order.
  EXPECT_EQ(edges, (std::vector<std::string>{"GlobalInimain->nil@", "main->GlobalInimain@main.c", "twice->nil@"}));
  // Parameters (scope 1, with their position), then locals (scope 0), then globals (scope 2).
  EXPECT_EQ(variables, (std::vector<std::string>{"v:0:1:0", "local:1:0:", "x:-1:2:"}));
}

// PIC18 places read-only aggregates from their records: a sizeless one is an error at its
// declaration, one without values becomes zeros with a hint.
TEST(StatementsUnit, Pic18ReadOnlyAggregatesNeedSizeAndValues) {
  CompileText compiled("const char blank[3];\nconst char none[];\nvoid main(void)\n{\n}\n", TFamily::Pic18);
  const TErrorStructure* hint = compiled.Find("const uninitialized:  blank");
  ASSERT_NE(hint, nullptr) << compiled.All();
  EXPECT_EQ(hint->Kind, mkHint);
  EXPECT_EQ(compiled.Global("blank")->InitBytes, (std::vector<uint8_t>{0, 0, 0}));
  const TErrorStructure* error = compiled.Find("const not defined:  none");
  ASSERT_NE(error, nullptr) << compiled.All();
  EXPECT_EQ(error->Kind, mkError);
  EXPECT_EQ(error->Line, 2);
  EXPECT_GT(compiled.Compiler.ErrorCount(), 0);

  CompileText pic16("const char none[];\nvoid main(void)\n{\n}\n");
  EXPECT_EQ(pic16.Compiler.ErrorCount(), 0) << pic16.All();
}

}  // namespace
}  // namespace dedavi
