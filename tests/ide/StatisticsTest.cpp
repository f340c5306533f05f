// The statistics window after a real build of the example, and its failure boxes.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "IdeTestSupport.h"
#include "ide/MainWindow.h"
#include "ide/MessageWindow.h"
#include "ide/ProjectController.h"
#include "ide/StatisticsWindow.h"
#include "project/Paths.h"

using namespace dedavi;
using namespace dedavi::ide;
using namespace dedavi::ide::test;

class StatisticsTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsWhatTheBuildReported() {
    UserFolderScope user;
    QTemporaryDir work;
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.c", work.filePath("Blink.c")));
    QVERIFY(QFile::copy(DEDAVI_EXAMPLES "/blink/Blink.raz", work.filePath("Blink.raz")));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    QVERIFY(window.OpenFile(work.filePath("Blink.raz")));
    // The example must build with result 0 so the statistics files exist for the window to read.
    QCOMPARE(window.BuildAndWait(), 0);

    StatisticsWindow stats(prompt);
    window.PrepareStatistics(stats);
    // PrepareStatistics runs first so Reload has a build to read; Reload returns false on failure,
    // as the last test shows.
    QVERIFY(stats.Reload());
    const StatisticsData& data = stats.Data();
    // The same counts as the build's "Used ROM" / "Used RAM" message.
    QString used;
    for (int i = 0; i < window.Messages()->RowCount(); ++i)
      if (window.Messages()->RowAt(i).Number == "101") used = window.Messages()->RowAt(i).Text + window.Messages()->RowAt(i).Unit;
    // Each count is followed by two spaces and "(", so "Used ROM: 12" cannot match a count of 123.
    QVERIFY2(used.startsWith(QString("Used ROM: %1  (").arg(data.UsedRom)), qPrintable(used));
    QVERIFY(used.contains(QString("Used RAM: %1  (").arg(data.UsedRam)));

    int64_t sum = 0;
    bool sawMain = false;
    for (const TProcedureSpan& p : data.Procedures) {
      // Sizes are inclusive spans: First 0x10 and Last 0x1F give 16.
      QCOMPARE(p.Size, static_cast<int64_t>(p.Last - p.First + 1));
      sum += p.Size;
      sawMain = sawMain || p.Name == "main";
    }
    QVERIFY(sawMain);
    // Procedures need not cover every used ROM word, so their sum may fall short of UsedRom but
    // never exceed it.
    QVERIFY(sum <= data.UsedRom);
    QVERIFY(data.RomText.size() > 2);
    QVERIFY(stats.findChild<QPlainTextEdit*>()->toPlainText().startsWith("; ADDRESS\tOPCODE\tASM"));
    QVERIFY(!data.Sfr.empty());
    QVERIFY(!data.Gpr.empty());

    // Choosing a call-tree node fills the details; a name without a function clears them.
    QTreeWidget* calls = stats.CallTree();
    // MatchRecursive finds main at any depth; the first match is used.
    QList<QTreeWidgetItem*> mains = calls->findItems("main", Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY(!mains.isEmpty());
    calls->setCurrentItem(mains.front());
    TFunctionDetails d = data.Details("main");
    QCOMPARE(stats.DetailText("Real Name:"), QString("main"));
    QCOMPARE(stats.DetailText("Size:"), QString::number(d.End - d.Start + 1));
    // Four zero-padded hex digits, upper-cased with a lowercase "0x" prefix restored: Start 0x1a
    // gives "0x001A".
    QVERIFY(stats.DetailText("Start Address:").contains(QString("0x%1").arg(d.Start, 4, 16, QChar('0')).toUpper().replace("0X", "0x")));
    QCOMPARE(stats.DetailText("Max Stack Depth:"), QString::number(data.MaxDepth));
    mains.front()->setText(0, "no_such_function");
    // Clearing and reselecting makes a fresh current-item change; the renamed node matches no
    // function, so the details must empty.
    calls->setCurrentItem(nullptr);
    calls->setCurrentItem(mains.front());
    QCOMPARE(stats.DetailText("Real Name:"), QString());
    QVERIFY(prompt.Shown.empty());
  }

  void CallTreeDepthFromLeadingTabs() {
    QTemporaryDir dir;
    QString table = dir.filePath("t_callertable.txt");
    // Depth counts leading tabs: h has three, so MaxDepth is 3, and all five lines become entries.
    QVERIFY(WriteFileText(table.toStdString(), "main\r\n\tf\r\n\t\tg\r\n\t\t\th\r\ninterrupt\r\n"));
    StatisticsData data;
    data.LoadCallTree(table.toStdString());
    QCOMPARE(data.MaxDepth, 3);
    QCOMPARE(data.CallTree.size(), size_t(5));
    // Loading a missing table empties the earlier tree rather than keeping it.
    data.LoadCallTree(dir.filePath("missing.txt").toStdString());
    QVERIFY(data.CallTree.empty());
  }

  void MissingOrCorruptDebugInformation_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    // The missing row writes no file; the corrupted row writes a few bytes.
    QTest::newRow("missing") << QByteArray() << "is missing).";
    QTest::newRow("corrupted") << QByteArray("TVX\x01\x02") << "is corrupted).";
  }
  void MissingOrCorruptDebugInformation() {
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QString dbg = dir.filePath("p.dbg");
    if (!content.isEmpty()) QVERIFY(WriteFileText(dbg.toStdString(), content.toStdString()));
    RecordingPrompt prompt;
    StatisticsWindow stats(prompt);
    stats.DbgPath = dbg;
    stats.DeviceName = "P16F877A";
    QVERIFY(!stats.Reload());
    QCOMPARE(prompt.Shown.size(), size_t(1));
    // Exactly one message, with the path in quotes followed by the reason.
    QCOMPARE(QString::fromStdString(prompt.Shown[0]), "Could not load statistics ('" + dbg + "' " + why);
  }
};

QObject* MakeStatisticsTest() { return new StatisticsTest; }

#include "StatisticsTest.moc"
