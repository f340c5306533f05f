#pragma once
// The front end's numbered messages: the catalogue of format texts, and TCompilerMessages,
// which turns a report into a TErrorStructure with the line and unit of its position, keeps
// the error count (showing no more than 99 errors per compile) and drives error recovery.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/LineBreakIndex.h"
#include "project/ErrorStructure.h"

namespace dedavi {

class TCParser;

// Format text of a message number; empty for numbers the catalogue does not use.
const std::string& CompilerMessageFormat(int number);
// The format text with "%s" places filled by first and second (a "%8.2f" place takes its
// argument as a number).
std::string FormatCompilerMessage(int number, const std::string& first, const std::string& second);

struct TSourcePlace {
  int32_t Line = 0;
  std::string Unit;  // file name without folder; empty before the first line directive
};

class TCompilerMessages {
 public:
  // From this error of a compile on, errors are counted but not shown.
  static constexpr int kErrorCap = 100;

  void SetSink(TMessageSink sink) { Sink = std::move(sink); }
  bool HasSink() const { return static_cast<bool>(Sink); }
  // The tokenizer gives the text, the current token (for hints) and the recovery skipping.
  void SetParser(TCParser* parser) {
    Parser = parser;
    LineBreaks.Invalidate();
  }
  // The text positions refer to, when there is no tokenizer.
  void SetText(std::string_view text);
  // Called whenever a hint computes its place (the front end polls for cancel there); a
  // false answer drops the hint.
  void SetHintHook(std::function<bool(int64_t position)> hook) { HintHook = std::move(hook); }

  // Forgets errors, recovery tokens and line bookkeeping.
  void Reset();

  // Line bookkeeping from the last line directive: it said lineBase and stood on physical
  // line lineMark; fileName may carry a folder, only its bare name is kept.
  void SetLineDirective(int32_t lineBase, int32_t lineMark, const std::string& fileName);
  int32_t LineBase() const { return Base; }
  int32_t LineMark() const { return Mark; }
  const std::string& UnitFile() const { return File; }
  // Line and unit of a character offset in the text.
  TSourcePlace PlaceOf(int64_t position);

  // Tokens at which the next error's recovery stops (forgotten after that error).
  void AddRecoveryToken(const std::string& token) { Recovery.push_back(token); }
  void SetRecoveryTokens(std::vector<std::string> tokens) { Recovery = std::move(tokens); }
  const std::vector<std::string>& RecoveryTokens() const { return Recovery; }

  // Reports an error at a text position; returns number + 1 (1 when making the record
  // failed, 0 once the cap is reached) for the caller's error tally.
  int ReportError(int number, int64_t position, const std::string& first = {}, const std::string& second = {});
  // The same with a text of its own instead of the catalogue's ("Pointer expected").
  int ReportErrorText(int number, int64_t position, const std::string& text);
  // A hint at the current token: first + " " + second. Not an error.
  void ReportHint(int number, const std::string& first, const std::string& second = {});
  void ReportHintAt(int number, int64_t position, const std::string& first, const std::string& second = {});
  void SetHintsEnabled(bool on) { HintsOn = on; }
  bool HintsEnabled() const { return HintsOn; }

  int ErrorCount() const { return Errors; }
  void SetErrorCount(int count) { Errors = count; }
  bool ErrorSeen() const { return Seen; }
  void ClearErrorSeen() { Seen = false; }

 private:
  int Report(int number, int64_t position, const std::string& text);
  void Recover();
  std::string_view WholeText() const;

  TMessageSink Sink;
  TCParser* Parser = nullptr;
  std::string_view Text;
  std::function<bool(int64_t)> HintHook;
  std::vector<std::string> Recovery;
  int Errors = 0;
  bool Seen = false;
  bool HintsOn = true;
  int32_t Base = 1;
  int32_t Mark = 1;
  std::string File;
  TLineBreakIndex LineBreaks;   // of the text positions refer to
  uint32_t OwnTextVersion = 0;  // bumped by SetText
};

}  // namespace dedavi
