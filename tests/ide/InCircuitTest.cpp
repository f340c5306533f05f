// In-circuit debugging in the window: the debugger choice, the checks before a start and the
// texts of a failed one, the halt handling, the breakpoint limit, the enhanced breakpoint page
// over its record, and the device database's loading window. The chip is a simulator behind the
// in-circuit debugger's interface, answering each request at once and halting when it is done.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "debug/AbstractDebugger.h"
#include "debug/Pic16MemoryLayout.h"
#include "debug/Pic16Simulator.h"
#include "icd/AdvancedBreakpoints18F.h"
#include "icd/DeviceDatabase.h"
#include "icd/Form_Dbg.h"
#include "icd/IcdSession.h"
#include "ide/AdvancedBreakpointPage.h"
#include "ide/BreakpointsWindow.h"
#include "ide/CodeEditor.h"
#include "ide/DebugController.h"
#include "ide/DeviceDatabaseLoadingWindow.h"
#include "ide/EditorTabs.h"
#include "ide/InCircuitConnection.h"
#include "ide/InCircuitStart.h"
#include "ide/MainWindow.h"
#include "ide/ProjectController.h"
#include "ide/StopwatchWindow.h"
#include "ide/WatchWindow.h"
#include "IdeTestSupport.h"
#include "link/McuInfo.h"
#include "project/IniFile.h"
#include "project/ProjectInfo.h"

using namespace dedavi;
using namespace dedavi::ide;
using namespace dedavi::ide::test;

namespace {

// This is both the line where the tests set a breakpoint and the line the execution arrow must
// reach after the first run halts.
constexpr int kCallNextLine = 72;  // Blink.c: step = next(step);

// The chip: a simulator behind the in-circuit debugger's interface. Every request runs to its
// end at once; the window hears of the halt when the test delivers it, as the link's poll would,
// and only then is the chip's state read back.
class InstantChip : public TAbstractDebuger {
 public:
  // The simulator is built over the PIC16 memory layout of the given device. Both the base and the
  // simulator are given the address of mcu, and IcdBlink passes its own Mcu member, which lives as
  // long as the fixture.
  explicit InstantChip(const TMcuInfo& mcu) : TAbstractDebuger(&mcu), Sim(Pic16MemoryLayoutOf(mcu), &mcu) {}
  // A nonzero value makes Start return that value at once, leaving the simulator and Running
  // untouched. StartTexts uses 2 and 1 to get the two failure texts.
  int StartResult = 0;
  // When set, SyncAfterHalt returns true without copying any state. The window answers that with
  // kIcdPcOutOfScope and leaves debug mode.
  bool PcLost = false;
  // Records the last SetPeripheralFreeze call, so a test can see that the watch window's freeze
  // box reached the chip.
  bool Freeze = false;
  // Counts Carry calls, that is run and step requests. A refused command therefore shows up as an
  // unchanged count.
  int Requests = 0;

  // The simulator is given the same breakpoint view before loading. It loads only when the base
  // load succeeded, because && stops at the first false.
  bool LoadDebugInfo(const std::string& fileName) override {
    Sim.SetBreakpointView(BreakpointView());
    return TAbstractDebuger::LoadDebugInfo(fileName) && Sim.LoadDebugInfo(fileName);
  }
  int Start() override {
    if (StartResult != 0) return StartResult;
    Sim.Start();
    Running = true;
    return 0;
  }
  int ExecuteInstruction() override { return 0; }
  void JumpToInterrupt(int) override {}
  void SetPeripheralFreeze(bool on) override { Freeze = on; }
  // Writes go to both the base's cells and the simulator. Otherwise the next SyncAfterHalt would
  // copy the simulator's old value back over the written one.
  void SetRam(std::uint32_t address, std::uint32_t value) override {
    TAbstractDebuger::SetRam(address, value);
    Sim.SetRam(address, value);
  }
  // Each run or step request is finished inside the call, through Carry, before the call returns.
  int StepInto() override { return Carry([this] { return Sim.StepInto(); }); }
  int StepOver() override { return Carry([this] { return Sim.StepOver(); }); }
  int StepOut() override { return Carry([this] { return Sim.StepOut(); }); }
  int RunPause() override { return Carry([this] { return Sim.RunPause(); }); }
  int RunToCursor(const std::string& file, int line) override {
    return Carry([&] { return Sim.RunToCursor(file, line); });
  }
  // Clears Running, then copies PC, file, line and every RAM cell both memories have; the smaller
  // of the two sizes bounds the loop. It returns true, copying nothing, only when PcLost is set.
  bool SyncAfterHalt() override {
    Running = false;
    if (PcLost) return true;
    PC = Sim.PC;
    CurrentFile = Sim.CurrentFile;
    CurrentLine = Sim.CurrentLine;
    for (size_t a = 0; a < Ram.size() && a < Sim.Ram.size(); ++a) StoreCell(static_cast<uint32_t>(a), Sim.Ram[a]);
    return false;
  }

