/*
 * Builds the debug menu and toolbar actions and the watch, RAM, stopwatch and breakpoint docks,
 * and ties them to a TRunController that runs either the simulator or an in-circuit debugger.
 * Start binds the docks to the runner's new debugger and then calls Refresh. The runner calls back
 * through Prepare before it runs and Refresh after it stops. Stop saves the watch list and clears
 * the editor marks. UpdateActions recomputes every action's enabled state from State() and emits
 * stateChanged. In-circuit sessions also own Chain, which supplies the halt and stop callbacks,
 * the advanced breakpoint record and, for an emulated unit, the work driven by ChipTimer.
 */
#include "ide/DebugController.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>

#include "compiler/IntermObj.h"
#include "compiler/TVLFile.h"
#include "debug/DebugInfo.h"
#include "icd/AdvancedBreakpoints18F.h"
#include "icd/Form_Dbg.h"
#include "icd/IcdDebugger.h"
#include "icd/IcdDebuggerFactory.h"
#include "icd/IcdFamilyDriver.h"
#include "icd/IcdSession.h"
#include "ide/AdvancedBreakpointPage.h"
#include "ide/BreakpointsWindow.h"
#include "ide/DeviceDatabaseLoadingWindow.h"
#include "ide/InCircuitConnection.h"
#include "ide/IdeSettings.h"
#include "ide/CodeEditor.h"
#include "ide/EditorTabs.h"
#include "ide/ProjectController.h"
#include "ide/RamWindow.h"
#include "ide/StopwatchWindow.h"
#include "ide/WatchWindow.h"
#include "project/Paths.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"
#include "project/UserPrompt.h"

