// Programs started from the window: the tools T1..T5, the programmer and the programs beside the
// environment. Each gets an argument vector, never a shell; a missing one gives a message.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "IdeTestSupport.h"
#include "ide/CodeEditor.h"
#include "ide/EditorTabs.h"
#include "ide/ExternalPrograms.h"
#include "ide/MainWindow.h"
#include "ide/PreferencesDialog.h"
#include "ide/ProjectController.h"
#include "ide/ToolController.h"
#include "project/Paths.h"

using namespace dedavi;
using namespace dedavi::ide;
using namespace dedavi::ide::test;

namespace {

// A program that writes its arguments, one a line, to `<itself>.args`.
QString ArgumentRecorder(const QTemporaryDir& dir, const QString& name) {
  // Writes a sh script that prints each argument it receives on its own line into a file named
  // after itself plus ".args". The script is then made executable for its owner so it can be
  // started directly.
  QString path = dir.filePath(name);
  WriteFileText(path.toStdString(), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
  return path;
}

// Returns "<not run>" while the .args file is absent, so QTRY_COMPARE keeps polling until the
// program has run. Splitting on the final break leaves an empty last item, which is dropped, so a
// run with no arguments yields an empty list.
QStringList RecordedArguments(const QString& program) {
  std::string text;
  if (!ReadFileText((program + ".args").toStdString(), text)) return {"<not run>"};
  QStringList lines = QString::fromStdString(text).split(u'\n');
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

class ExternalProgramsTest : public QObject {
  Q_OBJECT

 private slots:
  // The argument template mixes a quoted placeholder, a word placeholder, a shell separator and an
  // environment variable. The quotes keep "my file.c" as one argument. The caret at column 6 lies
  // inside PORTB, and the ";" written right after %WORD_AT_CURSOR stays as literal text. "touch"
  // and "$HOME" arrive unexpanded, and the marker file is missing because no shell ran touch.
  void ToolGetsItsArgumentsWithoutAShell() {
    UserFolderScope user;
    QTemporaryDir dir;
    QString tool = ArgumentRecorder(dir, "tool");
    QString marker = dir.filePath("shell-ran");
    QString source = dir.filePath("my file.c");
    QVERIFY(WriteFileText(source.toStdString(), "int PORTB;\n"));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    Preferences prefs = window.CurrentPreferences();
    prefs.Tools = {{tool.toStdString(), "\"%UNIT_FILE_NAME\" -w %WORD_AT_CURSOR; touch " + marker.toStdString() + " $HOME", "Mine", ""}};
    window.Tools()->Apply(prefs);
    CodeEditor* editor = window.Editors()->Open(source);
    editor->setCursorPosition(0, 6);
    window.Action("actTool1")->trigger();
    QTRY_COMPARE(RecordedArguments(tool), QStringList({source, "-w", "PORTB;", "touch", marker, "$HOME"}));
    QVERIFY(!QFile::exists(marker));
    QVERIFY(prompt.Shown.empty());
  }

  // named is the text the single message must contain: an absolute path, a bare name to look up in
  // PATH, or the caption of a program installed beside the environment.
  void MissingProgramsGiveAMessage_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("named");
    QTest::newRow("tool") << "actTool1" << "/no/such/tool";
    QTest::newRow("tool in PATH") << "actTool1" << "no-such-tool-anywhere";
    QTest::newRow("external program") << "actExternalHidTerminal" << "HID Terminal";
    QTest::newRow("programmer") << "actProgrammer" << "/no/such/programmer";
  }
  // A name that starts with "/" or holds no space becomes the first tool's path, while a caption
  // such as "HID Terminal" leaves that path empty. A HEX file is written so the programmer action
  // has a file to send. Messages from opening the project are cleared first so exactly one new
  // message is counted.
  void MissingProgramsGiveAMessage() {
    QFETCH(QString, action);
    QFETCH(QString, named);
    UserFolderScope user;
    QTemporaryDir work;
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.c", work.filePath("Blink.c")));
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.raz", work.filePath("Blink.raz")));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    QVERIFY(window.OpenFile(work.filePath("Blink.raz")));
    QVERIFY(WriteFileText(work.filePath("Blink.hex").toStdString(), ":00000001FF\n"));
    Preferences prefs = window.CurrentPreferences();
    prefs.Tools = {{named.startsWith("/") || !named.contains(' ') ? named.toStdString() : "", "", "", ""}};
    prefs.ToolsProgrammerPath = "/no/such/programmer";
    window.Tools()->Apply(prefs);
    prompt.Shown.clear();
    window.Action(action)->trigger();
    QCOMPARE(prompt.Shown.size(), size_t(1));
    QVERIFY2(prompt.Saw(named.toStdString()), prompt.Shown.front().c_str());
    QVERIFY(prompt.Saw("was not found"));
  }

  // Before any build, StartProgrammer refuses with a message and the recorder never runs. After
  // actBuildProgram the recorder receives the fixed flags, the project's HEX file name and the
  // device name. The expected path is taken from the project's HexFileName, so it follows wherever
  // the project puts that file.
  void ProgrammerArgumentsAndTheHexFile() {
    UserFolderScope user;
    QTemporaryDir work;
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.c", work.filePath("Blink.c")));
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.raz", work.filePath("Blink.raz")));
    QString programmer = ArgumentRecorder(work, "programmer");
    RecordingPrompt prompt;
    MainWindow window(prompt);
    QVERIFY(window.OpenFile(work.filePath("Blink.raz")));
    Preferences prefs = window.CurrentPreferences();
    prefs.ProgrammerPath = programmer.toStdString();
    window.Tools()->Apply(prefs);
    QString hex = QString::fromStdString(window.Projects()->Project().HexFileName);
    // Nothing built yet: nothing to program.
    prompt.Shown.clear();
    QVERIFY(!window.Tools()->StartProgrammer());
    QVERIFY(prompt.Saw("build the project first"));
    QVERIFY(!QFile::exists(programmer + ".args"));
    prompt.Shown.clear();
    window.Action("actBuildProgram")->trigger();
    QVERIFY2(prompt.Shown.empty(), prompt.Shown.empty() ? "" : prompt.Shown.front().c_str());
    QTRY_COMPARE(RecordedArguments(programmer), QStringList({"-w", "-Q", "-f", hex, "-p", "PIC16F877A"}));
  }

  // Every entry of kExternalPrograms must appear by caption in the &Tools menu. The dialog's
  // applied signal is connected to ToolController::Apply, so the dialog's Apply pushes the new
  // path into the running window. The recorder's file name contains a space, which must survive as
  // part of the program path.
  void ExternalProgramsFromTheMenuAndThePreferences() {
    UserFolderScope user;
    QTemporaryDir dir;
    RecordingPrompt prompt;
    MainWindow window(prompt);
    QStringList captions;
    for (QMenu* menu : window.findChildren<QMenu*>())
      if (menu->title() == "&Tools")
        for (QAction* a : menu->actions()) captions << a->text();
    for (const TExternalProgram& program : kExternalPrograms) QVERIFY(captions.contains(program.Caption));
    QVERIFY(captions.contains("&Programmer"));

    QString terminal = ArgumentRecorder(dir, "udp terminal");
    {
      PreferencesDialog dialog(window.CurrentPreferences(), prompt);
      connect(&dialog, &PreferencesDialog::applied, window.Tools(), &ToolController::Apply);
      dialog.ProgramPathBox(2)->setText(terminal);
      QVERIFY(dialog.Apply());
    }
    window.Action("actExternalUdpTerminal")->trigger();
    // An empty list means the program started with no arguments; a program that never started
    // would give "<not run>" instead.
    QTRY_COMPARE(RecordedArguments(terminal), QStringList());
    QVERIFY(prompt.Shown.empty());
    // The path is kept in the settings; an emptied box goes back to the default.
    RecordingPrompt again;
    MainWindow restarted(again);
    QCOMPARE(QString::fromStdString(restarted.CurrentPreferences().ProgramPath(2)), terminal);
    PreferencesDialog dialog(restarted.CurrentPreferences(), again);
    dialog.ProgramPathBox(2)->clear();
    QVERIFY(dialog.Apply());
    QVERIFY(QString::fromStdString(dialog.Edited().ProgramPath(2)).endsWith("Tools/UDP Terminal/udpterminal"));
  }
};

QObject* MakeExternalProgramsTest() { return new ExternalProgramsTest; }

#include "ExternalProgramsTest.moc"
