// A user's session with the real main window: a new project, a program with an error, build,
// jump to the error, fix it, build again; and the project files that are broken.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "ide/BuildController.h"
#include "ide/CodeEditor.h"
#include "ide/DeviceCatalog.h"
#include "ide/EditorTabs.h"
#include "IdeTestSupport.h"
#include "ide/MainWindow.h"
#include "ide/MessageWindow.h"
#include "ide/ProjectController.h"
#include "ide/WizardDialog.h"
#include "project/Paths.h"
#include "project/ProjectWizard.h"

using namespace dedavi;
using namespace dedavi::ide;
using namespace dedavi::ide::test;

namespace {

// Finds the message row whose number is `number`; -1 when there is none.
int RowWithNumber(const MessageWindow& messages, const QString& number) {
  for (int i = 0; i < messages.RowCount(); ++i) {
    if (messages.RowAt(i).Number == number) return i;
  }
  return -1;
}

// Takes the first row whose Kind is 0; the session test treats such a row as an error.
int FirstErrorRow(const MessageWindow& messages) {
  for (int i = 0; i < messages.RowCount(); ++i) {
    if (messages.RowAt(i).Kind == 0) return i;
  }
  return -1;
}

// Types text as keys; a line break is the Return key.
void TypeText(QWidget* widget, const QString& text) {
  // Splitting "a\n" gives "a" and an empty piece, so it types "a" and then Return; empty pieces
  // add only the Return key.
  const QStringList lines = text.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) QTest::keyClick(widget, Qt::Key_Return);
    if (!lines[i].isEmpty()) QTest::keyClicks(widget, lines[i]);
  }
}

void DoubleClickRow(MessageWindow& messages, int row) {
  QTreeWidget* table = messages.Table();
  // visualItemRect is empty for a row that is out of view, which is why the caller scrolls the row
  // into view before clicking.
  QTreeWidgetItem* item = table->topLevelItem(row);
  QRect rect = table->visualItemRect(item);
  // A double-click is a press and release followed by the second press.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

}  // namespace

class SessionTest : public QObject {
  Q_OBJECT