namespace dedavi::ide {

namespace {
// Lower-cased file name without its folder, so debug info and editors match whatever the path or
// case. Two files with the same name in different folders share one key.
QString BareKey(const QString& path) { return QFileInfo(path).fileName().toLower(); }
}  // namespace

DebugController::DebugController(IUserPrompt& prompt, EditorTabs& tabs, ProjectController& projects, QMainWindow& window)
    : QObject(&window), Prompt(prompt), Tabs(tabs), Projects(projects), Window(window) {
  Runner = std::make_unique<TRunController>(projects.Project(), prompt);
  WatchDock = new WatchWindow(prompt, &window);
  RamDock = new RamWindow(&window);
  StopwatchDock = new StopwatchWindow(prompt, &window);
  BreakpointsDock = new BreakpointsWindow(&window);
  window.addDockWidget(Qt::RightDockWidgetArea, WatchDock);
  window.addDockWidget(Qt::BottomDockWidgetArea, RamDock);
  window.addDockWidget(Qt::RightDockWidgetArea, StopwatchDock);
  window.addDockWidget(Qt::RightDockWidgetArea, BreakpointsDock);
  // The docks start hidden. A successful Start shows them.
  for (QDockWidget* dock : std::initializer_list<QDockWidget*>{WatchDock, RamDock, StopwatchDock, BreakpointsDock})
    dock->hide();

  Runner->Breakpoints = BreakpointsDock;
  // Gives the name the debugger itself lists for a file it knows, otherwise just the file name of
  // the path.
  BreakpointsDock->DebugFileName = [this](const std::string& path) {
    TAbstractDebuger* d = Runner->Debugger();
    const int index = d ? d->FileIndexOf(path) : -1;
    return index >= 0 ? d->FileNames[static_cast<size_t>(index)] : ExtractFileName(path);
  };
  // A chunk is far shorter than a frame: events are looked at every few milliseconds, so a run
  // answers at once without spending its time in the event loop.
  Runner->ProcessEvents = [this] {
    // The first call, while the clock is still invalid, always processes events. After that, calls
    // closer than 8 ms apart return at once.
    if (EventClock.isValid() && EventClock.elapsed() < 8) return;
    QApplication::processEvents(QEventLoop::AllEvents);
    EventClock.start();
  };
  Runner->OnPrepare = [this] { Prepare(); };
  connect(RamDock, &RamWindow::historyShownChanged, this, &DebugController::RouteTrace);
  Runner->OnRefresh = [this] { Refresh(); };
  // The restart after a rebuild goes through Start, which binds the windows to the new debugger.
  Runner->Rebuild = [this] {
    Stop();
    // RestartWanted is set only when a build hook exists and reports 0. Start and Execute check it
    // after the runner returns and start again.
    RestartWanted = BuildAndWait && BuildAndWait() == 0;
    return false;
  };

  Make("actStartDebugger", "&Start Debugger", QKeySequence(Qt::Key_F9));
  Make("actStopDebugger", "Stop Debugger", QKeySequence(Qt::CTRL | Qt::Key_F2));
  Make("actPauseDebugger", "Run/Pause Debugger", QKeySequence(Qt::Key_F6));
  Make("actStepInto", "Step Into", QKeySequence(Qt::Key_F7));
  Make("actStepOver", "Step Over", QKeySequence(Qt::Key_F8));
  Make("actStepOut", "Step Out", QKeySequence(Qt::SHIFT | Qt::Key_F8));
  Make("actRunToCursor", "Run To Cursor", QKeySequence(Qt::Key_F4));
  // An empty key sequence leaves the action without a shortcut.
  Make("actJumpToInterrupt", "Jump To Interrupt", {});
  Make("ActJumpToLowPriorityInterrupt", "Jump To Low Priority Interrupt", {});
  Make("actDisAssemblyView", "DisAssembly View", {})->setCheckable(true);
  Make("actToggleBreakpoint", "Toggle Breakpoint", QKeySequence(Qt::Key_F5));
  Make("actClearBreakPoints", "Clear Breakpoints", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5));
  Make("actViewBreakpoints", "View Breakpoints", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B));
  Make("actShowAdvancedBreakpoints", "Advanced Breakpoints", {});
  // The group keeps the simulator and the in-circuit choices mutually exclusive.
  auto* choice = new QActionGroup(this);
  for (QAction* a : {Make("actSoftwareSimulator", "Software Pic Simulator", {}), Make("actTavraIcd", "TavraICD Debugger", {})}) {
    a->setCheckable(true);
    choice->addAction(a);
  }
  Find("actSoftwareSimulator")->setChecked(true);
  // Connects every action whose object name matches. The names given to Make here are all
  // different, so each gets one connection.
  auto on = [this](const char* name, auto slot) {
    for (QAction* a : Actions)
      if (a->objectName() == QLatin1String(name)) connect(a, &QAction::triggered, this, slot);
  };
  on("actStartDebugger", [this] { Start(); });
  on("actStopDebugger", [this] { Stop(); });
  on("actPauseDebugger", [this] { Execute(TDebugCommand::RunPause); });
  on("actStepInto", [this] { Execute(TDebugCommand::StepInto); });
  on("actStepOver", [this] { Execute(TDebugCommand::StepOver); });
  on("actStepOut", [this] { Execute(TDebugCommand::StepOut); });
  on("actRunToCursor", [this] { Execute(TDebugCommand::RunToCursor); });
  on("actToggleBreakpoint", [this] {
    if (CodeEditor* e = Tabs.Current()) {
      int line = 0, index = 0;
      e->getCursorPosition(&line, &index);
      // The editor counts lines from 0, while breakpoint rows count from 1.
      ToggleBreakpoint(e->FileName(), line + 1);
    }
  });
  on("actClearBreakPoints", [this] { ClearBreakpoints(); });
  on("actJumpToInterrupt", [this] { JumpToInterrupt(false); });
  on("ActJumpToLowPriorityInterrupt", [this] { JumpToInterrupt(true); });
  on("actDisAssemblyView", [this] { SetDisassemblyView(!Runner->AsmViewSetting); });
  on("actSoftwareSimulator", [this] { SetDebuggerKind(TDebuggerKind::Simulator); });
  on("actTavraIcd", [this] { SetDebuggerKind(TDebuggerKind::InCircuit); });
  on("actShowAdvancedBreakpoints", [this] { ShowAdvancedBreakpoints(); });
  on("actViewBreakpoints", [this] {
    BreakpointsDock->show();
    BreakpointsDock->raise();
  });

  connect(&Tabs, &EditorTabs::gutterClicked, this, &DebugController::ToggleBreakpoint);
  connect(&Tabs, &EditorTabs::editorOpened, this, [this](CodeEditor* editor) {
    editor->SetBreakpointLines(BreakpointsDock->LinesOf(editor->FileName()));
    if (DebugMode()) MarkCodeLines(*editor);
    // Connected after the page loaded its file: what changes the text from now on is an edit.
    connect(editor, &QsciScintilla::textChanged, this, [this] { Runner->SourcesChanged = true; });
  });
  connect(BreakpointsDock, &BreakpointsWindow::rowsChanged, this, &DebugController::ShowBreakpointMarks);
  connect(BreakpointsDock, &BreakpointsWindow::goToRequested, this, [this](const QString& file, int line) {
    if (CodeEditor* e = Tabs.Open(file)) e->GoToLine(line);
  });
  connect(RamDock, &RamWindow::cellEdited, WatchDock, &WatchWindow::Refresh);
  connect(WatchDock, &WatchWindow::valueWritten, RamDock, &RamWindow::Refresh);
  connect(&Projects, &ProjectController::projectClosed, this, &DebugController::Stop);

  AdvancedDialog = new AdvancedBreakpointPage(&window);
  connect(AdvancedDialog, &AdvancedBreakpointPage::recordChanged, this, &DebugController::ListAdvancedBreakpoints);
  connect(BreakpointsDock, &BreakpointsWindow::advancedRowActivated, this, &DebugController::ShowAdvancedBreakpoints);
  connect(WatchDock, &WatchWindow::advancedBreakpointsChanged, this, [this](bool on) {
    ApplyAdvancedBreakpoints(on);
    UpdateActions();
  });
  connect(WatchDock, &WatchWindow::peripheralFreezeChanged, this, [this](bool on) {
    TAbstractDebuger* d = Runner->Debugger();
    if (d && Runner->InCircuit()) d->SetPeripheralFreeze(on);
  });
  // Every 2 ms the timer lets Chain process its events. StartInCircuit starts it only for an
  // emulated unit.
  ChipTimer.setInterval(2);
  connect(&ChipTimer, &QTimer::timeout, this, [this] {
    if (Chain) Chain->ProcessEvents();
  });
}

