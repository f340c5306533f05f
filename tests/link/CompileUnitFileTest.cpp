// The front end with the PIC16 generator and the rewriting optimizer, as the build wires it:
// a compiled unit lands beside its source, and a cancelled compile leaves none.

#include <gtest/gtest.h>

#include <filesystem>

#include "codegen/Optimizer.h"
#include "codegen/P16CodeGen.h"
#include "compiler/DedavICompiler.h"
#include "compiler/TVLRecordKinds.h"
#include "project/BuildTestFolder.h"
#include "project/ProjectInfo.h"

namespace dedavi {
namespace {

struct WiredCompiler {
  test::TBuildTestFolder Dir;
  TProjectInfo Project;
  TP16CodeGen Generator;
  TDedavICompiler Compiler;
  std::vector<TErrorStructure> Messages;

  WiredCompiler() {
    Project.DeviceName = "P16F877A";
    Project.DeviceClock = 20;
    Project.LastCompiledFile = Dir.Write("prog.c", "");
    Compiler.SetCodeGenerator(&Generator);
    Compiler.SetMir(std::make_unique<TMIRmachine>(std::make_unique<Toptimizer>()));
    Compiler.SetProject(&Project);
    Compiler.SetMessageSink([this](std::unique_ptr<TErrorStructure> r) { Messages.push_back(*r); });
  }
  bool Compile(const std::string& text) {
    Compiler.Reset();
    Compiler.SetUnitName("prog");
    Compiler.SetText("\r\n" + text);
    return Compiler.Compile();
  }
  std::string UnitPath() const { return Dir.Path("prog.tvl"); }
};

TEST(CompileUnitFile, FinishedUnitIsSavedBesideTheSource) {
  WiredCompiler w;
  ASSERT_TRUE(w.Compile("char x = 3;\nvoid main(void)\n{\n  while (x) x = 0;\n}\n"));
  ASSERT_TRUE(std::filesystem::exists(w.UnitPath()));
  TNewTVLFile unit;
  ASSERT_EQ(unit.LoadFromFile(w.UnitPath()), 0);
  ASSERT_GE(unit.Count(), 4u);
  EXPECT_EQ(unit[0].Kind(), rkFileDate);
  EXPECT_EQ(unit[1].Strs[0], "prog.c");
  EXPECT_EQ(unit[2].Strs[0], "P16F877A");
  EXPECT_EQ(unit.Last().Kind(), rkClockDependency);

  // The generator's code sits between the symbols and the clock: main with its loop labels,
  // and the initialisation function that main calls.
  std::vector<std::string> begun, labels;
  for (const TTVLStructure& r : unit) {
    if (r.Kind() == rkFunctionBegin) begun.push_back(r.Strs[0]);
    if (r.Kind() == rkLabel) labels.push_back(r.Strs[0]);
  }
  EXPECT_EQ(begun, (std::vector<std::string>{"main", "GlobalIniprog"}));
  EXPECT_NE(std::find(labels.begin(), labels.end(), "L_main_0"), labels.end());
  const size_t firstCode = unit.Find(rkFunctionBegin);
  const size_t function = unit.Find(rkFunction);
  ASSERT_NE(firstCode, TNewTVLFile::npos);
  EXPECT_LT(function, firstCode);
  EXPECT_LT(unit.Find(rkSourceFile), firstCode);
}

TEST(CompileUnitFile, CancelledCompileEndsWithUserAbortAndNoUnit) {
  WiredCompiler w;
  int reports = 0;
  w.Compiler.SetProgressSink([&](const std::string& text, int64_t, bool& cancel, int64_t) {
    EXPECT_EQ(text, "Compiling prog");
    ++reports;
    cancel = true;
  });
  // The missing result is a hint: progress is reported there, and the cancel is seen.
  EXPECT_FALSE(w.Compile("int f(void)\n{\n  return;\n}\nvoid main(void)\n{\n}\n"));
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(w.Compiler.UserAborted());
  ASSERT_FALSE(w.Messages.empty());
  EXPECT_EQ(w.Messages.back().Text, "user abort");
  EXPECT_FALSE(std::filesystem::exists(w.UnitPath()));

  // The next compile starts with the flag cleared.
  w.Compiler.SetProgressSink(nullptr);
  EXPECT_TRUE(w.Compile("void main(void)\n{\n}\n"));
  EXPECT_FALSE(w.Compiler.UserAborted());
  EXPECT_TRUE(std::filesystem::exists(w.UnitPath()));
}

TEST(CompileUnitFile, UnitWithErrorsIsNotSaved) {
  WiredCompiler w;
  EXPECT_FALSE(w.Compile("void main(void)\n{\n  break;\n}\n"));
  EXPECT_FALSE(std::filesystem::exists(w.UnitPath()));
}

}  // namespace
}  // namespace dedavi
