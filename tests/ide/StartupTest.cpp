// Start-up: settings and recent lists read back, the device list, a second start handing over
// its files, and the program itself drawing under a display server.
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <set>

#include "IdeTestSupport.h"
#include "ide/DeviceCatalog.h"
#include "ide/EditorTabs.h"
#include "ide/IdeSettings.h"
#include "ide/MainWindow.h"
#include "ide/SingleInstance.h"
#include "ide/StartupSplash.h"
#include "project/Paths.h"
#include "project/ProgramFolder.h"

using namespace dedavi;
using namespace dedavi::ide;
using namespace dedavi::ide::test;

namespace {

// Returns the action texts, '&' markers included, of the first menu whose title matches exactly,
// or an empty list when no menu has that title.
QStringList MenuTexts(MainWindow& window, const QString& title) {
  for (QMenu* menu : window.findChildren<QMenu*>()) {
    if (menu->title() == title) {
      QStringList texts;
      for (QAction* a : menu->actions()) texts << a->text();
      return texts;
    }
  }
  return {};
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  // A name comes from a ".c" file's base name in upper case; another extension or a helper file
  // yields an empty name.
  void DeviceNamesFromDefinitionFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("device");
    QTest::newRow("lower case") << "/x/Defs/p16f84a.c" << "P16F84A";
    QTest::newRow("upper case") << "/x/Defs/P18F452.C" << "P18F452";
    QTest::newRow("memory map") << "/x/Defs/P16F84A.tlk" << "";
    QTest::newRow("definition helper") << "/x/Defs/common_defs.c" << "";
  }
  void DeviceNamesFromDefinitionFiles() {
    QFETCH(QString, file);
    QFETCH(QString, device);
    QCOMPARE(QString::fromStdString(DeviceNameOfFile(file.toStdString())), device);
  }

  void DeviceListHoldsEveryDefinitionRecentFirst() {
    // With no devices found the arranged list is empty, even when recent names are given: no lone
    // separator.
    QCOMPARE(ArrangeDeviceList({}, {"P16F84A"}), std::vector<std::string>{});
    UserFolderScope user;
    DeviceCatalog catalog;
    // WaitForSearch blocks until the scan StartSearch began has ended, so Found is complete before
    // it is compared.
    catalog.StartSearch(QString::fromStdString(ProgramFolder() + "Defs"));
    catalog.WaitForSearch();
    std::set<std::string> expected;
    // The expectation is built independently: each "*.c" file name minus its two-character
    // extension, upper-cased; QDir::Files lists only this folder, not subfolders.
    for (const QString& f : QDir(QString::fromStdString(ProgramFolder() + "Defs")).entryList({"*.c"}, QDir::Files))
      expected.insert(f.chopped(2).toUpper().toStdString());
    // Ensures the definitions folder is actually populated, so equal empty sets cannot pass.
    QVERIFY(expected.size() > 10);
    std::set<std::string> found(catalog.Found().begin(), catalog.Found().end());
    QCOMPARE(found, expected);
    // Recent names match regardless of case ("p16f84a" gives "P16F84A"), and an unknown one
    // ("NOSUCHCHIP") is dropped; the recent ones come first, then the separator, then every found
    // device, so the size is found + 2 + 1.
    std::vector<std::string> list = ArrangeDeviceList(catalog.Found(), {"P16F877A", "p16f84a", "NOSUCHCHIP"});
    QCOMPARE(list[0], std::string("P16F877A"));
    QCOMPARE(list[1], std::string("P16F84A"));
    QCOMPARE(list[2], std::string(kDeviceSeparator));
    QCOMPARE(list.size(), expected.size() + 3);
  }

