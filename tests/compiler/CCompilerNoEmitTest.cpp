// Code insight over editor pages: what the explorer and completion read after a run, the display
// texts, and pages in the middle of being typed.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "compiler/CCompilerNoEmit.h"

namespace dedavi {
namespace {

// Builds the source root by cutting the trailing "tests/compiler/data" off the test-data path,
// e.g. "/src/tests/compiler/data" becomes "/src/", then appends the relative path. An unreadable
// or empty file fails the test with that path named.
std::string ReadSource(const std::string& relative) {
  std::string root = DEDAVI_TEST_DATA;  // <source>/tests/compiler/data
  root.resize(root.size() - std::string("tests/compiler/data").size());
  std::ifstream in(root + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << relative;
  return text.str();
}

// One refresh as the editor runs it.
void Refresh(TCCompilerNoEmit& insight, const std::string& page) {
  // Reset comes first so nothing from the previous page survives into this run; DescribeUnit comes
  // last, after the tables are filled.
  insight.Reset();
  // The page gets a "#\n" line in front, so every position the front end records is two characters
  // further on than in the page itself.
  insight.SetText("#\n" + page);
  insight.CompileForInsight();
  insight.DescribeUnit();
}

// Collects each object's Ident in list order, so comparisons also check the order the front end
// kept.
std::vector<std::string> Names(const std::vector<TIntermObj*>& objects) {
  std::vector<std::string> names;
  for (const TIntermObj* o : objects) names.push_back(o->Ident);
  return names;
}

// Walks the table in its entry order and reports the stored Ident, not the key. When a compiler is
// passed, objects it marks as macros are dropped too, which keeps #define names out of the
// expected globals.
std::vector<std::string> Names(const TNameTable& table, const TCCompilerNoEmit* skipMacrosOf = nullptr) {
  std::vector<std::string> names;
  for (const auto& [name, o] : table.Entries())
    // "?fake" stands in for undeclared names; the explorer leaves it out as well.
    if (name != "?fake" && (!skipMacrosOf || !skipMacrosOf->IsMacro(o))) names.push_back(o->Ident);
  return names;
}

// One editor page and what the explorer should show for it; Name also becomes the test's suffix.
struct PageCase {
  const char* Name;
  std::string Text;
  int Errors;  // 0: clean; 1: at least one
  std::vector<std::string> Functions;
  std::vector<std::string> Globals;
  // Looked up in Functions; the test stops at once if it is absent.
  const char* Function;  // one function looked at closely
  std::vector<std::string> Params;
  std::vector<std::string> Locals;
};

// The second function breaks at "int x = ;". The tables keep total, first with its local, and
// second, but third, after the fault, never gets in.
const char* kHalfTyped =
    "int total;\n"
    "void first(char a) {\n"
    "  int kept;\n"
    "  kept = a;\n"
    "}\n"
    "void second(int b) {\n"
    "  int x = ;\n"
    "}\n"
    "void third(void) { }\n";

class InsightPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(InsightPages, ListsFunctionsParametersLocalsAndGlobals) {
  const PageCase& c = GetParam();
  TCCompilerNoEmit insight;
  Refresh(insight, c.Text);
  // Errors is checked only as zero or more than zero, never as an exact count.
  if (c.Errors == 0)
    EXPECT_EQ(insight.ErrorCount(), 0);
  else
    EXPECT_GT(insight.ErrorCount(), 0);
  // Both lists are compared in order; Globals pass through the macro filter.
  EXPECT_EQ(Names(insight.Symbols().Functions), c.Functions);
  EXPECT_EQ(Names(insight.Symbols().Globals, &insight), c.Globals);
  TIntermObj* f = insight.Symbols().Functions.Find(c.Function);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Names(f->Params), c.Params);
  EXPECT_EQ(Names(f->Locals), c.Locals);
  // The body's braces, as positions in the text the front end was given.
  const std::string text = "#\n" + c.Text;
  // Two entries, opening then closing brace. The closing one is checked only on clean pages, since
  // a faulty page may end before its body is closed.
  ASSERT_EQ(f->Dims.size(), 2u);
  EXPECT_EQ(text[static_cast<size_t>(f->Dims[0])], '{');
  if (c.Errors == 0) EXPECT_EQ(text[static_cast<size_t>(f->Dims[1])], '}');
}

// Each case names its own test through the lambda at the end. Two cases read the same file to look
// at different functions. NestedBlocks fixes the order of locals as the tables hold it: deep, t,
// u, then outer.
INSTANTIATE_TEST_SUITE_P(
    RealFiles, InsightPages,
    ::testing::Values(
        PageCase{"Blink", ReadSource("examples/blink/Blink.c"), 0,
                 {"forward", "backward", "wait", "interrupt", "main"},
                 {"pattern", "blinks", "step", "overflows"},
                 "main", {}, {"next"}},
        PageCase{"Blink_forward", ReadSource("examples/blink/Blink.c"), 0,
                 {"forward", "backward", "wait", "interrupt", "main"},
                 {"pattern", "blinks", "step", "overflows"},
                 "forward", {"s"}, {}},
        PageCase{"MathLibrary", ReadSource("data/Uses/p16/math.c"), 0,
                 {"Mul_8X8_U", "Mul_16X16_U", "mul_32x32_u", "Mul_8X8_S", "Mul_16X16_S", "mul_32x32_s",
                  "Div_8X8_U", "Div_16X16_U", "div_32x32_u", "Div_8X8_S", "div_16x16_s", "div_32x32_s"},
                 {}, "div_32x32_s", {}, {}},
        // An error in the middle of a function keeps what came before it.
        PageCase{"ErrorInsideFunction", kHalfTyped, 1, {"first", "second"}, {"total"}, "first", {"a"}, {"kept"}},
        PageCase{"NestedBlocks",
                 "int f(int a) {\n  int outer;\n  if (a) { int t; while (a) { char deep; a--; } }\n"
                 "  { int u; }\n  return outer;\n}\n",
                 0, {"f"}, {}, "f", {"a"}, {"deep", "t", "u", "outer"}}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.Name); });

TEST(Insight, IncludeEntriesCarryTheEditorLineAndDirectiveText) {
  TCCompilerNoEmit insight;
  Refresh(insight, "int a;\n#include \"lcd.h\"\n  #  include <math.h>\nint b;\n");
  ASSERT_EQ(insight.Includes().size(), 2u);
  EXPECT_EQ(insight.Includes()[0].first, "#include \"lcd.h\"");
  EXPECT_EQ(insight.Includes()[0].second->Line, 2);
  EXPECT_EQ(insight.Includes()[0].second->FileName, "");
  EXPECT_EQ(insight.Includes()[1].second->Line, 3);
  EXPECT_EQ(insight.ErrorCount(), 0);
  EXPECT_EQ(insight.Symbols().Globals.Find("b")->Line, 4);
}

// What the build would reject or act on but the editor must not.
TEST(Insight, BuildOnlyRulesAndDirectivesChangeNothing) {
  struct Case {
    const char* Text;
  } cases[] = {
      {"typedef int T = 5;\n"},
      {"#pragma funcorg f 0x200\nvoid f(void) { }\n"},
      {"#pragma whatever\nvoid g(void) { }\n"},
      {"char buf[SIZE];\n#define SIZE 4\n"},  // used before defined: an error here, as in C
  };
  for (const Case& c : cases) {
    TCCompilerNoEmit insight;
    Refresh(insight, c.Text);
    // Starts-with test: only the case that uses SIZE before its #define should report errors.
    if (std::string(c.Text).rfind("char buf", 0) == 0)
      EXPECT_GT(insight.ErrorCount(), 0) << c.Text;
    else
      EXPECT_EQ(insight.ErrorCount(), 0) << c.Text;
  }
  // A changed org between two refreshes is no error.
  TCCompilerNoEmit insight;
  // Both refreshes use the same object, so the fixed address from the first run must not clash
  // with the second.
  Refresh(insight, "void f(void) org 0x100;\n");
  Refresh(insight, "void f(void) org 0x200;\n");
  EXPECT_EQ(insight.ErrorCount(), 0);
}

TEST(Insight, NumericMacrosResolveAsConstantsButAreNoGlobals) {
  TCCompilerNoEmit insight;
  // SIZE, a number in parentheses, serves as an array dimension. NAME, a string, is still a macro
  // and is filtered out along with SIZE.
  Refresh(insight, "#define SIZE (0x10)\n#define NAME \"x\"\nchar buf[SIZE];\n");
  EXPECT_EQ(insight.ErrorCount(), 0);
  EXPECT_EQ(Names(insight.Symbols().Globals, &insight), std::vector<std::string>{"buf"});
  EXPECT_NE(insight.Symbols().Globals.Find("size"), nullptr);  // names ignore case
}

TEST(Insight, DescriptionsOfGlobals) {
  TCCompilerNoEmit insight;
  Refresh(insight,
      "const int limit = 10;\nint count;\nunsigned char table[4][3];\nstruct point { int x; } origin;\n"
      "const char *name;\nenum { red, green = 5 };\n");
  ASSERT_EQ(insight.ErrorCount(), 0);
  // Each description is a kind word between colour markers, a \column{} marker, the type, and the
  // name between bold markers; constants append " = value". The expected strings are compared
  // literally, marker numbers included.
  auto description = [&](const char* name) { return insight.Symbols().Globals.Find(name)->Description; };
  EXPECT_EQ(description("limit"),
            " \\color{2763429} const  \\color{-2763429} \\column{} const int \\style{+B}limit\\style{-B} = 10");
  EXPECT_EQ(description("count"),
            " \\color{4227140} variable  \\color{-4227140} \\column{} int \\style{+B}count\\style{-B}");
  EXPECT_EQ(description("table"), " \\color{4227140} variable  \\color{-4227140} \\column{} unsigned char "
                                  "\\style{+B}table[4][3]\\style{-B}");
  EXPECT_EQ(description("origin"),
            " \\color{4227140} struct  \\color{-4227140} \\column{}struct  \\style{+B}origin\\style{-B}");
  // Plain char prints as unsigned char even behind const, and the star is set in bold apart from
  // the name.
  EXPECT_EQ(description("name"), " \\color{4227140} variable  \\color{-4227140} \\column{} const unsigned char "
                                 "\\style{+B}*\\style{-B} \\style{+B}name\\style{-B}");
  // An enumerator shows as a const of the enumeration's type with its own value, 5 here.
  EXPECT_EQ(description("green"),
            " \\color{2763429} const  \\color{-2763429} \\column{} unsigned char \\style{+B}green\\style{-B} = 5");
  EXPECT_EQ(insight.Symbols().Globals.Find("count")->DisplayName, "count");
}

TEST(Insight, FunctionTextAndParameterHint) {
  TCCompilerNoEmit insight;
  Refresh(insight, "int f(char c, unsigned char *p) { return c; }\nvoid g(void) { }\nvoid main(void) { }\n");
  TIntermObj* f = insight.Symbols().Functions.Find("f");
  // char is unsigned in this dialect, and says so.
  EXPECT_EQ(insight.TypeText(f),
            " int \\style{+B}f\\style{-B}( unsigned char,  unsigned char \\style{+B}*\\style{-B})");
  // The function description is the kind prefix followed by exactly the TypeText string.
  EXPECT_EQ(f->Description, " \\color{8405060} function  \\color{-8405060} \\column{}" + insight.TypeText(f));
  // Each parameter becomes a quoted "type name" entry followed by a comma, and every entry but the
  // last also carries a comma inside its quotes. A void list gives a single placeholder entry
  // instead.
  EXPECT_EQ(TCCompilerNoEmit::ParamHintText(f), "\"unsigned char c,\",\"unsigned char * p\",");
  EXPECT_EQ(TCCompilerNoEmit::ParamHintText(insight.Symbols().Functions.Find("g")), "\"*no parmeters expected*\",");
  // main is not offered in completion, but its locals and parameters are described.
  EXPECT_TRUE(insight.Symbols().Functions.Find("main")->Description.empty());
}

TEST(Insight, LibraryIsDescribedOncePerLoad) {
  TCCompilerNoEmit library;
  // Compiled as a page of its own. Its objects are then put into the loader-style tables below as
  // pointers, so library must stay alive while they are used.
  Refresh(library, "void lcd_out(char row, char col, char *text) { }\nint lcd_rows;\n");
  TNameTable functions, variables;  // the loader's tables ignore case
  functions.SetCaseSensitive(false);
  variables.SetCaseSensitive(false);
  for (const auto& e : library.Symbols().Functions.Entries()) {
    // Descriptions are cleared so that DescribeLibrary has to produce them.
    e.second->Description.clear();
    functions.Add(e.first, e.second);
  }
  for (const auto& e : library.Symbols().Globals.Entries()) {
    e.second->Description.clear();
    variables.Add(e.first, e.second);
  }
  TCCompilerNoEmit insight;
  insight.AttachLibrary(&functions, &variables);
  Refresh(insight, "void main(void) { int rows = lcd_rows; }\n");
  EXPECT_GT(insight.ErrorCount(), 0);  // the page is checked on its own
  insight.DescribeLibrary();
  // The uppercase lookup works because these tables were made case-insensitive.
  TIntermObj* out = functions.Find("LCD_OUT");
  const std::string first = out->Description;
  EXPECT_NE(first.find("lcd_out"), std::string::npos);
  EXPECT_EQ(TCCompilerNoEmit::ParamHintText(out), "\"unsigned char row,\",\"unsigned char col,\",\"unsigned char * text\",");
  EXPECT_FALSE(variables.Find("lcd_rows")->Description.empty());
  // Edits one parameter's description before a second DescribeLibrary. Both the function text and
  // the edit survive, so descriptions already present are left alone.
  out->Params[0]->Description = "changed";
  insight.DescribeLibrary();
  EXPECT_EQ(out->Description, first);
  EXPECT_EQ(out->Params[0]->Description, "changed");
}

// Pages as they are while typed: the run ends, and the tables hold what came before the fault.
TEST(Insight, HalfTypedAndGarbagePagesEnd) {
  std::string garbage;
  // 4000 bytes from a fixed formula, the same bytes on every run.
  for (int i = 0; i < 4000; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
  // Deep nesting: 5000 open braces after a function head here, and 3000 open parentheses in a
  // dimension below.
  const std::string deep(5000, '{');
  // The last page is built with length 17, which takes in the literal's closing NUL, so it carries
  // four NUL bytes between and after the declarations.
  const std::string pages[] = {
      "void f(void) {\n  int x;\n  if (x) {\n",  // unclosed braces
      "unsigned long",                             // a declaration cut short
      "struct s { int a; ",
      "int g(int a, ",
      "#include \"missing.h\"\nint h(void) { return missing(); }\n",
      "void k(void) " + deep,
      "int a[" + std::string(3000, '(') + "1",
      garbage,
      std::string("int z;\0\0\0 int y;", 17),
  };
  for (const std::string& page : pages) {
    TCCompilerNoEmit insight;
    Refresh(insight, page);
    // Describing a second time after a broken run must not throw.
    EXPECT_NO_THROW(insight.DescribeUnit());
    // The same object, refreshed with a clean page, must show no trace of the broken one: no
    // errors, and the new global present.
    Refresh(insight, "int after;\n");  // the same front end serves the next refresh
    EXPECT_EQ(insight.ErrorCount(), 0);
    EXPECT_NE(insight.Symbols().Globals.Find("after"), nullptr);
  }
  TCCompilerNoEmit insight;
  // The text stops inside an if block; declarations read before the cut stay in the tables.
  Refresh(insight, "int kept;\nvoid f(void) {\n  int local;\n  if (x) {\n");
  EXPECT_EQ(insight.ErrorCount(), 0);  // the end of the text inside a block says nothing
  EXPECT_EQ(Names(insight.Symbols().Functions.Find("f")->Locals), std::vector<std::string>{"local"});
}

}  // namespace
}  // namespace dedavi