 private:
  // Calls step until it returns something other than 1, so a whole request runs here. AsmView is
  // copied first so the simulator steps in the debugger's view. Running is set afterwards so the
  // window stays Busy until the halt is read back, and the result is always 0.
  template <class F>
  int Carry(F step) {
    ++Requests;
    Sim.Running = true;
    Sim.AsmView = AsmView;
    while (step() == 1) {
    }
    Running = true;  // until the halt is read back
    return 0;
  }
  TPic16Simulator Sim;
};

// Blink copied to a scratch folder, open in a window, built, with the in-circuit debugger chosen.
struct IcdBlink {
  // Members are destroyed in reverse order, so Window goes before Mcu, Prompt, Work and User. The
  // window therefore never outlives the prompt, the device info or the scratch folders it was
  // given.
  UserFolderScope User;
  QTemporaryDir Work;
  RecordingPrompt Prompt;
  TMcuInfo Mcu;
  std::unique_ptr<MainWindow> Window;
  // Set each time Make builds a chip. Ownership leaves through the unique_ptr that Make returns,
  // so this is only a view.
  InstantChip* Chip = nullptr;
  // Copied into each chip that Make creates, so a change applies from the next chip onward.
  int StartResult = 0;

  // Copies Blink and its project, opens them in a shown window, then replaces the in-circuit
  // hooks: a PIC18 request gets null, a PIC16 request gets an InstantChip, and Stop does nothing.
  // The debugger kind is chosen after the hooks are in place. With build false the project stays
  // unbuilt, so it has no debug information.
  bool Open(bool build = true) {
    if (!QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.c", Work.filePath("Blink.c")) ||
        !QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.raz", Work.filePath("Blink.raz")))
      return false;
    Window = std::make_unique<MainWindow>(Prompt);
    Window->resize(1100, 760);
    Window->show();
    if (!Window->OpenFile(Work.filePath("Blink.raz"))) return false;
    Debug().InCircuit.Make = [this](bool pic18) -> std::unique_ptr<TAbstractDebuger> {
      if (pic18) return nullptr;
      auto chip = std::make_unique<InstantChip>(Mcu);
      chip->StartResult = StartResult;
      Chip = chip.get();
      return chip;
    };
    Debug().InCircuit.Stop = [] {};
    if (!Debug().SetDebuggerKind(TDebuggerKind::InCircuit)) return false;
    return !build || Window->BuildAndWait() == 0;
  }
  // These helpers only forward to Window, so they must not be called before Open has created it.
  DebugController& Debug() const { return *Window->Debugging(); }
  const TProjectInfo& Project() const { return Window->Projects()->Project(); }
  QAction* Action(const char* name) const { return Window->Action(QString::fromLatin1(name)); }
  CodeEditor* Source() const { return Window->Editors()->Open(Work.filePath("Blink.c")); }
  // Records the project's HEX file as the one last programmed, which the start checks look at;
  // without it Start refuses, as StartTexts shows.
  void Programmed() { Debug().ChipProgrammed(Project().HexFileName); }
};

// A scratch project whose debug and HEX files exist only as the test makes them.
struct FileProject {
  // The folder lives as long as the struct. The two paths are only set here, and no file exists
  // until Touch writes one.
  QTemporaryDir Dir;
  TProjectInfo Project;
  FileProject() {
    Project.DbgFileName = Dir.filePath("P.dbg").toStdString();
    Project.HexFileName = Dir.filePath("P.hex").toStdString();
  }
  // Writes a single byte so the file exists with a current time. A failed open is silently
  // ignored.
  void Touch(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly)) f.write("x");
  }
};

}  // namespace

class InCircuitTest : public QObject {
  Q_OBJECT

 private slots:
  // An empty refusal means the start is allowed, and %HEX% is replaced with the scratch HEX path
  // before comparing. The rows show that missing debug information is refused even with a matching
  // record, while a missing HEX file lets the start through.
  void StartRefusals_data() {
    QTest::addColumn<bool>("dbg");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<int>("record");  // 0 none, 1 this file now, 2 this file an hour ago, 3 another file
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no debug information") << false << true << 1 << QString(kDbgNotFound);
    QTest::newRow("no HEX file: nothing to compare") << true << false << 0 << QString();
    QTest::newRow("programmed with it") << true << true << 1 << QString();
    QTest::newRow("never programmed") << true << true << 0 << "Could not start debugger\r\nLast known programmed file is not: \r\n%HEX%\r\nPlease reprogram mcu";
    QTest::newRow("another file") << true << true << 3 << "Could not start debugger\r\nLast known programmed file is not: \r\n%HEX%\r\nPlease reprogram mcu";
    QTest::newRow("rebuilt since") << true << true << 2 << "Could not start debugger\r\nLast known programmed file is not \r\nup to date\r\nPlease reprogram mcu";
  }
  // Records 1 and 2 go through WriteProgrammedFile and ReadProgrammedFile, so the stored time
  // comes the same way the check reads it. Row 2 moves that time an hour back, and row 3 keeps the
  // file's own time so only the name differs. value_or("") turns "no refusal" into an empty
  // string.
  void StartRefusals() {
    QFETCH(bool, dbg);
    QFETCH(bool, hex);
    QFETCH(int, record);
    QFETCH(QString, refusal);
    FileProject p;
    if (dbg) p.Touch(p.Project.DbgFileName);
    if (hex) p.Touch(p.Project.HexFileName);
    TProgrammedFile programmed;
    if (record == 1 || record == 2) {
      TIniFile ini;
      WriteProgrammedFile(ini, p.Project.HexFileName);
      programmed = ReadProgrammedFile(ini);
      if (record == 2) programmed.Time -= 3600;
    }
    if (record == 3) programmed = {p.Dir.filePath("Other.hex").toStdString(), FileTimeSeconds(p.Project.HexFileName)};
    const std::optional<std::string> got = InCircuitStartRefusal(p.Project, programmed);
    refusal.replace(QLatin1String("%HEX%"), QString::fromStdString(p.Project.HexFileName));
    QCOMPARE(QString::fromStdString(got.value_or("")), refusal);
  }

