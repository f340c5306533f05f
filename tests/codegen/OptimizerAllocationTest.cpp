// Where the optimizer puts temporaries: scratch registers, the local block, the pointer register.
#include <gtest/gtest.h>

#include "OptimizerTestSupport.h"

namespace dedavi {
namespace {

using testing::TMirBuilder;

TEST(OptimizerAllocation, TemporaryAcrossACallOrALibraryOperationLivesInTheLocalBlock) {
  for (bool library : {false, true}) {
    TMirBuilder b(true, 0);
    TIntermObj *f = b.Function("f"), *g = b.Function("g"), *x = b.Global("x"), *a = b.Global("a");
    TIntermObj *c = b.Global("c"), *t1 = b.Temp(), *t2 = b.Temp(), *t3 = b.Temp();
    b.Local(f, "k");  // one declared byte before the temporaries
    b.mir.BeginRoutine(f);
    b.Op(moAdd, t1, a, c);
    if (library)
      b.Op(moMul, t2, a, c);
    else
      b.CallTo(g);
    b.Op(moAdd, t3, library ? t2 : c, t1);  // t1 second, so it cannot be computed into x early
    b.mir.Assign(x, t3);
    b.mir.EndRoutine(f);
    const std::string middle = library ? "\tSTACK_0 <-  _a * _c\n\t_x <-  STACK_0 + FLOC_f+1\n"
                                       : "\tCALL _g\n\t_x <-  _c + FLOC_f+1\n";
    EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\tFLOC_f+1 <-  _a + _c\n" + middle + "\t_x <- _x\n  end\n\n") << library;
    EXPECT_EQ(t1->Ident, "?FLOC_f+0");
    EXPECT_EQ(f->Size, 2);
    ASSERT_EQ(f->Locals.size(), 2u);
    EXPECT_EQ(f->Locals[1]->Size, 1);
    EXPECT_TRUE(b.UnplacedTemporaries().empty());
  }
}

// y = f() + g(): f's result survives the call of g in the local block, copied from STACK_0 right
// after its call; g's result is read where g left it.
TEST(OptimizerAllocation, SumOfTwoCallResults) {
  TMirBuilder b(true, 3);
  TIntermObj *m = b.Function("main"), *f = b.Function("f", tcInt), *g = b.Function("g", tcInt);
  TIntermObj *y = b.Global("y", tcInt), *rf = b.CallResult(f), *rg = b.CallResult(g), *t = b.Temp(tcInt);
  b.mir.BeginRoutine(m);
  b.CallTo(f, rf);
  b.CallTo(g, rg);
  b.Op(moAdd, t, rf, rg);
  b.mir.Assign(y, t);
  b.mir.EndRoutine(m);
  EXPECT_EQ(b.Optimize(),
            "_main:\n  begin\n\tCALL _f\n\tFLOC_main+0 <- STACK_0\n\tCALL _g\n"
            "\t_y <-  FLOC_main+0 + STACK_0\n\t_y <- _y\n  end\n\n");
  EXPECT_EQ(m->Size, 2);
  EXPECT_EQ(b.mir[2]->Src1->Size, 2);  // the copy reads both bytes of STACK_0
}

TEST(OptimizerAllocation, FunctionResultIsLeftInStackZero) {
  TMirBuilder b(true, 3);
  TIntermObj *f = b.Function("f", tcInt), *a = b.Param(f, "a", tcInt), *t = b.Temp(tcInt);
  b.mir.BeginRoutine(f);
  b.Op(moAdd, t, a, b.Const(1));
  b.mir.Assign(f->ResultObj, t);
  b.mir.Return(f->ResultObj);
  b.mir.EndRoutine(f);
  // The sum dies where the result is born: both share STACK_0.
  EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\tSTACK_0 <-  FARG_f+0 + 1\n\tSTACK_0 <- STACK_0\n\treturn\n  end\n\n");
  EXPECT_EQ(f->EffectiveWidth, 0x3);  // STACK_0 and STACK_1
}

// Seventeen one-byte temporaries live at once: sixteen fit the scratch registers, the first one
// defined (the last to get a slot) goes to the local block; in a PIC16 in-circuit-debugger build
// one register fewer is free.
TEST(OptimizerAllocation, SeventeenLiveTemporaries) {
  struct Case {
    bool pic16, icd;
    int spilled;
  } cases[] = {{true, false, 1}, {true, true, 2}, {false, true, 1}};
  for (const Case& k : cases) {
    TMirBuilder b(k.pic16, 0, k.icd);
    TIntermObj *f = b.Function("f"), *s = b.Global("s"), *a = b.Global("a");
    std::vector<TIntermObj*> t;
    b.mir.BeginRoutine(f);
    for (int i = 0; i < 17; ++i) {
      t.push_back(b.Temp());
      b.Op(moAdd, t.back(), a, b.Const(i + 1));
    }
    for (TIntermObj* temp : t) b.Op(moAdd, s, s, temp);
    b.mir.EndRoutine(f);
    b.Optimize();
    int spilled = 0;
    for (int i = 0; i < 17; ++i) {
      if (t[i]->AsmName.rfind("FLOC_f+", 0) == 0) {
        ++spilled;
      } else {
        EXPECT_EQ(t[i]->AsmName, "STACK_" + std::to_string(16 - i));
      }
    }
    EXPECT_EQ(spilled, k.spilled);
    EXPECT_EQ(t[0]->AsmName.rfind("FLOC_f+", 0), 0u);
    EXPECT_EQ(f->Size, k.spilled);
    EXPECT_TRUE(b.UnplacedTemporaries().empty());
    EXPECT_EQ(f->EffectiveWidth, k.spilled == 1 ? 0xFFFF : 0x7FFF);
  }
}

// A local whose only write is dead still has its bytes in the local block (the linker lays out
// every declared local), so a spilled temporary goes after it, never onto a later local.
TEST(OptimizerAllocation, SpilledTemporaryFollowsALocalWhoseWritesWereDead) {
  TMirBuilder b(true, 0);
  TIntermObj *f = b.Function("f"), *g = b.Function("g"), *x = b.Global("x"), *a = b.Global("a");
  TIntermObj *c = b.Global("c"), *t1 = b.Temp(), *t2 = b.Temp();
  TIntermObj* unused = b.Local(f, "unused", tcInt);
  b.Local(f, "s", tcInt);
  b.mir.BeginRoutine(f);
  b.mir.Assign(unused, a);
  b.Op(moAdd, t1, a, c);
  b.CallTo(g);
  b.Op(moAdd, t2, c, t1);
  b.mir.Assign(x, t2);
  b.mir.EndRoutine(f);
  b.Optimize();
  EXPECT_EQ(unused->TypeCode, tcUnresolved);  // its write was removed
  EXPECT_EQ(t1->AsmName, "FLOC_f+4");
  EXPECT_EQ(f->Size, 5);
}

TEST(OptimizerAllocation, PointerTemporaryBecomesThePointerRegister) {
  for (bool pic16 : {true, false}) {
    TMirBuilder b(pic16, 0);
    TIntermObj *f = b.Function("f"), *x = b.Global("x"), *p = b.Global("p", tcUChar);
    const int32_t pointerSize = pic16 ? 1 : 2;
    p->TypeCode = tcPointer;
    p->Size = pointerSize;
    TIntermObj* t = b.Temp();
    t->TypeCode = tcPointer;
    t->Size = pointerSize;
    b.mir.BeginRoutine(f);
    b.Op(moAdd, t, p, b.Const(1), pic16 ? 0 : 1);
    b.mir.Deref(x, b.Through(t));
    b.mir.EndRoutine(f);
    b.Optimize();
    EXPECT_EQ(t->AsmName, pic16 ? "FSR" : "FSR0L");
    EXPECT_EQ(t->Role, roGlobal);
    EXPECT_TRUE(b.Opt().CheckFindings.empty());
  }
}

TEST(OptimizerAllocation, LibraryOperandsKeepClearOfEachOther) {
  // a / (b / c) on unsigned int: the inner quotient is a result in STACK_0 that the outer division
  // must read as its second operand, so it moves into the local block.
  TMirBuilder b(true, 0);
  TIntermObj *f = b.Function("f"), *x = b.Global("x", tcUInt), *a = b.Global("a", tcUInt);
  TIntermObj *c = b.Global("c", tcUInt), *d = b.Global("d", tcUInt);
  TIntermObj *t1 = b.Temp(tcUInt), *t2 = b.Temp(tcUInt), *t3 = b.Temp(tcUInt);
  b.mir.BeginRoutine(f);
  b.Op(moDiv, t1, c, d);
  b.Op(moAdd, t2, a, b.Const(1));
  b.Op(moDiv, t3, t2, t1);
  b.mir.Assign(x, t3);
  b.mir.EndRoutine(f);
  EXPECT_EQ(b.Optimize(),
            "_f:\n  begin\n\tFLOC_f+0 <-  _c / _d\n\tFLOC_f+0 <- STACK_0\n\tSTACK_0 <-  _a + 1\n"
            "\tSTACK_0 <-  STACK_0 / FLOC_f+0\n\t_x <- STACK_0\n  end\n\n");
}

}  // namespace
}  // namespace dedavi
