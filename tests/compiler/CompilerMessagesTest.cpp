/*
 * Tests the numbered message catalogue and the message collector. The collector builds texts from
 * a number and two arguments, counts errors and caps how many reach the sink, and maps text
 * positions to lines and units after #line directives. It also filters hints and skips tokens to
 * recover after an error. A Collected object receives a copy of each record through a sink lambda
 * that holds its address, so it is declared before the collector it feeds. Tests set the text
 * first, then report positions into it.
 */
#include "compiler/CParser.h"
#include "compiler/CompilerMessages.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dedavi {
namespace {

struct Collected {
  std::vector<TErrorStructure> Records;
  TMessageSink Sink() {
    return [this](std::unique_ptr<TErrorStructure> r) { Records.push_back(*r); };
  }
};

// Each number selects a format, and the two strings fill its places in order. Extra arguments are
// ignored (15 has no place), an empty argument leaves an empty place, and a number without text,
// such as 38 or 500, gives an empty string. In 45 the second argument is printed with two decimals
// and padded, so "1.5" reads "    1.50".
TEST(MessageCatalogue, ArgumentsFillThePlaces) {
  const struct {
    int Number;
    const char* First;
    const char* Second;
    const char* Text;
  } cases[] = {
      {0, "", "", "Syntax Error: expected '',  but '' found"},
      {0, ";", "}", "Syntax Error: expected ';',  but '}' found"},
      {4, "Empty char", "", "Empty char"},
      {11, "user", "abort", "user abort"},
      {11, "", "", " "},
      {12, "", "", "Internal error "},
      {12, "preprocessor error", "", "Internal error preprocessor error"},
      {15, "x", "y", "Invalid expresion"},
      {17, "%", "float", "Operator [%] not applicable to this operands [float]"},
      {45, "9600", "1.5", "Warning: Generated baud rate is 9600 bps (error =     1.50 percent)"},
      {47, "", "", "Incompatible types: "},
      {38, "a", "b", ""},
      {500, "a", "b", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCompilerMessage(c.Number, c.First, c.Second), c.Text) << c.Number;
  EXPECT_EQ(CompilerMessageFormat(71), "Routine calls from interrupt are not allowed");
  EXPECT_EQ(CompilerMessageFormat(64), "Hint: Variable %s has been declared, but was not used");
}

TEST(CompilerMessages, ErrorsFromTheHundredthOnAreCountedNotShown) {
  Collected got;
  TCompilerMessages messages;
  messages.SetSink(got.Sink());
  messages.SetText("\nx");
  // Each of the first 99 errors goes to the sink, and the call returns 10 here. From the 100th on,
  // the call returns 0 and no record is made, yet the count goes on: 101 after 101 calls.
  for (int i = 1; i <= 99; ++i) EXPECT_EQ(messages.ReportError(9, 1), 10);
  EXPECT_EQ(messages.ReportError(9, 1), 0);  // the 100th
  EXPECT_EQ(messages.ReportError(9, 1), 0);
  EXPECT_EQ(got.Records.size(), 99u);
  EXPECT_EQ(messages.ErrorCount(), 101);
  EXPECT_TRUE(messages.ErrorSeen());
  EXPECT_EQ(got.Records[0].Number, 9);
  EXPECT_EQ(got.Records[0].Kind, mkError);
  EXPECT_EQ(got.Records[0].Text, "Invalid statement");
}

TEST(CompilerMessages, FailingSinkIsSwallowedAndWithoutSinkNothingIsMade) {
  TCompilerMessages messages;
  messages.SetText("x");
  // Without a sink nothing is built. When the sink throws, the exception stops inside the
  // collector and the error still counts, giving 2.
  EXPECT_EQ(messages.ReportError(23, 0), 24);  // no sink (code insight): counted only
  messages.SetSink([](std::unique_ptr<TErrorStructure>) { throw std::runtime_error("full"); });
  EXPECT_EQ(messages.ReportError(23, 0), 1);
  EXPECT_EQ(messages.ErrorCount(), 2);
}

TEST(CompilerMessages, LineAndUnitFollowTheLastDirective) {
  // The build puts a line break in front; the directive stands on physical line 2.
  const std::string text = "\r\n#line 20 \"C:/src/main.c\"\r\nint x;\nint y;\r\n";
  Collected got;
  TCompilerMessages messages;
  messages.SetSink(got.Sink());
  messages.SetText(text);
  EXPECT_EQ(messages.PlaceOf(text.find("int x")).Line, 2);  // before any directive: physical - 1
  EXPECT_EQ(messages.PlaceOf(text.find("int x")).Unit, "");
  messages.SetLineDirective(20, 2, "C:/src/main.c");
  messages.ReportError(21, text.find("int x"));
  messages.ReportError(21, text.find("int y"));
  // Lines come from the position alone, not from the order of the reports.
  messages.ReportError(21, text.find("x;"));  // earlier position after a later one
  ASSERT_EQ(got.Records.size(), 3u);
  EXPECT_EQ(got.Records[0].Line, 20);
  EXPECT_EQ(got.Records[0].Unit, "main.c");
  EXPECT_EQ(got.Records[1].Line, 21);
  EXPECT_EQ(got.Records[2].Line, 20);

  messages.SetLineDirective(5, 3, "..\\lib\\uart.h");
  EXPECT_EQ(messages.PlaceOf(text.find("int y")).Unit, "uart.h");
  EXPECT_EQ(messages.PlaceOf(text.find("int y")).Line, 5);
}

TEST(CompilerMessages, HintsAreKindTwoAndNotErrors) {
  Collected got;
  TCompilerMessages messages;
  messages.SetSink(got.Sink());
  messages.SetText("\n\nabc");
  int64_t hookedAt = -1;
  messages.SetHintHook([&](int64_t position) {
    hookedAt = position;
    return true;
  });
  messages.ReportHintAt(4, 2, "result is not defined", "function: f");
  messages.SetHintsEnabled(false);
  messages.ReportHintAt(4, 2, "suppressed", "");
  ASSERT_EQ(got.Records.size(), 1u);
  EXPECT_EQ(got.Records[0].Kind, mkHint);
  EXPECT_EQ(got.Records[0].Number, 4);
  EXPECT_EQ(got.Records[0].Text, "result is not defined function: f");
  EXPECT_EQ(got.Records[0].Line, 2);
  EXPECT_EQ(hookedAt, 2);
  EXPECT_EQ(messages.ErrorCount(), 0);
  EXPECT_FALSE(messages.ErrorSeen());

  messages.SetHintsEnabled(true);
  // A hook that returns false drops the hint even while hints are enabled.
  messages.SetHintHook([](int64_t) { return false; });
  messages.ReportHintAt(4, 2, "dropped", "");
  EXPECT_EQ(got.Records.size(), 1u);
}

TEST(CompilerMessages, RecoverySkipsToARegisteredToken) {
  TCParser parser;
  parser.SetText("a b c ; d");
  parser.Start();
  TCompilerMessages messages;
  messages.SetParser(&parser);
  messages.SetRecoveryTokens({";", ")"});
  // With recovery tokens set, an error skips tokens until one matches. Here a, b and c are passed
  // and ";" becomes current; then the error is cleared and the token set emptied.
  messages.ReportError(9, parser.Current.Position);
  EXPECT_EQ(parser.Current.Text, ";");
  EXPECT_FALSE(messages.ErrorSeen());
  EXPECT_TRUE(messages.RecoveryTokens().empty());

  // Without a match the input runs out and the error stays seen.
  messages.SetRecoveryTokens({"}"});
  // There is no "}" in the text, so the parser reaches its end token and the error stays.
  messages.ReportError(9, parser.Current.Position);
  EXPECT_EQ(parser.Current.TokenKind, tkEnd);
  EXPECT_TRUE(messages.ErrorSeen());
}

}  // namespace
}  // namespace dedavi
