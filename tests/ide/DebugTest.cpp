// Debugging in the window: the commands and their enabling, breakpoints from the gutter, the
// execution line, and the watch, RAM, stopwatch and breakpoints windows, driven as a user would
// and checked against the command-line simulator.
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "debug/AbstractDebugger.h"
#include "debug/Stopwatch.h"
#include "ide/BreakpointsWindow.h"
#include "ide/CodeEditor.h"
#include "ide/DebugController.h"
#include "ide/EditorTabs.h"
#include "ide/MainWindow.h"
#include "ide/Preferences.h"
#include "ide/ProjectController.h"
#include "ide/ToolController.h"
#include "ide/RamWindow.h"
#include "ide/StopwatchWindow.h"
#include "ide/WatchText.h"
#include "ide/WatchWindow.h"
#include "IdeTestSupport.h"
#include "project/IniFile.h"
#include "project/Paths.h"
#include "project/ProjectInfo.h"

using namespace dedavi;
using namespace dedavi::ide;
using namespace dedavi::ide::test;

namespace {

// Lines of examples/blink/Blink.c.
constexpr int kCallNextLine = 72;  // step = next(step);
constexpr int kCallWaitLine = 79;  // wait(WAIT_LOOPS);
// A Blink.c line with no code. While the debug information is readable, a gutter click there adds
// no breakpoint.
constexpr int kCommentLine = 2;

// The example copied to a scratch folder, open in a window and built.
struct BuiltBlink {
  // Members are destroyed in reverse order, so Window goes before the prompt it was built with and
  // before the folders holding its files.
  UserFolderScope User;
  QTemporaryDir Work;
  RecordingPrompt Prompt;
  std::unique_ptr<MainWindow> Window;

  // Copies Blink.c and its project into the scratch folder, then opens the project in a shown
  // window and makes it active. Returns false at the first step that fails. QFile::copy does not
  // overwrite, so each BuiltBlink needs a fresh folder.
  bool Open() {
    if (!QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.c", Work.filePath("Blink.c")) ||
        !QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.raz", Work.filePath("Blink.raz")))
      return false;
    Window = std::make_unique<MainWindow>(Prompt);
    Window->resize(1100, 760);
    Window->show();
    if (!Window->OpenFile(Work.filePath("Blink.raz"))) return false;
    // Keys go to the active window; another test's dialog may still be it.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != Window.get() && w->isVisible()) w->hide();
    QApplication::setActiveWindow(Window.get());
    // Waits until the window is really active, so key presses sent to its editors reach the
    // window's shortcuts.
    return QTest::qWaitForWindowActive(Window.get());
  }
  // BuildAndWait returns 0 for a successful build.
  bool Build() { return Window->BuildAndWait() == 0; }
  DebugController& Debug() const { return *Window->Debugging(); }
  QAction* Action(const char* name) const { return Window->Action(QString::fromLatin1(name)); }
  CodeEditor* Source() const { return Window->Editors()->Find(Work.filePath("Blink.c")); }
  TAbstractDebuger& Sim() const { return *Debug().Run().Debugger(); }
  QString Value(const char* name) const {
    // The value column of the watch row. The placeholder makes a failed comparison name the
    // missing row instead of dereferencing null.
    QTreeWidgetItem* item = Debug().Watch()->FindWatch(QString::fromLatin1(name));
    return item ? item->text(1) : QStringLiteral("<no watch>");
  }
};

// Clicks the breakpoint gutter of the editor beside a 1-based line.
void ClickGutter(CodeEditor& editor, int line) {
  editor.setFirstVisibleLine(std::max(0, line - 3));
  // Lets the scroll take effect before firstVisibleLine is read back.
  QApplication::processEvents();
  const int first = editor.firstVisibleLine();
  // Every row is taken to be as tall as the first.
  const int height = editor.textHeight(0);
  const int x = editor.marginWidth(0) + editor.marginWidth(1) / 2;
  QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, QPoint(x, (line - 1 - first) * height + height / 2));
}

// markersAtLine counts lines from zero and returns one bit per marker number.
bool HasMarker(CodeEditor& editor, int line, int marker) { return editor.markersAtLine(line - 1) & (1 << marker); }

// A project of one source, made by the command line and opened in a window.
struct OwnProgram {
  UserFolderScope User;
  QTemporaryDir Work;
  RecordingPrompt Prompt;
  std::unique_ptr<MainWindow> Window;

  // Has the command-line tool create a P16F877A project at the given clock, then overwrites its
  // Own.c with source. It then opens and builds the project in a new window. Returns true only if
  // the tool finished within 60 seconds and every step succeeded.
  bool Make(const char* source, const char* clock) {
    QProcess make;
    make.start(DEDAVIC, {"new", Work.filePath("Own.raz"), "--device", "P16F877A", "--clock", clock});
    if (!make.waitForFinished(60000) || make.exitCode() != 0) return false;
    QFile file(Work.filePath("Own.c"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(source);
    file.close();
    Window = std::make_unique<MainWindow>(Prompt);
    return Window->OpenFile(Work.filePath("Own.raz")) && Window->BuildAndWait() == 0;
  }
  DebugController& Debug() const { return *Window->Debugging(); }
  TAbstractDebuger& Sim() const { return *Debug().Run().Debugger(); }
  QString Source() const { return Work.filePath("Own.c"); }
};

}  // namespace

class DebugTest : public QObject {
  Q_OBJECT