  // Result 2 has its own text. The other codes tried here, 1, -1 and 3, all share the
  // hardware-not-found text.
  void StartFailureTexts() {
    QCOMPARE(InCircuitStartFailure(2), std::string("Build type Release,ICD build required for debugging"));
    for (int result : {1, -1, 3})
      QCOMPARE(InCircuitStartFailure(result), std::string("Brennvik ICD \r\nhardware not found"));
  }

  // An empty ini gives the simulator and the USB probe. After "usb" is stored, the environment
  // variable still selects the emulated probe, so the variable takes precedence. It is unset at
  // the end so later tests read the ini again.
  void ChoiceAndProbeSettings() {
    TIniFile ini;
    QCOMPARE(ReadDebuggerKind(ini), TDebuggerKind::Simulator);
    WriteDebuggerKind(ini, TDebuggerKind::InCircuit);
    QCOMPARE(ReadDebuggerKind(ini), TDebuggerKind::InCircuit);
    QCOMPARE(ReadIcdProbe(ini), TIcdProbe::Usb);
    ini.WriteString(kIcdSection, "Probe", "Emulated");
    QCOMPARE(ReadIcdProbe(ini), TIcdProbe::Emulated);
    ini.WriteString(kIcdSection, "Probe", "usb");
    qputenv("DEDAVI_ICD_PROBE", "emulated");
    QCOMPARE(ReadIcdProbe(ini), TIcdProbe::Emulated);
    qunsetenv("DEDAVI_ICD_PROBE");
  }

  // The choice is a pair of menu items, remembered, and fixed while debugging.
  void ChoiceFollowsDebugMode() {
    IcdBlink b;
    QVERIFY(b.Open());
    // After Open chooses the in-circuit debugger, its item is checked. While a session runs, both
    // items are disabled and SetDebuggerKind refuses, keeping the choice. After Stop, the
    // simulator item switches the kind back.
    QVERIFY(b.Action("actTavraIcd")->isChecked());
    QVERIFY(!b.Action("actSoftwareSimulator")->isChecked());
    QVERIFY(b.Action("actSoftwareSimulator")->isEnabled());
    b.Programmed();
    QVERIFY(b.Debug().Start());
    QVERIFY(!b.Action("actSoftwareSimulator")->isEnabled());
    QVERIFY(!b.Action("actTavraIcd")->isEnabled());
    QVERIFY(!b.Debug().SetDebuggerKind(TDebuggerKind::Simulator));
    QVERIFY(b.Action("actTavraIcd")->isChecked());
    b.Debug().Stop();
    QVERIFY(b.Action("actSoftwareSimulator")->isEnabled());
    b.Action("actSoftwareSimulator")->trigger();
    QCOMPARE(b.Debug().DebuggerKind(), TDebuggerKind::Simulator);
    // A new window reads the choice back.
    b.Window.reset();
    RecordingPrompt prompt;
    MainWindow again(prompt);
    QVERIFY(again.Action("actSoftwareSimulator")->isChecked());
  }

  void StartTexts() {
    IcdBlink b;
    QVERIFY(b.Open());
    // The first Start fails because nothing is recorded as programmed. After Programmed,
    // StartResult decides which failure the chip reports, and debug mode stays off after each
    // failure.
    QVERIFY(!b.Debug().Start());
    QVERIFY(b.Prompt.Saw("Last known programmed file is not: \r\n" + b.Project().HexFileName));
    b.Programmed();
    b.StartResult = 2;
    QVERIFY(!b.Debug().Start());
    QVERIFY(b.Prompt.Saw("Build type Release,ICD build required for debugging"));
    QVERIFY(!b.Debug().DebugMode());
    b.StartResult = 1;
    QVERIFY(!b.Debug().Start());
    QVERIFY(b.Prompt.Saw("Brennvik ICD \r\nhardware not found"));
    // The real chain, with no unit attached: a release build is refused before the hardware is
    // asked for.
    b.Debug().InCircuit.Make = nullptr;
    // Shown is cleared so back() is the last message of this start alone.
    b.Prompt.Shown.clear();
    QVERIFY(!b.Debug().Start());
    QCOMPARE(b.Prompt.Shown.back(), std::string("Build type Release,ICD build required for debugging"));
    QVERIFY(!b.Debug().DebugMode());
  }