// Null whenever no in-circuit connection exists, for example with the simulator or when
// InCircuit.Make supplied the debugger.
TAdvancedBreakpoints18F* DebugController::AdvancedRecord() const { return Chain ? Chain->AdvancedRecord() : nullptr; }

void DebugController::ApplyAdvancedBreakpoints(bool on) {
  BreakpointsDock->SetAdvancedOn(on);
  // Only an in-circuit debugger and its family driver carry the flag. For any other debugger only
  // the dock changes.
  if (auto* icd = dynamic_cast<TIcdDebugger*>(Runner->Debugger())) {
    icd->AdvancedBreakpoints = on;
    if (TIcdFamilyDriver* driver = icd->Link().Driver()) driver->AdvancedBreakpoints = on;
  }
}

std::unique_ptr<TAbstractDebuger> DebugController::MakeInCircuitDebugger(bool pic18) {
  // A supplied factory replaces the whole connection setup, so no Chain, host callbacks or
  // programmed-file record are set up.
  if (InCircuit.Make) return InCircuit.Make(pic18);
  const TProjectInfo& project = Projects.Project();
  // The probe comes from the settings. Without settings it is USB.
  Chain = std::make_unique<InCircuitConnection>(Settings ? ReadIcdProbe(Settings->Main()) : TIcdProbe::Usb, DeviceDb,
                                                project.HexFileName, project.DeviceName);
  // On failure the problem is shown and the connection dropped. StartInCircuit then reports
  // failure code 1.
  if (!Chain->Ready()) {
    Prompt.ShowMessage(TPromptIcon::Error, Chain->Problem());
    Chain.reset();
    return nullptr;
  }
  TIcdLinkHost& host = Chain->Link().Host;
  host.ShowError = [this](const std::string& text) { Prompt.ShowMessage(TPromptIcon::Error, text); };
  host.ShowWarning = [this](const std::string&, const std::string& text) { Prompt.ShowMessage(TPromptIcon::Warning, text); };
  host.OnHalted = [this] { InCircuitHalted(); };
  host.OnStopped = [this] { InCircuitStopDone(); };
  // A failed run clears Running and is reported to the runner as a finished halt.
  host.OnRunFailed = [this] {
    if (TAbstractDebuger* d = Runner->Debugger()) d->Running = false;
    Runner->HaltDone();
  };
  // The program the emulated unit runs is what the chip holds.
  if (Chain->Emulated()) ChipProgrammed(project.HexFileName);
  return Chain->MakeDebugger(UpperCase(project.DeviceName));
}

QAction* DebugController::Find(const char* name) const {
  for (QAction* a : Actions)
    if (a->objectName() == QLatin1String(name)) return a;
  return nullptr;
}

void DebugController::UseSettings(IdeSettings& settings) {
  Settings = &settings;
  Kind = ReadDebuggerKind(settings.Main());
  // Puts the check mark on the stored kind and refreshes the enabled states.
  Find(Kind == TDebuggerKind::InCircuit ? "actTavraIcd" : "actSoftwareSimulator")->setChecked(true);
  UpdateActions();
}

bool DebugController::SetDebuggerKind(TDebuggerKind kind) {
  // The kind cannot change while a session runs or starts.
  if (DebugMode() || State() == TDebugState::Starting) {
    // The menu items are disabled then; a stray trigger only puts the check mark back.
    Find(Kind == TDebuggerKind::InCircuit ? "actTavraIcd" : "actSoftwareSimulator")->setChecked(true);
    return false;
  }
  Kind = kind;
  Find(kind == TDebuggerKind::InCircuit ? "actTavraIcd" : "actSoftwareSimulator")->setChecked(true);
  if (Settings) {
    WriteDebuggerKind(Settings->Main(), kind);
    Settings->Save();
  }
  UpdateActions();
  return true;
}

