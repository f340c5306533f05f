// The call-graph walk, its recursion, reentrancy and depth checks, and the caller table.
#include <gtest/gtest.h>

#include <functional>

#include "NewLinkerFixture.h"

namespace dedavi::test {
namespace {

using Names = std::vector<std::string>;

// Adds nothing to NewLinkerFixture; it only gives the call-graph tests their own suite name.
class NewLinkerCallGraph : public NewLinkerFixture {};

// main reaches b both directly at depth 1 and through a at depth 2. The tree keeps one entry for
// b, at the deeper depth. The caller table instead writes every path, one tab of indent per level,
// so b appears twice.
TEST_F(NewLinkerCallGraph, TreeHoldsEachFunctionAtItsLongestPathAndCallerTableListsEveryPath) {
  Device("P16F877A");
  TUnitBuilder u("main.c");
  u.Function("main").Calls_("a").Calls_("b");
  u.Function("a").Calls_("b");
  u.Function("b");
  ASSERT_EQ(Link({u}), 0) << ::testing::PrintToString(Texts());
  EXPECT_EQ(Tree(Linker.MainTree), Names({"main:0", "a:1", "b:2"}));
  EXPECT_EQ(Dir.Read("proj/demo_callertable.txt"), "main\n\ta\n\t\tb\n\tb\n");
  EXPECT_TRUE(std::filesystem::exists(Dir.Path() + "proj/demo.dbg"));
}

// Each case is expected to fail with exactly one error, compared as whole text including its
// doubled and trailing spaces. A failed link must leave neither the .dbg file nor the caller table
// behind.
TEST_F(NewLinkerCallGraph, RecursionAndBadCallsAreReported) {
  struct Case {
    const char* what;
    std::function<void(TUnitBuilder&)> program;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"self call", [](TUnitBuilder& u) { u.Function("main").Calls_("f"); u.Function("f").Calls_("f"); },
       "Recursion of  f"},
      {"undefined callee", [](TUnitBuilder& u) { u.Function("main").Calls_("nowhere"); }, "Routine nowhere not defined"},
      {"call of the interrupt routine",
       [](TUnitBuilder& u) { u.Function("main").Calls_("interrupt"); u.Function("interrupt"); },
       "calls of interrupt not allowed"},
      {"no main", [](TUnitBuilder& u) { u.Function("other"); }, "Function main not defined "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Device is repeated for every case, and Link clears Messages and the linker before each run,
    // so every case starts from the same fixture state.
    Device("P16F877A");
    TUnitBuilder u("main.c");
    c.program(u);
    EXPECT_GT(Link({u}), 0);
    EXPECT_EQ(Texts(), Names({c.message}));
    EXPECT_FALSE(std::filesystem::exists(Dir.Path() + "proj/demo.dbg"));
    EXPECT_FALSE(std::filesystem::exists(Dir.Path() + "proj/demo_callertable.txt"));
  }
}

// main and a call each other, so neither is a self call. The single error is expected only to
// start with the cross-calling prefix; rfind(..., 0) == 0 is a prefix test, so the text after the
// prefix is left unchecked. Link is expected to return exactly one error.
TEST_F(NewLinkerCallGraph, CrossCallingEndsOnceTheDepthPassesTheLimit) {
  Device("P16F877A");
  TUnitBuilder u("main.c");
  u.Function("main").Calls_("a");
  u.Function("a").Calls_("main");
  EXPECT_EQ(Link({u}), 1);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0].rfind("Recursion or cross-calling of  ", 0), 0u) << Texts()[0];
}

// shared has no parameters or locals, so its frame is empty. Although both main and interrupt call
// it, it is expected only in the interrupt tree. main still receives shared's scratch mask 0x5.
TEST_F(NewLinkerCallGraph, FrameLessFunctionSharedWithTheInterruptStaysInTheInterruptTree) {
  Device("P16F877A");
  TUnitBuilder u("main.c");
  u.Function("main").Calls_("shared");
  u.Function("interrupt").Calls_("shared");
  u.Function("shared").ScratchMask = 0x5;
  ASSERT_EQ(Link({u}), 0) << ::testing::PrintToString(Texts());
  EXPECT_EQ(Tree(Linker.IntTree), Names({"interrupt:0", "shared:1"}));
  EXPECT_EQ(Tree(Linker.MainTree), Names({"main:0"}));
  EXPECT_EQ(Linker.FindFunction("main")->ScratchMask, 0x5u);
  // Copied once.
  int begins = 0;
  // The bool from the comparison adds 0 or 1 to the count, so begins counts the function-begin
  // records named shared in the output.
  for (const auto& r : Linker.Output) begins += r.Kind() == rkFunctionBegin && r.Strs[0] == "shared";
  EXPECT_EQ(begins, 1);
}

