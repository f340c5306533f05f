#include "compiler/Directives.h"

#include <gtest/gtest.h>

#include "FrontEndHarness.h"

namespace dedavi {
namespace {

using testing::FrontEndHarness;

// Reports an error at the first token with this text.
void ErrorAt(FrontEndHarness& h, const std::string& token) {
  ASSERT_TRUE(h.SkipTo(token)) << token;
  // Reporting at the current token's position makes the record take the line and unit the
  // directives gave that token.
  h.Messages.ReportError(21, h.Parser.Current.Position);
}

TEST(LineDirectives, MessageGetsLineAndUnitOfTheDirective) {
  FrontEndHarness h("\r\n#line 20 \"C:/src/main.c\"\r\nint x;\r\nint y;\r\n");
  ErrorAt(h, "x");
  ErrorAt(h, "y");
  ASSERT_EQ(h.Records.size(), 2u);
  EXPECT_EQ(h.Records[0].Line, 20);
  EXPECT_EQ(h.Records[0].Unit, "main.c");
  EXPECT_EQ(h.Records[1].Line, 21);
  // UnitName drops folder and extension, while CurrentFile keeps the path as written.
  EXPECT_EQ(h.Directives.UnitName(), "main");
  EXPECT_EQ(h.Directives.CurrentFile(), "C:/src/main.c");
}

TEST(LineDirectives, IncludesAsTheSystemPreprocessorWritesThem) {
  // mcpp's output for a.c including "inc/b.h" (whose only line is "int y;") before "int x;".
  const std::string text =
      "\r\n#line 1 \"/tmp/a.c\"\n#line 1 \"inc/b.h\"\nint y;\n#line 2 \"/tmp/a.c\"\nint x;\n\n\n"
      "int z;\n";
  FrontEndHarness h(text, false);
  std::vector<std::string> units;
  h.Directives.OnUnitChanged = [&](const std::string& unit) { units.push_back(unit); };
  // The parser is started only after OnUnitChanged is attached, so the callback sees the first
  // directives.
  h.Parser.Start();
  ErrorAt(h, "y");
  ErrorAt(h, "x");
  ErrorAt(h, "z");
  ASSERT_EQ(h.Records.size(), 3u);
  EXPECT_EQ(h.Records[0].Unit, "b.h");
  EXPECT_EQ(h.Records[0].Line, 1);
  EXPECT_EQ(h.Records[1].Unit, "a.c");
  EXPECT_EQ(h.Records[1].Line, 2);
  EXPECT_EQ(h.Records[2].Line, 5);
  // The first directive is followed by another one at once, so only the second counts.
  EXPECT_EQ(units, (std::vector<std::string>{"b", "a"}));
  // The list holds bare names in the order they took effect; the overridden first directive does
  // not put a.c ahead of b.h.
  EXPECT_EQ(h.Directives.SourceFiles(), (std::vector<std::string>{"b.h", "a.c"}));
}

TEST(LineDirectives, BadNumberIsAPreprocessorError) {
  FrontEndHarness h("\n#line x \"a.c\"\nint a;");
  h.RunToEnd();
  ASSERT_EQ(h.Records.size(), 1u);
  EXPECT_EQ(h.Records[0].Number, 12);
  EXPECT_EQ(h.Records[0].Text, "Internal error preprocessor error");
  EXPECT_EQ(h.Directives.SourceFiles(), std::vector<std::string>{});
}

TEST(LineDirectives, BeforeAnyDirectiveTheUnitIsEmpty) {
  FrontEndHarness h("\r\nint a;\r\n  b");
  ErrorAt(h, "b");
  ASSERT_EQ(h.Records.size(), 1u);
  EXPECT_EQ(h.Records[0].Line, 2);
  // Without any #line the record's unit is empty, while its line still comes from the text itself.
  EXPECT_EQ(h.Records[0].Unit, "");
}

TEST(Pragmas, FunctionAddressesCalleesAndContextSaving) {
  FrontEndHarness h(
      "\n#pragma funcorg f 256\n#pragma funcorg g 0x200\n#pragma funcall main a, b\tc\n#pragma funcall main, A d\n"
      "#pragma disablecontexsaving\nint x;");
  h.RunToEnd();
  EXPECT_TRUE(h.Records.empty());
  // Addresses are read in decimal or hex, so 0x200 becomes 512.
  EXPECT_EQ(h.Directives.FixedAddresses().Entries(),
            (std::vector<std::pair<std::string, int64_t>>{{"f", 256}, {"g", 512}}));
  // The same entry is found under "MAIN" and "main", so callee lookup ignores case. Names split on
  // commas, spaces and tabs, and both funcall lines for main add to one list.
  ASSERT_EQ(h.Directives.ExtraCallees().count("MAIN"), 1u);
  EXPECT_EQ(h.Directives.ExtraCallees().at("main"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(h.Directives.ContextSavingDisabled());
}

TEST(Pragmas, MalformedAndUnknownLines) {
  const struct {
    const char* Line;
    int Number;
    uint8_t Kind;
    const char* Text;
  } cases[] = {
      {"#pragma funcorg f 256 7", 4, mkError, "bad directive"},
      {"#pragma funcorg f", 4, mkError, "bad directive"},
      {"#pragma funcorg f xyz", 4, mkError, "bad directive"},
      {"#pragma funcorg f -2", 4, mkError, "address must be greater than 0"},
      {"#pragma disablecontexsaving now", 4, mkError, "bad directive"},
      {"#pragma funcall", 4, mkError, "bad directive"},
      {"#pragma once", 11, mkHint, "unknown pragma line ignored:  #pragma once"},
  };
  for (const auto& c : cases) {
    FrontEndHarness h(std::string("\n#line 7 \"u.c\"\n") + c.Line + "\nint x;");
    h.RunToEnd();
    ASSERT_EQ(h.Records.size(), 1u) << c.Line;
    EXPECT_EQ(h.Records[0].Number, c.Number) << c.Line;
    EXPECT_EQ(h.Records[0].Kind, c.Kind) << c.Line;
    EXPECT_EQ(h.Records[0].Text, c.Text) << c.Line;
    EXPECT_EQ(h.Records[0].Line, 7) << c.Line;
    EXPECT_EQ(h.Records[0].Unit, "u.c") << c.Line;
    // No malformed line disables context saving, not even the refused "disablecontexsaving now".
    EXPECT_FALSE(h.Directives.ContextSavingDisabled());
  }
}

TEST(Pragmas, SecondAddressForAFunctionIsRefused) {
  // F with the same address as f is accepted without a message; only the later 512 is refused,
  // leaving one entry.
  FrontEndHarness h("\n#pragma funcorg f 256\n#pragma funcorg F 256\n#pragma funcorg f 512\nint x;");
  h.RunToEnd();
  ASSERT_EQ(h.Records.size(), 1u);
  EXPECT_EQ(h.Records[0].Number, 11);
  EXPECT_EQ(h.Records[0].Text, "function f already in funcOrg list with different address");
  EXPECT_EQ(h.Directives.FixedAddresses().Entries().size(), 1u);
}

TEST(FileNames, FolderAndExtensionAreDropped) {
  // Both backslash and slash separate folders; the extension is cut only at the last dot.
  EXPECT_EQ(BareFileName("C:\\src\\main.c"), "main.c");
  EXPECT_EQ(BareFileName("../inc/b.h"), "b.h");
  EXPECT_EQ(BareFileName("x.c"), "x.c");
  EXPECT_EQ(FileNameWithoutExtension("main.c"), "main");
  EXPECT_EQ(FileNameWithoutExtension("a.b.c"), "a.b");
  EXPECT_EQ(FileNameWithoutExtension("noext"), "noext");
}

}  // namespace
}  // namespace dedavi