void DebugController::ChipProgrammed(const std::string& hexFile) {
  if (!Settings) return;
  WriteProgrammedFile(Settings->Main(), hexFile);
  Settings->Save();
}

bool DebugController::LoadDeviceDatabase(const std::string& defsFolder, int pauseMs) {
  DeviceDatabaseLoadingWindow window(&Window);
  window.PauseMs = pauseMs;
  return window.Load(DeviceDb, defsFolder, Prompt);
}

bool DebugController::AdvancedBreakpointsOn() const { return WatchDock->AdvancedBreakpoints(); }

void DebugController::ShowAdvancedBreakpoints() {
  TAbstractDebuger* d = Runner->Debugger();
  if (!(Runner->InCircuit() && d && d->ByteAddressedCode)) return;
  if (!AdvancedRecord()) return;
  // Uses the device database's hardware breakpoint count when an entry is selected, otherwise the
  // record's own kCount.
  const int count = DeviceDb.Entry() ? static_cast<int>(DeviceDb.NumHWBP()) : int(TAdvancedBreakpoints18F::kCount);
  AdvancedDialog->SetHardwareBreakpoints(count);
  AdvancedDialog->Open();
}

void DebugController::ListAdvancedBreakpoints() {
  QStringList names;
  if (const TAdvancedBreakpoints18F* record = AdvancedRecord())
    for (const std::string& n : record->Names()) names << QString::fromStdString(n);
  BreakpointsDock->SetAdvancedRows(names);
  UpdateActions();
}

DebugController::~DebugController() = default;

QAction* DebugController::Make(const char* name, const char* text, const QKeySequence& key) {
  // Actions belong to the main window. The order of Make calls is the order in the menu and on the
  // toolbar.
  auto* action = new QAction(QString::fromLatin1(text), &Window);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(key);
  Actions.append(action);
  return action;
}

void DebugController::FillMenu(QMenu& menu) const {
  for (QAction* a : Actions) {
    // Separators before these three actions split the menu into run, breakpoint and
    // debugger-choice groups.
    if (a->objectName() == QLatin1String("actToggleBreakpoint") || a->objectName() == QLatin1String("actJumpToInterrupt") ||
        a->objectName() == QLatin1String("actSoftwareSimulator"))
      menu.addSeparator();
    menu.addAction(a);
  }
  menu.addSeparator();
  for (QDockWidget* dock : {static_cast<QDockWidget*>(WatchDock), static_cast<QDockWidget*>(RamDock),
                            static_cast<QDockWidget*>(StopwatchDock)})
    menu.addAction(dock->toggleViewAction());
}

void DebugController::FillToolBar(QToolBar& bar) const {
  for (QAction* a : Actions) {
    // The bar keeps to the commands used at every stop; the rest are in the menu.
    if (a->objectName() == QLatin1String("actJumpToInterrupt")) break;
    bar.addAction(a);
  }
}

TDebugState DebugController::State() const {
  // A start in progress outranks whatever the runner reports.
  if (Starting) return TDebugState::Starting;
  if (!Runner->DebugMode()) return TDebugState::Off;
  return Runner->Busy() ? TDebugState::Busy : TDebugState::DebugMode;
}

void DebugController::UpdateActions() {
  const TDebugState state = State();
  const bool building = IsBuilding && IsBuilding();
  const bool stepping = state == TDebugState::DebugMode;
  const bool debugMode = state == TDebugState::DebugMode || state == TDebugState::Busy;
  TAbstractDebuger* d = Runner->Debugger();
  auto enable = [this](const char* name, bool on) {
    for (QAction* a : Actions)
      if (a->objectName() == QLatin1String(name)) a->setEnabled(on);
  };
  // Starting needs an existing .dbg file and no build, start or run in progress.
  enable("actStartDebugger", !building && state != TDebugState::Starting && state != TDebugState::Busy &&
                                 FileExists(Projects.Project().DbgFileName));
  // The chip's slots belong to the advanced breakpoints then; a step would need them.
  const bool mayStep = stepping && !AdvancedBreakpointsOn();
  enable("actStepInto", mayStep);
  enable("actStepOver", mayStep);
  enable("actRunToCursor", mayStep && Tabs.Current());
  // Step Out also needs the debugger's consent, and in circuit it is offered only for
  // byte-addressed code.
  enable("actStepOut", mayStep && d && d->CanStepOut() && !(Runner->InCircuit() && !d->ByteAddressedCode));
  const bool choosing = state == TDebugState::Off;
  enable("actSoftwareSimulator", choosing);
  enable("actTavraIcd", choosing);
  enable("actShowAdvancedBreakpoints", Runner->InCircuit() && d && d->ByteAddressedCode);
  enable("actStopDebugger", debugMode);
  enable("actPauseDebugger", debugMode);
  enable("actToggleBreakpoint", Tabs.Current() != nullptr);
  // The vectors come from the debugger: the byte-addressed family has a low-priority one too.
  const bool twoVectors = d && d->ByteAddressedCode;
  enable("actJumpToInterrupt", stepping && !Runner->InCircuit());
  // In circuit the jump is hidden as well as disabled.
  if (QAction* jump = Find("actJumpToInterrupt")) jump->setVisible(!Runner->InCircuit());
  const bool lowVector = twoVectors && !Runner->InCircuit();
  enable("ActJumpToLowPriorityInterrupt", stepping && lowVector);
  for (QAction* a : Actions)
    if (a->objectName() == QLatin1String("ActJumpToLowPriorityInterrupt")) a->setVisible(lowVector);
  enable("actDisAssemblyView", state != TDebugState::Busy && state != TDebugState::Starting);
  for (QAction* a : Actions)
    if (a->objectName() == QLatin1String("actDisAssemblyView")) a->setChecked(Runner->AsmViewSetting);
  // Clear is offered only when at least one breakpoint row exists.
  enable("actClearBreakPoints", BreakpointsDock->RowCount() > 0);
  emit stateChanged();
}