  // Start, run to a breakpoint, read the watch; then a halt outside the program ends debugging.
  void RunToABreakpointOnTheChip() {
    IcdBlink b;
    QVERIFY(b.Open());
    b.Programmed();
    CodeEditor* source = b.Source();
    QVERIFY(source);
    // The breakpoint and the freeze box are set before Start, and the freeze flag is already on
    // the chip right after Start returns.
    b.Debug().ToggleBreakpoint(source->FileName(), kCallNextLine);
    b.Debug().Watch()->FreezeBox()->setChecked(true);
    QVERIFY(b.Debug().Start());
    QVERIFY(b.Chip);
    QVERIFY(b.Chip->Freeze);
    QCOMPARE(b.Chip->DeviceTitle, std::string("PIC16F877A"));
    // The in-circuit windows: freeze box, no advanced breakpoints for PIC16, no stopwatch or
    // interrupt jump.
    QVERIFY(b.Debug().Watch()->isVisible());
    QVERIFY(b.Debug().Watch()->FreezeBox()->isVisible());
    QVERIFY(!b.Debug().Watch()->AdvancedBreakpointsAction()->isVisible());
    QVERIFY(!b.Debug().Stopwatch()->isVisible());
    QVERIFY(!b.Action("actJumpToInterrupt")->isVisible());
    QVERIFY(!b.Action("actShowAdvancedBreakpoints")->isEnabled());
    // Busy until the chip's first halt is read back.
    QCOMPARE(b.Debug().State(), TDebugState::Busy);
    QVERIFY(!b.Action("actStepInto")->isEnabled());
    // Delivering the halt reads the chip back through SyncAfterHalt and moves the controller from
    // Busy to DebugMode.
    b.Debug().InCircuitHalted();
    QCOMPARE(b.Debug().State(), TDebugState::DebugMode);
    // Either spelling of the symbol is accepted, here and again in FindWatch.
    QVERIFY(b.Debug().Watch()->AddWatch("blinks") || b.Debug().Watch()->AddWatch("_blinks"));

    // Pause from DebugMode starts a run: a single request, which the chip carries to the
    // breakpoint at once. The window nonetheless stays Busy with no execution line until the halt
    // is delivered.
    b.Action("actPauseDebugger")->trigger();
    QCOMPARE(b.Chip->Requests, 1);
    QCOMPARE(b.Debug().State(), TDebugState::Busy);
    QCOMPARE(source->ExecutionLine(), -1);
    b.Debug().InCircuitHalted();
    QCOMPARE(source->ExecutionLine(), kCallNextLine);
    QTreeWidgetItem* watch = b.Debug().Watch()->FindWatch(QStringLiteral("blinks"));
    if (!watch) watch = b.Debug().Watch()->FindWatch(QStringLiteral("_blinks"));
    QVERIFY(watch);
    QCOMPARE(watch->text(1), QStringLiteral("1"));  // the LED went on once before the call

    // The step is sent, then PcLost makes the next read-back report the PC as lost. The window
    // shows kIcdPcOutOfScope, leaves debug mode and clears the arrow.
    b.Action("actStepInto")->trigger();
    b.Chip->PcLost = true;
    b.Debug().InCircuitHalted();
    QVERIFY(b.Prompt.Saw(kIcdPcOutOfScope));
    QVERIFY(!b.Debug().DebugMode());
    QCOMPARE(source->ExecutionLine(), -1);
  }

  // The whole chain on the emulated unit: start, run to a breakpoint, read a watch, stop.
  void EmulatedUnitEndToEnd() {
    UserFolderScope user;
    QTemporaryDir work;
    RecordingPrompt prompt;
    // The Calls example comes from the icd test data. The variable selects the emulated probe, and
    // Unset's destructor clears it however the test returns, so later tests read the probe from
    // settings again.
    const QString data = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../icd/data/calls/");
    QVERIFY(QFile::copy(data + "Calls.c", work.filePath("Calls.c")));
    QVERIFY(QFile::copy(data + "Calls.raz", work.filePath("Calls.raz")));
    qputenv("DEDAVI_ICD_PROBE", "emulated");
    struct Unset {
      ~Unset() { qunsetenv("DEDAVI_ICD_PROBE"); }
    } unset;
    MainWindow window(prompt);
    window.resize(1100, 760);
    window.show();
    QVERIFY(window.OpenFile(work.filePath("Calls.raz")));
    // Built as btIcdDebug, since StartTexts shows that a release build is refused before the
    // hardware is asked for.
    window.Projects()->Project().BuildType = btIcdDebug;
    QVERIFY(window.BuildAndWait() == 0);
    DebugController& debug = *window.Debugging();
    QVERIFY(debug.SetDebuggerKind(TDebuggerKind::InCircuit));
    // Waits at most 2000 rounds of 5 ms while the state is Busy. It then reports whether the
    // controller reached DebugMode rather than any other state.
    auto settle = [&] {
      for (int i = 0; i < 2000 && debug.State() == TDebugState::Busy; ++i) QTest::qWait(5);
      return debug.State() == TDebugState::DebugMode;
    };
    // On the emulated unit, Start creates a connection that reports Emulated, and settle waits for
    // its first halt.
    QVERIFY(debug.Start());
    QVERIFY(debug.Connection() && debug.Connection()->Emulated());
    QVERIFY(settle());
    CodeEditor* source = window.Editors()->Open(work.filePath("Calls.c"));
    QVERIFY(source);
    constexpr int kIncrementLine = 22;  // a++;
    debug.ToggleBreakpoint(source->FileName(), kIncrementLine);
    QVERIFY(debug.Watch()->AddWatch("total") || debug.Watch()->AddWatch("_total"));
    window.Action(QStringLiteral("actPauseDebugger"))->trigger();
    QVERIFY(settle());
    QCOMPARE(source->ExecutionLine(), kIncrementLine);
    QTreeWidgetItem* total = debug.Watch()->FindWatch(QStringLiteral("total"));
    if (!total) total = debug.Watch()->FindWatch(QStringLiteral("_total"));
    QVERIFY(total);
    QCOMPARE(total->text(1), QStringLiteral("12"));  // twice(3) + inc(5)
    window.Action(QStringLiteral("actPauseDebugger"))->trigger();
    QVERIFY(settle());
    QCOMPARE(total->text(1), QStringLiteral("30"));  // + twice(4) + inc(9)
    QVERIFY(prompt.Shown.empty());
    // Without the breakpoint the chip runs on until it is stopped.
    debug.ToggleBreakpoint(source->FileName(), kIncrementLine);
    // With the breakpoint removed the run never halts, so after 100 ms the state is still Busy.
    // Stop must end the session from Busy, stopping watch polling and deactivating the link.
    window.Action(QStringLiteral("actPauseDebugger"))->trigger();
    QTest::qWait(100);
    QCOMPARE(debug.State(), TDebugState::Busy);
    QCOMPARE(source->ExecutionLine(), -1);
    debug.Stop();
    QCOMPARE(debug.State(), TDebugState::Off);
    QVERIFY(!debug.Watch()->Polling());
    QVERIFY(!debug.Connection()->Link().Active());
    QVERIFY(prompt.Shown.empty());
    // A second session on the same window starts afresh.
    QVERIFY(debug.Start());
    QVERIFY(settle());
    debug.Stop();
    QVERIFY(prompt.Shown.empty());
  }