// Either library dispatcher in both threads: the interrupt gets three locals to keep the
// dispatcher's variables in, once.
TEST_F(NewLinkerCallGraph, DispatchersSharedWithTheInterruptGiveItThreeSaveLocals) {
  // Both dispatchers are called from main and from interrupt, and each dispatcher uses the same
  // three globals.
  Device("P16F877A");
  TUnitBuilder u("main.c");
  u.Function("main").Calls_("____DoICF").Calls_("____DoICP");
  u.Function("interrupt").Calls_("____DoICF").Calls_("____DoICP");
  for (const char* routine : {"____DoICF", "____DoICP"})
    u.Function(routine).Uses("__DoICPLoAddr").Uses("__DoICPHiAddr").Uses("__DoICPSavePCLATH");
  for (const char* variable : {"__DoICPLoAddr", "__DoICPHiAddr", "__DoICPSavePCLATH"})
    u.Global(variable, -1, std::string("_") + variable);
  ASSERT_EQ(Link({u}), 0) << ::testing::PrintToString(Texts());
  Names locals;
  // The three save locals are expected in exactly this order, once each, even though two
  // dispatchers and two threads are involved.
  for (const TIntermObj* local : Linker.FindFunction("interrupt")->Locals) locals.push_back(local->Ident);
  EXPECT_EQ(locals, Names({"?int_sdicp1", "?int_sdicp2", "?int_sdicp3"}));
}

// A function whose address is only stored is linked, with its parameter block and what it calls,
// under the function that takes the address; one that a thread reaches stays where it is.
TEST_F(NewLinkerCallGraph, FunctionWhoseAddressIsTakenIsLinkedThoughNothingCallsIt) {
  // Device is called once for both blocks; LinkPaths clears the linker before each of the two
  // links.
  Device("P16F877A");
  {
    TUnitBuilder u("main.c");
    u.Function("main").TakesAddressOf("target").Calls_("done");
    u.Function("done");
    u.Function("target").Param("pa").Calls_("helper");
    u.Function("helper").Param("v");
    u.Function("unused").TakesAddressOf("spare");
    u.Function("spare");
    ASSERT_EQ(Link({u}), 0) << ::testing::PrintToString(Texts());
    // target is not called, but main takes its address, so it sits at depth 1 after done, and its
    // callee helper sits at depth 2. spare's address is taken only by unused, which nothing calls,
    // so neither of them enters the tree.
    EXPECT_EQ(Tree(Linker.MainTree), Names({"main:0", "done:1", "target:1", "helper:2"}));
    ASSERT_NE(Linker.FindFunction("target"), nullptr);
    // A non-negative ArgBlock is the check that both target and the helper it calls received their
    // parameter blocks.
    EXPECT_GE(Linker.FindFunction("target")->ArgBlock, 0);
    EXPECT_GE(Linker.FindFunction("helper")->ArgBlock, 0);
  }
  {
    // The interrupt calls through a pointer, main only stores the address: no reentrancy.
    TUnitBuilder u("main.c");
    // Here target is reached from the interrupt through ____DoICF, while main only stores its
    // address. So target stays at depth 2 in the interrupt tree, main's tree holds main alone, and
    // no reentrancy error is raised.
    u.Function("main").TakesAddressOf("target");
    u.Function("interrupt").Calls_("____DoICF");
    u.Function("____DoICF").Calls_("target");
    u.Function("target").Param("pa");
    ASSERT_EQ(Link({u}), 0) << ::testing::PrintToString(Texts());
    EXPECT_EQ(Tree(Linker.IntTree), Names({"interrupt:0", "____DoICF:1", "target:2"}));
    EXPECT_EQ(Tree(Linker.MainTree), Names({"main:0"}));
  }
}

