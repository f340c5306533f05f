#pragma once
// The debugging commands of the window: start and stop of the simulator, the step and run
// commands through the run controller (in chunks, so the window keeps answering), breakpoints
// toggled from the editors, and the watch, RAM, stopwatch and breakpoints windows kept in step
// with every stop.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QSet>

#include <functional>
#include <memory>

#include "debug/RunController.h"
#include "icd/DeviceDatabase.h"
#include "ide/InCircuitStart.h"

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace dedavi {
class IUserPrompt;
class TAdvancedBreakpoints18F;
}

namespace dedavi::ide {

class AdvancedBreakpointPage;
class InCircuitConnection;
class BreakpointsWindow;
class IdeSettings;
class CodeEditor;
class EditorTabs;
class ProjectController;
class RamWindow;
class StopwatchWindow;
class WatchWindow;

enum class TDebugState { Off, Starting, DebugMode, Busy };

// Stands in for the chip's chain (port, transport, link) where a test needs no USB at all; left
// empty, each start makes an InCircuitConnection with the probe of the settings.
struct InCircuitBackend {
  // The PIC18 or PIC16 in-circuit debugger; nullptr when none can be made.
  std::function<std::unique_ptr<TAbstractDebuger>(bool pic18)> Make;
  // Asks the chip to leave debug mode and waits for it.
  std::function<void()> Stop;
};

class DebugController : public QObject {
  Q_OBJECT

 public:
  DebugController(IUserPrompt& prompt, EditorTabs& tabs, ProjectController& projects, QMainWindow& window);
  ~DebugController() override;

  // Runs a build and waits for it: 0 on success. Used for the rebuild questions.
  std::function<int()> BuildAndWait;
  std::function<bool()> IsBuilding;

  InCircuitBackend InCircuit;

  // The debugger choice and the last programmed file live in the window's settings.
  void UseSettings(IdeSettings& settings);
  TDebuggerKind DebuggerKind() const { return Kind; }
  // Refused (false) while debug mode is on.
  bool SetDebuggerKind(TDebuggerKind kind);
  // The chip now holds `hexFile` (the programmer wrote it, or the emulated probe loaded it).
  void ChipProgrammed(const std::string& hexFile);
  // The in-circuit debugger's device database, read once at start-up.
  TDeviceDatabase& Devices() { return DeviceDb; }
  bool LoadDeviceDatabase(const std::string& defsFolder, int pauseMs = 250);

  // The chip halted (the link's halt message): read it back and show where it stopped.
  void InCircuitHalted();
  // The link finished a stop.
  void InCircuitStopDone();
  // True while the watch window's "Advanced Breakpoints" box is ticked (in-circuit PIC18).
  bool AdvancedBreakpointsOn() const;
  // The PIC18F driver's record the page edits; nullptr without a PIC18 in-circuit session.
  TAdvancedBreakpoints18F* AdvancedRecord() const;
  InCircuitConnection* Connection() const { return Chain.get(); }
  AdvancedBreakpointPage* AdvancedPage() const { return AdvancedDialog; }
  // "Advanced Breakpoints": the page over the record, with the chip's slot count.
  void ShowAdvancedBreakpoints();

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
  QAction* Find(const char* name) const;
  bool StartInCircuit();
  std::unique_ptr<TAbstractDebuger> MakeInCircuitDebugger(bool pic18);
  void ApplyAdvancedBreakpoints(bool on);
  void ListAdvancedBreakpoints();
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
  IdeSettings* Settings = nullptr;
  TDebuggerKind Kind = TDebuggerKind::Simulator;
  TDeviceDatabase DeviceDb;
  AdvancedBreakpointPage* AdvancedDialog = nullptr;
  std::unique_ptr<InCircuitConnection> Chain;
  // The emulated chip runs in slices between the window's events.
  QTimer ChipTimer;
};

}  // namespace dedavi::ide
