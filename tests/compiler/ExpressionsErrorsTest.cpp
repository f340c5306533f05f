// Expressions: every wrong form reports its message at its line.

#include <gtest/gtest.h>

#include "ExpressionsTestSupport.h"

namespace dedavi {
namespace {

using testing::ExpressionUnit;

// Each case gives the declarations the statement needs, the text of the message to find, and the
// Kind that message must carry.
struct ErrorCase {
  const char* Declarations;
  const char* Statement;  // placed on line 3 of the unit
  const char* Message;
  // Zero for most cases; 2 for the pointer conversions that HintsAreNotGivenInsideCasts shows are
  // not reported when the cast is written out.
  uint8_t Kind;
};

// The message strings keep their exact wording and spacing, trailing and doubled spaces included,
// because they are passed to Find as they stand.
TEST(ExpressionsErrors, MessagesAndLines) {
  const ErrorCase cases[] = {
      {"float x; int i;", "i = x % 1.5;", "Operator [] not applicable to this operands []", 0},
      {"float x; int i;", "i = !x;", "Operator [logical] not applicable to this operands []", 0},
      {"float x; int i;", "i = x && i;", "Operator [logical] not applicable to this operands []", 0},
      {"float x; int i;", "i = ~x;", "Operator [~] not applicable to this operands [x]", 0},
      {"float x; int i;", "i = x << 1;", "Operator [<< or >>] not applicable to this operands []", 0},
      {"float x; int i;", "i = x & 1;", "Operator [] not applicable to this operands []", 0},
      {"struct S { int a; } s; int i;", "i = s < 1;", "Operator [relation] not applicable to this operands []", 0},
      {"int (*fp)(void); int i;", "i = fp < fp;", "Operator [relation] not applicable to this operands []", 0},
      {"int (*fp)(void); int i;", "i = fp + 1;", "Operator [+] not applicable to this operands []", 0},
      {"int *p; float x; int i;", "i = p + x;", "Operator [+] not applicable to this operands []", 0},
      {"int *p; float x; int i;", "i = p - x;", "Operator [-] not applicable to this operands []", 0},
      {"int g(int a); int r;", "r = g(1, 2);", "Too many actual parameters", 0},
      {"int g(int a, int b); int r;", "r = g(1);", "Not enough parameters", 0},
      {"int i;", "i = zz + 1;", "Undeclared identifier [zz] in expression", 0},
      {"int i;", "i = zz(1);", "Undeclared identifier [zz] in expression", 0},
      {"int i;", "3 = i;", "Assigning to non-lvalue [3]", 0},
      {"int i;", "i + 1 = i;", "Assigning to non-lvalue [?T0]", 0},
      {"int a[3]; int i;", "a = i;", "Assigning to non-lvalue [a]", 0},
      {"const int k = 3;", "k = 4;", "Assigning to non-lvalue [k]", 0},
      {"void g(void); int i;", "i = g();", "Illegal expression with void", 0},
      {"void g(void); int i;", "i = g() + 1;", "void type in expression", 0},
      {"int i;", "i = *i;", "Pointer required", 0},
      {"long l; char c;", "c = *(void *)&l;", "Illegal expression with void", 0},
      {"int i;", "i = &3;", "operator & not applicable: 3", 0},
      {"struct B { unsigned x:1; } b; char *p;", "p = &b.x;", "Operator [&] not applicable to this operands [bitfield]", 0},
      {"struct S { int a; } s; int i;", "i = s.zz;", "nonexistent field zz", 0},
      {"int i;", "i = i.a;", "Operator [.] not applicable to this operands [i]", 0},
      {"int i;", "i = i->a;", "Operator [->] not applicable to this operands [i]", 0},
      {"int i;", "5++;", "lvalue required", 0},
      {"const int k = 1; int i;", "i = k++;", "Operator [++] not applicable to this operands [k]", 0},
      {"struct S { int a; } s; struct T { int a; } t;", "s = t;", "Cannot assign [t] to [s]", 0},
      {"int *p; float *r;", "p = r;", "illegal pointer conversion: [r] to  [p]", 0},
      {"int *p; long *q;", "p = q;", "suspicious pointer conversion ", 2},
      {"int *p; int i;", "p = i;", "implicit cast of integral value to pointer ", 2},
      {"int *p; float x;", "p = x;", "Illegal typecast can not convert to pointer ", 0},
      {"int *p; float x;", "x = p;", "illegal pointer conversion to  double", 0},
      {"int *p; int i;", "i = p;", "pointer conversion  to  int type", 2},
      {"int i;", "i = (void)i;", "Illegal typecast  ", 0},
      {"int i;", "i = );", "Invalid expresion", 0},
      {"int i;", "i = 1e20;", "Out of range", 0},
      {"int i;", "i();", "function required", 0},
      {"int *p;", "p();", "pointer to function required", 0},
      {"int i;", "i = sizeof(f());", "Internal error ", 0},
      {"int g(void); int i;", "i = g;", "Illegal typecast pointerg i", 0},
      {"int i;", "i = 1 / 0;", "Division by zero", 0},
  };
  for (const ErrorCase& c : cases) {
    ExpressionUnit unit(std::string(c.Declarations) + "\nvoid f(void) {\n" + c.Statement + "\n}");
    const TErrorStructure* m = unit.Find(c.Message);
    // ASSERT ends the test at the first case whose message is missing and prints every message the
    // unit produced; the cases after it are then not run.
    ASSERT_NE(m, nullptr) << c.Statement << " gave " << unit.All();
    // The message must carry the statement's own line, not the line of f's header or of its
    // closing brace.
    EXPECT_EQ(m->Line, 3) << c.Statement;
    // Comparing Kind separates the hints (2) from the other messages, so a conversion that is
    // reported with the wrong Kind fails even when its text is right.
    EXPECT_EQ(m->Kind, c.Kind) << c.Statement;
  }
}

// Pointer-to-pointer, pointer-to-int and int-to-pointer conversions written as casts give no
// message at all, although without a cast they are reported above with Kind 2.
TEST(ExpressionsErrors, HintsAreNotGivenInsideCasts) {
  ExpressionUnit unit("int *p; long *q; int i; void f(void) { p = (int *)q; i = (int)p; p = (int *)i; }");
  EXPECT_TRUE(unit.Messages.empty()) << unit.All();
}

// The literal 0 is assigned to a pointer without any message, unlike "p = i", which gets the
// implicit-cast hint.
TEST(ExpressionsErrors, NullPointerConstantNeedsNoCast) {
  ExpressionUnit unit("int *p; void f(void) { p = 0; }");
  EXPECT_TRUE(unit.Messages.empty()) << unit.All();
}

}  // namespace
}  // namespace dedavi