QString DebugController::WatchListPath() const {
  const TProjectInfo& p = Projects.Project();
  // Plain concatenation: with ProjectDir "dir/" and ProjectName "blink" the list is
  // "dir/blink.wch".
  return QString::fromStdString(p.ProjectDir + p.ProjectName + ".wch");
}

bool DebugController::Start() {
  // A second start while one is running or starting is refused.
  if (State() == TDebugState::Starting || State() == TDebugState::Busy) return false;
  if (Kind == TDebuggerKind::InCircuit) return StartInCircuit();
  if (DebugMode()) Stop();
  WatchDock->ShowInCircuitBoxes(false, false);
  BreakpointsDock->SetAdvancedRows({});
  // Set before UpdateActions so the menu shows the start as in progress while StartSimulator runs.
  Starting = true;
  UpdateActions();
  // The windows are unbound first, so nothing reads the old debugger during the start.
  WatchDock->Bind(nullptr);
  RamDock->Bind(nullptr);
  const bool started = Runner->StartSimulator();
  Starting = false;
  // A start that failed but triggered a successful rebuild through the Rebuild callback is tried
  // again. The flag is cleared first, so each rebuild gives one retry.
  if (!started && RestartWanted) {
    RestartWanted = false;
    return Start();
  }
  if (started) {
    TAbstractDebuger* d = Runner->Debugger();
    WatchDock->Bind(d);
    RamDock->Bind(d);
    StopwatchDock->Bind(&Runner->Stopwatch);
    StopwatchDock->Show(d->Cycles);
    WatchDock->LoadWatchList(WatchListPath());
    WatchDock->SetPolling(true);
    for (CodeEditor* e : Tabs.Editors()) MarkCodeLines(*e);
    // The "sized" property makes the 620-pixel widening happen only on the first showing in this
    // window's life.
    if (!RamDock->isVisible() && !RamDock->property("sized").toBool()) {
      // The grid needs its 16 columns; the first showing makes room for them.
      RamDock->setProperty("sized", true);
      RamDock->show();
      Window.resizeDocks({RamDock}, {620}, Qt::Horizontal);
    }
    WatchDock->show();
    RamDock->show();
    StopwatchDock->show();
    // The start's own refresh ran before the windows were bound.
    Refresh();
  }
  UpdateActions();
  return started;
}

