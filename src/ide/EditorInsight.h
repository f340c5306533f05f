#pragma once
// Code insight of one editor page: the explorer's refresh on a timer (the run goes to a worker
// thread, so typing never waits for it), parameter hints, the completion list, auto-complete
// templates and auto-correct as the user types.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "ide/CodeInsightSnapshot.h"

namespace dedavi {
class TCCompilerNoEmit;
class TNameTable;
}  // namespace dedavi

namespace dedavi::ide {

class CodeEditor;
class Preferences;

// The loaded definition and library symbols: functions, variables (either may be null).
using TLibrarySymbols = std::function<std::pair<const TNameTable*, const TNameTable*>()>;

class EditorInsight : public QObject {
  Q_OBJECT

 public:
  // Lives as a child of `editor`. `preferences` must outlive it.
  EditorInsight(CodeEditor& editor, const Preferences& preferences, TLibrarySymbols library);
  ~EditorInsight() override;

  static constexpr int kRefreshDelayMs = 600;
  // Present on every page that has code insight.
  static EditorInsight* Of(const CodeEditor* editor);

  // The last clean run's result; the explorer shows it.
  const TInsightSnapshot& Snapshot() const { return Last; }
  // Runs now and waits for it (tests, and a page shown for the first time).
  void RefreshNow();

  // The parameter hint for the call the caret is in; false (and none shown) when there is none.
  bool ShowParameterHint();
  // The completion list for the word left of the caret; a word that is a template's key word is
  // expanded instead.
  void ShowCompletion();
  // Replaces a template's key word left of the caret by its code; false when it is none.
  bool ExpandTemplate();
  // The text of the hint last shown, and the parameter marked in it.
  const QString& LastParameterHint() const { return HintText; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // A run finished clean and Snapshot() holds its result.
  void snapshotChanged();

 private:
  void StartRun();
  void RunFinished(TInsightSnapshot snapshot, int generation);
  void Apply(TInsightSnapshot snapshot);
  void CharacterAdded(int character);
  void AutoCorrectBefore(int position);
  bool LookUpRoutine(const std::string& name, std::string& routine, std::vector<std::string>& params);
  QString WordBeforeCaret(int& start) const;
  TCCompilerNoEmit& LibraryDescriber();

  CodeEditor& Editor;
  const Preferences& Prefs;
  TLibrarySymbols Library;
  QTimer RefreshTimer;
  // Used only by the worker thread while a run is on.
  std::unique_ptr<TCCompilerNoEmit> Insight;
  // Used only here, for the library's descriptions.
  std::unique_ptr<TCCompilerNoEmit> Describer;
  std::thread Worker;
  bool RunAgain = false;
  int Generation = 0;  // of the newest run
  TInsightSnapshot Last;
  QString HintText;
};

}  // namespace dedavi::ide
