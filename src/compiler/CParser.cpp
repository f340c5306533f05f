/*
 * Keeps a four-token window (Prev2, Prev, Current, Next) over the inherited C scanner. Advance
 * shifts the window by one, and ScanInto fills Next from the scanner. A preprocessor line that
 * becomes Current goes to OnPreprocessorLine and is then stepped over when SkipPreprocessorLines
 * is set. A directive noted with SetPendingLine reaches OnLineDirective at the next step. Start
 * must run after the text is set.
 */
#include "compiler/CParser.h"

#include <algorithm>

namespace dedavi {

void TCParser::ScanInto(TToken& token) {
  for (;;) {
    TSynCppSyn::Next();
    const TTokenKind kind = GetTokenKind();
    if (kind == tkEnd) break;
    if (kind == tkComment) continue;
    if (kind == tkSpace && SkipBlanks) continue;
    break;
  }
  token.Text = std::string(GetToken());
  // The start offset is the scanner's run position minus the token's length: a 3-character token
  // with run position 10 starts at 7.
  token.Position = static_cast<int64_t>(RunPosition() - token.Text.size());
  token.TokenKind = GetTokenKind();
  token.ExtKind = static_cast<uint8_t>(GetTokenRange());
}

void TCParser::Start() {
  Pending = false;
  PendingFile.clear();
  PendingLine = 1;
  PendingMark = 1;
  Prev2 = Prev = TToken{};
  Prev.Position = 0;
  Current = Next = TToken{};
  ScanInto(Current);
  ScanInto(Next);
  HandOverPreprocessorLines();
}

void TCParser::RunPendingLine() {
  if (!Pending) return;
  Pending = false;
  if (OnLineDirective) OnLineDirective(PendingFile, PendingMark, PendingLine);
}

void TCParser::HandOverPreprocessorLines() {
  while (Current.TokenKind == tkPreprocessor) {
    if (OnPreprocessorLine) OnPreprocessorLine(*this);
    if (!SkipPreprocessorLines) return;
    RunPendingLine();
    // Prev is not shifted here, so a stepped-over directive never becomes the previous token.
    Current = std::move(Next);
    Next = TToken{};
    ScanInto(Next);
  }
}

void TCParser::Advance() {
  RunPendingLine();
  Prev2 = std::move(Prev);
  Prev = std::move(Current);
  Current = std::move(Next);
  Next = TToken{};
  ScanInto(Next);
  HandOverPreprocessorLines();
}

void TCParser::SetPendingLine(const std::string& file, int32_t line, int32_t physicalLine) {
  Pending = true;
  PendingFile = file;
  PendingLine = line;
  PendingMark = physicalLine;
}

int32_t TCParser::PhysicalLineOf(int64_t position) const {
  const std::string& text = WholeText();
  const int64_t end = std::clamp<int64_t>(position, 0, static_cast<int64_t>(text.size()));
  LineBreaks.Update(text, TextVersion());
  return static_cast<int32_t>(LineBreaks.BreaksBefore(end) + 1);
}

}  // namespace dedavi