bool DebugController::StartInCircuit() {
  const TProjectInfo& project = Projects.Project();
  TProgrammedFile programmed = Settings ? ReadProgrammedFile(Settings->Main()) : TProgrammedFile();
  // Loading the HEX file into the emulated unit is its programming.
  if (!InCircuit.Make && Settings && ReadIcdProbe(Settings->Main()) == TIcdProbe::Emulated)
    programmed = {project.HexFileName, FileTimeSeconds(project.HexFileName)};
  if (std::optional<std::string> refusal = InCircuitStartRefusal(project, programmed)) {
    Prompt.ShowMessage(TPromptIcon::Warning, *refusal);
    return false;
  }
  // The device counts as byte-addressed when its upper-cased name contains "P18". For example,
  // "pic18f452" becomes "PIC18F452".
  const bool pic18 = UpperCase(project.DeviceName).find("P18") != std::string::npos;
  StopwatchDock->hide();
  WatchDock->hide();
  WatchDock->ShowInCircuitBoxes(true, pic18);
  if (DebugMode()) Stop();
  Starting = true;
  UpdateActions();
  WatchDock->Bind(nullptr);
  RamDock->Bind(nullptr);
  // The old connection is dropped before MakeInCircuitDebugger builds a new one.
  Chain.reset();
  std::unique_ptr<TAbstractDebuger> debugger = MakeInCircuitDebugger(pic18);
  // Every early failure clears Starting, shows its message, re-enables the actions and returns
  // false.
  auto fail = [this](TPromptIcon icon, const std::string& text) {
    Starting = false;
    Prompt.ShowMessage(icon, text);
    UpdateActions();
    return false;
  };
  if (!debugger) return fail(TPromptIcon::Error, InCircuitStartFailure(1));
  debugger->SetBreakpointView(BreakpointsDock);
  const std::string dbg = project.DbgFileName;
  if (!FileExists(dbg)) return fail(TPromptIcon::Error, ".dbg file not found (" + dbg + ").");
  if (!debugger->LoadDebugInfo(dbg))
    return fail(TPromptIcon::Error, "Could not read the debug information " + dbg + ": " + debugger->LoadProblem());
  // The debug info was built for another device. Only a Yes answer followed by a build returning 0
  // starts again.
  if (!SameText(debugger->DeviceName, project.DeviceName)) {
    Starting = false;
    if (Prompt.Ask(kMcuChanged, TPromptButtons::YesNo, TPromptAnswer::No) == TPromptAnswer::Yes && BuildAndWait &&
        BuildAndWait() == 0)
      return Start();
    UpdateActions();
    return false;
  }
  TAbstractDebuger* d = debugger.get();
  // Old code marks are cleared before binding, then recomputed against the new debugger.
  for (CodeEditor* e : Tabs.Editors()) e->SetCodeLines({});
  WatchDock->Bind(d);
  RamDock->Bind(d);
  WatchDock->LoadWatchList(WatchListPath());
  WatchDock->show();
  for (CodeEditor* e : Tabs.Editors()) MarkCodeLines(*e);
  d->SetPeripheralFreeze(WatchDock->PeripheralFreeze());
  d->DeviceTitle = IcdDeviceTitle(UpperCase(project.DeviceName));
  // The timer runs before the runner starts, so the emulated unit is driven during the start too.
  if (Chain && Chain->Emulated()) ChipTimer.start();
  const int result = Runner->StartInCircuit(std::move(debugger));
  Starting = false;
  if (result != 0) {
    ChipTimer.stop();
    return fail(TPromptIcon::Error, InCircuitStartFailure(result));
  }
  // The device is selected now: the page edits the driver's record.
  AdvancedDialog->Bind(AdvancedRecord());
  ApplyAdvancedBreakpoints(WatchDock->AdvancedBreakpoints());
  WatchDock->SetPolling(true);
  UpdateActions();
  return true;
}

void DebugController::InCircuitHalted() {
  TAbstractDebuger* d = Runner->Debugger();
  if (!d || !Runner->InCircuit()) return;
  for (CodeEditor* e : Tabs.Editors()) e->SetExecutionLine(-1);
  // When the halt leaves the program counter where the session cannot follow, the halt is still
  // reported done before the error and the stop.
  const bool lost = d->SyncAfterHalt();
  WatchDock->Refresh();
  if (lost) {
    Runner->HaltDone();
    Prompt.ShowMessage(TPromptIcon::Error, kIcdPcOutOfScope);
    Stop();
    return;
  }
  d->SelectViewAfterBreak();
  Runner->HaltDone();
}

void DebugController::InCircuitStopDone() {
  WatchDock->Refresh();
  UpdateActions();
}

void DebugController::Stop() {
  // Does nothing outside debug mode. The watch list is saved before the runner stops.
  if (!DebugMode()) return;
  WatchDock->SaveWatchList(WatchListPath());
  WatchDock->SetPolling(false);
  const bool inCircuit = Runner->InCircuit();
  Runner->Stop();
  // The chip leaves debug mode on the link's time; the link's wait keeps the window answering.
  if (inCircuit) {
    AdvancedDialog->close();
    AdvancedDialog->Bind(nullptr);
    // A supplied stop hook takes the place of the connection's own stop.
    if (InCircuit.Stop) InCircuit.Stop();
    else if (Chain) Chain->Stop();
    ChipTimer.stop();
  }
  for (CodeEditor* e : Tabs.Editors()) {
    e->SetCodeLines({});
    e->SetExecutionLine(-1);
  }
  UpdateActions();
}

