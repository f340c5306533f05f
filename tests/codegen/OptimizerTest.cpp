// The optimizer on hand-made lists: listings before and after for the cases that matter.
#include <gtest/gtest.h>

#include "OptimizerTestSupport.h"

namespace dedavi {
namespace {

using testing::TMirBuilder;

class OptimizerTest : public ::testing::Test {
 protected:
  void Check(TMirBuilder& b) {
    EXPECT_TRUE(b.Opt().CheckFindings.empty()) << ::testing::PrintToString(b.Opt().CheckFindings);
    EXPECT_TRUE(b.UnplacedTemporaries().empty()) << ::testing::PrintToString(b.UnplacedTemporaries());
  }
};

TEST_F(OptimizerTest, IterationsZeroStillRunsDeadCodeFusionTargetingAndAllocation) {
  for (int32_t iterations : {0, 1}) {
    TMirBuilder b(true, iterations);
    TIntermObj *f = b.Function("f"), *x = b.Global("x"), *y = b.Global("y"), *a = b.Global("a");
    TIntermObj *t1 = b.Temp(), *t2 = b.Temp(), *t3 = b.Temp();
    b.mir.BeginRoutine(f);
    b.Op(moAdd, t1, b.Const(2), b.Const(3));
    b.mir.Assign(x, t1);
    b.Op(moAdd, t2, a, b.Const(1));  // never read
    b.Op(moLt, t3, x, y);
    b.mir.IfNotGoto(t3, "L1");
    b.mir.Assign(y, b.Const(1));
    b.mir.Label("L1");
    b.mir.EndRoutine(f);
    // Without rounds the sum stays and the assign from its temporary generates nothing; with one
    // round the sum is folded and its value reaches the comparison.
    const std::string head = iterations == 0 ? "\t_x <-  2 + 3\n\t_x <- _x\n\tif ( _x >= _y) then goto L1\n"
                                             : "\t_x <- 5\n\tif ( 5 >= _y) then goto L1\n";
    EXPECT_EQ(b.Optimize(), "_f:\n  begin\n" + head + "\t_y <- 1\nL1:\n  end\n\n") << iterations;
    Check(b);
  }
}

}  // namespace
}  // namespace dedavi