  // PIC18 on the emulated unit: the advanced page from the main window, its rows, and "Clear
  // Breakpoints" resetting the driver's record.
  void AdvancedBreakpointsOnAPic18() {
    UserFolderScope user;
    QTemporaryDir work;
    RecordingPrompt prompt;
    QProcess make;
    // The command-line tool DEDAVIC creates a new P18F452 project with clock 20. The source is
    // then overwritten with a short loop, so the build targets a PIC18.
    make.start(DEDAVIC, {"new", work.filePath("Own.raz"), "--device", "P18F452", "--clock", "20"});
    QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
    QFile source(work.filePath("Own.c"));
    QVERIFY(source.open(QIODevice::WriteOnly | QIODevice::Truncate));
    source.write("unsigned char n;\nvoid main(void)\n{\n    n = 0;\n    while (1) {\n        n++;\n    }\n}\n");
    source.close();
    qputenv("DEDAVI_ICD_PROBE", "emulated");
    struct Unset {
      ~Unset() { qunsetenv("DEDAVI_ICD_PROBE"); }
    } unset;
    MainWindow window(prompt);
    window.show();
    QVERIFY(window.OpenFile(work.filePath("Own.raz")));
    window.Projects()->Project().BuildType = btIcdDebug;
    QVERIFY(window.BuildAndWait() == 0);
    DebugController& debug = *window.Debugging();
    // The action is disabled before a session and becomes enabled once the PIC18 in-circuit
    // session is in DebugMode.
    QVERIFY(!window.Action(QStringLiteral("actShowAdvancedBreakpoints"))->isEnabled());
    QVERIFY(debug.SetDebuggerKind(TDebuggerKind::InCircuit));
    QVERIFY(debug.Start());
    for (int i = 0; i < 2000 && debug.State() == TDebugState::Busy; ++i) QTest::qWait(5);
    QCOMPARE(debug.State(), TDebugState::DebugMode);
    QVERIFY(debug.Watch()->AdvancedBreakpointsAction()->isVisible());
    QVERIFY(window.Action(QStringLiteral("actShowAdvancedBreakpoints"))->isEnabled());
    TAdvancedBreakpoints18F* record = debug.AdvancedRecord();
    QVERIFY(record);

    window.Action(QStringLiteral("actShowAdvancedBreakpoints"))->trigger();
    AdvancedBreakpointPage* page = debug.AdvancedPage();
    QVERIFY(page->isVisible());
    // Groups 0 to 2 must be visible exactly when their index is below the device database's
    // NumHWBP.
    const int slots_ = static_cast<int>(debug.Devices().NumHWBP());
    QVERIFY(slots_ >= 1);
    for (int i = 0; i < 3; ++i) QCOMPARE(page->Group(i).Box->isVisible(), i < slots_);
    // OK stores group 0 as a write to file address 2A5 in the driver's record. It also adds a row
    // named "advanced breakpoint 1" to the breakpoints window, and the slot's bytes are checked
    // against a fixed expectation.
    page->Group(0).FileBreak->setChecked(true);
    page->Group(0).FileAddress->setText(QStringLiteral("2A5"));
    page->Group(0).WriteAccess->setChecked(true);
    page->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    QVERIFY(!page->isVisible());
    QVERIFY(record->Breakpoints[0].Enabled);
    QCOMPARE(record->Slots()[0], (THardwareSlot18F{0x00, 0x00, 0xA5, 0xC2}));
    BreakpointsWindow& rows = *debug.Breakpoints();
    QCOMPARE(rows.RowCount(), 1);
    QVERIFY(rows.IsAdvancedRow(0));
    QCOMPARE(rows.List()->topLevelItem(0)->text(0), QStringLiteral("advanced breakpoint 1"));

    // The box in force: no stepping; the row opens the page again.
    debug.Watch()->AdvancedBreakpointsAction()->setChecked(true);
    QVERIFY(!window.Action(QStringLiteral("actStepInto"))->isEnabled());
    rows.List()->setCurrentItem(rows.List()->topLevelItem(0));
    emit rows.List()->itemDoubleClicked(rows.List()->topLevelItem(0), 0);
    QVERIFY(page->isVisible());

    // Clearing acts on the driver's record as well as the editor lines: the record's entry is
    // disabled, the advanced row disappears and the page closes.
    window.Action(QStringLiteral("actClearBreakPoints"))->trigger();
    QVERIFY(!record->Breakpoints[0].Enabled);
    QCOMPARE(rows.RowCount(), 0);
    QVERIFY(!page->isVisible());
    debug.Stop();
    QVERIFY(prompt.Shown.empty());
  }

