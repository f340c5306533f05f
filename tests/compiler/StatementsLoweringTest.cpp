// Statements lowered to labels and jumps: the expected instruction listing of each form.

#include <gtest/gtest.h>

#include "StatementListing.h"

namespace dedavi {
namespace {

using testing::CompiledListing;
using testing::CompileText;

struct LoweringCase {
  const char* Name;
  const char* Body;      // the body of void f(void), with char a, b, c declared globally
  const char* Listing;   // between "begin" and "end"
};

const LoweringCase kLowering[] = {
    {"if", "if (a) b = 1;",
     "\tif (!_a) then goto L_f_0\n"
     "\t_b <- 1\n"
     "L_f_0:\n"},
    {"if-else", "if (a) b = 1; else b = 2;",
     "\tif (!_a) then goto L_f_0\n"
     "\t_b <- 1\n"
     "\tgoto\tL_f_1\n"
     "L_f_0:\n"
     "\t_b <- 2\n"
     "L_f_1:\n"},
    {"while with continue and break", "while (a) { if (b) continue; if (c) break; b = 1; }",
     "L_f_0:\n"
     "\tif (!_a) then goto L_f_1\n"
     "\tif (!_b) then goto L_f_2\n"
     "\tgoto\tL_f_0\n"
     "L_f_2:\n"
     "\tif (!_c) then goto L_f_3\n"
     "\tgoto\tL_f_1\n"
     "L_f_3:\n"
     "\t_b <- 1\n"
     "\tgoto\tL_f_0\n"
     "L_f_1:\n"},
    // continue goes to the test (L_f_2), not to the top of the body.
    {"do-while with continue", "do { b = 2; continue; } while (a);",
     "L_f_0:\n"
     "\t_b <- 2\n"
     "\tgoto\tL_f_2\n"
     "L_f_2:\n"
     "\tif (_a) then goto L_f_0\n"
     "L_f_1:\n"},
    // The step (c = b) is read before the body but placed after it, behind the continue label.
    {"for", "for (a = 0; b; c = b) { if (c) continue; a = 3; }",
     "\t_a <- 0\n"
     "L_f_0:\n"
     "\tif (!_b) then goto L_f_1\n"
     "\tif (!_c) then goto L_f_3\n"
     "\tgoto\tL_f_2\n"
     "L_f_3:\n"
     "\t_a <- 3\n"
     "L_f_2:\n"
     "\t_c <- _b\n"
     "\tgoto\tL_f_0\n"
     "L_f_1:\n"},
    {"for without parts", "for (;;) break;",
     "L_f_0:\n"
     "\tgoto\tL_f_1\n"
     "L_f_2:\n"
     "\tgoto\tL_f_0\n"
     "L_f_1:\n"},
    // Tests at the end in source order (2 before 1 here), then the jump to default.
    {"switch", "switch (a) { case 2: b = 2; break; default: b = 0; case 1: b = 1; }",
     "\tf_switch1 <- _a\n"
     "\tgoto\tL_f_0\n"
     "L_f_2:\n"
     "\t_b <- 2\n"
     "\tgoto\tL_f_1\n"
     "L_f_3:\n"
     "\t_b <- 0\n"
     "L_f_4:\n"
     "\t_b <- 1\n"
     "\tgoto\tL_f_1\n"
     "L_f_0:\n"
     "\tif ( f_switch1 = 2) then goto L_f_2\n"
     "\tif ( f_switch1 = 1) then goto L_f_4\n"
     "\tgoto\tL_f_3\n"
     "L_f_1:\n"},
    {"switch without default", "switch (a) { case 7: b = 7; }",
     "\tf_switch1 <- _a\n"
     "\tgoto\tL_f_0\n"
     "L_f_2:\n"
     "\t_b <- 7\n"
     "\tgoto\tL_f_1\n"
     "L_f_0:\n"
     "\tif ( f_switch1 = 7) then goto L_f_2\n"
     "L_f_1:\n"},
    {"labels and goto", "goto Later; top: a = 1; goto TOP; later: ;",
     "\tgoto\t___f_Later\n"
     "___f_top:\n"
     "\t_a <- 1\n"
     "\tgoto\t___f_top\n"
     "___f_Later:\n"},
    {"return without value", "if (a) return; b = 1;",
     "\tif (!_a) then goto L_f_0\n"
     "\treturn\n"
     "L_f_0:\n"
     "\t_b <- 1\n"},
    {"empty statements and nested blocks", "; { ; { a = 1; } }",
     "\t_a <- 1\n"},
};

TEST(StatementsLowering, EachFormBecomesItsLabelsAndJumps) {
  for (const LoweringCase& c : kLowering) {
    CompiledListing compiled(std::string("char a, b, c;\nvoid f(void)\n{\n") + c.Body + "\n}\n");
    EXPECT_TRUE(compiled.Compiled.Messages.empty()) << c.Name << ": " << compiled.Compiled.All();
    EXPECT_EQ(compiled.Listing, std::string("_f:\n  begin\n") + c.Listing + "  end\n\n") << c.Name;
  }
}

TEST(StatementsLowering, ReturnAssignsTheResultObject) {
  CompiledListing compiled("char a;\nint g(void)\n{\n if (a) return a;\n return 5;\n}\n");
  EXPECT_TRUE(compiled.Compiled.Messages.empty()) << compiled.Compiled.All();
  EXPECT_EQ(compiled.Listing,
            "_g:\n  begin\n"
            "\tif (!_a) then goto L_g_0\n"
            "\t_g_local_result <- _a\n"
            "\treturn\n"
            "L_g_0:\n"
            "\t_g_local_result <- 5\n"
            "\treturn\n"
            "  end\n\n");
}

TEST(StatementsLowering, StructResultAddressIsTakenAtEntry) {
  CompiledListing compiled("struct pair { char a; char b; };\nstruct pair make(void)\n{\n}\n");
  EXPECT_EQ(compiled.Listing, "_make:\n  begin\n\t_make_su_adr <- STACK_3\n  end\n\n") << compiled.Compiled.All();
}

// Labels of two functions draw from one counter; user labels and locals carry the function's
// name (a static function's assembly name).
TEST(StatementsLowering, LabelsArePrefixedPerFunction) {
  CompiledListing compiled(
      "char a;\nvoid f(void) { if (a) a = 1; }\nstatic void s(void) { if (a) a = 2; here: ; }\n");
  EXPECT_TRUE(compiled.Compiled.Messages.empty()) << compiled.Compiled.All();
  EXPECT_EQ(compiled.Listing,
            "_f:\n  begin\n\tif (!_a) then goto L_f_0\n\t_a <- 1\nL_f_0:\n  end\n\n"
            "main_s:\n  begin\n\tif (!_a) then goto L_main_s_1\n\t_a <- 2\nL_main_s_1:\n___main_s_here:\n  end\n\n");
}

// Every non-blank line of an assembler block is one entry at its own line; line directives
// inside the block are not assembler text.
TEST(StatementsLowering, AssemblerBlockGivesOneEntryPerLine) {
  CompileText compiled(
      "char a;\n"                // line 1
      "void f(void)\n"
      "{\n"
      "  asm {\n"                // line 4
      "    movlw 5\n"
      "\n"
      "    movwf _a ; store\n"   // line 7
      "    nop\n"
      "  }\n"
      "  _asm clrw;\n"           // line 10
      "  a = 1;\n"
      "}\n");
  ASSERT_TRUE(compiled.Messages.empty()) << compiled.All();
  TMIRmachine& mir = compiled.Compiler.Mir();
  std::vector<std::pair<std::string, int32_t>> entries;
  for (int32_t i = 0; i < mir.Count(); ++i)
    if (mir[i]->Kind == mkAsm) {
      entries.emplace_back(mir[i]->Text, mir[i]->Line);
      EXPECT_EQ(mir[i]->TypeClass, 1) << "from a user's block";
    }
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"movlw 5", 5}, {"movwf _a ; store", 7}, {"nop", 8}, {"clrw", 10}};
  EXPECT_EQ(entries, expected);
  // The statement after the block is read normally.
  EXPECT_EQ(mir[mir.Count() - 2]->Op, moAssign);
}

}  // namespace
}  // namespace dedavi