 private slots:
  // Rows give the raw value, its size in bytes, the representation, the signedness and the
  // expected text. Signed values are two's complement of the given size, so 0xFFFE in two bytes is
  // -2 signed but 65534 unsigned. Hex and binary print byte by byte, high byte first. Chars print
  // low byte first, 0x41 then 0x42.
  void WatchTexts_data() {
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("representation");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QString>("text");
    QTest::newRow("signed 2 bytes") << 0xFFFEu << 2 << int(wrDecimal) << true << "-2";
    QTest::newRow("unsigned 2 bytes") << 0xFFFEu << 2 << int(wrDecimal) << false << "65534";
    QTest::newRow("signed 1 byte") << 0x80u << 1 << int(wrDecimal) << true << "-128";
    QTest::newRow("signed 4 bytes") << 0xFFFFFFFFu << 4 << int(wrDecimal) << true << "-1";
    QTest::newRow("hex 2 bytes") << 0xFFFEu << 2 << int(wrHex) << false << "0xFF FE";
    QTest::newRow("hex 4 bytes") << 0x01020304u << 4 << int(wrHex) << false << "0x01 02 03 04";
    QTest::newRow("binary 5") << 5u << 1 << int(wrBinary) << false << "0b0000 0101 ";
    QTest::newRow("binary 0") << 0u << 1 << int(wrBinary) << false << "0b0000 0000";
    QTest::newRow("binary 0 wide") << 0u << 2 << int(wrBinary) << false << "0b0000 0000 0000 0000";
    // 1.5 in the device format: exponent 0x7F on top, mantissa 0x400000.
    QTest::newRow("float") << 0x7F400000u << 4 << int(wrFloat) << false << "1.5000000E+000";
    QTest::newRow("char") << 0x4241u << 2 << int(wrChar) << false << "'AB'";
  }
  void WatchTexts() {
    QFETCH(uint, value);
    QFETCH(int, size);
    QFETCH(int, representation);
    QFETCH(bool, isSigned);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FormatWatchValue(value, size, representation, isSigned)), text);
  }

