#pragma once
// The debugging commands of the window: start and stop of the simulator, the step and run
// commands through the run controller (in chunks, so the window keeps answering), breakpoints
// toggled from the editors, and the watch, RAM, stopwatch and breakpoints windows kept in step
// with every stop.

#include <QElapsedTimer>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

#include "debug/RunController.h"

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace dedavi {
class IUserPrompt;
}

namespace dedavi::ide {

class BreakpointsWindow;
class CodeEditor;
class EditorTabs;
class ProjectController;
class RamWindow;
class StopwatchWindow;
class WatchWindow;

enum class TDebugState { Off, Starting, DebugMode, Busy };

class DebugController : public QObject {
  Q_OBJECT

 public:
  DebugController(IUserPrompt& prompt, EditorTabs& tabs, ProjectController& projects, QMainWindow& window);
  ~DebugController() override;

  // Runs a build and waits for it: 0 on success. Used for the rebuild questions.
  std::function<int()> BuildAndWait;
  std::function<bool()> IsBuilding;

  void FillMenu(QMenu& menu) const;
  void FillToolBar(QToolBar& bar) const;
  // Enables the commands for the present state; the window calls it whenever its state changes.
  void UpdateActions();

  TDebugState State() const;
  bool DebugMode() const { return Runner->DebugMode(); }
  bool Start();
  void Stop();
  void Execute(TDebugCommand command);
  // Adds or removes a breakpoint; a line known to carry no code gets none.
  void ToggleBreakpoint(const QString& file, int line);
  void ClearBreakpoints();
  // "Jump To Interrupt" and, for a family with two vectors, the low-priority one; then a step.
  void JumpToInterrupt(bool lowPriority);
  // "DisAssembly View": the listing instead of the source while debugging.
  void SetDisassemblyView(bool on);
  // The RAM window's history is fed while it is shown.
  void RouteTrace(bool on);
  // After a build: the sources match the program again.
  void BuildFinished(int result);

  TRunController& Run() { return *Runner; }
  WatchWindow* Watch() const { return WatchDock; }
  RamWindow* Ram() const { return RamDock; }
  StopwatchWindow* Stopwatch() const { return StopwatchDock; }
  BreakpointsWindow* Breakpoints() const { return BreakpointsDock; }
  // Lines of the file that carry code, from the last build's debug information.
  QSet<int> CodeLinesOf(const QString& file);

 signals:
  void stateChanged();

 private:
  QAction* Make(const char* name, const char* text, const QKeySequence& key);
  void Prepare();
  void Refresh();
  void ShowBreakpointMarks();
  void MarkCodeLines(CodeEditor& editor);
  QString WatchListPath() const;
  void LoadCodeLineCache();

  IUserPrompt& Prompt;
  EditorTabs& Tabs;
  ProjectController& Projects;
  QMainWindow& Window;
  std::unique_ptr<TRunController> Runner;
  WatchWindow* WatchDock = nullptr;
  RamWindow* RamDock = nullptr;
  StopwatchWindow* StopwatchDock = nullptr;
  BreakpointsWindow* BreakpointsDock = nullptr;
  QList<QAction*> Actions;
  bool Starting = false;
  // A rebuild asked for by a question succeeded: start again once the question's command is done.
  bool RestartWanted = false;
  // The code lines of the last build, by bare file name in lower case; read again when the
  // debug information changes on disk.
  QHash<QString, QSet<int>> CodeLineCache;
  QString CacheStamp;
  QElapsedTimer EventClock;
};

}  // namespace dedavi::ide
