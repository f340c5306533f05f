// Constant folding, the algebraic identities, copy propagation and the facts' kill rules.
#include <gtest/gtest.h>

#include "OptimizerTestSupport.h"

namespace dedavi {
namespace {

using testing::TMirBuilder;

// x <- a op b with constants or the variable v (a global, so the result is kept): the text the
// optimized instruction lists with.
struct FoldCase {
  uint8_t op;
  int64_t a, b;  // -1000 stands for the variable v
  int32_t cls;
  const char* expected;
};

constexpr int64_t V = -1000;

TEST(OptimizerFolding, ConstantsAndIdentities) {
  const FoldCase cases[] = {
      {moAdd, 200, 100, tcUInt, "\t_x <- 300"},
      {moSub, 3, 5, tcInt, "\t_x <- -2"},
      {moDiv, -7, 2, tcInt, "\t_x <- -3"},  // truncating
      {moMod, 7, 3, tcInt, "\t_x <- 1"},
      {moDiv, 7, 0, tcInt, "\t_x <-  7 / 0"},  // left for the run time
      // A class of two bytes or more computes in its width, as the generated code does.
      {moMul, 0xFFFFFFF8, 0xFFFFFFF7, tcULong, "\t_x <- 72"},
      {moAdd, 0x7FFFFFFF, 1, tcLong, "\t_x <- -2147483648"},
      {moAdd, 20000, 20000, tcInt, "\t_x <- -25536"},
      {moAdd, 65535, 1, tcUInt, "\t_x <- 0"},
      {moSub, 2, 3, tcUInt, "\t_x <- 65535"},
      {moDiv, -2, 2, tcUInt, "\t_x <- 32767"},
      {moGt, -1, 100, tcUInt, "\t_x <- 1"},
      {moGt, 200, 100, tcShort, "\t_x <- 0"},  // 200 is -56 as a signed byte
      {moAdd, 250, 10, tcUChar, "\t_x <- 260"},  // a byte class widens into its result
      {moLt, 3, 5, tcInt, "\t_x <- 1"},
      {moShr, -1, 60, tcInt, "\t_x <- -1"},  // arithmetic in a signed class
      {moShr, -16, 2, tcInt, "\t_x <- -4"},
      {moShr, -1, 4, tcUInt, "\t_x <- 4095"},  // logical in an unsigned one, on its 16 bits
      {moShl, 1, 10, tcUInt, "\t_x <- 1024"},
      {moBitNot, 5, 0, tcUChar, "\t_x <- 250"},
      {moBitNot, 5, 0, tcUInt, "\t_x <- 65530"},
      {moBitNot, 5, 0, tcInt, "\t_x <- -6"},
      {moNot, 0, 0, tcUChar, "\t_x <- 1"},
      {moXor, 12, 10, tcUChar, "\t_x <- 6"},
      {moMul, V, 256, tcUInt, "\t_x <-  _v shl 8"},
      {moMul, 65536, V, tcULong, "\t_x <-  _v shl 16"},
      {moDiv, V, 256, tcUInt, "\t_x <-  _v shr 8"},
      {moDiv, V, 256, tcInt, "\t_x <-  _v / 256"},  // signed: no shift
      {moMod, V, 8, tcUInt, "\t_x <-  _v & 7"},
      {moMod, V, 8, tcInt, "\t_x <-  _v mod 8"},
      {moAdd, 0, V, tcUInt, "\t_x <- _v"},
      {moOr, V, 0, tcUInt, "\t_x <- _v"},
      {moSub, V, 0, tcUInt, "\t_x <- _v"},
      {moMul, V, 0, tcUInt, "\t_x <- 0"},
      {moMul, 1, V, tcUInt, "\t_x <- _v"},
      {moDiv, 0, V, tcUInt, "\t_x <- 0"},
      {moDiv, V, 1, tcUInt, "\t_x <- _v"},
      {moSub, V, V, tcUInt, "\t_x <- 0"},
      {moDiv, V, V, tcUInt, "\t_x <- 1"},
  };
  for (const FoldCase& k : cases) {
    TMirBuilder b(true, 1);
    TIntermObj *f = b.Function("f"), *x = b.Global("x", k.cls), *v = b.Global("v", k.cls);
    auto operand = [&](int64_t n) { return n == V ? v : b.Const(n); };
    b.mir.BeginRoutine(f);
    b.Op(k.op, x, operand(k.a), IsBinaryOp(k.op) ? operand(k.b) : nullptr, k.cls);
    b.mir.EndRoutine(f);
    EXPECT_EQ(b.Optimize(), std::string("_f:\n  begin\n") + k.expected + "\n  end\n\n")
        << int(k.op) << " " << k.a << " " << k.b;
  }
}

TEST(OptimizerFolding, FoldedConstantsAreShared) {
  TMirBuilder b(true, 1);
  TIntermObj *f = b.Function("f"), *x = b.Global("x"), *y = b.Global("y");
  b.mir.BeginRoutine(f);
  b.Op(moAdd, x, b.Const(2), b.Const(3));
  b.Op(moMul, y, b.Const(5), b.Const(1));
  b.mir.EndRoutine(f);
  b.Optimize();
  EXPECT_EQ(b.mir[1]->Src1, b.mir[2]->Src1);
  EXPECT_EQ(b.mir[1]->Src1->TypeCode, tcShort);  // typed by value: 0..127 is a signed char
}

// x <- (type cast)k for a constant k: the converted constant, cut to x's type like a constant
// cast in C.
TEST(OptimizerFolding, CastOfAConstant) {
  struct Case {
    double value;
    int32_t from, to;
    const char* expected;
  } cases[] = {
      {325.0, tcFloat, tcInt, "\t_x <- 325"},
      {-3.75, tcFloat, tcInt, "\t_x <- -3"},  // toward zero
      {3.99, tcFloat, tcUChar, "\t_x <- 3"},
      {300.5, tcFloat, tcUChar, "\t_x <- 44"},  // wraps to the byte
      {200.0, tcFloat, tcShort, "\t_x <- -56"},
      {40000.0, tcFloat, tcInt, "\t_x <- -25536"},
      {-1.0, tcFloat, tcUInt, "\t_x <- 65535"},
      {5e9, tcFloat, tcULong, "\t_x <- 705032704"},
      {7, tcUChar, tcFloat, "\t_x <- 7.0000000e+00"},
      {-2, tcInt, tcFloat, "\t_x <- -2.0000000e+00"},
      {65535, tcUInt, tcFloat, "\t_x <- 6.5535000e+04"},
      {-1, tcLong, tcFloat, "\t_x <- -1.0000000e+00"},
      {300, tcUChar, tcFloat, "\t_x <- 4.4000000e+01"},  // read as the byte it is
  };
  for (const Case& k : cases) {
    TMirBuilder b(true, 1);
    TIntermObj *f = b.Function("f"), *x = b.Global("x", k.to);
    TIntermObj* c = b.Const(static_cast<int64_t>(k.value), k.from);
    if (k.from == tcFloat) c->SetFloatValue(k.value);
    b.mir.BeginRoutine(f);
    b.mir.Cast(x, c);
    b.mir.EndRoutine(f);
    EXPECT_EQ(b.Optimize(), std::string("_f:\n  begin\n") + k.expected + "\n  end\n\n") << k.value << " " << k.to;
  }
}

// ir = (int)(fd * 100) once fd is known: no conversion is left for the run time, and a cast of a
// variable stays.
TEST(OptimizerFolding, CastAfterPropagation) {
  TMirBuilder b(true, 3);
  TIntermObj *f = b.Function("f"), *ir = b.Global("ir", tcInt), *fd = b.Local(f, "fd", tcFloat);
  TIntermObj *v = b.Global("v", tcFloat), *iv = b.Global("iv", tcInt);
  TIntermObj *t = b.Temp(tcFloat), *hundred = b.Const(100, tcFloat), *value = b.Const(3, tcFloat);
  hundred->SetFloatValue(100.0);
  value->SetFloatValue(3.25);
  b.mir.BeginRoutine(f);
  b.mir.Assign(fd, value);
  b.Op(moMul, t, fd, hundred);
  b.mir.Cast(ir, t);
  b.mir.Cast(iv, v);
  b.mir.EndRoutine(f);
  EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\t_ir <- 325\n\t_iv <- (type cast)_v\n  end\n\n");
}

TEST(OptimizerFolding, ShiftOutOfRangeOfThePrecedingCount) {
  TMirBuilder b(true, 1);
  TIntermObj *f = b.Function("f"), *x = b.Global("x"), *v = b.Global("v"), *n = b.Local(f, "n");
  n->Qualifier = qlVolatile;  // keeps the count a variable through propagation
  b.mir.BeginRoutine(f);
  b.mir.Assign(n, b.Const(8));
  b.Op(moShl, x, v, n);
  b.mir.EndRoutine(f);
  EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\t_x <- 0\n  end\n\n");
}

// Facts hold from the assign to the next write of what they depend on, inside one block.
TEST(OptimizerPropagation, KillRules) {
  struct Case {
    const char* name;
    int between;  // 0 nothing, 1 pointer write, 2 call, 3 user asm, 4 compiler asm, 5 label
    bool propagated;
  } cases[] = {{"nothing", 0, true},   {"pointer write", 1, false}, {"call", 2, false},
               {"user asm", 3, false}, {"compiler asm", 4, true},   {"label", 5, false}};
  for (const Case& k : cases) {
    TMirBuilder b(true, 1);
    TIntermObj *f = b.Function("f"), *g = b.Function("g"), *x = b.Global("x"), *y = b.Global("y");
    TIntermObj* p = b.Global("p");
    b.mir.BeginRoutine(f);
    b.mir.Assign(x, b.Const(5));
    switch (k.between) {
      case 1: b.mir.Assign(b.Through(p), b.Const(1)); break;
      case 2: b.CallTo(g); break;
      case 3: b.mir.Asm("NOP", 1); break;
      case 4: b.mir.Asm("NOP", 0); break;
      case 5: b.mir.Label("L1"); break;
      default: break;
    }
    b.Op(moAdd, y, x, b.Const(1));
    b.mir.EndRoutine(f);
    b.Optimize();
    const TinstMIR* last = b.mir[b.mir.Count() - 2];
    EXPECT_EQ(last->Op == moAssign && last->Src1->Value == 6, k.propagated) << k.name;
  }
}

// A constant stored into a narrower variable is read back as what the variable holds.
TEST(OptimizerPropagation, ConstantFactKeepsWhatFitsItsVariable) {
  TMirBuilder b(true, 1);
  TIntermObj *f = b.Function("f"), *y = b.Global("y", tcInt), *c = b.Local(f, "c");
  b.mir.BeginRoutine(f);
  b.mir.Assign(c, b.Const(300));
  b.Op(moAdd, y, c, b.Const(1), tcInt);
  b.mir.EndRoutine(f);
  EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\t_y <- 45\n  end\n\n");
}

TEST(OptimizerPropagation, WriteToAStructEndsTheFactsOfItsMembers) {
  TMirBuilder b(true, 1);
  TIntermObj *f = b.Function("f"), *s = b.Global("s"), *m = b.Global("s_m"), *y = b.Global("y");
  s->TypeCode = tcStruct;
  s->Size = 2;
  m->Owner = s;
  b.mir.BeginRoutine(f);
  b.mir.Assign(m, b.Const(5));
  b.mir.Assign(s, b.Global("other"));
  b.Op(moAdd, y, m, b.Const(1));
  b.mir.EndRoutine(f);
  EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\t_s_m <- 5\n\t_s <- _other\n\t_y <-  _s_m + 1\n  end\n\n");
}

TEST(OptimizerPropagation, CopiesKeepTheCopiedTypeAsRetype) {
  TMirBuilder b(true, 1);
  TIntermObj *f = b.Function("f"), *w = b.Global("w", tcInt), *y = b.Global("y"), *x = b.Global("x");
  TIntermObj* c = b.Local(f, "c");
  b.mir.BeginRoutine(f);
  b.mir.Assign(c, w);  // c (one byte) <- w (two bytes): no widening, recorded
  b.Op(moAdd, y, c, x);
  b.mir.Assign(w, x);  // ends the fact
  b.Op(moAdd, x, c, y);
  b.mir.EndRoutine(f);
  b.Optimize();
  const TinstMIR& first = *b.mir[2];
  EXPECT_EQ(first.Src1, w);
  EXPECT_EQ(first.Src1Retype, c);
  const TinstMIR& second = *b.mir[4];
  EXPECT_EQ(second.Src1, c);
  EXPECT_EQ(second.Src1Retype, nullptr);
}

TEST(OptimizerPropagation, NarrowerSourceIsNotPropagated) {
  TMirBuilder b(true, 1);
  TIntermObj *f = b.Function("f"), *c = b.Global("c"), *y = b.Global("y", tcInt);
  TIntermObj* w = b.Local(f, "w", tcInt);
  b.mir.BeginRoutine(f);
  b.mir.Assign(w, c);  // would need widening
  b.Op(moAdd, y, w, y);
  b.mir.EndRoutine(f);
  EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\t_f_w <- _c\n\t_y <-  _f_w + _y\n  end\n\n");
}

TEST(OptimizerDeadCode, DeletedDestinationKeepsItsTypeCodeInValue) {
  TMirBuilder b(true, 0);
  TIntermObj *f = b.Function("f"), *x = b.Global("x"), *a = b.Global("a");
  TIntermObj *local = b.Local(f, "k", tcInt), *taken = b.Local(f, "t");
  taken->EffectiveWidth = 10000001;  // its address is taken: writes to it stay
  b.mir.BeginRoutine(f);
  b.mir.Assign(local, a);
  b.mir.Assign(taken, a);
  b.mir.Assign(x, a);
  b.mir.EndRoutine(f);
  EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\t_f_t <- _a\n\t_x <- _a\n  end\n\n");
  EXPECT_EQ(local->TypeCode, tcUnresolved);
  EXPECT_EQ(local->Value, tcInt);
  EXPECT_EQ(f->Size, 3);  // k keeps its bytes in the local block: the linker lays it out
}

// union { unsigned long l; unsigned char c[4]; } x; x.l = a; x.c[0] = 0; y = x.l; with x local:
// the element's write reaches the read of another access to x.l through the union.
TEST(OptimizerDeadCode, WriteToAnElementOfALocalUnionStaysWhileTheUnionIsRead) {
  TMirBuilder b(true, 0);
  TIntermObj *f = b.Function("f"), *a = b.Global("a", tcULong), *y = b.Global("y", tcULong);
  TIntermObj* x = b.Local(f, "x", tcULong);
  x->TypeCode = tcUnion;
  auto part = [&](TIntermObj* owner, int32_t code) {
    TIntermObj* m = b.Global("x", code);
    m->AsmName = x->AsmName;
    m->Role = roLocal;
    m->Owner = owner;
    return m;
  };
  TIntermObj* c = part(x, tcUChar);
  c->TypeCode = tcArray;
  c->Size = 4;
  b.mir.BeginRoutine(f);
  b.mir.Assign(part(x, tcULong), a);
  b.mir.Assign(part(c, tcUChar), b.Const(0));
  b.mir.Assign(y, part(x, tcULong));
  b.mir.EndRoutine(f);
  EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\t_f_x <- _a\n\t_f_x <- 0\n\t_y <- _f_x\n  end\n\n");
}

TEST(OptimizerDeadCode, UserAssemblerKeepsWritesToLocals) {
  TMirBuilder b(true, 0);
  TIntermObj *f = b.Function("f"), *a = b.Global("a"), *k = b.Local(f, "k");
  b.mir.BeginRoutine(f);
  b.mir.Assign(k, a);
  b.mir.Asm("MOVF _f_k,0", 1);
  b.mir.EndRoutine(f);
  EXPECT_EQ(b.Optimize(), "_f:\n  begin\n\t_f_k <- _a\n\tasm: MOVF _f_k,0\n  end\n\n");
}

}  // namespace
}  // namespace dedavi
