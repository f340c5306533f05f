/*
 * Tests the C scanner, which turns text into tokens with kinds (blanks and comments included), and
 * the parser window built on it. Scan sets a starting range and the text, then calls Next until
 * tkEnd, so the end token is never listed. Ranges let an editor resume a block comment or
 * assembler block on the next line. TCParser keeps Prev2, Prev, Current and Next. It skips blanks,
 * comments and preprocessor lines, handing directives to callbacks.
 */
#include "compiler/CParser.h"
#include "compiler/SynCppSyn.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace dedavi {
namespace {

using Tokens = std::vector<std::pair<std::string, int>>;

// Every token of a text with its kind, blanks included.
Tokens Scan(const std::string& text, TCppRange range = TCppRange::Normal) {
  TSynCppSyn s;
  s.SetRange(range);
  s.SetText(text);
  Tokens out;
  for (s.Next(); s.GetTokenKind() != tkEnd; s.Next()) out.emplace_back(std::string(s.GetToken()), s.GetTokenKind());
  return out;
}

// The kind of a text that must scan as one token.
int KindOf(const std::string& text) {
  const Tokens t = Scan(text);
  // -1 marks text that scanned as zero or several tokens, so a one-kind expectation fails instead
  // of reading a wrong element.
  if (t.size() != 1) return -1;
  return t[0].second;
}

TEST(CScanner, NumberKinds) {
  const struct {
    const char* Text;
    int Kind;
  } cases[] = {
      {"0", tkNumber},     {"123", tkNumber},   {"10UL", tkNumber},  {"10lu", tkNumber},  {"0x1F", tkHex},
      {"0XabcUL", tkHex},  {"0b1010", tkBinary}, {"017", tkOctal},   {"1.5", tkFloat},    {".5", tkFloat},
      {"1e5", tkFloat},    {"1E-3", tkFloat},   {"2.5e+10f", tkFloat}, {"3f", tkFloat},   {"1.0L", tkFloat},
      {"09", tkUnknown},   {"0b102", tkUnknown}, {"1LL", tkUnknown}, {"1uu", tkUnknown},  {"1e5e5", tkUnknown},
      {"1.5ff", tkUnknown}, {"08.5", tkFloat},
  };
  // Suffixes U and L are accepted once each in either order. LL, a doubled u, a second exponent
  // and ff are unknown. "09" is unknown because 9 is no octal digit, while "08.5" is a float
  // because its fraction makes it decimal.
  for (const auto& c : cases) EXPECT_EQ(KindOf(c.Text), c.Kind) << c.Text;
}

TEST(CScanner, NumbersThatStopEarly) {
  const struct {
    const char* Text;
    Tokens Expected;
  } cases[] = {
      {"0x;", {{"0", tkUnknown}, {"x", tkIdentifier}, {";", tkSymbol}}},
      {"0xg", {{"0", tkNumber}, {"xg", tkIdentifier}}},
      {"0x1.5", {{"0x1", tkUnknown}, {".5", tkFloat}}},
      {"1..2", {{"1", tkNumber}, {".", tkSymbol}, {".2", tkFloat}}},
      {"1+2", {{"1", tkNumber}, {"+", tkSymbol}, {"2", tkNumber}}},
      {"1.5U", {{"1.5", tkUnknown}, {"U", tkIdentifier}}},
      {"1.0LF", {{"1.0L", tkUnknown}, {"F", tkIdentifier}}},
      {"1.2.3", {{"1.2", tkFloat}, {".3", tkFloat}}},
      {"5-x", {{"5", tkNumber}, {"-", tkSymbol}, {"x", tkIdentifier}}},
      {"12abc", {{"12", tkUnknown}, {"abc", tkIdentifier}}},
      {"1_", {{"1", tkUnknown}, {"_", tkIdentifier}}},
  };
  // A malformed number ends at the first character that cannot continue it. A letter or underscore
  // right after digits marks those digits unknown, as "12abc" gives "12" unknown then "abc".
  // "1..2" gives "1", a lone ".", then ".2" as a float.
  for (const auto& c : cases) EXPECT_EQ(Scan(c.Text), c.Expected) << c.Text;
}

TEST(CScanner, WordsStringsCommentsAndSymbols) {
  const struct {
    const char* Text;
    Tokens Expected;
  } cases[] = {
      {"int x1_", {{"int", tkKeyword}, {" ", tkSpace}, {"x1_", tkIdentifier}}},
      {"Int class", {{"Int", tkIdentifier}, {" ", tkSpace}, {"class", tkKeyword}}},
      {"\"a\\\"b\" 'c'", {{"\"a\\\"b\"", tkString}, {" ", tkSpace}, {"'c'", tkChar}}},
      {"'\\\\'", {{"'\\\\'", tkChar}}},
      {"\"open\nx", {{"\"open", tkString}, {"\n", tkSpace}, {"x", tkIdentifier}}},
      {"a//c\r\nb", {{"a", tkIdentifier}, {"//c", tkComment}, {"\r\n", tkSpace}, {"b", tkIdentifier}}},
      {"a/*c*/b", {{"a", tkIdentifier}, {"/*c*/", tkComment}, {"b", tkIdentifier}}},
      {"a<<=b->c...", {{"a", tkIdentifier}, {"<<=", tkSymbol}, {"b", tkIdentifier}, {"->", tkSymbol},
                        {"c", tkIdentifier}, {"...", tkSymbol}}},
      {"x::y", {{"x", tkIdentifier}, {"::", tkSymbol}, {"y", tkIdentifier}}},
      {"@$\\`\xE9", {{"@", tkUnknown}, {"$", tkUnknown}, {"\\", tkUnknown}, {"`", tkUnknown}, {"\xE9", tkUnknown}}},
      {"a # b", {{"a", tkIdentifier}, {" ", tkSpace}, {"#", tkUnknown}, {" ", tkSpace}, {"b", tkIdentifier}}},
      {"\t\f\v ", {{"\t\f\v ", tkSpace}}},
  };
  // Keywords are case-sensitive. An escaped quote stays inside the string, and an unterminated
  // string ends at the line break. A line comment stops before CRLF. Symbols take their longest
  // form, such as "<<=" and "...". Each stray byte or mid-line "#" is its own unknown token, and a
  // run of blanks is one space token.
  for (const auto& c : cases) EXPECT_EQ(Scan(c.Text), c.Expected) << c.Text;
}

TEST(CScanner, PreprocessorLinesStopBeforeComments) {
  const Tokens expected = {{"\r\n", tkSpace},
                           {"  ", tkSpace},
                           {"#line 3 \"a//b.c\" ", tkPreprocessor},
                           {"// note", tkComment},
                           {"\n", tkSpace},
                           {"#pragma funcall f g", tkPreprocessor}};
  // A directive begins after leading blanks and runs up to a "//" outside quotes, keeping its
  // trailing blank. The "//" inside the quoted file name does not end it.
  EXPECT_EQ(Scan("\r\n  #line 3 \"a//b.c\" // note\n#pragma funcall f g"), expected);
}

TEST(CScanner, BlockCommentRangeResumesOnTheNextLine) {
  TSynCppSyn s;
  s.SetText("a /* one");
  std::vector<int> kinds;
  for (s.Next(); s.GetTokenKind() != tkEnd; s.Next()) kinds.push_back(s.GetTokenKind());
  EXPECT_EQ(kinds, (std::vector<int>{tkIdentifier, tkSpace, tkComment}));
  EXPECT_EQ(s.GetRange(), TCppRange::Comment);
  // The editor hands over the next line with the range the previous one ended in.
  EXPECT_EQ(Scan("  two */ b", TCppRange::Comment),
            (Tokens{{"  two */", tkComment}, {" ", tkSpace}, {"b", tkIdentifier}}));
}

// After asm or _asm, words to the ";" or line end are assembler, and in this one-line form the ";"
// is an ordinary symbol. Inside a braced block, ";" and the text after it are assembler too, until
// "}".
TEST(CScanner, AssemblerText) {
  EXPECT_EQ(Scan("asm movlw 5; x"),
            (Tokens{{"asm", tkKeyword}, {" ", tkSpace}, {"movlw", tkAsm}, {" ", tkSpace}, {"5", tkAsm},
                    {";", tkSymbol}, {" ", tkSpace}, {"x", tkIdentifier}}));
  EXPECT_EQ(Scan("_asm nop\nx"),
            (Tokens{{"_asm", tkKeyword}, {" ", tkSpace}, {"nop", tkAsm}, {"\n", tkSpace}, {"x", tkIdentifier}}));
  EXPECT_EQ(Scan("__asm\n{\n clrf x ; c\n}y"),
            (Tokens{{"__asm", tkKeyword}, {"\n", tkSpace}, {"{", tkSymbol}, {"\n", tkSpace}, {" ", tkSpace},
                    {"clrf", tkAsm}, {" ", tkSpace}, {"x", tkAsm}, {" ", tkSpace}, {";", tkAsm}, {" ", tkSpace},
                    {"c", tkAsm}, {"\n", tkSpace}, {"}", tkSymbol}, {"y", tkIdentifier}}));
  // An assembler block spanning lines is resumable like a comment.
  EXPECT_EQ(Scan("movwf y }", TCppRange::AsmBlock),
            (Tokens{{"movwf", tkAsm}, {" ", tkSpace}, {"y", tkAsm}, {" ", tkSpace}, {"}", tkSymbol}}));
}

// The keyword set includes C++ words and the listed extensions, but not "interrupt" or "bit".
TEST(CScanner, AllKeywordsAreReserved) {
  for (const char* word : {"asm", "org", "absolute", "class", "bool", "wchar_t", "__int8", "this", "true"})
    EXPECT_TRUE(IsCppKeyword(word)) << word;
  for (const char* word : {"main", "Int", "interrupt", "asmx", "bit"}) EXPECT_FALSE(IsCppKeyword(word)) << word;
}

TEST(CParserWindow, SkipsBlanksAndCommentsAndKeepsPositions) {
  TCParser p;
  p.SetText("\r\nint /* c */ x ;// end\n");
  p.Start();
  EXPECT_EQ(p.Current.Text, "int");
  EXPECT_EQ(p.Current.Position, 2);
  EXPECT_EQ(p.Next.Text, "x");
  p.Advance();
  EXPECT_EQ(p.Prev.Text, "int");
  EXPECT_EQ(p.Current.Text, "x");
  EXPECT_EQ(p.Current.Position, 14);
  EXPECT_EQ(p.Next.Text, ";");
  p.Advance();
  p.Advance();
  EXPECT_EQ(p.Prev2.Text, "x");
  EXPECT_EQ(p.Current.TokenKind, tkEnd);
  EXPECT_EQ(p.Current.Text, "");
  EXPECT_TRUE(p.AtEnd());
  p.Advance();  // stays at the end
  EXPECT_EQ(p.Current.TokenKind, tkEnd);
}

TEST(CParserWindow, PreprocessorLinesAreHandedOverAndStepped) {
  TCParser p;
  p.SetText("\r\n#line 1 \"a.c\"\r\nint\n#pragma x\ny");
  std::vector<std::string> seen;
  std::vector<std::string> applied;
  p.OnPreprocessorLine = [&](TCParser& parser) {
    seen.push_back(parser.Current.Text);
    if (parser.Current.Text.starts_with("#line")) parser.SetPendingLine("a.c", 1, parser.PhysicalLineOf(parser.Current.Position));
  };
  p.OnLineDirective = [&](const std::string& file, int32_t mark, int32_t line) {
    applied.push_back(file + ":" + std::to_string(mark) + ":" + std::to_string(line));
  };
  p.Start();
  EXPECT_EQ(p.Current.Text, "int");
  EXPECT_EQ(applied, std::vector<std::string>{"a.c:2:1"});
  p.Advance();
  EXPECT_EQ(p.Prev.Text, "int");  // the directive in between is not a token of the parse
  EXPECT_EQ(p.Current.Text, "y");
  EXPECT_EQ(seen, (std::vector<std::string>{"#line 1 \"a.c\"", "#pragma x"}));
}

// SkipBlanks is read when a token is scanned. Turning it off after Start does not change Next,
// which was already read past the blanks. Setting it before Start makes the two blanks Next.
TEST(CParserWindow, BlankSkippingCanBeSwitchedOff) {
  TCParser p;
  p.SetText("a  b");
  p.Start();
  p.SkipBlanks = false;
  p.Advance();  // Next was scanned with skipping on
  EXPECT_EQ(p.Current.Text, "b");
  EXPECT_EQ(p.Next.TokenKind, tkEnd);
  TCParser q;
  q.SkipBlanks = false;
  q.SetText("a  b");
  q.Start();
  EXPECT_EQ(q.Next.Text, "  ");
  EXPECT_EQ(q.Next.TokenKind, tkSpace);
}

}  // namespace
}  // namespace dedavi
