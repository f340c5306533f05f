#pragma once
// TCParser: the token stream of one preprocessed C text, with a window of four tokens
// (Prev2, Prev, Current, Next). Blanks and comments are skipped.
//
// Use:
//   TCParser p;
//   p.SetText(text);
//   p.OnPreprocessorLine = [&](TCParser& parser) { ... parser.Current.Text is the "#..." line ... };
//   p.Start();
//   while (p.Current.TokenKind != tkEnd) { ... look at p.Current.Text / TokenKind ...; p.Advance(); }
//
// A preprocessor line is handed to OnPreprocessorLine once, when it becomes Current; the
// call-back may note a line directive with SetPendingLine (Next is already scanned, so it can
// see whether another directive follows). Unless SkipPreprocessorLines is off, the line is
// then stepped over without disturbing Prev, and a noted directive reaches OnLineDirective
// at that step: the parser never sees directives as Current.

#include <cstdint>
#include <functional>
#include <string>

#include "compiler/LineBreakIndex.h"
#include "compiler/SynCppSyn.h"

namespace dedavi {

struct TToken {
  std::string Text;
  int64_t Position = 0;  // offset of the first character in the whole text
  uint8_t TokenKind = tkUnknown;
  uint8_t ExtKind = 0;   // scanner detail, unused by the compiler
};

class TCParser : public TSynCppSyn {
 public:
  TToken Prev2, Prev, Current, Next;
  // Skip blanks (kind 7) while advancing; switched off to read assembler text as it is.
  bool SkipBlanks = true;
  bool SkipPreprocessorLines = true;

  // Run when Current becomes a preprocessor line (kind 2).
  std::function<void(TCParser&)> OnPreprocessorLine;
  // Run at the advance after a noted line directive: (file name, physical line of the
  // directive, line number it gives).
  std::function<void(const std::string& file, int32_t physicalLine, int32_t line)> OnLineDirective;

  void Start();
  void Advance();

  // Notes a line directive found on physical line physicalLine.
  void SetPendingLine(const std::string& file, int32_t line, int32_t physicalLine);
  bool LineDirectivePending() const { return Pending; }
  // Physical line (1-based) of a text position: line breaks before it + 1.
  int32_t PhysicalLineOf(int64_t position) const;

 private:
  void ScanInto(TToken& token);
  void RunPendingLine();
  void HandOverPreprocessorLines();

  bool Pending = false;
  std::string PendingFile;
  int32_t PendingLine = 1;
  int32_t PendingMark = 1;
  mutable TLineBreakIndex LineBreaks;  // for PhysicalLineOf
};

}  // namespace dedavi