  void SixteenBreakpointsPerEditor() {
    IcdBlink b;
    QVERIFY(b.Open(false));  // without debug information every line may hold one
    CodeEditor* source = b.Source();
    QVERIFY(source);
    for (int line = 1; line <= 16; ++line) b.Debug().ToggleBreakpoint(source->FileName(), line);
    QCOMPARE(b.Debug().Breakpoints()->RowCount(), 16);
    QVERIFY(b.Prompt.Shown.empty());
    b.Debug().ToggleBreakpoint(source->FileName(), 17);
    QCOMPARE(b.Debug().Breakpoints()->RowCount(), 16);
    QVERIFY(b.Prompt.Saw(kTooManyIcdBreakpoints));
    // Removing one still works, and makes room again.
    b.Debug().ToggleBreakpoint(source->FileName(), 1);
    b.Debug().ToggleBreakpoint(source->FileName(), 17);
    QCOMPARE(b.Debug().Breakpoints()->RowCount(), 16);
    // The simulator has no such limit.
    QVERIFY(b.Debug().SetDebuggerKind(TDebuggerKind::Simulator));
    b.Debug().ToggleBreakpoint(source->FileName(), 18);
    QCOMPARE(b.Debug().Breakpoints()->RowCount(), 17);
  }

  void AdvancedBreakpointsRefuseStepping() {
    IcdBlink b;
    QVERIFY(b.Open());
    b.Programmed();
    QVERIFY(b.Debug().Start());
    b.Debug().InCircuitHalted();
    QVERIFY(b.Action("actStepInto")->isEnabled());
    // A PIC16 has no advanced box; shown by hand, a ticked box still refuses the steps.
    b.Debug().Watch()->ShowInCircuitBoxes(true, true);
    b.Debug().Watch()->AdvancedBreakpointsAction()->setChecked(true);
    QVERIFY(b.Debug().AdvancedBreakpointsOn());
    QVERIFY(!b.Action("actStepInto")->isEnabled());
    QVERIFY(!b.Action("actStepOver")->isEnabled());
    QVERIFY(!b.Action("actRunToCursor")->isEnabled());
    QVERIFY(b.Action("actPauseDebugger")->isEnabled());
    // Calling Execute directly shows that the controller itself refuses the step: Requests stays
    // the same, which a disabled action alone would not prove.
    const int before = b.Chip->Requests;
    b.Debug().Execute(TDebugCommand::StepInto);
    QCOMPARE(b.Chip->Requests, before);
    // Hiding the box lets go of it.
    b.Debug().Watch()->ShowInCircuitBoxes(true, false);
    QVERIFY(!b.Debug().AdvancedBreakpointsOn());
  }

  void PeripheralFreezeKeptWithTheWatchList() {
    UserFolderScope user;
    QTemporaryDir dir;
    RecordingPrompt prompt;
    const QString path = dir.filePath("P.wch");
    {
      // The first window saves the list and is destroyed within its block. The box is stored under
      // section frmWatchValues, key cbPeripheralFreez.Checked, as the text TRUE. A new window
      // starts unchecked until LoadWatchList restores the box.
      WatchWindow w(prompt);
      w.FreezeBox()->setChecked(true);
      w.SaveWatchList(path);
    }
    TIniFile ini(path.toStdString());
    QVERIFY(ini.Load());
    QCOMPARE(ini.ReadString("frmWatchValues", "cbPeripheralFreez.Checked"), std::string("TRUE"));
    WatchWindow w(prompt);
    QVERIFY(!w.FreezeBox()->isChecked());
    // The caption's trailing spaces are part of the expected text.
    QCOMPARE(w.FreezeBox()->text(), QStringLiteral("Peripherals Freeze     "));
    w.LoadWatchList(path);
    QVERIFY(w.FreezeBox()->isChecked());
  }

