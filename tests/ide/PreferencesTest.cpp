// Preferences: the tool command line, and every choice written, read back after a restart and
// handed to the editors and the tool commands.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "IdeTestSupport.h"
#include "ide/CodeEditor.h"
#include "ide/EditorTabs.h"
#include "ide/MainWindow.h"
#include "ide/Preferences.h"
#include "ide/PreferencesDialog.h"
#include "ide/ToolController.h"
#include "project/IniFile.h"
#include "project/Paths.h"

using namespace dedavi;
using namespace dedavi::ide;
using namespace dedavi::ide::test;

// Each private slot is a Qt Test function, and a slot ending in "_data" supplies the rows that the
// slot of the same name without that suffix runs once per row.
class PreferencesTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the tool's parameter text, whether an editor page counts as open, and the whole
  // command line expected back, always starting with the program "prog".
  void ToolCommandLineMacros_data() {
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<bool>("editorOpen");
    QTest::addColumn<QString>("expected");
    QTest::newRow("hex twice") << "-f %HEX_FILE_NAME -v %HEX_FILE_NAME" << false << "prog -f /p/Demo.hex -v /p/Demo.hex";
    QTest::newRow("project outputs") << "%ASM_FILE_NAME %LIST_FILE_NAME %PROJECT_FILE_NAME" << false
                                     << "prog /p/Demo.asm /p/Demo.lst /p/Demo.raz";
    // The context names the chip "P16F877A" with a clock of 4.5, and the expected line shows it as
    // "PIC16F877A" and "4.5".
    QTest::newRow("chip and clock") << "-p%CHIP_NAME -c%CLOCK" << false << "prog -pPIC16F877A -c4.5";
    // With no editor open, the four editor macros are expected to pass through as typed instead of
    // turning into empty text.
    QTest::newRow("editor macros without an editor") << "%UNIT_FILE_NAME %ROW %COLUMN %WORD_AT_CURSOR" << false
                                                     << "prog %UNIT_FILE_NAME %ROW %COLUMN %WORD_AT_CURSOR";
    // The context gives 12 and then 7 after "/p/a.c"; the expected line shows %ROW as 7 and
    // %COLUMN as 12, so the order of those two context values decides which macro each one feeds.
    QTest::newRow("row is the column") << "%UNIT_FILE_NAME r%ROW c%COLUMN %WORD_AT_CURSOR" << true
                                       << "prog /p/a.c r7 c12 PORTB";
  }
  void ToolCommandLineMacros() {
    QFETCH(QString, parameters);
    QFETCH(bool, editorOpen);
    QFETCH(QString, expected);
    TTool tool{"prog", parameters.toStdString(), "Programmer", ""};
    // The project "/p/Demo.raz" is the only path given, and the expected lines show its stem with
    // the endings .hex, .asm, .lst and .raz for the file macros.
    TToolContext context{"/p/Demo.raz", "P16F877A", 4.5, editorOpen, "/p/a.c", 12, 7, "PORTB"};
    QCOMPARE(QString::fromStdString(ToolCommandLine(tool, context)), expected);
  }

  void ProgrammerArguments() {
    // The empty file only has to exist, so that ProgrammerPath can name a program that is really
    // there.
    QTemporaryDir dir;
    QString installed = dir.filePath("programmer");
    QVERIFY(WriteFileText(installed.toStdString(), ""));
    Preferences p;
    p.ToolsProgrammerPath = "/opt/tools/prog";
    // Folds a command into "program arg arg ..." so that one string comparison checks both the
    // program and the order of its arguments.
    auto args = [](const TProgrammerCommand& c) { return QString::fromStdString(c.Program) + " " + [&] {
      QStringList l;
      for (const std::string& a : c.Arguments) l << QString::fromStdString(a);
      return l.join(' ');
    }(); };
    // Choice 0 without its program falls back to the one under Tools/, without -Q.
    QCOMPARE(args(ProgrammerCommand(p, "P16F877A", "/p/x.hex", false)), QString("/opt/tools/prog -w -f /p/x.hex -p PIC16F877A"));
    // With an existing ProgrammerPath and the last argument true, the expected command uses that
    // file and adds "-Q" and "-DON".
    p.ProgrammerPath = installed.toStdString();
    QCOMPARE(args(ProgrammerCommand(p, "P16F877A", "/p/x.hex", true)),
             installed + " -w -Q -f /p/x.hex -DON -p PIC16F877A");
    // With Programmer set to 1, the Tools path is expected even though ProgrammerPath still names
    // an existing file.
    p.Programmer = 1;
    QCOMPARE(args(ProgrammerCommand(p, "P16F877A", "/p/x.hex", false)), QString("/opt/tools/prog -w -f /p/x.hex -p PIC16F877A"));
    // For this device no program is chosen; the reason is reported in Problem instead.
    TProgrammerCommand j = ProgrammerCommand(p, "P18F46J50", "/p/x.hex", false);
    QVERIFY(j.Program.empty());
    QVERIFY(QString::fromStdString(j.Problem).endsWith("must be installed to program P18F46J50"));
  }

  // The inner block destroys the dialog and the first window before anything is read back, so the
  // checks below only see what reached the disk.
  void ChoicesSurviveARestart() {
    UserFolderScope user;
    {
      RecordingPrompt prompt;
      MainWindow window(prompt);
      PreferencesDialog dialog(window.CurrentPreferences(), prompt);
      // The connected lambda ignores the preferences, so the first window does not take them up;
      // they are only seen through the files after the restart.
      connect(&dialog, &PreferencesDialog::applied, &window, [&window](const Preferences&) {});
      dialog.FlagBox(ofGenerateAsm)->setChecked(true);
      dialog.FlagBox(ofGenerateList)->setChecked(false);
      dialog.OptimizationBox()->setCurrentIndex(1);
      // Picks the radio button by its label, mnemonic included; the restarted window then expects
      // CommentStyle 1 and editors with csBlock.
      for (QRadioButton* r : dialog.findChildren<QRadioButton*>())
        if (r->text().startsWith("&Multiple")) r->setChecked(true);
      dialog.AddTool("/usr/bin/true");
      dialog.AddTool("/usr/bin/env");
      dialog.ToolTable()->item(1, 3)->setText("Ctrl+F8");
      // An unparsable shortcut must raise "Invalid shortcut." and leave the cell empty, while the
      // valid "Ctrl+F8" in row 1 stays.
      dialog.ToolTable()->item(0, 3)->setText("Ctrl+Nonsense+Q");
      QVERIFY(prompt.Saw("Invalid shortcut."));
      QCOMPARE(dialog.ToolTable()->item(0, 3)->text(), QString());
      QVERIFY(dialog.Apply());
    }
    // Tool keys are numbered from 1, so the second tool added, "/usr/bin/env" from table row 1, is
    // stored as FileName2 and ShortCut2.
    TIniFile tools(user.Path().toStdString() + "/Tools.ini");
    QVERIFY(tools.Load());
    QCOMPARE(tools.ReadInteger("Tools", "Count"), 2);
    QCOMPARE(tools.ReadString("Tools", "FileName2"), std::string("/usr/bin/env"));
    QCOMPARE(tools.ReadString("Tools", "ShortCut2"), std::string("Ctrl+F8"));

    RecordingPrompt prompt;
    MainWindow window(prompt);
    const Preferences& p = window.CurrentPreferences();
    QVERIFY(p.Has(ofGenerateAsm));
    QVERIFY(!p.Has(ofGenerateList));
    // ofReloadAsk was not touched in the dialog, yet the restarted window is expected to have it
    // set.
    QVERIFY(p.Has(ofReloadAsk));
    QCOMPARE(p.OptimizationLevel, 1);
    QCOMPARE(p.CommentStyle, 1);
    QVERIFY(window.Action("actTool1")->isEnabled());
    QCOMPARE(window.Action("actTool1")->text(), QString("true"));
    QCOMPARE(window.Action("actTool2")->shortcut(), QKeySequence("Ctrl+F8"));
    // Only two tools were added, so slots 3 to 5 are expected to stay disabled and titled "T3" to
    // "T5".
    for (const char* name : {"actTool3", "actTool4", "actTool5"}) {
      QVERIFY(!window.Action(name)->isEnabled());
      QCOMPARE(window.Action(name)->text(), QString(name).replace("actTool", "T"));
    }
    // New editor pages take the comment style.
    CodeEditor* editor = window.Editors()->OpenNew(user.Path() + "/x.c");
    QCOMPARE(editor->CommentStyle, csBlock);
    // No prompt should have been shown, apart from the invalid-shortcut message seen before the
    // restart.
    QVERIFY(prompt.Shown.empty());
  }

  // The three output options of the preferences decide which files the IDE's build writes.
  void OutputPreferencesReachTheBuild_data() {
    QTest::addColumn<bool>("asmFile");
    QTest::addColumn<bool>("listing");
    QTest::addColumn<bool>("sourceLines");
    QTest::newRow("listing with source lines") << false << true << true;
    QTest::newRow("listing without source lines") << false << true << false;
    QTest::newRow("assembly only") << true << false << false;
    QTest::newRow("both") << true << true << true;
  }
  // The dialog's applied signal goes to ToolController::Apply, so the running window builds with
  // the new choices without a restart.
  void OutputPreferencesReachTheBuild() {
    QFETCH(bool, asmFile);
    QFETCH(bool, listing);
    QFETCH(bool, sourceLines);
    UserFolderScope user;
    QTemporaryDir work;
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.c", work.filePath("Blink.c")));
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.raz", work.filePath("Blink.raz")));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    PreferencesDialog dialog(window.CurrentPreferences(), prompt);
    connect(&dialog, &PreferencesDialog::applied, window.Tools(), &ToolController::Apply);
    // The check boxes are found by their exact label, "&" mnemonics included; a changed label
    // makes QVERIFY2 fail and name the missing text.
    const std::pair<QString, bool> boxes[] = {{"Generate &ASM file", asmFile},
                                              {"Generate &LIST file", listing},
                                              {"Include &C source lines in output files", sourceLines}};
    for (const auto& [text, on] : boxes) {
      QCheckBox* found = nullptr;
      for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        if (box->text() == text) found = box;
      QVERIFY2(found, qPrintable(text));
      found->setChecked(on);
    }
    QVERIFY(dialog.Apply());
    QVERIFY(window.OpenFile(work.filePath("Blink.raz")));
    QCOMPARE(window.BuildAndWait(), 0);
    QCOMPARE(QFile::exists(work.filePath("Blink.asm")), asmFile);
    // A .dlt file is expected exactly when the .asm file is written.
    QCOMPARE(QFile::exists(work.filePath("Blink.dlt")), asmFile);
    QCOMPARE(QFile::exists(work.filePath("Blink.lst")), listing);
    // The hex file is expected in every row, whatever the output choices are.
    QVERIFY(QFile::exists(work.filePath("Blink.hex")));
    // Every row writes at least one of the two files, so the listing is read when there is one and
    // the assembly file otherwise.
    const QString written = work.filePath(listing ? "Blink.lst" : "Blink.asm");
    std::string text;
    QVERIFY(ReadFileText(written.toStdString(), text));
    // A source line reads ";Blink.c,12 :: <tabs>the line".
    bool shown = QString::fromStdString(text).contains(QRegularExpression(";[^\\n]*Blink\\.c,\\d+ :: \\t\\t\\S"));
    QCOMPARE(shown, sourceLines);
  }

  // Six tools are added, but the table is expected to stop at five and to show the limit once.
  void AtMostFiveTools() {
    UserFolderScope user;
    RecordingPrompt prompt;
    Preferences prefs;
    PreferencesDialog dialog(prefs, prompt);
    for (int i = 0; i < 6; ++i) dialog.AddTool(QString("/usr/bin/tool%1").arg(i));
    QCOMPARE(dialog.ToolTable()->rowCount(), 5);
    QVERIFY(prompt.Saw("Only five tools are currently supported"));
  }

  void TemplatesFileFormat() {
    UserFolderScope user;
    Preferences prefs;
    // The trailing spaces after "}" are expected to be gone in the saved file, while the "\n"
    // inside the code stays a bare line feed.
    prefs.Templates = {{"for", "loop", "for (|;;) {\n}   "}, {"if", "test", "{put your code here|}"}};
    QVERIFY(prefs.Save());
    std::string text;
    QVERIFY(ReadFileText(user.Path().toStdString() + "/AutoComplete.act", text));
    // Each template is written as "[keyword | description]", then the code, then three CRLF line
    // ends.
    QCOMPARE(QString::fromStdString(text),
             QString("[for | loop]\r\nfor (|;;) {\n}\r\n\r\n\r\n[if | test]\r\n{put your code here|}\r\n\r\n\r\n"));
    Preferences back;
    // An empty result from Load is taken as success, and the templates must come back in the order
    // they were saved.
    QVERIFY(back.Load().empty());
    QCOMPARE(back.Templates.size(), size_t(2));
    QCOMPARE(back.Templates[0].KeyWord, std::string("for"));
    QCOMPARE(back.Templates[1].Code, std::string("{put your code here|}"));
  }
};

// Returns a new test object on the heap; the caller owns it.
QObject* MakePreferencesTest() { return new PreferencesTest; }

#include "PreferencesTest.moc"
