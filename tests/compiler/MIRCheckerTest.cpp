/*
 * Tests CheckMIR, which walks a TMIRmachine's instruction list and returns one text per
 * malformation, prefixed with the index of the offending instruction. One list built only with the
 * machine's emitters must produce no findings. Then each small list is broken in one way, and the
 * expected finding must appear among those returned.
 */
#include "compiler/MIRChecker.h"

#include <gtest/gtest.h>

#include <functional>

#include "compiler/MIRMachine.h"
#include "compiler/IntermObj.h"

namespace dedavi {
namespace {

// Labels belong to their routine: a jump must target a label in the same routine, and g may reuse
// the name L1. star gets an Indirect object because a dereference without one is itself a finding.
TEST(MIRChecker, WellFormedListHasNoFindings) {
  TIntermObj f, g, x, y, t, star;
  star.Indirect = &y;
  TMIRmachine mir;
  mir.OnSourcePosition = [](std::string& file, int32_t& line) {
    file = "a.c";
    line = 1;
  };
  mir.BeginRoutine(&f);
  mir.Add(&t, &x, &y);
  mir.IfCompareGoto(&t, &x, "L1", moLt);
  mir.Deref(&t, &star);
  mir.SetBit(&x, &t);
  mir.Goto("L2");
  mir.Label("L1");
  mir.Call(&t, &g, "g");
  mir.Label("L2");
  mir.Return(&t);
  mir.EndRoutine(&f);
  mir.BeginRoutine(&g);
  mir.Label("L1");  // the same name in another routine is fine
  mir.EndRoutine(&g);
  EXPECT_TRUE(CheckMIR(mir).empty());
}

// Each finding names the index of the instruction at fault. An unclosed begin points at the begin,
// a mismatched end or a bad jump at index 1, and a duplicate label at its second definition.
// NewOp2 and NewOp3 let a case overwrite Op, Kind or FileIndex after creation.
TEST(MIRChecker, FindsEachKindOfMalformation) {
  TIntermObj f, g, x, y;
  struct Case {
    const char* finding;
    std::function<void(TMIRmachine&)> build;
  };
  const Case cases[] = {
      {"#0: routine is not closed by an end", [&](TMIRmachine& m) { m.BeginRoutine(&f); }},
      {"#0: routine is not closed by an end",
       [&](TMIRmachine& m) {
         // A begin inside an open routine leaves the outer begin reported as unclosed, even though
         // the inner one is ended.
         m.BeginRoutine(&f);
         m.BeginRoutine(&g);
         m.EndRoutine(&g);
       }},
      {"#0: end without a begin", [&](TMIRmachine& m) { m.EndRoutine(&f); }},
      {"#1: end of another function than its begin",
       [&](TMIRmachine& m) {
         m.BeginRoutine(&f);
         m.EndRoutine(&g);
       }},
      {"#1: jump to L9, which its routine does not define",
       [&](TMIRmachine& m) {
         m.BeginRoutine(&f);
         m.Goto("L9");
         m.EndRoutine(&f);
       }},
      {"#2: label L defined twice",
       [&](TMIRmachine& m) {
         m.BeginRoutine(&f);
         m.Label("L");
         m.Label("L");
         m.EndRoutine(&f);
       }},
      {"#0: binary operation without its second operand", [&](TMIRmachine& m) { m.Add(&x, &y, nullptr); }},
      {"#0: one-operand operation with a second operand", [&](TMIRmachine& m) { m.NewOp3(&x, &y, &y)->Op = moNot; }},
      {"#0: operation without a destination", [&](TMIRmachine& m) { m.Assign(nullptr, &y); }},
      {"#0: operation 24 has no translation", [&](TMIRmachine& m) { m.NewOp2(&x, &y)->Op = moNeg; }},
      {"#0: dereference without its indirect object", [&](TMIRmachine& m) { m.NewOp2(&x, &y)->Op = moDeref; }},
      {"#1: conditional jump on operation 0",
       [&](TMIRmachine& m) {
         m.BeginRoutine(&f);
         m.IfCompareGoto(&x, &y, "L", moAdd);
         m.Label("L");
         m.EndRoutine(&f);
       }},
      {"#0: unknown kind 1", [&](TMIRmachine& m) { m.NewOp2(&x, &y)->Kind = 1; }},
      {"#0: file index 3 is outside the source files", [&](TMIRmachine& m) { m.Assign(&x, &y)->FileIndex = 3; }},
  };
  // Each case runs on a fresh machine. Only the presence of the expected finding is checked, so
  // extra findings do not fail a case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finding);
    TMIRmachine mir;
    c.build(mir);
    const std::vector<std::string> findings = CheckMIR(mir);
    EXPECT_NE(std::find(findings.begin(), findings.end(), c.finding), findings.end())
        << ::testing::PrintToString(findings);
  }
}

}  // namespace
}  // namespace dedavi
