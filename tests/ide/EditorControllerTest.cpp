// The file and editor-page commands on the real window: a file another program changed, under
// each reload choice, and "Save As" moving the page to its new file.
#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "IdeTestSupport.h"
#include "ide/CodeEditor.h"
#include "ide/EditorController.h"
#include "ide/EditorTabs.h"
#include "ide/MainWindow.h"
#include "ide/ToolController.h"
#include "project/Paths.h"

using namespace dedavi;
using namespace dedavi::ide;
using namespace dedavi::ide::test;

// Registers TReloadPolicy so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(dedavi::ide::TReloadPolicy)

class EditorControllerTest : public QObject {
  Q_OBJECT

 private slots:
  // Columns: the policy, whether the page holds unsaved edits, the prompt answer queued (with -1
  // meaning no question is expected), and whether the page should end up showing the disk text.
  void FileChangedByAnotherProgram_data() {
    QTest::addColumn<TReloadPolicy>("policy");
    QTest::addColumn<bool>("editedHere");
    QTest::addColumn<int>("answer");  // -1: no question expected
    QTest::addColumn<bool>("reloaded");
    QTest::newRow("ask, yes") << TReloadPolicy::Ask << false << int(TPromptAnswer::Yes) << true;
    QTest::newRow("ask, no") << TReloadPolicy::Ask << false << int(TPromptAnswer::No) << false;
    QTest::newRow("always") << TReloadPolicy::Always << false << -1 << true;
    // Unsaved edits are not thrown away without a question.
    QTest::newRow("always, edited here, no") << TReloadPolicy::Always << true << int(TPromptAnswer::No) << false;
    QTest::newRow("always, edited here, yes") << TReloadPolicy::Always << true << int(TPromptAnswer::Yes) << true;
    QTest::newRow("never") << TReloadPolicy::Never << false << -1 << false;
  }
  // Sets the policy through the preferences and opens the file. It then changes the file on disk
  // and checks the question count, the page text, and the caret line after a reload.
  void FileChangedByAnotherProgram() {
    QFETCH(TReloadPolicy, policy);
    QFETCH(bool, editedHere);
    QFETCH(int, answer);
    QFETCH(bool, reloaded);
    UserFolderScope user;
    QTemporaryDir work;
    QString file = work.filePath("a.c");
    QVERIFY(WriteFileText(file.toStdString(), "int a;\nint b;\nint c;\n"));
    RecordingPrompt prompt;
    // An answer is queued only for rows that expect a question.
    if (answer >= 0) prompt.Answers.push_back(TPromptAnswer(answer));
    MainWindow window(prompt);
    // Chosen in the preferences, as the user does.
    Preferences prefs = window.CurrentPreferences();
    // Maps the policy enum onto the preference constants, and then Tools()->Apply carries it to
    // the editing side.
    prefs.SetReloadPolicy(policy == TReloadPolicy::Always ? ofReloadAlways
                          : policy == TReloadPolicy::Never ? ofReloadNever
                                                           : ofReloadAsk);
    window.Tools()->Apply(prefs);
    CodeEditor* editor = window.Editors()->Open(file);
    QVERIFY(editor);
    editor->setCursorPosition(2, 0);
    // The insertion marks the page modified, which makes the Always policy ask first.
    if (editedHere) editor->insert(QStringLiteral("// mine\n"));
    QString before = editor->text();

    // Our own save is no change by another program.
    if (!editedHere) {
      // Saving from the page itself must not be reported as an outside change by the next check.
      QVERIFY(window.Editors()->SaveEditor(editor));
      window.Editing()->CheckChangedFiles();
      QVERIFY(prompt.Shown.empty());
    }
    // Adds a fourth line, standing in for the other program's write.
    QVERIFY(WriteFileText(file.toStdString(), "int a;\nint b;\nint c;\nint d;\n"));
    window.Editing()->CheckChangedFiles();
    QCOMPARE(prompt.Shown.size(), size_t(answer >= 0 ? 1 : 0));
    QCOMPARE(editor->text(), reloaded ? QString("int a;\nint b;\nint c;\nint d;\n") : before);
    if (reloaded) {
      QVERIFY(!editor->isModified());
      int line = 0, index = 0;
      editor->getCursorPosition(&line, &index);
      QCOMPARE(line, 2);
    }
    // One question per change.
    window.Editing()->CheckChangedFiles();
    QCOMPARE(prompt.Shown.size(), size_t(answer >= 0 ? 1 : 0));
  }

  // No manual check is made here: QTRY_COMPARE keeps polling until the file watcher's notice
  // reloads the page.
  void WatcherNoticesTheChange() {
    UserFolderScope user;
    QTemporaryDir work;
    QString file = work.filePath("w.c");
    QVERIFY(WriteFileText(file.toStdString(), "int a;\n"));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    // Set directly on the controller, skipping the preferences.
    window.Editing()->ReloadPolicy = TReloadPolicy::Always;
    CodeEditor* editor = window.Editors()->Open(file);
    // Replaced by rename, as many editors save.
    QVERIFY(WriteFileText(work.filePath("w.tmp").toStdString(), "int changed;\n"));
    // Remove then rename replaces the file, so the watched path disappears briefly. The later
    // in-place write checks that the path is still watched afterwards.
    QVERIFY(QFile::remove(file));
    QVERIFY(QFile::rename(work.filePath("w.tmp"), file));
    QTRY_COMPARE(editor->text(), QString("int changed;\n"));
    QVERIFY(WriteFileText(file.toStdString(), "int again;\n"));
    QTRY_COMPARE(editor->text(), QString("int again;\n"));
  }

  void SaveAsMovesThePage() {
    UserFolderScope user;
    QTemporaryDir work;
    QString file = work.filePath("old.c");
    QVERIFY(WriteFileText(file.toStdString(), "int a;\n"));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    CodeEditor* editor = window.Editors()->Open(file);
    // Inserted at the caret, which is at 0, so the new line comes first in the saved file.
    editor->insert(QStringLiteral("// x\n"));
    QVERIFY(window.Editing()->SaveCurrentAs(work.filePath("new.c")));
    QCOMPARE(editor->FileName(), work.filePath("new.c"));
    QCOMPARE(window.Editors()->tabText(window.Editors()->indexOf(editor)), QString("new.c"));
    QVERIFY(window.windowTitle().contains("new.c"));
    std::string text;
    QVERIFY(ReadFileText(work.filePath("new.c").toStdString(), text));
    QCOMPARE(text, std::string("// x\nint a;\n"));
    // Saving into a missing folder fails and reports an error. The page stays bound to new.c.
    QVERIFY(!window.Editing()->SaveCurrentAs(work.filePath("no/such/folder/x.c")));
    QVERIFY(prompt.Saw("Error writing to"));
    QCOMPARE(editor->FileName(), work.filePath("new.c"));
  }
};

// Returns a new heap object that the caller owns.
QObject* MakeEditorControllerTest() { return new EditorControllerTest; }

#include "EditorControllerTest.moc"