void DebugController::Execute(TDebugCommand command) {
  // While advanced breakpoints are on, only Run/Pause is accepted.
  if (command != TDebugCommand::RunPause && AdvancedBreakpointsOn()) return;
  std::string file;
  int line = 0;
  if (command == TDebugCommand::RunToCursor) {
    CodeEditor* e = Tabs.Current();
    if (!e) return;
    int index = 0;
    e->getCursorPosition(&line, &index);
    // Run To Cursor takes the one-based line of the caret in the current editor.
    ++line;
    file = e->FileName().toStdString();
  }
  Runner->Execute(command, file, line);
  // A rebuild requested during the command restarts the session here.
  if (RestartWanted) {
    RestartWanted = false;
    Start();
  }
  UpdateActions();
}

void DebugController::JumpToInterrupt(bool lowPriority) {
  TAbstractDebuger* d = Runner->Debugger();
  if (State() != TDebugState::DebugMode || !d) return;
  if (lowPriority && !d->ByteAddressedCode) return;
  // The low-priority request passes 24. Otherwise byte-addressed code passes 8 and other code 4.
  // One Step Into follows the jump.
  d->JumpToInterrupt(lowPriority ? 24 : d->ByteAddressedCode ? 8 : 4);
  Execute(TDebugCommand::StepInto);
}

void DebugController::SetDisassemblyView(bool on) {
  if (State() == TDebugState::Busy || State() == TDebugState::Starting) return;
  const TProjectInfo& project = Projects.Project();
  // Switching on is refused while debugging if the listing file or its address map is missing.
  // Switching off is always allowed.
  if (on && DebugMode() && (!FileExists(project.AsmFileName) || Runner->Disassembly.Items.empty())) {
    // Without the listing and its address map there is nothing to show.
    Prompt.ShowMessage(TPromptIcon::Warning,
                       "The disassembly view shows the assembly listing, which the last build did not write. "
                       "Tick \"Generate ASM file\" in the preferences and build again.");
    UpdateActions();
    return;
  }
  Runner->AsmViewSetting = on;
  // The listing and its execution line appear at once.
  if (DebugMode()) Runner->RunLoop([] { return 0; });
  UpdateActions();
}

void DebugController::RouteTrace(bool on) {
  // Every traced instruction leaves the simulator's fast path, so only a shown history is fed.
  Runner->OnTrace = on ? std::function<void(const std::string&)>([this](const std::string& text) { RamDock->Trace(text); })
                       : nullptr;
  // The debugger holds its own copy of the callback, so it must be replaced there too.
  if (TAbstractDebuger* d = Runner->Debugger()) d->OnTrace = Runner->OnTrace;
}

void DebugController::Prepare() {
  // Before a run, the trace starts at the current PC, painting stops, the watch list shows busy
  // and execution lines are cleared.
  if (TAbstractDebuger* d = Runner->Debugger()) RamDock->BeginTrace(d->PC);
  BreakpointsDock->ForgetRows();
  RamDock->SetPainting(false);
  WatchDock->SetBusy(true);
  for (CodeEditor* e : Tabs.Editors()) e->SetExecutionLine(-1);
  UpdateActions();
}

void DebugController::Refresh() {
  TAbstractDebuger* d = Runner->Debugger();
  RamDock->SetPainting(true);
  WatchDock->SetBusy(false);
  WatchDock->ClockMHz = Runner->Stopwatch.Clock;
  WatchDock->Refresh();
  if (d) StopwatchDock->Show(d->Cycles);
  TExecutionPosition at = Runner->ExecutionPosition();
  // Switches to the listing only when the position's source file is missing and a listing with an
  // address map exists. The position is then asked for again in that view.
  if (DebugMode() && !Runner->AsmViewSetting && !at.File.empty() && !FileExists(at.File) &&
      FileExists(Projects.Project().AsmFileName) && !Runner->Disassembly.Items.empty()) {
    // Code without its source at hand (a library routine): the listing shows where it is.
    Runner->AsmViewSetting = true;
    at = Runner->ExecutionPosition();
  }
  if (DebugMode() && !at.File.empty() && FileExists(at.File)) {
    CodeEditor* e = Tabs.Find(QString::fromStdString(at.File));
    // Reuses an open tab and opens the file only when no tab has it.
    if (!e) e = Tabs.Open(QString::fromStdString(at.File));
    if (e) {
      Tabs.setCurrentWidget(e);
      MarkCodeLines(*e);
      e->SetExecutionLine(at.Line);
    }
  }
  UpdateActions();
}

