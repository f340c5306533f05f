/*
 * Property tests of the C scanner and parser on text built from random pieces. A further test
 * checks that scanning line by line gives the same tokens as scanning the whole text, when each
 * line starts in the range the line before ended in. The fixed seeds make every run see the same
 * texts.
 */
#include "compiler/CParser.h"
#include "compiler/SynCppSyn.h"
#include "project/TextUtil.h"

#include <gtest/gtest.h>

#include <random>

namespace dedavi {
namespace {

// Texts made of pieces that exercise every scanner path, joined at random.
std::string RandomText(std::mt19937& rng, size_t pieces) {
  // The pieces include unterminated strings and comments, a NUL, a control byte and a byte above
  // 127, so the scanner meets broken and non-ASCII input.
  static const std::string kPieces[] = {
      "int", " ", "\t", "\r\n", "\n", "\r", "x1", "0x", "0x1F", "0b102", "09", "1.5e+3f", ".", "..", "...",
      "\"str", "\"", "'", "\\", "'\\''", "/*", "*/", "//", "#", "#line 3 \"a.c\"", "asm", "_asm", "{", "}",
      ";", "<<=", "->", "@", "\xE9", "\x01", std::string(1, '\0'), "e", "L", "u", "F", "+", "-", "9",
  };
  std::string text;
  std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
  for (size_t i = 0; i < pieces; ++i) {
    text += kPieces[pick(rng)];
  }
  return text;
}

TEST(ScannerProperties, TokensCoverAnyTextExactlyAndAlwaysAdvance) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 500; ++round) {
    const std::string text = RandomText(rng, 60);
    TSynCppSyn s;
    s.SetText(text);
    std::string joined;
    size_t steps = 0;
    // Each token must be non-empty and start where the previous one ended, so the tokens joined
    // back give the text. The step bound fails a scanner that stops advancing.
    for (s.Next(); s.GetTokenKind() != tkEnd; s.Next()) {
      ASSERT_FALSE(s.GetToken().empty()) << "round " << round;
      ASSERT_EQ(s.GetTokenPos(), joined.size());
      joined += s.GetToken();
      ASSERT_LT(++steps, text.size() + 2);
    }
    EXPECT_EQ(joined, text) << "round " << round;
  }
}

TEST(ScannerProperties, TokenPositionsPointIntoTheText) {
  std::mt19937 rng(777);
  for (int round = 0; round < 200; ++round) {
    const std::string text = RandomText(rng, 40);
    TCParser p;
    p.SetText(text);
    p.SkipPreprocessorLines = false;
    p.Start();
    // The guard stops the loop after 1000 tokens, and the check after the loop then fails if the
    // end was not reached.
    for (int guard = 0; p.Current.TokenKind != tkEnd && guard < 1000; ++guard) {
      // Each token's text must appear in the source at its Position.
      ASSERT_EQ(text.compare(p.Current.Position, p.Current.Text.size(), p.Current.Text), 0) << round;
      p.Advance();
    }
    EXPECT_EQ(p.Current.TokenKind, tkEnd);
  }
}

// What the editor does: each line scanned alone, starting in the range the line before ended in.
TEST(ScannerProperties, LineByLineScanningMatchesTheWholeText) {
  const std::string text =
      "int a; /* a comment\n"
      "   that goes on */ int b = 0x1F;\n"
      "#define X 1 // note\n"
      "asm\n"
      "{\n"
      "  movlw 5 ; w\n"
      "}\n"
      "char *s = \"x\\\"y\"; /* one */ /* two\n"
      "\n"
      "end */ _asm nop\n"
      "f(1.5e3, 'q');\n";
  std::vector<std::pair<std::string, int>> whole, lines;
  TSynCppSyn s;
  s.SetText(text);
  for (s.Next(); s.GetTokenKind() != tkEnd; s.Next())
    if (s.GetTokenKind() != tkSpace) whole.emplace_back(std::string(s.GetToken()), s.GetTokenKind());

  // The range a line ends in, such as inside the comment opened on the first line, is where the
  // scanner for the next line starts.
  TCppRange range = TCppRange::Normal;
  for (const std::string& line : SplitLines(text)) {
    TSynCppSyn e;
    e.SetRange(range);
    e.SetText(line);
    for (e.Next(); e.GetTokenKind() != tkEnd; e.Next())
      if (e.GetTokenKind() != tkSpace) lines.emplace_back(std::string(e.GetToken()), e.GetTokenKind());
    range = e.GetRange();
    // An assembler statement without braces ends with its line.
    if (range == TCppRange::AsmLine) range = TCppRange::Normal;
  }
  EXPECT_EQ(lines, whole);
  // After the last line the range is back to normal, so every comment opened in the text was
  // closed.
  EXPECT_EQ(range, TCppRange::Normal);
}

}  // namespace
}  // namespace dedavi
