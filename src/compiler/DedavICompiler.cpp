/*
 * Wires the compiler's parts together at construction: messages are bound to the parser, each hint
 * report polls progress, directives attach to the parser and rename the unit, and layout errors
 * are reported at the current token. PollProgress turns a cancel from the progress sink into an
 * abort.
 */
#include "compiler/DedavICompiler.h"

namespace dedavi {

TDedavICompiler::TDedavICompiler() {
  Messages.SetParser(&Parser);
  Messages.SetHintHook([this](int64_t position) { return PollProgress(position); });
  Directives.Attach(Parser);
  Directives.OnUnitChanged = [this](const std::string& unit) { UnitName = unit; };
  Layout.SetReport([this](int number, const std::string& text) {
    Messages.ReportError(number, Parser.Current.Position, text);
  });
}

void TDedavICompiler::SetMessageSink(TMessageSink sink) {
  MessageSink = sink;
  Messages.SetSink(std::move(sink));
}

void TDedavICompiler::SetText(std::string text) { Parser.SetText(std::move(text)); }

// Progress is reported while hints are: a cancel there ends the compile with "user abort".
bool TDedavICompiler::PollProgress(int64_t position) {
  if (Aborted) return false;
  if (!ProgressSink) return true;
  bool cancel = false;
  ProgressSink("Compiling " + UnitName, position, cancel, static_cast<int64_t>(Parser.WholeText().size()));
  if (!cancel) return true;
  // Once set, every later poll returns false at once without asking the sink again.
  Aborted = true;
  Messages.SetErrorCount(21);
  Messages.ReportErrorText(11, position, "user abort");
  return false;
}

}  // namespace dedavi