  // kind selects how the input is read: with 7 the fraction 1.5 becomes its float bits, with 3 it
  // is refused. Accepted forms are decimal, negative numbers (as 64-bit two's complement), $ and
  // 0x hex with blanks allowed, and 0b binary in either case. A bad binary digit gives its own
  // message; every other failure gives the input-number message, even for empty input.
  void EditedValues_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("kind");
    QTest::addColumn<qulonglong>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("decimal") << "12" << 3 << 12ull << "";
    QTest::newRow("negative") << "-2" << 3 << qulonglong(-2) << "";
    QTest::newRow("dollar hex") << "$1F" << 3 << 0x1Full << "";
    QTest::newRow("hex with blanks") << "0xFF FE" << 3 << 0xFFFEull << "";
    QTest::newRow("binary") << "0B0000 0101" << 3 << 5ull << "";
    QTest::newRow("bad binary") << "0b0102" << 3 << 0ull << "Not a valid binary number: 0b0102";
    QTest::newRow("bad hex") << "0xZZ" << 3 << 0ull << "Not a valid input number: 0xZZ";
    QTest::newRow("words") << "ten" << 3 << 0ull << "Not a valid input number: ten";
    QTest::newRow("empty") << "" << 3 << 0ull << "Not a valid input number: ";
    QTest::newRow("float") << "1.5" << 7 << 0x7F400000ull << "";
    QTest::newRow("float for an integer") << "1.5" << 3 << 0ull << "Not a valid input number: 1.5";
  }
  void EditedValues() {
    QFETCH(QString, input);
    QFETCH(int, kind);
    QFETCH(qulonglong, value);
    QFETCH(QString, error);
    // The result holds either the number or the message to show.
    const TParsedValue parsed = ParseWatchInput(input.toStdString(), kind);
    if (error.isEmpty()) {
      QVERIFY(std::holds_alternative<uint64_t>(parsed));
      QCOMPARE(qulonglong(std::get<uint64_t>(parsed)), value);
    } else {
      QVERIFY(std::holds_alternative<std::string>(parsed));
      QCOMPARE(QString::fromStdString(std::get<std::string>(parsed)), error);
    }
  }

  void AsciiColumn() {
    // NUL shows as a dot, other control codes and the blank as names in angle brackets, and
    // printable characters as themselves, separated by single spaces.
    QCOMPARE(RamWindow::AsciiText({0, 1, 13, 32, 'A', 'z'}), QStringLiteral(". <SOH> <CR> <SPC> A z"));
  }

  // The debug commands follow the states off, debug mode and busy.
  void CommandsFollowTheDebugState() {
    BuiltBlink b;
    QVERIFY(b.Open());
    QCOMPARE(b.Action("actStartDebugger")->shortcut(), QKeySequence(Qt::Key_F9));
    QVERIFY2(!b.Action("actStartDebugger")->isEnabled(), "no .dbg yet");
    // Before a build, every stepping command and Stop are disabled as well.
    for (const char* name : {"actStepInto", "actStepOver", "actStepOut", "actPauseDebugger", "actStopDebugger"})
      QVERIFY2(!b.Action(name)->isEnabled(), name);
    QVERIFY(b.Build());
    QVERIFY(b.Action("actStartDebugger")->isEnabled());

    // F9 is a window shortcut, so the window must be active and the editor focused before the key
    // is sent.
    b.Window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), b.Window.get());
    b.Source()->setFocus();
    QTest::keyClick(b.Source(), Qt::Key_F9);
    QCOMPARE(b.Debug().State(), TDebugState::DebugMode);
    for (const char* name : {"actStepInto", "actStepOver", "actStepOut", "actPauseDebugger", "actStopDebugger"})
      QVERIFY2(b.Action(name)->isEnabled(), name);
    QVERIFY(b.Debug().Watch()->isVisible());
    // Polling runs only during the session, as the check after Stop confirms.
    QVERIFY(b.Debug().Watch()->Polling());
    QVERIFY(b.Debug().Ram()->isVisible());
    QVERIFY(b.Debug().Stopwatch()->isVisible());

    // Blink loops for ever: only Run/Pause ends the run, and the window answers meanwhile.
    bool checkedWhileBusy = false;
    // Run/Pause from debug mode runs until paused and returns only then, so the checks are made
    // from this timer, 300 ms into the run. The Pause triggered here ends the run and lets the
    // call below return.
    QTimer::singleShot(300, b.Window.get(), [&] {
      QCOMPARE(b.Debug().State(), TDebugState::Busy);
      QVERIFY(!b.Action("actStepInto")->isEnabled());
      QVERIFY(!b.Action("actStepOver")->isEnabled());
      QVERIFY(!b.Action("actStartDebugger")->isEnabled());
      QVERIFY(b.Action("actPauseDebugger")->isEnabled());
      QVERIFY(b.Action("actStopDebugger")->isEnabled());
      checkedWhileBusy = true;
      b.Action("actPauseDebugger")->trigger();
    });
    b.Action("actPauseDebugger")->trigger();
    QVERIFY(checkedWhileBusy);
    QCOMPARE(b.Debug().State(), TDebugState::DebugMode);
    // The run lasted more than 1000 cycles.
    QVERIFY(b.Sim().Cycles > 1000);
    QVERIFY(b.Source()->ExecutionLine() > 0);

    // Caret on the wait call's line; editor lines count from zero.
    b.Source()->setCursorPosition(kCallWaitLine - 1, 4);
    b.Action("actRunToCursor")->trigger();
    QCOMPARE(b.Source()->ExecutionLine(), kCallWaitLine);
    QCOMPARE(b.Sim().CurrentLine, kCallWaitLine);

    // Stop reaches a run as well.
    QTimer::singleShot(200, b.Window.get(), [&] { b.Action("actStopDebugger")->trigger(); });
    // This run is ended by Stop from the timer, not by Pause. Afterwards the session is off,
    // polling has stopped, the execution marker is cleared to -1, and Start is available again.
    b.Action("actPauseDebugger")->trigger();
    QCOMPARE(b.Debug().State(), TDebugState::Off);
    QVERIFY(!b.Debug().Watch()->Polling());
    QCOMPARE(b.Source()->ExecutionLine(), -1);
    QVERIFY(!b.Action("actStepInto")->isEnabled());
    QVERIFY(b.Action("actStartDebugger")->isEnabled());
  }

  // The key walk: breakpoints by gutter click and by key, run, step over a call, step into and
  // out of another; the window shows what the command-line simulator prints for the same stops.
  void StopsMatchTheCommandLineSimulator() {
    BuiltBlink b;
    QVERIFY(b.Open());
    QVERIFY(b.Build());
    CodeEditor* source = b.Source();
    QVERIFY(source);

    ClickGutter(*source, kCommentLine);  // no code there: no breakpoint
    QCOMPARE(b.Debug().Breakpoints()->RowCount(), 0);
    ClickGutter(*source, kCallNextLine);
    QCOMPARE(b.Debug().Breakpoints()->RowCount(), 1);
    QCOMPARE(b.Debug().Breakpoints()->RowLine(0), kCallNextLine);
    // F5 toggles a breakpoint on the caret's line, adding the second one.
    source->setCursorPosition(kCallWaitLine - 1, 0);
    source->setFocus();
    QTest::keyClick(source, Qt::Key_F5);
    QCOMPARE(b.Debug().Breakpoints()->RowCount(), 2);
    // Before Start either marker kind is accepted. Once the session has started, it must be a
    // valid breakpoint.
    QVERIFY(HasMarker(*source, kCallNextLine, CodeEditor::mkBreakpoint) ||
            HasMarker(*source, kCallNextLine, CodeEditor::mkInvalidBreakpoint));

    QVERIFY(b.Debug().Start());
    QVERIFY(HasMarker(*source, kCallNextLine, CodeEditor::mkBreakpoint));
    // The variable may be listed with or without a leading underscore, so both names are tried.
    QVERIFY(b.Debug().Watch()->AddWatch("_blinks") || b.Debug().Watch()->AddWatch("blinks"));
    QVERIFY(b.Debug().Watch()->AddWatch("_step") || b.Debug().Watch()->AddWatch("step"));

    QStringList shown;
    // Triggers an action and records the stop as "name<tab>file:line", the form the simulator
    // prints. It also checks that the editor marks the simulator's current line.
    auto act = [&](const char* action, const char* name) {
      b.Action(action)->trigger();
      shown << QStringLiteral("%1\t%2:%3").arg(name).arg(QString::fromStdString(ExtractFileName(b.Sim().CurrentFile))).arg(b.Sim().CurrentLine);
      QCOMPARE(source->ExecutionLine(), b.Sim().CurrentLine);
    };
    // run stops at the breakpoint on next(step), and step-over finishes that line. The second run
    // stops at the wait call. step enters wait, and step-out returns from it.
    act("actPauseDebugger", "run");
    QCOMPARE(source->ExecutionLine(), kCallNextLine);
    act("actStepOver", "step-over");
    act("actPauseDebugger", "run");
    QCOMPARE(source->ExecutionLine(), kCallWaitLine);
    act("actStepInto", "step");
    act("actStepOut", "step-out");

    QProcess sim;
    sim.setWorkingDirectory(b.Work.path());
    // The same breakpoints and commands are given to the command-line simulator, which then prints
    // the two variables.
    sim.start(DEDAVIC, {"sim", "Blink.raz", "--break", QStringLiteral("Blink.c:%1").arg(kCallNextLine), "--break",
                        QStringLiteral("Blink.c:%1").arg(kCallWaitLine), "--run", "--step-over", "--run", "--step",
                        "--step-out", "--print", "blinks", "step"});
    QVERIFY(sim.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(sim.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Of the nine output lines, the first five are the stops in the order given. The sixth and
    // seventh hold blinks and step, and the eighth a cycle count, each value after a tab.
    QCOMPARE(lines.size(), 9);
    for (int i = 0; i < 5; ++i) {
      const QStringList fields = lines[i].split('\t');
      // Field 1 of a stop line is not compared; fields 0 and 2 must read as the window recorded
      // them.
      QCOMPARE(shown[i], fields[0] + "\t" + fields[2]);
    }
    QCOMPARE(b.Value("blinks"), lines[5].split('\t')[1]);
    QCOMPARE(b.Value("step"), lines[6].split('\t')[1]);
    // The stopwatch groups digits with commas; the simulator prints none.
    QCOMPARE(b.Debug().Stopwatch()->Text("CurrentCount").remove(','), lines[7].split('\t')[1]);
  }

  // A byte typed into the RAM grid is what the program reads next.
  void RamEditReachesTheProgram() {
    BuiltBlink b;
    QVERIFY(b.Open());
    QVERIFY(b.Build());
    b.Debug().ToggleBreakpoint(b.Work.filePath("Blink.c"), kCallNextLine);
    QVERIFY(b.Debug().Start());
    // From debug mode, Run/Pause runs up to the breakpoint on next(step).
    b.Action("actPauseDebugger")->trigger();
    QCOMPARE(b.Source()->ExecutionLine(), kCallNextLine);
    QVERIFY(b.Debug().Watch()->AddWatch("_step") || b.Debug().Watch()->AddWatch("step"));
    QCOMPARE(b.Value("step"), QStringLiteral("0"));

    // Column 2 of a watch row is the variable's address in hex.
    const int address = b.Debug().Watch()->FindWatch("step")->text(2).toInt(nullptr, 16);
    QTableView* grid = b.Debug().Ram()->Grid();
    // The grid holds 16 bytes to a row, so address 0x2A is row 2, column 10.
    const QModelIndex cell = grid->model()->index(address / 16, address % 16);
    grid->setFocus();
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    // The cell's editor is taken as the index widget if the view has one, else the focus widget.
    QWidget* editor = grid->indexWidget(cell) ? grid->indexWidget(cell) : QApplication::focusWidget();
    QVERIFY(editor);
    // Selected first, so the typed text replaces the old value.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
    QTest::keyClicks(editor, "05");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(b.Sim().GetRam(static_cast<uint32_t>(address)), 5);  // the view commits from its queue
    QCOMPARE(b.Value("step"), QStringLiteral("5"));  // the watch follows the grid

    // step = next(step): forward(5) = 6 once the line is done.
    for (int i = 0; i < 4 && b.Source()->ExecutionLine() == kCallNextLine; ++i) b.Action("actStepOver")->trigger();
    QCOMPARE(b.Value("step"), QStringLiteral("6"));
    // The cell whose value the program changed is drawn in red.
    QCOMPARE(grid->model()->index(address / 16, address % 16).data(Qt::ForegroundRole).value<QBrush>().color(),
             QColor(Qt::red));

    // Text that is not a byte leaves the cell as it was.
    QVERIFY(!grid->model()->setData(cell, "zz"));
    // The refused text left the program's value, 6, in RAM.
    QCOMPARE(b.Sim().GetRam(static_cast<uint32_t>(address)), 6);
  }

  void WatchEditedInPlace() {
    BuiltBlink b;
    QVERIFY(b.Open());
    QVERIFY(b.Build());
    QVERIFY(b.Debug().Start());
    WatchWindow& watch = *b.Debug().Watch();
    // MatchContains also finds the entry when it is listed as _blinks.
    watch.VariableBox()->setCurrentIndex(watch.VariableBox()->findText("blinks", Qt::MatchContains));
    b.Window->findChild<QAction*>("actAddWatch")->trigger();
    QTreeWidgetItem* blinks = watch.FindWatch("blinks");
    QVERIFY(blinks);
    // Column 2 holds the address in hex.
    const uint32_t address = static_cast<uint32_t>(blinks->text(2).toInt(nullptr, 16));

    // editItem opens the editor; setText then stands for what it would commit, which writes to
    // RAM.
    watch.Tree()->editItem(blinks, 1);
    blinks->setText(1, "0x0102");  // what the editor commits
    // 0x0102 is stored low byte first (0x02 at the address, 0x01 above it) and shown again in
    // decimal as 258.
    QCOMPARE(b.Sim().GetRam(address), 0x02);
    QCOMPARE(b.Sim().GetRam(address + 1), 0x01);
    QCOMPARE(blinks->text(1), QStringLiteral("258"));

    b.Prompt.Shown.clear();
    // An invalid binary number shows the message and leaves both the text and RAM as they were.
    blinks->setText(1, "0b0102");
    QVERIFY(b.Prompt.Saw("Not a valid binary number: 0b0102"));
    QCOMPARE(blinks->text(1), QStringLiteral("258"));
    QCOMPARE(b.Sim().GetRam(address), 0x02);

    // SetRepresentation changes the current item, which must be set first.
    watch.Tree()->setCurrentItem(blinks);
    watch.SetRepresentation(wrHex);
    QCOMPARE(blinks->text(1), QStringLiteral("0x01 02"));
  }

  // The watch list outlives the session; a name the program lost is skipped.
  void WatchListFile() {
    BuiltBlink b;
    QVERIFY(b.Open());
    QVERIFY(b.Build());
    QVERIFY(b.Debug().Start());
    QString blinksKey;
    // The key under which blinks is listed may differ from its Name, and the watch file is written
    // with that key.
    for (const auto& [key, w] : b.Sim().Variables)
      if (w->Name == "blinks") blinksKey = QString::fromStdString(key);
    // Stopped, so the file written next is the one read at the following Start.
    b.Debug().Stop();
    QFile wch(b.Work.filePath("Blink.wch"));
    QVERIFY(wch.open(QIODevice::WriteOnly));
    // Three entries: a name the program lacks, blinks by its key, and an empty name with ShowType
    // 99. Only blinks must be loaded.
    wch.write(QStringLiteral("[frmWatchValues]\nWatchCount=3\nName1=gone_long_ago\nShowType1=1\nName2=%1\nShowType2=1\n"
                             "Signed2=Y\nName3=\nShowType3=99\n")
                  .arg(blinksKey)
                  .toLatin1());
    wch.close();

    QVERIFY(b.Debug().Start());
    QCOMPARE(b.Debug().Watch()->Tree()->topLevelItemCount(), 1);
    // ShowType 1 brings the value back in hex form: two bytes of zero.
    QCOMPARE(b.Debug().Watch()->Tree()->topLevelItem(0)->text(1), QStringLiteral("0x00 00"));
    // A second watch, on the first variable in the list, shown in binary.
    b.Debug().Watch()->AddWatch(QString::fromStdString(b.Sim().Variables.begin()->first), wrBinary);
    // Stop writes the list back to Blink.wch.
    b.Debug().Stop();

    TIniFile saved(b.Work.filePath("Blink.wch").toStdString());
    QVERIFY(saved.Load());
    // The skipped entries are dropped on saving. blinks stays first with ShowType 1, and the
    // binary watch is saved as ShowType 2.
    QCOMPARE(saved.ReadInteger("frmWatchValues", "WatchCount"), 2);
    QCOMPARE(QString::fromStdString(saved.ReadString("frmWatchValues", "Name1")), blinksKey);
    QCOMPARE(saved.ReadInteger("frmWatchValues", "ShowType1"), 1);
    QCOMPARE(saved.ReadInteger("frmWatchValues", "ShowType2"), 2);
  }

  void BreakpointsWindow_() {
    BuiltBlink b;
    QVERIFY(b.Open());
    QVERIFY(b.Build());
    const QString file = b.Work.filePath("Blink.c");
    b.Debug().ToggleBreakpoint(file, kCallNextLine);
    b.Debug().ToggleBreakpoint(file, kCallWaitLine);
    BreakpointsWindow& list = *b.Debug().Breakpoints();
    // Rows follow the order the breakpoints were set, so row 0 is the one on next(step).
    QCOMPARE(list.RowCount(), 2);

    // A disabled breakpoint is passed by.
    list.SetRowEnabled(0, false);
    // Either marker is accepted for the disabled breakpoint.
    QVERIFY(HasMarker(*b.Source(), kCallNextLine, CodeEditor::mkInvalidBreakpoint) ||
            HasMarker(*b.Source(), kCallNextLine, CodeEditor::mkBreakpoint));
    QVERIFY(b.Debug().Start());
    b.Action("actPauseDebugger")->trigger();
    // The run passes the disabled first breakpoint and stops at the second.
    QCOMPARE(b.Source()->ExecutionLine(), kCallWaitLine);

    // Go to: the editor's caret moves to the row's line.
    b.Source()->setCursorPosition(0, 0);
    list.List()->setCurrentItem(list.List()->topLevelItem(0));
    // Go to moves the caret to row 0's line.
    list.findChild<QPushButton*>("btnGoToBreakpoint")->click();
    int line = 0, index = 0;
    b.Source()->getCursorPosition(&line, &index);
    QCOMPARE(line + 1, kCallNextLine);

    // Toggling a line that has one removes it from the window and the gutter.
    b.Debug().ToggleBreakpoint(file, kCallWaitLine);
    QCOMPARE(list.RowCount(), 1);
    QVERIFY(!HasMarker(*b.Source(), kCallWaitLine, CodeEditor::mkBreakpoint));
    list.List()->setCurrentItem(list.List()->topLevelItem(0));
    // Remove deletes the selected row, the last one, together with its marker.
    list.findChild<QPushButton*>("btnRemoveBreakpoint")->click();
    QCOMPARE(list.RowCount(), 0);
    QVERIFY(!HasMarker(*b.Source(), kCallNextLine, CodeEditor::mkBreakpoint));
  }

  void StopwatchFigures() {
    BuiltBlink b;
    QVERIFY(b.Open());
    QVERIFY(b.Build());
    b.Debug().ToggleBreakpoint(b.Work.filePath("Blink.c"), kCallNextLine);
    QVERIFY(b.Debug().Start());
    b.Action("actPauseDebugger")->trigger();
    StopwatchWindow& watch = *b.Debug().Stopwatch();
    // The cycle count at the first stop, the base for the delta below.
    const uint64_t first = b.Sim().Cycles;
    QCOMPARE(watch.Text("CurrentCount"), QString::fromStdString(CycleCountText(first)));
    // The window is expected to compute times at a clock of 20.0 until another clock is entered.
    QCOMPARE(watch.Text("CurrentTime"), QString::fromStdString(StopwatchTimeText(first, 20.0)));
    const QString status = b.Debug().Watch()->StatusText();
    // The PC is written as six upper-case hex digits, zero-padded; PC 0x1A gives "PC= 0x00001A".
    const QString pc = QStringLiteral("%1").arg(b.Sim().PC, 6, 16, QLatin1Char('0')).toUpper();
    QVERIFY2(status.startsWith("PC= 0x" + pc), qPrintable(status));
    QVERIFY2(status.contains(QString::fromStdString("Time= " + StopwatchTimeText(first, 20.0))), qPrintable(status));
    b.Action("actStepOver")->trigger();
    // DeltaCount counts the cycles since the previous stop.
    QCOMPARE(watch.Text("DeltaCount"), QString::fromStdString(CycleCountText(b.Sim().Cycles - first)));
    watch.findChild<QPushButton*>("btnResetToZero")->click();
    // Reset sets the stopwatch count back to zero.
    QCOMPARE(watch.Text("StopwatchCount"), QStringLiteral("0"));

    auto* clock = watch.findChild<QLineEdit*>("Clock");
    // setText does not emit editingFinished, so the signal is sent by hand. A non-number is
    // refused with a message; 4 is then taken and the time recomputed from the same cycle count.
    clock->setText("fast");
    emit clock->editingFinished();
    QVERIFY(b.Prompt.Saw("fast is not a valid floating point value."));
    clock->setText("4");
    emit clock->editingFinished();
    QCOMPARE(watch.Text("CurrentTime"), QString::fromStdString(StopwatchTimeText(b.Sim().Cycles, 4.0)));
  }

  // Sources edited after the build: the step asks first; No runs it and does not ask again.
  void RebuildQuestion() {
    BuiltBlink b;
    QVERIFY(b.Open());
    QVERIFY(b.Build());
    QVERIFY(b.Debug().Start());
    // Editing the buffer marks the source as changed since the build.
    b.Source()->insertAt("// edited\n", 0, 0);
    b.Prompt.Answers = {TPromptAnswer::No};
    b.Prompt.Shown.clear();
    const uint64_t before = b.Sim().Cycles;
    b.Action("actStepInto")->trigger();
    QVERIFY(b.Prompt.Saw("Source code has changed."));
    // The step ran despite the change.
    QVERIFY(b.Sim().Cycles > before);
    b.Prompt.Shown.clear();
    b.Action("actStepInto")->trigger();
    // Once answered No, the question is not asked again.
    QVERIFY(b.Prompt.Shown.empty());

    // Yes: rebuilt and started afresh; the command itself is dropped.
    b.Source()->insertAt("// again\n", 0, 0);
    b.Prompt.Answers = {TPromptAnswer::Yes};
    b.Action("actStepInto")->trigger();
    QCOMPARE(b.Debug().State(), TDebugState::DebugMode);
    // The cycles are back at the value right after the first Start.
    QCOMPARE(b.Sim().Cycles, before);  // as a fresh start leaves it
  }

  // Structures and arrays show their members and elements at their own addresses.
  void AggregatesAsTrees() {
    UserFolderScope user;
    QTemporaryDir work;
    QProcess make;
    // A P16F877A project at 8 MHz, made by the command-line tool.
    make.start(DEDAVIC, {"new", work.filePath("Agg.raz"), "--device", "P16F877A", "--clock", "8"});
    QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);
    QFile source(work.filePath("Agg.c"));
    QVERIFY(source.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The twelfth line of this source is total = -2;, reached after all the assignments the
    // watches check.
    source.write("struct point { unsigned char x; unsigned int y; };\n"
                 "struct point where;\n"
                 "unsigned char buf[4];\n"
                 "int total;\n"
                 "void main(void)\n"
                 "{\n"
                 "    unsigned char i;\n"
                 "    where.x = 3;\n"
                 "    where.y = 0x1234;\n"
                 "    for (i = 0; i < 4; i++)\n"
                 "        buf[i] = i + 10;\n"
                 "    total = -2;\n"
                 "    while (1)\n"
                 "        ;\n"
                 "}\n");
    source.close();
    RecordingPrompt prompt;
    MainWindow window(prompt);
    QVERIFY(window.OpenFile(work.filePath("Agg.raz")));
    QCOMPARE(window.BuildAndWait(), 0);
    DebugController& debug = *window.Debugging();
    debug.ToggleBreakpoint(work.filePath("Agg.c"), 12);  // total = -2;
    QCOMPARE(debug.Breakpoints()->RowCount(), 1);
    QVERIFY(debug.Start());
    debug.Run().Debugger()->CycleLimit = 1'000'000;  // a missed breakpoint fails instead of hanging
    window.Action("actPauseDebugger")->trigger();
    QCOMPARE(debug.Run().Debugger()->CurrentLine, 12);
    WatchWindow& watch = *debug.Watch();
    // Watches are added by each variable's key, for the three names.
    for (const auto& [key, w] : debug.Run().Debugger()->Variables)
      if (w->Name == "where" || w->Name == "buf" || w->Name == "total") QVERIFY(watch.AddWatch(QString::fromStdString(key)));

    QTreeWidgetItem* where = watch.FindWatch("where");
    QVERIFY(where);
    // A structure shows {...} and one child per member, in declaration order.
    QCOMPARE(where->text(1), QStringLiteral("{...}"));
    QCOMPARE(where->childCount(), 2);
    QCOMPARE(where->child(0)->text(0), QStringLiteral("x"));
    QCOMPARE(where->child(0)->text(1), QStringLiteral("3"));
    QCOMPARE(where->child(1)->text(0), QStringLiteral("y"));
    // 0x1234 is 4660.
    QCOMPARE(where->child(1)->text(1), QStringLiteral("4660"));
    // y sits one byte above the structure's start, just after the one-byte x.
    QCOMPARE(where->child(1)->text(2).toInt(nullptr, 16), where->text(2).toInt(nullptr, 16) + 1);

    QTreeWidgetItem* buf = watch.FindWatch("buf");
    QVERIFY(buf);
    QCOMPARE(buf->childCount(), 4);
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(buf->child(i)->text(0), QStringLiteral("[%1]").arg(i));
      // Elements are named [0] to [3] and hold i + 10.
      QCOMPARE(buf->child(i)->text(1), QString::number(10 + i));
    }
    // A member is edited like any scalar; the structure itself is not.
    QVERIFY(watch.CommitValue(where->child(1), "0x0102"));
    QCOMPARE(where->child(1)->text(1), QStringLiteral("258"));
    // CommitValue refuses a value for the structure row itself.
    QVERIFY(!watch.CommitValue(where, "5"));

    // Step over runs total = -2;.
    window.Action("actStepOver")->trigger();
    QTreeWidgetItem* total = watch.FindWatch("total");
    // total is shown unsigned, since no signed flag was set: -2 in two bytes is 65534.
    QCOMPARE(total->text(1), QStringLiteral("65534"));
    watch.Tree()->clearSelection();
    total->setSelected(true);
    // SetRepresentation applies to the selected watch.
    watch.SetRepresentation(wrHex);
    QCOMPARE(total->text(1), QStringLiteral("0xFF FE"));
    debug.Stop();
  }

  // The history page lists each executed instruction, newest last, kept to its limit.
  void InstructionHistory() {
    BuiltBlink b;
    QVERIFY(b.Open());
    QVERIFY(b.Build());
    QVERIFY(b.Debug().Start());
    RamWindow& ram = *b.Debug().Ram();
    QPlainTextEdit* history = ram.History();
    QVERIFY(history->toPlainText().isEmpty());
    // Page 1 shows the history, which is fed only while it is in view.
    ram.Pages()->setCurrentIndex(1);

    const uint32_t from = b.Sim().PC;
    b.Action("actStepInto")->trigger();
    QStringList lines = history->toPlainText().split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // The first line: the word at the start address, and the PC after it.
    const QRegularExpression shape(QStringLiteral("^PC = 0x([0-9A-F]{4})\tOpcode = (\\S+)\t\t\t[A-Z]+\t.*$"));
    for (const QString& line : lines) QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
    // Records is indexed by address; CodeWord is the word stored there.
    QCOMPARE(shape.match(lines.front()).captured(2), QString::fromStdString(b.Sim().Records[from].CodeWord));
    QCOMPARE(shape.match(lines.back()).captured(1).toUInt(nullptr, 16), b.Sim().PC);

    // A long run keeps only the newest lines.
    ram.HistoryLimit()->setValue(100);
    // The run ends on its own after 5000 more cycles, far more than the 100 lines kept.
    b.Sim().CycleLimit = b.Sim().Cycles + 5000;
    b.Action("actPauseDebugger")->trigger();
    lines = history->toPlainText().split('\n', Qt::SkipEmptyParts);
    // Exactly the limit is kept, the newest lines, so the last one is at the final PC.
    QCOMPARE(lines.size(), 100);
    QCOMPARE(shape.match(lines.back()).captured(1).toUInt(nullptr, 16), b.Sim().PC);

    ram.findChild<QPushButton*>("btnClearHistory")->click();
    QVERIFY(history->toPlainText().isEmpty());
    // A history out of sight is not fed: the run keeps its fast path.
    ram.Pages()->setCurrentIndex(0);
    // OnTrace stays unset while the history page is hidden.
    QVERIFY(!b.Sim().OnTrace);
    b.Action("actStepInto")->trigger();
    QVERIFY(history->toPlainText().isEmpty());
  }

  // The listing instead of the source, and back; a jump to the interrupt vector lands in the
  // interrupt routine; the low-priority vector belongs to the other family only.
  void DisassemblyViewAndInterrupt() {
    BuiltBlink b;
    QVERIFY(b.Open());
    QVERIFY(b.Build());
    // No interrupt jump is offered before a session starts.
    QVERIFY(!b.Action("actJumpToInterrupt")->isEnabled());
    QVERIFY(b.Debug().Start());
    // Built without the listing: the view says what it needs and stays with the source.
    b.Prompt.Shown.clear();
    b.Action("actDisAssemblyView")->trigger();
    // Without a listing the view only shows a message naming the option and stays unchecked, on
    // the source.
    QVERIFY(b.Prompt.Saw("Generate ASM file"));
    QVERIFY(!b.Action("actDisAssemblyView")->isChecked());
    QCOMPARE(b.Window->Editors()->Current(), b.Source());

    // A copy of the preferences with the listing option set is applied to the tools. The session
    // is stopped before the rebuild.
    Preferences prefs = b.Window->Tools()->Prefs;
    prefs.Flags |= ofGenerateAsm;
    b.Window->Tools()->Apply(prefs);
    b.Debug().Stop();
    QVERIFY(b.Build());
    QVERIFY(b.Debug().Start());
    QVERIFY(b.Action("actDisAssemblyView")->isEnabled());
    QVERIFY(b.Action("actJumpToInterrupt")->isEnabled());
    // The low-priority vector command is neither enabled nor shown for this device.
    QVERIFY(!b.Action("ActJumpToLowPriorityInterrupt")->isEnabled());
    QVERIFY(!b.Action("ActJumpToLowPriorityInterrupt")->isVisible());

    // Runs to the wait call first, so the listing opens at a known stop.
    b.Source()->setCursorPosition(kCallWaitLine - 1, 0);
    b.Action("actRunToCursor")->trigger();
    b.Action("actDisAssemblyView")->trigger();
    QVERIFY(b.Action("actDisAssemblyView")->isChecked());
    const QString listing = QString::fromStdString(b.Window->Projects()->Project().AsmFileName);
    CodeEditor* asmPage = b.Window->Editors()->Current();
    QVERIFY(asmPage);
    QCOMPARE(QFileInfo(asmPage->FileName()), QFileInfo(listing));
    // LineOf counts from zero, ExecutionLine from one.
    const int line = b.Debug().Run().Disassembly.LineOf(b.Sim().PC);
    QVERIFY(line >= 0);
    QCOMPARE(asmPage->ExecutionLine(), line + 1);
    // The marked listing line holds the PC as at least four hex digits, compared without case.
    QVERIFY2(asmPage->text(line).contains(QStringLiteral("%1").arg(b.Sim().PC, 4, 16, QLatin1Char('0')), Qt::CaseInsensitive),
             qPrintable(asmPage->text(line)));
    // A step in the listing goes by one instruction.
    const uint32_t pc = b.Sim().PC;
    b.Action("actStepInto")->trigger();
    QCOMPARE(asmPage->ExecutionLine(), b.Debug().Run().Disassembly.LineOf(b.Sim().PC) + 1);
    QVERIFY(b.Sim().PC != pc);

    // Toggled off, the source is current again and marks the simulator's line.
    b.Action("actDisAssemblyView")->trigger();
    QCOMPARE(b.Window->Editors()->Current(), b.Source());
    QCOMPARE(b.Source()->ExecutionLine(), b.Sim().CurrentLine);

    b.Action("actJumpToInterrupt")->trigger();
    // Only a range of Blink.c lines is checked, not a single line.
    QVERIFY2(b.Sim().CurrentLine >= 46 && b.Sim().CurrentLine <= 52, qPrintable(QString::number(b.Sim().CurrentLine)));
    QCOMPARE(b.Source()->ExecutionLine(), b.Sim().CurrentLine);
  }

  // Code whose source is not at hand (moved away here) is shown in the listing instead.
  void MissingSourceShownInTheListing() {
    BuiltBlink b;
    QVERIFY(b.Open());
    Preferences prefs = b.Window->Tools()->Prefs;
    prefs.Flags |= ofGenerateAsm;
    b.Window->Tools()->Apply(prefs);
    QVERIFY(b.Build());
    QVERIFY(b.Debug().Start());
    QVERIFY(!b.Action("actDisAssemblyView")->isChecked());
    // The source is moved away after the build, so the next stop cannot show it and switches to
    // the listing by itself.
    QVERIFY(QFile::rename(b.Work.filePath("Blink.c"), b.Work.filePath("Moved.c")));
    b.Action("actStepOver")->trigger();
    QVERIFY(b.Action("actDisAssemblyView")->isChecked());
    CodeEditor* listing = b.Window->Editors()->Current();
    QCOMPARE(QFileInfo(listing->FileName()),
             QFileInfo(QString::fromStdString(b.Window->Projects()->Project().AsmFileName)));
    // The listing's marker is on the PC's line.
    QCOMPARE(listing->ExecutionLine(), b.Debug().Run().Disassembly.LineOf(b.Sim().PC) + 1);
  }

  // At 20 MHz Delay_ms(10) is 50,000 cycles and a few for the call: 10.00 ms on the stopwatch.
  void StopwatchTimesADelay() {
    OwnProgram p;
    QVERIFY(p.Make("void main(void)\n"
                   "{\n"
                   "    PORTB = 0;\n"
                   "    Delay_ms(10);\n"
                   "    PORTB = 1;\n"
                   "    while (1)\n"
                   "        ;\n"
                   "}\n",
                   "20"));
    // Breakpoints on the Delay_ms line and on the line after it.
    p.Debug().ToggleBreakpoint(p.Source(), 4);
    p.Debug().ToggleBreakpoint(p.Source(), 5);
    QVERIFY(p.Debug().Start());
    // A missed breakpoint ends the run at this limit instead of hanging.
    p.Sim().CycleLimit = 1'000'000;
    p.Window->Action("actPauseDebugger")->trigger();
    QCOMPARE(p.Sim().CurrentLine, 4);
    StopwatchWindow& watch = *p.Debug().Stopwatch();
    // Reset at the Delay_ms stop, so the stopwatch counts only that line.
    watch.findChild<QPushButton*>("btnResetToZero")->click();
    p.Window->Action("actPauseDebugger")->trigger();
    QCOMPARE(p.Sim().CurrentLine, 5);
    const qulonglong cycles = watch.Text("StopwatchCount").remove(',').toULongLong();
    // At 20 MHz, 10 ms is 200,000 clock periods. The expected 50,000 cycles are a quarter of that,
    // plus up to 20 for the call.
    QVERIFY2(cycles >= 50000 && cycles <= 50020, qPrintable(QString::number(cycles)));
    QCOMPARE(watch.Text("StopwatchTime"), QStringLiteral("10.00 ms"));
    // DeltaCount, counted from the previous stop, covers the same stretch.
    QCOMPARE(watch.Text("DeltaCount").remove(',').toULongLong(), cycles);
  }

  // A run of an endless loop leaves the event loop free: a timer's ticks keep coming.
  void RunKeepsTheWindowAnswering() {
    BuiltBlink b;
    QVERIFY(b.Open());
    QVERIFY(b.Build());
    QVERIFY(b.Debug().Start());
    QElapsedTimer clock;
    qint64 last = -1, worst = 0;
    int ticks = 0;
    QTimer tick;
    // A 5 ms timer on the window's event loop.
    tick.setInterval(5);
    // Records the longest gap between ticks; the 200th tick pauses the run.
    connect(&tick, &QTimer::timeout, this, [&] {
      const qint64 now = clock.elapsed();
      if (last >= 0) worst = std::max(worst, now - last);
      last = now;
      if (++ticks == 200) b.Action("actPauseDebugger")->trigger();
    });
    clock.start();
    tick.start();
    b.Action("actPauseDebugger")->trigger();  // returns once the tick above paused it
    tick.stop();
    QCOMPARE(ticks, 200);
    // No gap reaches 100 ms, though the program never stops on its own.
    QVERIFY2(worst < 100, qPrintable(QStringLiteral("%1 ms between two ticks").arg(worst)));
    QVERIFY(b.Sim().Cycles > 10000);
  }

  // Debug information that does not fit: a message, and debug mode stays off.
  void BadDebugInformation() {
    BuiltBlink b;
    QVERIFY(b.Open());
    QVERIFY(b.Build());
    // The device is changed after the build. The queued No is the answer to the question that
    // follows, and Start then refuses.
    b.Window->Projects()->SetDevice("P16F628A");
    b.Prompt.Answers = {TPromptAnswer::No};
    QVERIFY(!b.Debug().Start());
    QVERIFY(b.Prompt.Saw("MCU has been changed."));
    QCOMPARE(b.Debug().State(), TDebugState::Off);

    b.Window->Projects()->SetDevice("P16F877A");
    // The debug file is overwritten with text that cannot be read.
    QFile dbg(QString::fromStdString(b.Window->Projects()->Project().DbgFileName));
    QVERIFY(dbg.open(QIODevice::WriteOnly));
    dbg.write("not debug information at all");
    dbg.close();
    b.Prompt.Shown.clear();
    QVERIFY(!b.Debug().Start());
    QVERIFY(!b.Prompt.Shown.empty());
    QCOMPARE(b.Debug().State(), TDebugState::Off);
    // The breakpoint rule does not trip over it either.
    b.Debug().ToggleBreakpoint(b.Work.filePath("Blink.c"), kCommentLine);
    // With unreadable debug information, the comment line is accepted as a breakpoint, unlike the
    // gutter click there while it was readable.
    QCOMPARE(b.Debug().Breakpoints()->RowCount(), 1);

    // No debug information at all: nothing to start, the key does nothing.
    QVERIFY(dbg.remove());
    // UpdateActions rechecks, so Start is disabled once the .dbg file is gone.
    b.Debug().UpdateActions();
    QVERIFY(!b.Action("actStartDebugger")->isEnabled());
    b.Prompt.Shown.clear();
    b.Source()->setFocus();
    // F9 then leaves the session off.
    QTest::keyClick(b.Source(), Qt::Key_F9);
    QCOMPARE(b.Debug().State(), TDebugState::Off);
  }
};

// Hands a new test object to the caller, who owns it.
QObject* MakeDebugTest() { return new DebugTest; }

#include "DebugTest.moc"
