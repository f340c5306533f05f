// Conditions: comparisons become conditional jumps, "&&" and "||" short-circuit, constants
// decide at compile time; and the same chains used as values.

#include <gtest/gtest.h>

#include "ExpressionsTestSupport.h"

namespace dedavi {
namespace {

using testing::ExpressionUnit;

// Pairs a statement body with the exact listing expected for f's body; the comparison is character
// for character, including tabs, newlines and the extra space the listing puts before a
// comparison's left operand.
struct ConditionCase {
  const char* Body;
  const char* Listing;
};

// Labels are numbered per function in the order they are created; in an "||" chain a true left
// operand jumps ahead to the body's label (L_f_1 in the seventh case), while the last operand
// jumps to the end label L_f_0 when false.
TEST(ExpressionsConditions, JumpsOfConditions) {
  // "if (e) s" jumps over s when e is false.
  const ConditionCase cases[] = {
      {"if (a < b) c = 1;",
       "\tif ( _a >= _b) then goto L_f_0\n\t_c <- 1\nL_f_0:\n"},
      {"if (a == b) c = 1;",
       "\tif ( _a != _b) then goto L_f_0\n\t_c <- 1\nL_f_0:\n"},
      {"if (a) c = 1;",
       "\tif (!_a) then goto L_f_0\n\t_c <- 1\nL_f_0:\n"},
      {"if (!a) c = 1;",
       "\tif (_a) then goto L_f_0\n\t_c <- 1\nL_f_0:\n"},
      {"if (!(a > b)) c = 1;",
       "\tif ( _a > _b) then goto L_f_0\n\t_c <- 1\nL_f_0:\n"},
      {"if (a < b && b > 3) c = 1;",
       "\tif ( _a >= _b) then goto L_f_0\n\tif ( _b <= 3) then goto L_f_0\n\t_c <- 1\nL_f_0:\n"},
      {"if (a < b || b == 3) c = 1;",
       "\tif ( _a < _b) then goto L_f_1\n\tif ( _b != 3) then goto L_f_0\nL_f_1:\n\t_c <- 1\nL_f_0:\n"},
      {"if (a < b && b > 3 || c) c = 1;",
       "\tif ( _a >= _b) then goto L_f_1\n\tif ( _b > 3) then goto L_f_2\nL_f_1:\n\tif (!_c) then goto L_f_0\n"
       "L_f_2:\n\t_c <- 1\nL_f_0:\n"},
      // Constants decide; the operand after a deciding constant produces nothing.
      {"if (0 && a) c = 1;", "\tgoto\tL_f_0\n\t_c <- 1\nL_f_0:\n"},
      {"if (1 || a) c = 1;", "\t_c <- 1\nL_f_0:\n"},
      {"if (1) c = 1;", "\t_c <- 1\nL_f_0:\n"},
      {"if (a && 0) c = 1;", "\tif (!_a) then goto L_f_0\n\tgoto\tL_f_0\n\t_c <- 1\nL_f_0:\n"},
      {"if (c = a) c = 1;", "\t_c <- _a\n\tif (!_c) then goto L_f_0\n\t_c <- 1\nL_f_0:\n"},
  };
  for (const ConditionCase& c : cases) {
    // Every body gets the same declarations, so _a and _b are ints and _c is a char;
    // ExpressionUnit compiles f and drops the label of f, begin, end and comment lines from the
    // listing.
    ExpressionUnit unit(std::string("int a, b; char c; void f(void) { ") + c.Body + " }");
    EXPECT_EQ(unit.Listing, c.Listing) << c.Body;
    // The message list must also be empty, so a correct listing produced alongside a warning still
    // fails; the body is printed to name the failing case.
    EXPECT_TRUE(unit.Messages.empty()) << c.Body << " " << unit.All();
  }
}

// As values, a comparison or "!" stores its result straight into T0, while "&&" and "?:" branch
// and store 1 or 0, or the chosen arm, into the same T0 before the assignment; a constant 0 on the
// left of "&&" folds to a plain 0.
TEST(ExpressionsConditions, ChainsAndConditionalsAsValues) {
  const ConditionCase cases[] = {
      {"c = a < b;", "\tT0 <-  _a < _b\n\t_c <- T0\n"},
      {"c = !a;", "\tT0 <- !_a\n\t_c <- T0\n"},
      {"c = a && b;",
       "\tif (!_a) then goto L_f_0\n\tif (!_b) then goto L_f_0\n\tT0 <- 1\n\tgoto\tL_f_1\nL_f_0:\n\tT0 <- 0\nL_f_1:\n"
       "\t_c <- T0\n"},
      {"c = 0 && a;", "\t_c <- 0\n"},
      {"c = a ? a : b;",
       "\tif (!_a) then goto L_f_0\n\tT0 <- _a\n\tgoto\tL_f_1\nL_f_0:\n\tT0 <- _b\nL_f_1:\n\t_c <- T0\n"},
  };
  for (const ConditionCase& c : cases) {
    ExpressionUnit unit(std::string("int a, b; char c; void f(void) { ") + c.Body + " }");
    EXPECT_EQ(unit.Listing, c.Listing) << c.Body;
    EXPECT_TRUE(unit.Messages.empty()) << c.Body << " " << unit.All();
  }
}

}  // namespace
}  // namespace dedavi