  void AdvancedPageEnabling() {
    TAdvancedBreakpoints18F record;
    AdvancedBreakpointPage page;
    // Bind attaches the record the page edits, SetHardwareBreakpoints(2) leaves two groups
    // visible, and Open shows the page with the stack break disabled.
    page.Bind(&record);
    page.SetHardwareBreakpoints(2);
    page.Open();
    QCOMPARE(page.windowTitle(), QStringLiteral("Enhanced Breakpoints Page"));
    QVERIFY(page.Group(0).Box->isVisible());
    QVERIFY(page.Group(1).Box->isVisible());
    QVERIFY(!page.Group(2).Box->isVisible());
    QCOMPARE(page.Group(1).Box->title(), QStringLiteral("Breakpoint #2"));
    QVERIFY(!page.StackBreak()->isEnabled());
    const auto& g = page.Group(0);
    QCOMPARE(g.PassCount->text(), QStringLiteral("1"));
    QCOMPARE(g.ProgramAddress->toolTip(), QStringLiteral("Enter HEX value in range [0x0000..0xFFFF]"));
    QCOMPARE(g.FileAddress->toolTip(), QStringLiteral("Enter HEX value in range [0x000..0xFFF]"));
    QCOMPARE(g.Value->toolTip(), QStringLiteral("Enter HEX value in range [0x00..0xFF]"));
    QCOMPARE(g.PassCount->toolTip(), QStringLiteral("Enter DEC value in range [0..255]"));

    // State captures the enabled flags of six fields of group 0, so each check compares the whole
    // set in one line. same compares them field by field because the struct has no operator==.
    struct State {
      bool address, file, access, equal, value, passes;
    };
    auto state = [&] {
      return State{g.ProgramAddress->isEnabled(), g.FileAddress->isEnabled(), g.WriteAccess->isEnabled(),
                   g.Equal->isEnabled(), g.Value->isEnabled(), g.PassCount->isEnabled()};
    };
    auto same = [](State a, State b) {
      return a.address == b.address && a.file == b.file && a.access == b.access && a.equal == b.equal &&
             a.value == b.value && a.passes == b.passes;
    };
    // Every field starts disabled. A program break enables its address and pass count. A file
    // break enables the file address, access, comparison choice and pass count, and Equal then
    // enables Value. WriteAccess disables both Equal and Value.
    QVERIFY(same(state(), {false, false, false, false, false, false}));
    g.ProgramBreak->setChecked(true);
    QVERIFY(same(state(), {true, false, false, false, false, true}));
    g.FileBreak->setChecked(true);  // the kinds exclude each other
    QVERIFY(!g.ProgramBreak->isChecked());
    QVERIFY(same(state(), {false, true, true, true, false, true}));
    g.Equal->setChecked(true);
    QVERIFY(same(state(), {false, true, true, true, true, true}));
    g.WriteAccess->setChecked(true);  // the value is compared on reads only
    QVERIFY(same(state(), {false, true, true, false, false, true}));
    g.ProgramBreak->setChecked(true);
    QVERIFY(!g.FileBreak->isChecked());

    // Hexadecimal digits only, as many as the field has.
    g.ProgramAddress->clear();
    // Non-hex letters are dropped and the program address takes at most four digits. From
    // "1g2H3z4F5", the characters 1, 2, 3 and 4 are kept, and F and 5 are refused because the
    // field is full. The pass count takes decimal digits only, so "2a5x" gives "25".
    QTest::keyClicks(g.ProgramAddress, "1g2H3z4F5");
    QCOMPARE(g.ProgramAddress->text(), QStringLiteral("1234"));
    QTest::keyClick(g.ProgramAddress, Qt::Key_Backspace);
    QCOMPARE(g.ProgramAddress->text(), QStringLiteral("123"));
    g.PassCount->clear();
    QTest::keyClicks(g.PassCount, "2a5x");
    QCOMPARE(g.PassCount->text(), QStringLiteral("25"));
  }

  // Write access to 0x2A5 with pass count 1 in the first two slots.
  void AdvancedPageFileRegisterBreak() {
    TAdvancedBreakpoints18F record;
    AdvancedBreakpointPage page;
    page.Bind(&record);
    page.Open();
    for (int i = 0; i < 2; ++i) {
      const auto& g = page.Group(i);
      g.FileBreak->setChecked(true);
      g.FileAddress->setText(QStringLiteral("2A5"));
      g.WriteAccess->setChecked(true);
      g.PassCount->setText(QStringLiteral("1"));
    }
    // Cancel still emits recordChanged once but stores nothing. The next Open reloads the groups
    // from the untouched record, which clears the edits.
    QSignalSpy changed(&page, &AdvancedBreakpointPage::recordChanged);
    page.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    QCOMPARE(changed.count(), 1);
    QVERIFY(!record.Breakpoints[0].Enabled);  // Cancel stores nothing

    page.Open();
    QVERIFY(!page.Group(0).FileBreak->isChecked());
    for (int i = 0; i < 2; ++i) {
      const auto& g = page.Group(i);
      g.FileBreak->setChecked(true);
      g.FileAddress->setText(QStringLiteral("2A5"));
      g.WriteAccess->setChecked(true);
      g.PassCount->setText(QStringLiteral("1"));
    }
    // Apply stores the settings and keeps the page open. The two slots get identical settings, yet
    // their expected bytes differ in the last byte, and the third slot stays at
    // kHardwareSlotReset. Names holds one name for each slot in use.
    page.findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
    QVERIFY(page.isVisible());
    const auto slots_ = record.Slots();
    QCOMPARE(slots_[0], (THardwareSlot18F{0x00, 0x00, 0xA5, 0xC2}));
    QCOMPARE(slots_[1], (THardwareSlot18F{0x00, 0x00, 0xA5, 0xD2}));
    QCOMPARE(slots_[2], kHardwareSlotReset);
    QCOMPARE(record.Names(), (std::vector<std::string>{"advanced breakpoint 1", "advanced breakpoint 2"}));
    // Reopened, the page shows what was stored.
    page.close();
    page.Open();
    QVERIFY(page.Group(1).FileBreak->isChecked());
    QVERIFY(page.Group(1).WriteAccess->isChecked());
    QCOMPARE(page.Group(1).FileAddress->text(), QStringLiteral("2A5"));
    QCOMPARE(page.Group(1).PassCount->text(), QStringLiteral("1"));
  }