namespace dedavi {
namespace {

using testing::TMirBuilder;

TEST(OptimizerBlocks, CommonSubexpressionWithinABlockButNotAcrossALabel) {
  for (bool label : {false, true}) {
    TMirBuilder b(true, 1);
    TIntermObj *f = b.Function("f"), *x = b.Global("x"), *a = b.Global("a"), *c = b.Global("c");
    TIntermObj *t1 = b.Temp(), *t2 = b.Temp(), *t3 = b.Temp();
    b.mir.BeginRoutine(f);
    b.Op(moAdd, t1, a, c);
    if (label) b.mir.Label("L1");
    b.Op(moAdd, t2, c, a);  // the same sum, operands exchanged
    b.Op(moXor, t3, t1, t2);
    b.mir.Assign(x, t3);
    b.mir.EndRoutine(f);
    // Across the label the sum is computed again (and the first one straight into x).
    const std::string expected =
        label ? "\t_x <-  _a + _c\nL1:\n\tSTACK_0 <-  _c + _a\n\t_x <-  _x ^ STACK_0\n"
              : "\tSTACK_1 <-  _a + _c\n\tSTACK_0 <- STACK_1\n\t_x <-  STACK_1 ^ STACK_0\n";
    EXPECT_EQ(b.Optimize(), "_f:\n  begin\n" + expected + "\t_x <- _x\n  end\n\n") << label;
  }
}

TEST(OptimizerBlocks, ComparisonFeedingTheNextIfDisappears) {
  struct Case {
    uint8_t compare;
    bool onNot;
    const char* jump;
  } cases[] = {
      {moEq, false, "\tif ( _a = _c) then goto L1\n"},
      {moEq, true, "\tif ( _a != _c) then goto L1\n"},
      {moGt, true, "\tif ( _a <= _c) then goto L1\n"},
      {moLe, false, "\tif ( _a <= _c) then goto L1\n"},
  };
  for (const Case& k : cases) {
    TMirBuilder b(true, 0);
    TIntermObj *f = b.Function("f"), *x = b.Global("x"), *a = b.Global("a"), *c = b.Global("c");
    TIntermObj* t = b.Temp();
    b.mir.BeginRoutine(f);
    b.Op(k.compare, t, a, c);
    k.onNot ? b.mir.IfNotGoto(t, "L1") : b.mir.IfGoto(t, "L1");
    b.mir.Assign(x, b.Const(1));
    b.mir.Label("L1");
    b.mir.EndRoutine(f);
    EXPECT_EQ(b.Optimize(), std::string("_f:\n  begin\n") + k.jump + "\t_x <- 1\nL1:\n  end\n\n");
  }
}

TEST(OptimizerBlocks, NotFeedingAnIfIsTestedInTheOppositeSense) {
  TMirBuilder b(true, 0);
  TIntermObj *f = b.Function("f"), *x = b.Global("x"), *a = b.Global("a");
  TIntermObj* t = b.Temp();
  b.mir.BeginRoutine(f);
  b.Op(moNot, t, a);
  b.mir.IfNotGoto(t, "L1");
  b.mir.Assign(x, b.Const(1));
  b.mir.Label("L1");
  b.mir.EndRoutine(f);
  EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\tif (_a) then goto L1\n\t_x <- 1\nL1:\n  end\n\n");
}

// if (x & 4) tests bit 2 of x; bit 0 is not fused: the and stays and the jump tests the flags it
// left (its temporary keeps no byte).
TEST(OptimizerBlocks, SingleBitTestsExceptBitZero) {
  for (int64_t mask : {4, 1}) {
    TMirBuilder b(true, 0);
    TIntermObj *f = b.Function("f"), *x = b.Global("x"), *y = b.Global("y");
    TIntermObj* t = b.Temp();
    b.mir.BeginRoutine(f);
    b.Op(moAnd, t, x, b.Const(mask));
    b.mir.IfNotGoto(t, "L1");
    b.mir.Assign(y, b.Const(1));
    b.mir.Label("L1");
    b.mir.EndRoutine(f);
    const std::string test = mask == 4 ? "\tif () then goto L1\n"
                                       : "\tSTACK_0 <-  _x & 1\n\tif (!STACK_0) then goto L1\n";
    EXPECT_EQ(b.Optimize(), "_f:\n  begin\n" + test + "\t_y <- 1\nL1:\n  end\n\n") << mask;
    const TinstMIR& jump = *b.mir[mask == 4 ? 1 : 2];
    if (mask == 4) {
      EXPECT_EQ(jump.Op, moXor);  // on !t: jump when the bit is clear
      EXPECT_EQ(jump.Src1, x);
      EXPECT_EQ(jump.Src2->Value, 4);
    } else {
      EXPECT_EQ(t->Size, 0);
    }
  }
}

TEST(OptimizerBlocks, SumIntoAGlobalWritesItDirectly) {
  TMirBuilder b(true, 3);
  TIntermObj *f = b.Function("f"), *x = b.Global("x", tcInt), *a = b.Global("a", tcInt), *c = b.Global("c", tcInt);
  TIntermObj* t = b.Temp(tcInt);
  b.mir.BeginRoutine(f);
  b.Op(moAdd, t, a, c);
  b.mir.Assign(x, t);
  b.mir.EndRoutine(f);
  EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\t_x <-  _a + _c\n\t_x <- _x\n  end\n\n");
  EXPECT_EQ(b.Opt().CheckFindings.size(), 0u);
}

// g.i = (g.i + c) ^ (g.i - c): each access to g.i is an object of its own. The sum may not be
// written into g.i while the difference still reads it; a member the difference does not read
// does not stop it.
TEST(OptimizerBlocks, OperationIsNotComputedIntoAMemberStillRead) {
  for (bool sameMember : {true, false}) {
    TMirBuilder b(true, 0);
    TIntermObj *f = b.Function("f"), *c = b.Global("c", tcUInt), *g = b.Global("g");
    g->TypeCode = tcStruct;
    g->Size = 3;
    auto access = [&](int offset, int32_t code) {
      TIntermObj* m = b.Global("g", code);
      m->AsmName = offset ? "_g+" + std::to_string(offset) : "_g";
      m->Owner = g;
      return m;
    };
    TIntermObj *t1 = b.Temp(tcUInt), *t2 = b.Temp(tcUInt), *t3 = b.Temp(tcUInt);
    b.mir.BeginRoutine(f);
    b.Op(moAdd, t1, access(1, tcUInt), c);
    b.Op(moSub, t2, sameMember ? access(1, tcUInt) : access(0, tcUChar), c, tcUInt);
    b.Op(moXor, t3, t1, t2);
    b.mir.Assign(access(1, tcUInt), t3);
    b.mir.EndRoutine(f);
    b.Optimize();
    EXPECT_EQ(b.mir[1]->Dest->Owner == g, !sameMember) << b.Listing();
    EXPECT_EQ(b.mir[3]->Dest->Owner, g);  // the exclusive or writes g.i either way
  }
}

// x = (x + c) ^ *p: p may point at x when x is a global or its address is taken, so the sum may
// not be written into x before the read through p; a local nothing points at may take it.
TEST(OptimizerBlocks, OperationIsNotComputedIntoAVariableAPointerMayRead) {
  enum { kGlobal, kAddressTaken, kLocal };
  for (int kind : {kGlobal, kAddressTaken, kLocal}) {
    TMirBuilder b(true, 0);
    TIntermObj *f = b.Function("f"), *c = b.Global("c"), *p = b.Global("p", tcPointer), *y = b.Global("y");
    p->Size = 1;
    TIntermObj* x = kind == kGlobal ? b.Global("x") : b.Local(f, "x");
    if (kind == kAddressTaken) x->EffectiveWidth = 10000001;
    TIntermObj *t1 = b.Temp(), *t2 = b.Temp(), *t3 = b.Temp();
    b.mir.BeginRoutine(f);
    b.Op(moAdd, t1, x, c);
    b.mir.Deref(t2, b.Through(p));
    b.Op(moXor, t3, t1, t2);
    b.mir.Assign(x, t3);
    b.mir.Assign(y, x);  // x is read afterwards, so it stays
    b.mir.EndRoutine(f);
    b.Optimize();
    EXPECT_EQ(b.mir[1]->Dest == x, kind == kLocal) << kind << "\n" << b.Listing();
  }
}

TEST(OptimizerBlocks, IfOneAndIfZero) {
  TMirBuilder b(true, 0);
  TIntermObj *f = b.Function("f"), *x = b.Global("x");
  b.mir.BeginRoutine(f);
  b.mir.IfNotGoto(b.Const(1), "L1");  // if (1) { x = 1; }
  b.mir.Assign(x, b.Const(1));
  b.mir.Label("L1");
  b.mir.IfNotGoto(b.Const(0), "L2");  // if (0) { x = 2; }
  b.mir.Assign(x, b.Const(2));
  b.mir.Label("L2");
  b.mir.Assign(x, b.Const(3));
  b.mir.EndRoutine(f);
  // The goto past the dead block is left next to its label and goes too.
  EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\t_x <- 1\nL1:\nL2:\n\t_x <- 3\n  end\n\n");
}

TEST(OptimizerBlocks, BlockOnlyAfterAGotoDisappearsAndSoDoesAGotoToTheNextLabel) {
  TMirBuilder b(true, 0);
  TIntermObj *f = b.Function("f"), *x = b.Global("x");
  b.mir.BeginRoutine(f);
  b.mir.Goto("l9");
  b.mir.Assign(x, b.Const(1));  // unreachable
  b.mir.Label("L9");            // a goto names it in another case: still not a jump target
  b.mir.Assign(x, b.Const(2));
  b.mir.Goto("L3");
  b.mir.Label("L3");
  b.mir.EndRoutine(f);
  EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\tgoto\tl9\n  end\n\n");
}

TEST(OptimizerBlocks, ShortCircuitChainJumpsStraightToItsTargets) {
  TMirBuilder b(true, 0);
  TIntermObj *f = b.Function("f"), *x = b.Global("x"), *a = b.Global("a"), *c = b.Global("c");
  TIntermObj* t = b.Temp();
  // if (a && c) x = 1;
  b.mir.BeginRoutine(f);
  b.mir.IfNotGoto(a, "Lc");
  b.mir.IfNotGoto(c, "Lc");
  b.mir.Assign(t, b.Const(1));
  b.mir.Goto("Le");
  b.mir.Label("Lc");
  b.mir.Assign(t, b.Const(0));
  b.mir.Label("Le");
  b.mir.LogicalEnd();
  b.mir.IfNotGoto(t, "Lx");
  b.mir.Assign(x, b.Const(1));
  b.mir.Label("Lx");
  b.mir.EndRoutine(f);
  EXPECT_EQ(b.Optimize(),
            "_f:\n  begin\n\tif (!_a) then goto Lx\n\tif (!_c) then goto Lx\nL8_ex_Lx:\n\t_x <- 1\nLx:\n  end\n\n");
}

}  // namespace
}  // namespace dedavi
