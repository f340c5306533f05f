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

void TDedavICompiler::Reset() {
  UnitName.clear();
  Parser.SetText(std::string());
  Messages.Reset();
  Directives.Reset();
  Literals.Reset();
  Owner.Reset();
  Tables.Clear();
  Function = nullptr;
  FunctionName.clear();
  Prefix.clear();
  Fake = nullptr;
  StringCounter = 0;
  ReturnWithValue = false;
  Addresses.clear();
  ElementConstants.clear();
  ItemPositions.clear();
  Nesting = 0;
  Aborted = false;
  ResetExpressions();
}

void TDedavICompiler::SetText(std::string text) { Parser.SetText(std::move(text)); }

// Progress is reported while hints are: a cancel there ends the compile with "user abort".
bool TDedavICompiler::PollProgress(int64_t position) {
  if (Aborted) return false;
  if (!ProgressSink) return true;
  bool cancel = false;
  ProgressSink("Compiling " + UnitName, position, cancel, static_cast<int64_t>(Parser.WholeText().size()));
  if (!cancel) return true;
  Aborted = true;
  Messages.SetErrorCount(21);
  Messages.ReportErrorText(11, position, "user abort");
  return false;
}

bool TDedavICompiler::Compile() {
  Aborted = false;
  Nesting = 0;
  Tables.SetCaseSensitive(false);  // identifiers of this C dialect ignore case
  Parser.Start();
  ParseTranslationUnit();
  return Messages.ErrorCount() == 0;
}

}  // namespace dedavi