void DebugController::MarkCodeLines(CodeEditor& editor) {
  TAbstractDebuger* d = Runner->Debugger();
  if (!d) return;
  const std::string& listing = Projects.Project().AsmFileName;
  if (!listing.empty() && QFileInfo(editor.FileName()) == QFileInfo(QString::fromStdString(listing))) {
    // In the listing an instruction line begins with its address.
    QSet<int> lines;
    for (int i = 0; i < editor.lines(); ++i) {
      const QString text = editor.text(i).trimmed();
      // For example, "$0010 movlw 5" is marked, while a trimmed line holding a colon, such as a
      // label, is not.
      if (text.startsWith(QLatin1Char('$')) && !text.contains(QLatin1Char(':'))) lines.insert(i + 1);
    }
    editor.SetCodeLines(lines);
    return;
  }
  const QString name = BareKey(editor.FileName());
  QSet<int> lines;
  for (const TCodeLine& code : d->CodeLines)
    if (BareKey(QString::fromStdString(code.File)) == name) lines.insert(code.Line);
  editor.SetCodeLines(lines);
}

void DebugController::LoadCodeLineCache() {
  const std::string dbg = Projects.Project().DbgFileName;
  const QFileInfo info(QString::fromStdString(dbg));
  // The stamp joins absolute path, modification time in milliseconds and size. If none of these
  // changed, the file is not read again.
  const QString stamp = info.exists() ? info.absoluteFilePath() + info.lastModified().toString(Qt::ISODateWithMs) +
                                            QString::number(info.size())
                                      : QString();
  if (stamp == CacheStamp) return;
  CacheStamp = stamp;
  CodeLineCache.clear();
  // A missing .dbg file leaves the cache empty, so every line may take a breakpoint.
  if (stamp.isEmpty()) return;
  TNewTVLFile file;
  if (file.LoadFromFile(dbg) != 0) return;  // unreadable: no line is known to lack code
  TIntermObjOwner types;
  const TDebugInfo info2 = NormaliseDebugInfo(file, false, types);
  for (const TCodeLine& code : info2.CodeLines) CodeLineCache[BareKey(QString::fromStdString(code.File))].insert(code.Line);
}

QSet<int> DebugController::CodeLinesOf(const QString& file) {
  LoadCodeLineCache();
  // An unknown file gives an empty set.
  return CodeLineCache.value(BareKey(file));
}

void DebugController::ToggleBreakpoint(const QString& file, int line) {
  if (file.isEmpty() || line < 1) return;
  for (int i = 0; i < BreakpointsDock->RowCount(); ++i) {
    // Clicking an existing breakpoint, file compared without case, removes it instead of adding
    // one.
    if (BreakpointsDock->RowLine(i) == line && BreakpointsDock->RowFile(i).compare(file, Qt::CaseInsensitive) == 0) {
      BreakpointsDock->DeleteRow(i);
      UpdateActions();
      return;
    }
  }
  // In circuit, each file can hold at most kIcdBreakpointsPerEditor breakpoints.
  if (Kind == TDebuggerKind::InCircuit && BreakpointsDock->LinesOf(file).size() >= kIcdBreakpointsPerEditor) {
    // The chip's breakpoint table has 16 slots.
    Prompt.ShowMessage(TPromptIcon::Warning, kTooManyIcdBreakpoints);
    return;
  }
  int data = line;
  const TProjectInfo& project = Projects.Project();
  if (!project.AsmFileName.empty() && QFileInfo(file) == QFileInfo(QString::fromStdString(project.AsmFileName))) {
    CodeEditor* e = Tabs.Find(file);
    // On a listing line the row's data is the address parsed from that line. A line without one
    // takes no breakpoint.
    std::optional<int> address = e ? ListingBreakpointData(e->text(line - 1).toStdString()) : std::nullopt;
    if (!address) return;
    data = *address;
  } else {
    // Only where the program can stop; with no debug information every line may hold one.
    LoadCodeLineCache();
    const auto known = CodeLineCache.find(BareKey(file));
    // A file absent from the debug info accepts any line. A known file accepts only lines that
    // hold code.
    if (known != CodeLineCache.end() && !known->contains(line)) return;
  }
  // The row stores the file, the line as text and the data, which is the line number or the
  // listing address.
  BreakpointsDock->AddRow({file.toStdString(), std::to_string(line), data});
  UpdateActions();
}

void DebugController::ClearBreakpoints() {
  BreakpointsDock->Clear();
  TAbstractDebuger* d = Runner->Debugger();
  // The advanced record is reset, and its dialog closed, only for a byte-addressed in-circuit
  // session.
  if (Runner->InCircuit() && d && d->ByteAddressedCode) {
    if (TAdvancedBreakpoints18F* record = AdvancedRecord()) record->Reset();
    AdvancedDialog->close();
  }
  UpdateActions();
}

void DebugController::ShowBreakpointMarks() {
  for (CodeEditor* e : Tabs.Editors()) e->SetBreakpointLines(BreakpointsDock->LinesOf(e->FileName()));
}

void DebugController::BuildFinished(int result) {
  // Only a successful build clears the flag that editor text changes set.
  if (result == 0) Runner->SourcesChanged = false;
  UpdateActions();
}

}  // namespace dedavi::ide
