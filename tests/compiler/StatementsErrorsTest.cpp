// Statements the front end rejects or warns about, and where the report lands.

#include <gtest/gtest.h>

#include "CompileText.h"

namespace dedavi {
namespace {

using testing::CompileText;

struct ErrorCase {
  const char* Source;
  const char* Message;  // the first message of the compile
  int32_t Line;
};

TEST(StatementsErrors, MisplacedAndMalformedStatementsAreReported) {
  const ErrorCase cases[] = {
      {"void f(void)\n{\n  break;\n}\n", "break outside of loop or switch", 3},
      {"void f(void)\n{\n  continue;\n}\n", "continue outside of loop", 3},
      // A switch is no loop: continue still needs one.
      {"char a;\nvoid f(void)\n{\n  switch (a) { case 1: continue; }\n}\n", "continue outside of loop", 4},
      {"void f(void)\n{\n  case 1: ;\n}\n", "case out of switch", 3},
      {"void f(void)\n{\n  default: ;\n}\n", "default label out of switch", 3},
      {"void g(void)\n{\n  return 1;\n}\n", "void func cannot return values", 3},
      {"char a;\nvoid f(void)\n{\n  switch (a) { a = 1; case 1: ; }\n}\n", "Unreachable code", 4},
      {"char a;\nvoid f(void)\n{\n  switch (a) { here: ; }\n}\n", "Unreachable code", 4},
      {"void f(void)\n{\n  x: ;\n  X: ;\n}\n", "X  label ident. redefined", 4},
      {"void f(void)\n{\n  goto 5;\n}\n", "Identifier expected, but 5 found", 3},
      {"void f(void)\n{\n  goto nowhere;\n}\n", "nowhere  label not defined", 3},
      {"char a;\nvoid f(void)\n{\n  if a) a = 1;\n}\n", "'(' expected but  a found", 4},
      {"char a;\nvoid f(void)\n{\n  while (a ; \n}\n", "')' expected but  ; found", 4},
      {"char a;\nvoid f(void)\n{\n  do a = 1; until (a);\n}\n", "'while' expected but  until found", 4},
      {"char a;\nvoid f(void)\n{\n  a = 1\n}\n", "';' expected but  } found", 5},
      {"char a;\nvoid f(void)\n{\n  switch (a) { case 1 ; }\n}\n", "':' expected but  ; found", 4},
      {"float v;\nvoid f(void)\n{\n  switch (v) { }\n}\n", "switch exp. must evaluate to integral type ", 4},
  };
  for (const ErrorCase& c : cases) {
    CompileText compiled(c.Source);
    ASSERT_FALSE(compiled.Messages.empty()) << c.Source;
    const TErrorStructure& first = compiled.Messages.front();
    EXPECT_EQ(first.Text, c.Message) << c.Source << compiled.All();
    EXPECT_EQ(first.Line, c.Line) << c.Source;
    EXPECT_EQ(first.Kind, mkError) << c.Source;
    EXPECT_GT(compiled.Compiler.ErrorCount(), 0) << c.Source;
  }
}

// A failing statement ends its block with one "Internal error" however deeply it is nested,
// and nothing of the unit is finished.
TEST(StatementsErrors, FailedStatementEndsTheBlockOnce) {
  CompileText compiled("char a;\nvoid f(void)\n{\n  while (a) { if (a) { break 2; } }\n  a = 1;\n}\n");
  ASSERT_GE(compiled.Messages.size(), 2u) << compiled.All();
  EXPECT_EQ(compiled.Messages[0].Text, "';' expected but  2 found");
  int internal = 0;
  for (const TErrorStructure& m : compiled.Messages)
    if (m.Text.rfind("Internal error", 0) == 0) ++internal;
  EXPECT_LE(internal, 2) << compiled.All();  // the block's, and at most the unit's own
  EXPECT_EQ(compiled.Compiler.UnitRecords().Count(), 0u);
}

TEST(StatementsErrors, ReturnHintsAreHintsNotErrors) {
  CompileText compiled("int f(void)\n{\n  return;\n}\n");
  EXPECT_EQ(compiled.Compiler.ErrorCount(), 0) << compiled.All();
  ASSERT_EQ(compiled.Messages.size(), 2u) << compiled.All();
  EXPECT_EQ(compiled.Messages[0].Text, "result is not defined ");
  EXPECT_EQ(compiled.Messages[0].Kind, mkHint);
  EXPECT_EQ(compiled.Messages[0].Line, 3);
  // The function as a whole never got a value either.
  EXPECT_EQ(compiled.Messages[1].Text, "result is not defined function: f");

  CompileText valued("int f(void)\n{\n  return 3;\n}\n");
  EXPECT_TRUE(valued.Messages.empty()) << valued.All();
}

}  // namespace
}  // namespace dedavi