 private slots:
  void NewProjectEditBuildFixBuild() {
    UserFolderScope user;
    QTemporaryDir work;
    RecordingPrompt prompt;
    MainWindow window(prompt);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Waits for the catalog's search to end before the project wizard runs.
    window.Catalog()->WaitForSearch();

    // The wizard as a user fills it: name, folder, device, clock, default flags.
    window.Projects()->WizardDialog = [&](TProjectWizard& wizard, IUserPrompt& p) {
      wizard.Name = "Demo";
      wizard.Folder = work.path().toStdString();
      if (!wizard.ChooseDevice(std::string("P16F84A"))) return false;
      wizard.ClockText = "004.000000";
      wizard.Options.CheckDefaults();
      return wizard.Confirm(p);
    };
    QVERIFY(window.Projects()->NewProject());
    const TProjectInfo& project = window.Projects()->Project();
    QCOMPARE(project.DeviceName, std::string("P16F84A"));
    QVERIFY(FileExists(work.filePath("Demo.raz").toStdString()));

    CodeEditor* editor = window.Editors()->Current();
    QVERIFY(editor);
    QVERIFY(editor->FileName().endsWith("Demo.c"));
    editor->setFocus();
    // Line 4 lacks its semicolon.
    TypeText(editor, "void main(void)\n{\nunsigned char a;\na = 1\nPORTB = a;\n}\n");
    QVERIFY(editor->isModified());

    // BuildAndWait is expected to return 1 for the failed build and 0 for a good one.
    QCOMPARE(window.BuildAndWait(), 1);
    int error = FirstErrorRow(*window.Messages());
    QVERIFY2(error >= 0, "no error row after building a program with an error");
    TMessageRowView row = window.Messages()->RowAt(error);
    QCOMPARE(row.Unit, QString("Demo.c"));
    QVERIFY(row.Line == 4 || row.Line == 5);
    // Column 2 of an error row is expected in red; the success row below is expected in green.
    QCOMPARE(window.Messages()->Table()->topLevelItem(error)->foreground(2).color(), QColor(0xFF, 0x00, 0x00));
    QVERIFY(!editor->isModified());  // the build saved it

    // Jump away, then double-click the error: the editor lands on its line.
    editor->setCursorPosition(0, 0);
    window.Messages()->Table()->scrollToItem(window.Messages()->Table()->topLevelItem(error));
    DoubleClickRow(*window.Messages(), error);
    int line = 0;
    int index = 0;
    // QTRY_VERIFY retries while events run, until the double-click has made this editor the
    // current page.
    QTRY_VERIFY(window.Editors()->Current() == editor);
    editor->getCursorPosition(&line, &index);
    // getCursorPosition counts lines from 0, while message rows count from 1.
    QCOMPARE(line + 1, row.Line);
    QCOMPARE(window.Messages()->RowAt(error).LineColumn, QString::number(row.Line) + ":0");

    // Fix it where the caret is (the statement before the reported line when it is the next).
    editor->setCursorPosition(3, editor->text(3).trimmed().size());
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, ";");
    QVERIFY(editor->text(3).contains("a = 1;"));
    QCOMPARE(window.BuildAndWait(), 0);
    // After the fixed build, a row numbered "100" must start with "Success" and a row numbered
    // "101" must also be there.
    int success = RowWithNumber(*window.Messages(), "100");
    QVERIFY(success >= 0);
    QVERIFY(window.Messages()->RowAt(success).Text.startsWith("Success"));
    QCOMPARE(window.Messages()->Table()->topLevelItem(success)->foreground(2).color(), QColor(0x00, 0x80, 0x00));
    QVERIFY(RowWithNumber(*window.Messages(), "101") >= 0);
    QVERIFY(FileExists(work.filePath("Demo.hex").toStdString()));
    QVERIFY(prompt.Shown.empty());
  }

  void WizardDialogCreatesTheProject() {
    UserFolderScope user;
    QTemporaryDir work;
    RecordingPrompt prompt;
    MainWindow window(prompt);
    window.show();
    // The options come from the device's compiled definition, which its first build writes.
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.c", work.filePath("Blink.c")));
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.raz", work.filePath("Blink.raz")));
    QVERIFY(window.OpenFile(work.filePath("Blink.raz")));
    QCOMPARE(window.BuildAndWait(), 0);
    window.Catalog()->WaitForSearch();
    QStringList flagsSeen;
    QString title;
    QString typedName;
    bool okWhileEmpty = true;
    int device = -1;
    // The dialog is modal: act on it from the event loop it runs, and always close it.
    QTimer poll;
    connect(&poll, &QTimer::timeout, &window, [&] {
      auto* dialog = qobject_cast<WizardDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      poll.stop();
      title = dialog->windowTitle();
      dialog->NameBox()->clear();
      dialog->FolderBox()->clear();
      okWhileEmpty = dialog->OkButton()->isEnabled();
      // The typed text is expected to come out as "Wizard_1".
      QTest::keyClicks(dialog->NameBox(), "9Wiz-ard_1");  // a leading digit and "-" are refused
      typedName = dialog->NameBox()->text();
      dialog->FolderBox()->setText(work.path());
      device = dialog->DeviceBox()->findText("P16F877A");
      // If the device is missing, the dialog is rejected so that trigger() returns; the check on
      // device then fails the test.
      if (device < 0) {
        dialog->reject();
        return;
      }
      dialog->DeviceBox()->setCurrentIndex(device);
      dialog->ClockBox()->setText("020.000000");
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "&Default") b->click();
      for (int i = 0; i < dialog->FlagList()->count(); ++i)
        if (dialog->FlagList()->item(i)->checkState() == Qt::Checked) flagsSeen << dialog->FlagList()->item(i)->text();
      dialog->OkButton()->click();
      // If OK left the dialog open, it is rejected so that the test does not hang in the modal
      // loop.
      if (dialog->isVisible()) dialog->reject();
    });
    poll.start(10);
    window.Action("actNewProject")->trigger();
    QCOMPARE(title, QString("New Project"));
    QCOMPARE(typedName, QString("Wizard_1"));
    QVERIFY(device > 0);
    QVERIFY(!okWhileEmpty);
    QVERIFY(!flagsSeen.isEmpty());
    const TProjectInfo& project = window.Projects()->Project();
    QCOMPARE(project.ProjectName, std::string("Wizard_1"));
    QCOMPARE(project.DeviceName, std::string("P16F877A"));
    QCOMPARE(project.DeviceClock, 20.0);
    // The project is expected to store exactly as many flags as were checked after pressing
    // "&Default".
    QCOMPARE(project.DeviceFlags.size(), static_cast<size_t>(flagsSeen.size()));
    QVERIFY(FileExists(work.filePath("Wizard_1.raz").toStdString()));
    QVERIFY(window.Editors()->Find(work.filePath("Wizard_1.c")));
  }

  // trigger() is expected to return while the build still runs, with "started" emitted exactly
  // once.
  void BuildKeepsTheWindowResponsive() {
    UserFolderScope user;
    QTemporaryDir work;
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.c", work.filePath("Blink.c")));
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.raz", work.filePath("Blink.raz")));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    QVERIFY(window.OpenFile(work.filePath("Blink.raz")));
    QSignalSpy started(window.Builds(), &BuildController::started);
    window.Action("actBuild")->trigger();
    QCOMPARE(started.count(), 1);
    QVERIFY(window.Builds()->IsBuilding());
    // While it runs, the command is off and a second request does nothing.
    QVERIFY(!window.Action("actBuild")->isEnabled());
    // Start returns false while a build is running.
    QVERIFY(!window.Builds()->Start(false));
    QCOMPARE(window.Builds()->WaitForFinished(), 0);
    QVERIFY(window.Action("actBuild")->isEnabled());
  }

  // An empty message column means that no particular message is looked for in that row.
  void BrokenFilesGiveAMessageAndLoseNothing_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("clock that is no number")
        << "Bad.raz" << QByteArray("[DeviceName]\nValue=P16F84A\n[DeviceClock]\nValue=fast\n") << "Error opening \"";
    QTest::newRow("missing project") << "Missing.raz" << QByteArray() << "was not found.";
    // The length 10 is given because the bytes start with a NUL, which would otherwise end the
    // text at once.
    QTest::newRow("binary garbage") << "Junk.raz" << QByteArray("\x00\x01\xFF[[[\n=\n", 10) << "";
    QTest::newRow("source that is a folder") << "Folder.c" << QByteArray() << "Cannot open file";
  }
  void BrokenFilesGiveAMessageAndLoseNothing() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    UserFolderScope user;
    QTemporaryDir work;
    QString path = work.filePath(file);
    // The folder row creates a directory with the file's name, and the missing-project row writes
    // nothing at all.
    if (file == "Folder.c") {
      QVERIFY(QDir(work.path()).mkdir(file));
    } else if (!content.isEmpty()) {
      QVERIFY(WriteFileText(path.toStdString(), content.toStdString()));
    }
    RecordingPrompt prompt;
    MainWindow window(prompt);
    window.show();
    // An unsaved page survives whatever the broken file does.
    CodeEditor* keep = window.Editors()->OpenNew(work.filePath("keep.c"));
    keep->setText("int kept;");
    if (file == "Folder.c") {
      QVERIFY(!window.Editors()->Open(path));
    } else {
      window.OpenFile(path);
    }
    // On failure, the first message shown is reported, or "no message" when none was shown.
    if (!message.isEmpty()) QVERIFY2(prompt.Saw(message.toStdString()), prompt.Shown.empty() ? "no message" : prompt.Shown.front().c_str());
    QVERIFY(window.isVisible());
    QVERIFY(window.Editors()->Find(work.filePath("keep.c")));
    QCOMPARE(keep->text(), QString("int kept;"));
  }
};

QObject* MakeSessionTest() { return new SessionTest; }

#include "SessionTest.moc"
