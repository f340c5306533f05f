// Unit loading (on-demand callee units, broken units, redefinitions, the error cap), code
// copying with the unit initialisers, and what the linker writes into the .dbg file.
#include <gtest/gtest.h>

#include <functional>

#include "NewLinkerFixture.h"
#include "compiler/TVLRecordKinds.h"

namespace dedavi::test {
namespace {

using Names = std::vector<std::string>;

// Adds Code(), which turns the linker output into short strings so a whole code layout can be
// compared at once.
class NewLinkerUnits : public NewLinkerFixture {
 protected:
  // Kind and S0 of the output's code records, "kind:S0" (instructions as "op<opcode>:S0").
  Names Code() const {
    Names out;
    for (const auto& r : Linker.Output) {
      // Function begins and labels appear as their numeric kind plus Strs[0]. Instructions appear
      // as "op" plus Ints[1]. All other record kinds are left out.
      if (r.Kind() == rkFunctionBegin || r.Kind() == rkLabel) out.push_back(std::to_string(r.Kind()) + ":" + r.Strs[0]);
      if (r.Kind() == rkInstruction) out.push_back("op" + std::to_string(r.Ints[1]) + ":" + r.Strs[0]);
    }
    return out;
  }
};

TEST_F(NewLinkerUnits, CalleeUnitIsLoadedOnDemandAndItsFileIndexesMoveIntoTheProgramTable) {
  Device("P16F877A");
  TUnitBuilder util("util.c");
  util.Function("helper");
  // util.tvl is saved but not passed to Link. The call naming "util.c" as helper's unit is the
  // only way the linker can reach it.
  Save(util);  // in the project folder, not in the unit list
  TUnitBuilder main("main.c");
  main.Function("main").Calls_("helper", "util.c");
  ASSERT_EQ(Link({main}), 0) << ::testing::PrintToString(Texts());

  // The units load in the order main, the device's definition unit, then the on-demand util unit.
  // The program source table instead starts with the definition source at index 0. Each unit's
  // FileOffset is where its own file indexes begin: main.c at 1, util.c at 2.
  ASSERT_EQ(Linker.LoadedUnits.size(), 3u);
  EXPECT_EQ(ExtractFileName(Linker.LoadedUnits[0].Path), "main.tvl");
  EXPECT_EQ(ExtractFileName(Linker.LoadedUnits[1].Path), "P16F877A.tvl");
  EXPECT_EQ(ExtractFileName(Linker.LoadedUnits[2].Path), "util.tvl");
  EXPECT_EQ(Linker.SourceFiles, Names({"P16F877A.c", "main.c", "util.c"}));
  EXPECT_EQ(Linker.LoadedUnits[0].FileOffset, 1);
  EXPECT_EQ(Linker.LoadedUnits[2].FileOffset, 2);

  // helper's records carry util.c's index, main's main.c's.
  std::string function;
  // Each instruction or label is attributed to the most recent function begin. Its Ints[5], looked
  // up through FileNameAt, must name that function's own source file.
  for (const auto& r : Linker.Output) {
    if (r.Kind() == rkFunctionBegin) function = r.Strs[0];
    if (r.Kind() == rkInstruction || r.Kind() == rkLabel) {
      EXPECT_EQ(Linker.FileNameAt(r.Ints[5]), function == "helper" ? "util.c" : "main.c") << function;
    }
  }
  // The expected layout is one instruction naming _main ahead of all function code, then helper's
  // block, then main's block, which holds an instruction naming _helper.
  EXPECT_EQ(Code(), Names({"op27:_main", "200:helper", "212:_helper", "op13:", "op32:", "200:main", "212:_main", "op13:",
                           "op25:_helper", "op32:"}));
}

TEST_F(NewLinkerUnits, UnitListedTwiceOrAlsoCalledIntoIsLoadedOnce) {
  Device("P16F877A");
  TUnitBuilder util("util.c");
  util.Global("shared");
  util.Function("helper");
  TUnitBuilder main("main.c");
  main.Function("main").Calls_("helper", "util.c");
  const std::string mainPath = Save(main), utilPath = Save(util);
  // util.tvl is listed twice and also reached by the call. The link still succeeds without a
  // redefinition of shared, and util.c appears once in the source table.
  EXPECT_EQ(LinkPaths({mainPath, utilPath, utilPath}), 0) << ::testing::PrintToString(Texts());
  EXPECT_EQ(Linker.SourceFiles, Names({"P16F877A.c", "main.c", "util.c"}));
}

TEST_F(NewLinkerUnits, MissingAndBrokenUnitsAreReportedAndWriteNothing) {
  Device("P16F877A");
  const std::string missing = Dir.Path() + "proj/gone.tvl";
  // A five-byte file and a plain-text file both stand in for units that do not parse.
  const std::string truncated = Dir.Write("proj/cut.tvl", "TVX\x01\x02");
  const std::string notUnit = Dir.Write("proj/text.tvl", "int main(void) {}\n");
  TUnitBuilder main("main.c");
  main.Function("main");
  const std::string good = Save(main);
  // Each bad path counts one error, and the messages follow the list order. Even though main.tvl
  // is sound, no .dbg file is written.
  EXPECT_EQ(LinkPaths({good, missing, truncated, notUnit}), 3);
  EXPECT_EQ(Texts(), Names({"Could not find file:  " + missing, "Corrupted tvl file:  " + truncated,
                            "Corrupted tvl file:  " + notUnit}));
  EXPECT_FALSE(std::filesystem::exists(Dir.Path() + "proj/demo.dbg"));
}

TEST_F(NewLinkerUnits, MissingDefinitionUnitIsReported) {
  Device("P16F877A");
  // Removes the definition unit that Device just saved, so the only failure left is the missing
  // definition file.
  std::filesystem::remove(Project.AppDir + "Defs/P16F877A.tvl");
  TUnitBuilder main("main.c");
  main.Function("main");
  EXPECT_EQ(Link({main}), 1);
  EXPECT_EQ(Texts(), Names({"Could not find file:  " + Project.AppDir + "Defs/P16F877A.tvl"}));
}

TEST_F(NewLinkerUnits, RedefinitionsAreCountedBeyondTheReportedNinetyEight) {
  Device("P16F877A");
  TUnitBuilder a("a.c"), b("b.c");
  a.Function("main");
  // Each of the 120 g names is defined in both a.c and b.c. The ?hidden duplicates are not counted
  // as redefinitions.
  for (int n = 0; n < 120; ++n) {
    a.Global("g" + std::to_string(n));
    b.Global("g" + std::to_string(n));
    a.Global("?hidden" + std::to_string(n));  // names of hidden symbols may repeat
    b.Global("?hidden" + std::to_string(n));
  }
  // The return value counts all 120 redefinitions, but only 98 messages are reported, g0 through
  // g97.
  EXPECT_EQ(Link({a, b}), 120);
  ASSERT_EQ(Texts().size(), 98u);
  EXPECT_EQ(Texts()[0], "Redefined:  g0");
  EXPECT_EQ(Texts()[97], "Redefined:  g97");
}

TEST_F(NewLinkerUnits, SymbolRecordFaultsOfAUnit) {
  struct Case {
    const char* what;
    std::function<void(TUnitBuilder&)> program;
    Names messages;
  };
  const std::vector<Case> cases = {
      {"array result", [](TUnitBuilder& u) { u.Function("main").ResultCode = TVLType::Array; },
       {"Corrupted .tvl, function cannot return array "}},
      {"two org addresses",
       [](TUnitBuilder& u) {
         u.Function("main");
         // Two Org records name main with different addresses, which must give the one message
         // below.
         u.Org("main", 0x100);
         u.Org("main", 0x200);
       },
       {"function main with multiple Org pragma directives  with different addresses"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Device("P16F877A");
    TUnitBuilder u("main.c");
    c.program(u);
    EXPECT_GT(Link({u}), 0);
    EXPECT_EQ(Texts(), c.messages);
  }
}

TEST_F(NewLinkerUnits, UnitInitialisersAreCalledFirstInMainWithAnIcdNopBeforeThem) {
  // Runs once as a release build and once as an ICD build, with identical expectations except for
  // the extra instruction noted below.
  for (bool icd : {false, true}) {
    SCOPED_TRACE(icd ? "icd" : "release");
    Device("P16F877A", icd);
    TUnitBuilder u("main.c");
    u.Function("main").Calls_("work");
    u.Function("work");
    u.Function("GlobalInimain").Calls_("setup");
    u.Function("setup");
    u.Function("Static?Inimain").Calls_("unused");
    u.Function("unused");
    ASSERT_EQ(Link({u}), 0) << ::testing::PrintToString(Texts());
    // main names only work, yet GlobalInimain appears at depth 1 before work, with setup under it.
    // Static?Inimain stays out of the tree; its callee unused is recorded in StaticIniCallees and
    // raises the warning.
    EXPECT_EQ(Tree(Linker.MainTree), Names({"main:0", "GlobalInimain:1", "work:1", "setup:2"}));
    EXPECT_EQ(Linker.GlobalIniNames, Names({"GlobalInimain"}));
    EXPECT_TRUE(Linker.StaticIniCallees.Contains("unused"));
    EXPECT_EQ(Texts(mkWarning),
              Names({"function unused has not been used but contains initialization of static vars that will be allocated"}));
    Names mainCode = {"200:main", "212:_main"};
    // Only the ICD build puts this extra instruction ahead of the initialiser call.
    if (icd) mainCode.push_back("op13:");
    for (const char* s : {"op25:_GlobalInimain", "op13:", "op25:_work", "op32:"}) mainCode.push_back(s);
    const Names code = Code();
    ASSERT_GE(code.size(), mainCode.size());
    // Compares only the tail of Code() with main's expected block. The ASSERT_GE above keeps
    // code.end() minus the size from stepping before begin().
    EXPECT_EQ(Names(code.end() - static_cast<std::ptrdiff_t>(mainCode.size()), code.end()), mainCode);
  }
}

TEST_F(NewLinkerUnits, CodeCopyingFaults) {
  struct Case {
    const char* what;
    std::function<void(TNewTVLFile&)> damage;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"code of main missing",
       [](TNewTVLFile& u) {
         // The backward loop runs from Count()-1 down to 0. Deleting at i leaves the lower, still
         // unvisited indexes where they are.
         for (size_t i = u.Count(); i-- > 0;)
           if (u[i].Kind() == rkFunctionBegin && u[i].Strs[0] == "main") u.Delete(i);
       },
       "Routine not found:  main"},
      {"source file whose unit is nowhere",
       [](TNewTVLFile& u) { u[u.Find(rkSourceFile)].Strs[0] = "elsewhere.c"; }, "elsewhere.tvl.tvl file not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Device("P16F877A");
    TUnitBuilder u("main.c");
    u.Function("main");
    TNewTVLFile unit = u.Build();
    c.damage(unit);
    const std::string path = Dir.Path() + "proj/main.tvl";
    ASSERT_EQ(unit.SaveToFile(path), 0);
    EXPECT_EQ(LinkPaths({path}), 1);
    EXPECT_EQ(Texts(), Names({c.message}));
  }
}

TEST_F(NewLinkerUnits, CancelStopsTheLinkWithUserAbort) {
  Device("P16F877A");
  TUnitBuilder u("main.c");
  u.Function("main").Calls_("f");
  u.Function("f");
  int reports = 0;
  // The callback sets cancel on its second call only. The link then stops with one user abort
  // error, and no .dbg file is written.
  Linker.OnProgress = [&reports](const std::string&, int64_t, bool& cancel, int64_t) { cancel = ++reports == 2; };
  EXPECT_EQ(Link({u}), 1);
  EXPECT_EQ(Texts(), Names({"user abort "}));
  EXPECT_FALSE(std::filesystem::exists(Dir.Path() + "proj/demo.dbg"));
}

TEST_F(NewLinkerUnits, DbgFileHoldsDeviceVariablesSizesAndSourceTable) {
  Device("P16F877A", true);
  TUnitBuilder u("main.c");
  u.Global("counter");
  u.Global("unused");
  u.Function("main").Uses("counter").Calls_("f");
  u.Function("f").Param("x").Param("y").Local("t");
  ASSERT_EQ(Link({u}), 0) << ::testing::PrintToString(Texts());
  // FSR counts as used although the program never names it.
  EXPECT_TRUE(Linker.UsedGlobals.Contains("counter"));
  EXPECT_TRUE(Linker.UsedGlobals.Contains("FSR"));

  TNewTVLFile dbg;
  ASSERT_EQ(dbg.LoadFromFile(Dir.Path() + "proj/demo.dbg"), 0);
  ASSERT_GT(dbg.Count(), 0u);
  EXPECT_EQ(dbg[0].Kind(), rkDevice);
  EXPECT_EQ(dbg[0].Strs[0], "P16F877A");
  // The device record's Ints[1] is expected to be 1 in this ICD build.
  EXPECT_EQ(dbg[0].Ints[1], 1);
  Names variables, files;
  const TTVLStructure* sizes = nullptr;
  for (const auto& r : dbg) {
    if (r.Kind() == rkDebugVariable) variables.push_back(r.Strs[0] + "@" + r.Strs[3]);
    // The pointer stays valid because dbg outlives the loop.
    if (r.Kind() == rkMemorySizes) sizes = &r;
    if (r.Kind() == rkSourceFile) files.push_back(std::to_string(r.Ints[1]) + ":" + r.Strs[0]);
  }
  // unused is left out, and so is WREG, of the six registers in the definition unit. These are
  // followed by the 16 scratch registers, then f's parameters and local, each tagged with f in
  // Strs[3].
  Names expected{"counter@", "STATUS@", "PCLATH@", "PCL@", "INDF@", "FSR@"};
  for (int n = 0; n < 16; ++n) expected.push_back("?STACK_" + std::to_string(n) + "@");  // the scratch registers
  for (const char* local : {"x@f", "y@f", "t@f"}) expected.push_back(local);
  EXPECT_EQ(variables, expected);
  ASSERT_NE(sizes, nullptr);
  EXPECT_EQ(sizes->Ints[1], Map.RamSize());
  // The sizes record holds the map's RAM size and the ROM size, taken as the last ROM address plus
  // one.
  EXPECT_EQ(sizes->Ints[2], Map.LastRomAddress() + 1);
  EXPECT_EQ(files, Names({"0:P16F877A.c", "1:main.c"}));
  // The source table lists the definition source at 0 and main.c at 1, and it must be the last
  // thing in the file.
  EXPECT_EQ(dbg.Last().Kind(), rkSourceFile);
}

}  // namespace
}  // namespace dedavi::test