// both has a parameter, so it has a frame, and the PIC18 program calls it from main, interrupt and
// interrupt_low. Three errors are expected in this order: one for the two interrupts, then two for
// main paired with an interrupt thread.
TEST_F(NewLinkerCallGraph, FunctionWithAFrameInTwoThreadsIsReentrancy) {
  Device("P18F452");
  TUnitBuilder u("main.c", true);
  u.Function("main").Calls_("both");
  u.Function("interrupt").Calls_("both");
  u.Function("interrupt_low").Calls_("both");
  u.Function("both").Param("x");
  EXPECT_GT(Link({u}), 0);
  EXPECT_EQ(Texts(), Names({"Reentrancy not allowed: function [both] called in both interrupts threads  ",
                                   "Reentrancy not allowed: function [both] called in both main and interrupt threads  ",
                                   "Reentrancy not allowed: function [both] called in both main and interrupt threads  "}));
}

// A chain main -> f1 -> ... -> fN, with optional interrupt chains.
TUnitBuilder Chains(bool pic18, int mainDepth, int intDepth, int lowDepth) {
  // Each chain is built by appending a call to the current caller, found by name in u.Functions,
  // and then adding the callee. For example, chain("main", "m", 2) gives main -> m1 -> m2.
  TUnitBuilder u("main.c", pic18);
  auto chain = [&u](const std::string& root, const std::string& prefix, int depth) {
    std::string caller = root;
    u.Function(root);
    for (int n = 1; n <= depth; ++n) {
      const std::string callee = prefix + std::to_string(n);
      for (auto& f : u.Functions)
        if (f.Name == caller) f.Calls_(callee);
      u.Function(callee);
      caller = callee;
    }
  };
  chain("main", "m", mainDepth);
  // A depth of -1 leaves that interrupt routine out entirely. A depth of 0 adds the root routine
  // with no calls.
  if (intDepth >= 0) chain("interrupt", "i", intDepth);
  if (lowDepth >= 0) chain("interrupt_low", "l", lowDepth);
  return u;
}

TEST_F(NewLinkerCallGraph, CallStackDepthLimitsByFamilyAndBuildType) {
  struct Case {
    const char* device;
    bool icd;
    int mainDepth, intDepth, lowDepth;
    bool overflows;
  };
  // On PIC16, a main chain of 8 links and 9 overflows. The ICD build takes one level off (7 and
  // 8). With an interrupt chain of depth 2, main at 6 still fits, while an interrupt chain of 3
  // overflows. On PIC18, 31 fits and 32 overflows, and 26/2/3 fits in release but overflows in
  // ICD.
  const Case cases[] = {
      {"P16F877A", false, 8, -1, -1, false}, {"P16F877A", false, 9, -1, -1, true},
      {"P16F877A", true, 7, -1, -1, false},  {"P16F877A", true, 8, -1, -1, true},
      {"P16F877A", false, 6, 2, -1, false},  {"P16F877A", false, 6, 3, -1, true},
      {"P18F452", false, 26, 2, 3, false},   {"P18F452", true, 26, 2, 3, true},
      {"P18F452", false, 31, -1, -1, false}, {"P18F452", false, 32, -1, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + (c.icd ? " icd " : " release ") + std::to_string(c.mainDepth) + "/" +
                 std::to_string(c.intDepth) + "/" + std::to_string(c.lowDepth));
    Device(c.device, c.icd);
    // Project.IsPic18() is read after Device, so the builder's family matches the device of the
    // case.
    const int32_t errors = Link({Chains(Project.IsPic18(), c.mainDepth, c.intDepth, c.lowDepth)});
    // An overflow case checks only the single message, not the error count.
    if (c.overflows)
      EXPECT_EQ(Texts(), Names({"Call stack overflow "}));
    else
      EXPECT_EQ(errors, 0) << ::testing::PrintToString(Texts());
  }
}

TEST_F(NewLinkerCallGraph, InterruptLowTakesTheLowVectorOnPic18) {
  Device("P18F452");
  TUnitBuilder u("main.c", true);
  u.Function("main");
  u.Function("interrupt");
  u.Function("interrupt_low");
  ASSERT_EQ(Link({u}), 0) << ::testing::PrintToString(Texts());
  // interrupt_low is expected at address 24 (0x18), recorded in FunctionOrgs as well. After the
  // link, page 0's First is expected to read 12, although kPic18Map declares PAGE0 from 0x0008.
  EXPECT_EQ(Linker.FindFunction("interrupt_low")->RomAddress, 24);
  EXPECT_EQ(Linker.FunctionOrgs.at("interrupt_low"), 24);
  EXPECT_EQ(Map.Pages[0].First, 12);
}

}  // namespace
}  // namespace dedavi::test
