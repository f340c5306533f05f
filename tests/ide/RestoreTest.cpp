// What a restart brings back: the window's place and its docks, the pages that were open with a
// project, and the preferences next to the window's own settings in the same file.
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include "IdeTestSupport.h"
#include "ide/CodeEditor.h"
#include "ide/EditorTabs.h"
#include "ide/MainWindow.h"
#include "ide/MessageWindow.h"
#include "ide/PreferencesDialog.h"
#include "ide/ProjectController.h"
#include "ide/ProjectPanel.h"
#include "ide/ReferencePanel.h"
#include "ide/ToolController.h"
#include "project/IniFile.h"
#include "project/Paths.h"

using namespace dedavi;
using namespace dedavi::ide;
using namespace dedavi::ide::test;

namespace {

// Copies the example project into the work folder; the results of the copies are not checked here.
void CopyBlink(const QTemporaryDir& work) {
  QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.c", work.filePath("Blink.c"));
  QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.raz", work.filePath("Blink.raz"));
}

// Changes a copy of the window's current preferences, saves them to disk, then hands them to the
// tool controller so that the running window and a later restart both see them.
void SetPreferences(MainWindow& window, RecordingPrompt& prompt, const std::function<void(Preferences&)>& change) {
  Preferences p = window.CurrentPreferences();
  change(p);
  QVERIFY(p.Save());
  window.Tools()->Apply(p);
}

}  // namespace

class RestoreTest : public QObject {
  Q_OBJECT

 private slots:
  // The window is shown so that its geometry and dock state are real when close() saves them.
  void PlacementAndDocksSurviveARestart() {
    UserFolderScope user;
    {
      RecordingPrompt prompt;
      MainWindow window(prompt);
      window.show();
      window.setGeometry(60, 70, 900, 600);
      window.Messages()->setFloating(true);
      window.Messages()->setGeometry(200, 300, 500, 220);
      window.addDockWidget(Qt::RightDockWidgetArea, window.Panel());
      window.Reference()->raise();
      // Lets pending events run so that the new geometry and dock changes take effect before
      // close() saves them.
      QTest::qWait(20);
      QVERIFY(window.close());
    }
    TIniFile ini(user.Path().toStdString() + "/settings.ini");
    QVERIFY(ini.Load());
    // The stored docking values are expected to be 0 after floating the message window and 2 after
    // docking the panel on the right.
    QCOMPARE(ini.ReadInteger("frmMain", "MWNDDocked", -1), 0);
    QCOMPARE(ini.ReadInteger("frmMain", "CEDocked", -1), 2);
    QCOMPARE(ini.ReadInteger("frmMain", "Width"), 900);

    RecordingPrompt prompt;
    MainWindow window(prompt);
    window.show();
    QTest::qWait(20);
    // normalGeometry is compared, not the frame, so that only the saved size of 900 by 600 is
    // checked.
    QCOMPARE(window.normalGeometry().size(), QSize(900, 600));
    QVERIFY(window.Messages()->isFloating());
    QCOMPARE(window.Messages()->size(), QSize(500, 220));
    QCOMPARE(window.dockWidgetArea(window.Panel()), Qt::RightDockWidgetArea);
    QVERIFY(!window.Panel()->isFloating());
  }

  // Every placement value is out of range or not a number, so the window is expected to open at
  // the default 1100 by 760 with the panel on the left.
  void ImplausiblePlacementKeepsTheDefaults() {
    UserFolderScope user;
    QVERIFY(WriteFileText((user.Path() + "/settings.ini").toStdString(),
                          "[frmMain]\nLeft=-90000\nTop=50000\nWidth=3\nHeight=x\nCEDocked=7\nMWNDDocked=0\n"
                          "MWNDLeft=0\nMWNDTop=0\nMWNDWidth=-5\nMWNDHeight=0\nPC1_API=99\n"));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    window.show();
    QTest::qWait(20);
    QCOMPARE(window.size(), QSize(1100, 760));
    QCOMPARE(window.dockWidgetArea(window.Panel()), Qt::LeftDockWidgetArea);
    QVERIFY(window.Messages()->isFloating());
    // MWNDWidth is -5, yet the floating message window is expected to end up wider than 50 pixels.
    QVERIFY(window.Messages()->width() > 50);
    QVERIFY(window.isVisible());
  }

  void OpenPagesComeBackWithTheProject_data() {
    QTest::addColumn<bool>("restore");
    QTest::newRow("restore all opened files") << true;
    QTest::newRow("main file only") << false;
  }
  // gone.c is deleted between the two sessions, so it must never come back, even when all opened
  // files are restored.
  void OpenPagesComeBackWithTheProject() {
    QFETCH(bool, restore);
    UserFolderScope user;
    QTemporaryDir work;
    CopyBlink(work);
    QString header = work.filePath("extra.h");
    QString gone = work.filePath("gone.c");
    QVERIFY(WriteFileText(header.toStdString(), "#define X 1\n"));
    QVERIFY(WriteFileText(gone.toStdString(), "int g;\n"));
    QString raz = work.filePath("Blink.raz");
    {
      RecordingPrompt prompt;
      MainWindow window(prompt);
      SetPreferences(window, prompt, [restore](Preferences& p) { p.RestoreOpenFiles = restore; });
      QVERIFY(window.OpenFile(raz));
      QVERIFY(window.Editors()->Open(gone));
      QVERIFY(window.Editors()->Open(header));
      // Closing the window is what saves the list of open pages.
      QVERIFY(window.close());
    }
    QVERIFY(QFile::remove(gone));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    QCOMPARE(window.CurrentPreferences().RestoreOpenFiles, restore);
    QVERIFY(window.OpenFile(raz));
    QVERIFY(window.Editors()->Find(work.filePath("Blink.c")));
    QCOMPARE(window.Editors()->Find(header) != nullptr, restore);
    QVERIFY(!window.Editors()->Find(gone));
    // The header was opened last, so it is expected to be the current page again.
    if (restore) QCOMPARE(window.Editors()->Current()->FileName(), header);
    QVERIFY(prompt.Shown.empty());
  }

  // The window's own settings and the preferences share "settings.ini": saving one must not
  // write back an old copy of the other.
  void PreferencesSurviveTheWindowsSave() {
    UserFolderScope user;
    QTemporaryDir work;
    CopyBlink(work);
    {
      RecordingPrompt prompt;
      MainWindow window(prompt);
      QVERIFY(window.OpenFile(work.filePath("Blink.raz")));
      PreferencesDialog dialog(window.CurrentPreferences(), prompt);
      connect(&dialog, &PreferencesDialog::applied, window.Tools(), &ToolController::Apply);
      // Index 5 of the optimization box is expected to come back as OptimizationLevel 5.
      dialog.OptimizationBox()->setCurrentIndex(5);
      QVERIFY(dialog.Apply());
      // Closing the project and then the window both write settings, and the check after the
      // restart shows that neither wrote back the old optimization level.
      window.Projects()->CloseProject();
      QVERIFY(window.close());
    }
    RecordingPrompt prompt;
    MainWindow window(prompt);
    QCOMPARE(window.CurrentPreferences().OptimizationLevel, 5);
  }
};

QObject* MakeRestoreTest() { return new RestoreTest; }

#include "RestoreTest.moc"