  // Advanced rows in the breakpoints window: listed after OK, coloured by which kind is in force,
  // opening the page on a double click, and matched by no debugger test.
  void AdvancedRowsInTheBreakpointsWindow() {
    BreakpointsWindow window;
    // There is one ordinary row and two advanced ones, and the advanced rows follow the ordinary
    // row. They carry INT_MIN as Data, and LinesOf still gives only 72 for the file.
    window.AddRow({"/w/Blink.c", "72", 72});
    window.SetAdvancedRows({QStringLiteral("advanced breakpoint 1"), QStringLiteral("advanced breakpoint 3")});
    QCOMPARE(window.RowCount(), 3);
    QVERIFY(!window.IsAdvancedRow(0));
    QVERIFY(window.IsAdvancedRow(2));
    QCOMPARE(window.List()->topLevelItem(2)->text(0), QStringLiteral("advanced breakpoint 3"));
    QCOMPARE(window.Row(1).Data, INT_MIN);
    QVERIFY(window.LinesOf(QStringLiteral("/w/Blink.c")) == QSet<int>{72});
    // The kind in force is green and the other grey. Ordinary rows are green while SetAdvancedOn
    // is false, and the colours swap once it is true.
    const QColor green(175, 238, 130), grey(223, 216, 210);
    QCOMPARE(window.List()->topLevelItem(0)->background(0).color(), green);
    QCOMPARE(window.List()->topLevelItem(1)->background(0).color(), grey);
    window.SetAdvancedOn(true);
    QCOMPARE(window.List()->topLevelItem(0)->background(0).color(), grey);
    QCOMPARE(window.List()->topLevelItem(1)->background(0).color(), green);
    QSignalSpy opened(&window, &BreakpointsWindow::advancedRowActivated);
    QSignalSpy goTo(&window, &BreakpointsWindow::goToRequested);
    // A double click on an advanced row emits advancedRowActivated and not goToRequested. An empty
    // SetAdvancedRows removes only the advanced rows.
    window.List()->setCurrentItem(window.List()->topLevelItem(1));
    emit window.List()->itemDoubleClicked(window.List()->topLevelItem(1), 0);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(goTo.count(), 0);
    window.SetAdvancedRows({});
    QCOMPARE(window.RowCount(), 1);
  }

  void LoadingWindow() {
    RecordingPrompt prompt;
    TDeviceDatabase db;
    DeviceDatabaseLoadingWindow window;
    // A pause of 0 keeps the test from waiting between families.
    window.PauseMs = 0;
    QCOMPARE(window.windowTitle(), QStringLiteral("Loading Definition Files..."));
    QSignalSpy shown(&window, &DeviceDatabaseLoadingWindow::familyShown);
    // Loads the definition folder under DEDAVI_HOME. familyShown fires at least three times, with
    // 16F and then 18F first. At the end the label is back to its bare caption and the window is
    // hidden again.
    QVERIFY(window.Load(db, qEnvironmentVariable("DEDAVI_HOME").toStdString() + "/Defs", prompt));
    QVERIFY(prompt.Shown.empty());
    QVERIFY(db.LoadedFamilies() >= 2);
    QVERIFY(shown.count() >= 3);
    QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("Device Family: 16F"));
    QCOMPARE(shown.at(1).at(0).toString(), QStringLiteral("Device Family: 18F"));
    QCOMPARE(window.FamilyLabel()->text(), QStringLiteral("Device Family:"));
    QVERIFY(!window.isVisible());
    QVERIFY(db.FindDevice("PIC16F877A") == 0);

    // An empty folder fails with the message box and leaves no families loaded, so a failed load
    // also discards what the first load filled.
    QTemporaryDir empty;
    QVERIFY(!window.Load(db, empty.path().toStdString(), prompt));
    QVERIFY(prompt.Saw("Can't load Microchip Definition files!"));
    QCOMPARE(db.LoadedFamilies(), 0);
    // A damaged file is named in the box as well.
    QFile bad(empty.filePath("PIC-16F.DEF"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The length 16 is given explicitly because the bytes contain zeros, which would cut a
    // C-string length short.
    bad.write("\x00\x00\x00\x01\x05\x00\x00\x00garbage", 16);
    bad.close();
    prompt.Shown.clear();
    QVERIFY(!window.Load(db, empty.path().toStdString(), prompt));
    QVERIFY(prompt.Saw("Can't load Microchip Definition files!\n"));
  }
};

QObject* MakeInCircuitTest() { return new InCircuitTest; }

#include "InCircuitTest.moc"