  void SplashNamesEachDefinitionFile() {
    QTemporaryDir defs;
    QVERIFY(QDir(defs.path()).mkpath("sub"));
    // Two definitions (one in a subfolder), a helper and a memory map; only the two definitions
    // should be announced and found.
    for (const char* f : {"p16f84a.c", "sub/P18F452.c", "common_defs.c", "P16F84A.tlk"})
      QVERIFY(WriteFileText(defs.filePath(f).toStdString(), ""));
    QTemporaryDir empty;
    // The same steps run on a folder with no files, where the splash must still finish and
    // announce nothing.
    for (const QString& folder : {defs.path(), empty.path()}) {
      DeviceCatalog catalog;
      catalog.StartSearch(folder);
      StartupSplash splash(catalog);
      QSignalSpy done(&splash, &StartupSplash::done);
      QStringList shown;
      connect(&splash, &StartupSplash::loadingShown, this, [&shown](const QString& m) { shown << m; });
      splash.show();
      // QTRY keeps the event loop running until done has fired once; by then the splash has hidden
      // itself.
      QTRY_COMPARE(done.count(), 1);
      QVERIFY(!splash.isVisible());
      // Sorted because search order is not fixed; the sort is case-sensitive, so "P18F452.c" sorts
      // before "p16f84a.c".
      shown.sort();
      if (folder == defs.path()) {
        QCOMPARE(shown, QStringList({"Loading: P18F452.c...", "Loading: p16f84a.c..."}));
        QCOMPARE(catalog.Found(), std::vector<std::string>({"P16F84A", "P18F452"}));
      } else {
        QVERIFY(shown.isEmpty());
        QVERIFY(catalog.Found().empty());
      }
      // A short wait followed by the same count check catches a second, late emission of done.
      QTest::qWait(20);
      QCOMPARE(done.count(), 1);
    }
  }

  // Only the existing file of two opens, once the device list is complete, without a message.
  void StartUpOpensTheArgumentsAfterTheSplash() {
    UserFolderScope user;
    QTemporaryDir work;
    QString file = work.filePath("there.c");
    QVERIFY(WriteFileText(file.toStdString(), "int x;\n"));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    size_t foundWhileHidden = 0;
    size_t foundWhileShown = 0;
    // Each deviceFound emission is counted by whether the window was already visible; all of them
    // must arrive while it is still hidden.
    connect(window.Catalog(), &DeviceCatalog::deviceFound, this,
            [&] { ++(window.isVisible() ? foundWhileShown : foundWhileHidden); });
    // One existing and one missing file: only the first may open, and the missing one must raise
    // no message.
    window.StartUp({file, work.filePath("missing.c")});
    QTRY_VERIFY(window.isVisible());
    QCOMPARE(foundWhileHidden, window.Catalog()->Found().size());
    QCOMPARE(foundWhileShown, size_t(0));
    // The splash may already be deleted or merely hidden; either is accepted.
    QVERIFY(window.Splash() == nullptr || !window.Splash()->isVisible());
    QVERIFY(!window.Catalog()->IsSearching());
    QCOMPARE(window.Editors()->count(), 1);
    QVERIFY(window.Editors()->Find(file) != nullptr);
    QVERIFY(prompt.Shown.empty());
    auto* box = window.findChild<QComboBox*>("DeviceBox");
    // The device box holds every found device plus one more entry.
    QCOMPARE(size_t(box->count()), window.Catalog()->Found().size() + 1);
  }

  void LastProjectReopensOnlyWhenChosen_data() {
    QTest::addColumn<bool>("restore");
    QTest::newRow("restore last opened project") << true;
    QTest::newRow("start empty") << false;
  }
  void LastProjectReopensOnlyWhenChosen() {
    QFETCH(bool, restore);
    UserFolderScope user;
    QTemporaryDir work;
    // DEDAVI_EXAMPLES is a string literal, joined to the path by literal concatenation.
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.c", work.filePath("Blink.c")));
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.raz", work.filePath("Blink.raz")));
    // The settings file is written before the window is built, so it sees Last_Project and
    // RestoreLastProject set to "1" or "0".
    QVERIFY(WriteFileText((user.Path() + "/settings.ini").toStdString(),
                          "[frmMain]\nLast_Project=" + work.filePath("Blink.raz").toStdString() +
                              "\n[frmOptionsDlg]\nRestoreLastProject=" + (restore ? "1" : "0") + "\n"));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    window.StartUp({});
    QTRY_VERIFY(window.isVisible());
    // Blink.c being open shows the project was reloaded, which must happen only when restore is
    // set.
    QCOMPARE(window.Editors()->Find(work.filePath("Blink.c")) != nullptr, restore);
  }

  void RecentListsAndLastProjectSurviveARestart() {
    UserFolderScope user;
    QTemporaryDir work;
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.c", work.filePath("Blink.c")));
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.raz", work.filePath("Blink.raz")));
    // An absolute path, so it compares equal to the entry stored in the recent list.
    QString raz = QDir(work.path()).absoluteFilePath("Blink.raz");
    {
      RecordingPrompt prompt;
      // The first window is closed and destroyed at the end of this block, and that must leave the
      // recent lists on disk for the second window to read.
      MainWindow first(prompt);
      QVERIFY(first.OpenFile(raz));
      first.close();
    }
    RecordingPrompt prompt;
    MainWindow second(prompt);
    // Exactly one recent project, shown with the "&1: " mnemonic prefix.
    QCOMPARE(MenuTexts(second, "Recent &Projects"), QStringList{"&1: " + raz});
    QVERIFY(MenuTexts(second, "Recent &Files").join("|").contains("Blink.c"));
    // Started without arguments: the last project opens again.
    second.OpenArguments({}, true);
    QVERIFY(second.Editors()->Find(work.filePath("Blink.c")) != nullptr);
  }

