// Expressions: typing of arithmetic, folding, narrowing to the destination and conversions,
// checked on the instruction listing of small functions.

#include <gtest/gtest.h>

#include "ExpressionsTestSupport.h"

namespace dedavi {
namespace {

using testing::ExpressionUnit;

struct ListingCase {
  const char* Text;
  const char* Listing;
};

void ExpectListings(const ListingCase* cases, size_t count, TFamily family = TFamily::Pic16) {
  for (size_t i = 0; i < count; ++i) {
    ExpressionUnit unit(cases[i].Text, family);
    EXPECT_EQ(unit.Listing, cases[i].Listing) << cases[i].Text;
    EXPECT_TRUE(unit.Messages.empty()) << cases[i].Text << " " << unit.All();
  }
}

TEST(ExpressionsArithmetic, Listings) {
  const ListingCase cases[] = {
      // Only the low byte of the sum reaches c: the addition is narrowed to it.
      {"int a, b; char c; void f(void) { c = a + b; }",
       "\tT0 <-  _a + _b  [Optimized To Dest]\n"
       "\t_c <- T0\n"},
      // A division or a right shift needs the whole sum.
      {"int a, b; char c; void f(void) { c = (a + b) / 2; }",
       "\tT0 <-  _a + _b\n"
       "\tT1 <-  T0 / 2\n"
       "\t_c <- T1\n"},
      {"int a, b; char c; void f(void) { c = (a + b) >> 1; }",
       "\tT0 <-  _a + _b\n"
       "\tT1 <- 1\n"
       "\tT2 <-  T0 shr T1\n"
       "\t_c <- T2\n"},
      {"char c; void f(void) { c = c << 2; }",
       "\tT0 <- 2\n"
       "\tT1 <-  _c shl T0  [Optimized To Dest]\n"
       "\t_c <- T1\n"},
      // Folding.
      {"int i; float x; void f(void) { i = 3 + 4; x = 1.5 * 2; i = 7 / 2 - (1 << 3); }",
       "\t_i <- 7\n"
       "\t_x <- 3.0000000e+00\n"
       "\t_i <- -5\n"},
      // Pointer arithmetic scales by the element size; a difference counts elements.
      {"int *p, *q; int i; void f(void) { p = p + 1; i = q - p; p = p + i; }",
       "\tT0 <-  _p + 2\n"
       "\t_p <- T0\n"
       "\tT1 <-  _q - _p\n"
       "\tT2 <-  T1 / 2\n"
       "\t_i <- T2\n"
       "\tT3 <-  _i * 2\n"
       "\tT4 <-  _p + T3\n"
       "\t_p <- T4\n"},
      // Conversions between integers and float.
      {"float x; int i; void f(void) { x = i; i = x; x = x + i; }",
       "\t_x <- (type cast)_i\n"
       "\t_i <- (type cast)_x\n"
       "\tT0 <- (type cast)_i\n"
       "\tT1 <-  _x + T0\n"
       "\t_x <- T1\n"},
      // Compound assignments, increments and decrements.
      {"int i; void f(void) { i %= 2; i += 3; --i; }",
       "\tT0 <-  _i mod 2\n"
       "\t_i <- T0\n"
       "\tT1 <-  _i + 3\n"
       "\t_i <- T1\n"
       "\tT2 <-  _i - 1\n"
       "\t_i <- T2\n"},
      {"int i, j; void f(void) { j = i++; }",
       "\tT0 <- _i\n"
       "\tT1 <-  _i + 1\n"
       "\t_i <- T1\n"
       "\t_j <- T0\n"},
      // A four-byte subtraction takes a narrower right side in a long of its own.
      {"long l; char c; void f(void) { l = l - c; }",
       "\tT0 <- _c\n"
       "\tT1 <-  _l - T0\n"
       "\t_l <- T1\n"},
  };
  ExpectListings(cases, std::size(cases));
}

// The result type and the class each operation is done in.
struct TypingCase {
  const char* Declarations;
  const char* Expression;
  int32_t ResultCode;
  int32_t TypeClass;
};

TEST(ExpressionsArithmetic, ResultTypesAndOperationClasses) {
  const TypingCase cases[] = {
      // Byte arithmetic: done on bytes, "*", "+", "-" give int, the others the byte type.
      {"unsigned char a, b;", "a + b", tcInt, tcUChar},
      {"unsigned char a, b;", "a * b", tcInt, tcUChar},
      {"unsigned char a, b;", "a / b", tcUChar, tcUChar},
      {"unsigned char a, b;", "a & b", tcUChar, tcUChar},
      {"unsigned char a;", "a - 3", tcInt, tcUChar},
      {"signed char s;", "s + 100", tcInt, tcShort},
      {"signed char s;", "s % 7", tcShort, tcShort},
      // Mixed signedness of bytes gives int.
      {"signed char s; unsigned char u;", "s + u", tcInt, tcShort},
      {"signed char s; unsigned char u;", "s * u", tcInt, tcInt},
      // The larger operand, unsigned over signed of the same size.
      {"int i; unsigned u;", "i + u", tcUInt, tcUInt},
      {"long l; unsigned u;", "l + u", tcLong, tcLong},
      {"long l; unsigned long v;", "l - v", tcULong, tcULong},
      {"int i; char c;", "i * c", tcInt, tcInt},
      {"int i;", "i + 1", tcInt, tcInt},
      {"unsigned u;", "u + 1", tcUInt, tcUInt},
      {"int i;", "i + 70000", tcLong, tcLong},
      // An unsigned constant of the same size makes the operation unsigned, as a variable does.
      {"int i;", "i % 40000U", tcUInt, tcUInt},
      {"int i;", "0xFF00 & i", tcUInt, tcUInt},
      {"long l;", "l / 0x80000000", tcULong, tcULong},
      {"unsigned u;", "u + -300", tcUInt, tcUInt},
      {"int i; float x;", "i * x", tcFloat, tcFloat},
      // Shifts keep the left type; "<<" widens a byte.
      {"unsigned char c;", "c << 1", tcUInt, tcUInt},
      {"signed char s;", "s << 1", tcInt, tcInt},
      {"unsigned char c;", "c >> 1", tcUChar, tcUChar},
      {"long l;", "l >> 3", tcLong, tcLong},
      // Comparisons give an unsigned char; the class is the compared type.
      {"int i; unsigned u;", "i < u", tcUChar, tcUInt},
      {"unsigned char c; signed char s;", "c < s", tcUChar, tcInt},
      {"signed char s, t;", "s < t", tcUChar, tcShort},
      {"unsigned char c;", "c > 10", tcUChar, tcUChar},
      {"long l; int i;", "l == i", tcUChar, tcLong},
      {"float x;", "x >= 1", tcUChar, tcFloat},
      // A constant is compared in the variable's type only when that type holds its value.
      {"int i;", "i < 300", tcUChar, tcInt},
      {"int i;", "40000U >= i", tcUChar, tcUInt},
      {"long l;", "l > 3000000000", tcUChar, tcULong},
      {"signed char s;", "s < 200", tcUChar, tcInt},
      {"unsigned u;", "u > -1", tcUChar, tcUInt},
      {"char *p, *q;", "p != q", tcUChar, tcUChar},
      // Pointer arithmetic is done in the unsigned class of the pointer's size.
      {"char *p; int i;", "p + i", tcPointer, tcUChar},
      {"const char *p;", "p - 1", tcPointer, tcUInt},
  };
  for (const TypingCase& c : cases) {
    const std::string text = std::string(c.Declarations) + " void f(void) { " + c.Expression + "; }";
    ExpressionUnit unit(text);
    ASSERT_TRUE(unit.Messages.empty()) << text << " " << unit.All();
    TinstMIR* last = nullptr;
    for (int32_t i = 0; i < unit.Compiler.Mir().Count(); ++i)
      if (unit.Compiler.Mir()[i]->Kind == mkOperation) last = unit.Compiler.Mir()[i];
    ASSERT_NE(last, nullptr) << text;
    EXPECT_EQ(unit.Code(last->Dest), c.ResultCode) << text;
    EXPECT_EQ(last->TypeClass, c.TypeClass) << text;
  }
}

TEST(ExpressionsArithmetic, FoldedConstantsAreTypedByValue) {
  struct FoldCase {
    const char* Expression;
    int32_t Code;
    int64_t Value;
  };
  const FoldCase cases[] = {
      {"3 + 4", tcShort, 7},   {"200 + 100", tcInt, 300}, {"-1 * 5", tcShort, -5},
      {"7 % 3", tcShort, 1},   {"1 << 16", tcLong, 65536}, {"0xF0 | 0x0F", tcUChar, 255},
      {"5 > 3", tcUChar, 1},   {"-8 >> 1", tcShort, -4},  {"(char)300", tcUChar, 44},
      {"sizeof(long)", tcShort, 4},
      // A four-byte operation is done in its type: cut to 32 bits, and never narrower than long.
      {"1 * 10000L", tcLong, 10000}, {"0xfffffff8UL * 0xfffffff7UL", tcULong, 0x48},
      {"0x7fffffffL + 1", tcLong, INT32_MIN}, {"0xfffffff8 * 0xfffffff7 == 0x48", tcUChar, 1},
      {"-1L < 0xffffffff", tcUChar, 0}, {"1 << 40", tcShort, 0}, {"-1UL", tcULong, 0xFFFFFFFF},
      {"~0UL > 5", tcUChar, 1}, {"-1L * 40000u", tcLong, -40000}, {"-2147483648", tcULong, 0x80000000},
      {"-70000", tcLong, -70000}, {"~0", tcShort, -1},
  };
  for (const FoldCase& c : cases) {
    // The value is assigned to a long, so that nothing of it is cut.
    ExpressionUnit unit(std::string("long r; void f(void) { r = ") + c.Expression + "; }");
    ASSERT_TRUE(unit.Messages.empty()) << c.Expression << " " << unit.All();
    TinstMIR* ins = unit.Compiler.Mir()[1];
    ASSERT_EQ(ins->Op, moAssign) << c.Expression;
    EXPECT_EQ(ins->Src1->Storage, skLiteral) << c.Expression;
    EXPECT_EQ(unit.Code(ins->Src1), c.Code) << c.Expression;
    EXPECT_EQ(ins->Src1->Value, c.Value) << c.Expression;
  }
  ExpressionUnit floats("float x; void f(void) { x = 1.5 * 2; x = 1 / 4.0; }");
  EXPECT_EQ(floats.Compiler.Mir()[1]->Src1->FloatValue(), 3.0);
  EXPECT_EQ(floats.Code(floats.Compiler.Mir()[1]->Src1), tcFloat);
  EXPECT_EQ(floats.Compiler.Mir()[2]->Src1->FloatValue(), 0.25);
}

TEST(ExpressionsArithmetic, TemporariesAreFreshEvaluationObjects) {
  ExpressionUnit unit("volatile int v; int i; void f(void) { i = v + i; }");
  TIntermObj* t = unit.Compiler.Mir()[1]->Dest;
  EXPECT_EQ(t->Ident, "?T0");
  EXPECT_EQ(t->AsmName, "T0");
  EXPECT_EQ(t->Role, roTemporary);
  EXPECT_EQ(t->Storage, skRam);
  EXPECT_TRUE(t->Writable);
  EXPECT_EQ(t->Qualifier & qlVolatile, 0);
}

}  // namespace
}  // namespace dedavi