  void SettingsWithGarbageGiveAMessageAndDefaults() {
    UserFolderScope user;
    // The explicit length of 20 keeps the embedded NUL and the bytes after it; a plain C string
    // would end at the first byte.
    QVERIFY(WriteFileText((user.Path() + "/settings.ini").toStdString(), std::string("\x00\xFF\x01garbage\n[frmMain\n", 20)));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    window.show();
    // Unreadable settings give a message, yet the window still appears with its commands enabled.
    QVERIFY(!prompt.Shown.empty());
    QVERIFY(window.isVisible());
    QVERIFY(window.Action("actNewProject")->isEnabled());
  }

  void SecondStartHandsItsFilesToTheFirst() {
    QTemporaryDir work;
    QString file = work.filePath("other.c");
    QVERIFY(WriteFileText(file.toStdString(), "int x;\n"));
    // The process id in the key keeps concurrent test runs on separate channels.
    QString key = QStringLiteral("dedavi-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(key);
    // The first instance must be listening before the second hands over, since HandOver sends to
    // it.
    QVERIFY(first.Listen());
    UserFolderScope user;
    RecordingPrompt prompt;
    MainWindow window(prompt);
    connect(&first, &SingleInstance::argumentsReceived, &window,
            [&window](const QStringList& args) { window.OpenArguments(args, false); });
    // The second start runs as its own process in real life; the channel is the same.
    SingleInstance second(key);
    QVERIFY(second.HandOver({file, work.filePath("missing.c")}));
    // Delivery is asynchronous, so QTRY runs the event loop until the file opens.
    QTRY_VERIFY(window.Editors()->Find(file) != nullptr);
    QCOMPARE(window.Editors()->count(), 1);
    QVERIFY(prompt.Shown.empty());
    // HandOver returns false when nobody listens on the key.
    QVERIFY(!SingleInstance(key + "-nobody").HandOver({file}, 100));
  }

  void ScreenshotUnderADisplayServerIsNotBlank() {
    QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    // The test is skipped when xvfb-run is not on the search path.
    if (xvfb.isEmpty()) QSKIP("xvfb-run is not installed (scripts/install-deps.sh installs it)");
    UserFolderScope user;
    QTemporaryDir work;
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.c", work.filePath("Blink.c")));
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.raz", work.filePath("Blink.raz")));
    QString image = work.filePath("shot.png");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Dropping QT_QPA_PLATFORM and DISPLAY keeps the child from inheriting another platform plugin
    // or display, so it draws on the virtual X server that xvfb-run starts.
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    process.setProcessEnvironment(env);
    // "-a" picks a free server number and "-s" hands the server a 1400x900 screen at 24-bit depth;
    // the program opens the project and writes its screenshot to image.
    process.start(xvfb, {"-a", "-s", "-screen 0 1400x900x24", DEDAVI_GUI, "--screenshot", image, work.filePath("Blink.raz")});
    // Allows up to 240000 ms, four minutes, for start, build and screenshot.
    QVERIFY(process.waitForFinished(240000));
    // On a non-zero exit the child's standard error becomes the failure message.
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QImage shot(image);
    QVERIFY(!shot.isNull());
    QVERIFY(shot.width() >= 800 && shot.height() >= 500);
    std::set<QRgb> colours;
    // Samples every 7th pixel in both directions; more than 20 distinct colours shows real drawing
    // rather than a flat fill.
    for (int y = 0; y < shot.height(); y += 7)
      for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
    QVERIFY2(colours.size() > 20, "the screenshot is (nearly) one colour");
    // The success row is drawn in green somewhere.
    bool green = false;
    // Full scan, stopping at the first pixel exactly equal to qRgb(0, 0x80, 0).
    for (int y = 0; y < shot.height() && !green; ++y)
      for (int x = 0; x < shot.width() && !green; ++x) green = shot.pixel(x, y) == qRgb(0x00, 0x80, 0x00);
    QVERIFY(green);
  }
};

QObject* MakeStartupTest() { return new StartupTest; }

#include "StartupTest.moc"
