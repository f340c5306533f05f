// The seven-segment decoder clicked as a user clicks it, and the ASCII chart's cells, hints and
// copies.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "ide/IdeTestSupport.h"
#include "ide/MainWindow.h"
#include "tools/AsciiChart.h"
#include "tools/AsciiCodes.h"
#include "tools/SevenSegmentDecoder.h"

using namespace dedavi::tools;

// Qt Test slots for the seven-segment decoder, the ASCII name and number helpers, the ASCII
// chart's table and the main window's tools menu; each slot builds its own widgets.
class ConverterTest : public QObject {
  Q_OBJECT

 private slots:
  void SegmentsGiveTheBytesForBothDisplays_data() {
    QTest::addColumn<QList<int>>("segments");
    QTest::addColumn<QString>("cathode");
    QTest::addColumn<QString>("anode");
    QTest::addColumn<QString>("cathodeHex");
    QTest::addColumn<QString>("anodeHex");
    // In every row the anode byte is the cathode byte's complement: 0 and 255 here, 7 and 248
    // below, and so on.
    QTest::newRow("nothing lit") << QList<int>{} << "0" << "255" << "$00" << "$FF";
    // Segment n is bit n of the cathode byte: segments 0, 1 and 2 give 1 + 2 + 4 = 7.
    QTest::newRow("a 7") << QList<int>{0, 1, 2} << "7" << "248" << "$07" << "$F8";
    QTest::newRow("an 8") << QList<int>{0, 1, 2, 3, 4, 5, 6} << "127" << "128" << "$7F" << "$80";
    // The point is segment 7, bit 7: 2 + 4 + 128 = 134, and 255 - 134 = 121, $79.
    QTest::newRow("a 1 and the point") << QList<int>{1, 2, 7} << "134" << "121" << "$86" << "$79";
    QTest::newRow("upper left alone") << QList<int>{5} << "32" << "223" << "$20" << "$DF";
    // Segments 4 and 6 give 16 + 64 = 80, and 255 - 80 = 175, $AF.
    QTest::newRow("lower left and middle") << QList<int>{4, 6} << "80" << "175" << "$50" << "$AF";
    // A second click on the point clears it again, so only segment 0 stays lit and the byte is 1.
    QTest::newRow("point twice") << QList<int>{0, 7, 7} << "1" << "254" << "$01" << "$FE";
  }

  // The decoder is sized, shown and exposed before any clicks, because SegmentCentre depends on
  // the laid-out geometry.
  void SegmentsGiveTheBytesForBothDisplays() {
    QFETCH(QList<int>, segments);
    SevenSegmentDecoder decoder;
    decoder.resize(320, 220);
    decoder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&decoder));
    SevenSegmentDigit* digit = decoder.Digit();
    // Clicked where the user sees each segment, so the drawing and the bits agree.
    for (int s : segments) {
      // The hit test must map each centre back to its own segment before the click, so a failure
      // here points at the geometry rather than at the bits.
      QCOMPARE(digit->SegmentAt(digit->SegmentCentre(s)), s);
      QTest::mouseClick(digit, Qt::LeftButton, {}, digit->SegmentCentre(s));
    }
    QTEST(decoder.CommonCathode()->text(), "cathode");
    QTEST(decoder.CommonAnode()->text(), "anode");
    // Hex mode changes both fields to a dollar sign and two upper-case digits.
    decoder.HexMode()->click();
    QTEST(decoder.CommonCathode()->text(), "cathodeHex");
    QTEST(decoder.CommonAnode()->text(), "anodeHex");
  }

  void ClickBesideTheSegmentsChangesNothing() {
    SevenSegmentDecoder decoder;
    decoder.resize(320, 220);
    decoder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&decoder));
    SevenSegmentDigit* digit = decoder.Digit();
    // The hole inside the upper half of the digit.
    const QPoint inside = (digit->SegmentCentre(0) + digit->SegmentCentre(6)) / 2;
    QCOMPARE(digit->SegmentAt(inside), -1);
    QTest::mouseClick(digit, Qt::LeftButton, {}, inside);
    // The mask stays zero, so the click toggled no segment.
    QCOMPARE(digit->Mask(), uint8_t{0});
  }

  void CodeForms_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("binary");
    // Binary is always eight digits, written as two nibbles with a space between them.
    QTest::newRow("NUL") << 0 << "NUL" << "0" << "0x00" << "0000 0000";
    QTest::newRow("HT") << 9 << "HT" << "9" << "0x09" << "0000 1001";
    QTest::newRow("CR is its name, not a line break") << 13 << "CR" << "13" << "0x0D" << "0000 1101";
    QTest::newRow("ESC") << 27 << "ESC" << "27" << "0x1B" << "0001 1011";
    QTest::newRow("US") << 31 << "US" << "31" << "0x1F" << "0001 1111";
    // Code 32 gets the name SPC, not a blank character.
    QTest::newRow("blank") << 32 << "SPC" << "32" << "0x20" << "0010 0000";
    QTest::newRow("!") << 33 << "!" << "33" << "0x21" << "0010 0001";
    QTest::newRow("A") << 65 << "A" << "65" << "0x41" << "0100 0001";
    QTest::newRow("DEL") << 127 << "DEL" << "127" << "0x7F" << "0111 1111";
    // Codes above 127 show a code page's character: 128 gives the euro sign U+20AC and 255 gives
    // U+00FF.
    QTest::newRow("euro of the code page") << 128 << QString(QChar(0x20AC)) << "128" << "0x80" << "1000 0000";
    QTest::newRow("255") << 255 << QString(QChar(0xFF)) << "255" << "0xFF" << "1111 1111";
  }

  void CodeForms() {
    QFETCH(int, code);
    QTEST(AsciiName(code), "name");
    QTEST(AsciiDecimal(code), "decimal");
    QTEST(AsciiHex(code), "hex");
    QTEST(AsciiBinary(code), "binary");
  }

  void EveryControlCodeHasItsAbbreviation() {
    const QStringList names = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                               "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                               "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",  "SPC"};
    // The list index is the code, so the 33 names cover codes 0 to 32.
    for (int code = 0; code < names.size(); ++code) QCOMPARE(AsciiName(code), names[code]);
  }

  void CellsHintsAndCopies() {
    AsciiChart chart;
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    AsciiTable* table = chart.Table();
    // Row 0 and column 0 are headers, so code = (row - 1) * 16 + (column - 1): (3, 2) gives 33,
    // (1, 1) gives 0 and (16, 16) gives 255.
    QCOMPARE(table->CodeAt(table->CellRect(3, 2).center()), 33);
    QCOMPARE(table->CodeAt(table->CellRect(1, 1).center()), 0);
    QCOMPARE(table->CodeAt(table->CellRect(16, 16).center()), 255);
    // Any header cell gives -1.
    for (auto [row, column] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}})
      QCOMPARE(table->CodeAt(table->CellRect(row, column).center()), -1);
    // A hint has four lines: the character, then the decimal, hex and binary forms.
    QCOMPARE(AsciiHint(65), QStringLiteral("CHR: A\nDEC: 65\nHEX: 0x41\nBIN: 0100 0001"));
    // The hint as the mouse brings it: over a code its four lines, over a header none.
    auto hover = [table](int row, int column) {
      const QPoint at = table->CellRect(row, column).center();
      // A ToolTip help event sent straight to the table brings up its hint, as hovering would.
      QHelpEvent help(QEvent::ToolTip, at, table->mapToGlobal(at));
      QApplication::sendEvent(table, &help);
    };
    hover(5, 2);
    // QTRY_VERIFY polls, because the tooltip appears and disappears through the event loop.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), AsciiHint(65));
    // Row 0 is the header row, so there is no code under this point and the hint must go.
    hover(0, 3);
    QTRY_VERIFY(!QToolTip::isVisible());

    // A right click selects the cell the menu then copies from.
    QTest::mouseClick(table, Qt::RightButton, {}, table->CellRect(1, 14).center());
    // Cell (1, 14) is (1 - 1) * 16 + 13 = 13, CR.
    QCOMPARE(table->Selected(), 13);
    const QList<QAction*> actions = table->ContextMenu()->actions();
    // The four actions copy, in order, the name, the decimal, the hex and the binary form of the
    // selected code.
    QCOMPARE(actions.size(), 4);
    const QStringList expected = {"CR", "13", "0x0D", "0000 1101"};
    for (int i = 0; i < actions.size(); ++i) {
      actions[i]->trigger();
      QCOMPARE(QApplication::clipboard()->text(), expected[i]);
    }
    // The same action objects now copy from code 33, so they read the selection when triggered and
    // not when the menu was built.
    table->Select(33);
    actions[0]->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("!"));
  }

  // Each command opens its window; a second one brings the same window back.
  void TheToolsMenuOpensEachWindowOnce() {
    dedavi::ide::test::UserFolderScope user;
    dedavi::ide::test::RecordingPrompt prompt;
    dedavi::ide::MainWindow window(prompt);
    const std::pair<const char*, const char*> commands[] = {
        {"actTerminal", "frmTerminal"}, {"actSevenSegment", "OK7seg"}, {"actAsciiChart", "frmAscii"}};
    for (auto [action, name] : commands) {
      // Each command is triggered twice; only one child with the window's object name may exist
      // afterwards.
      for (int twice = 0; twice < 2; ++twice) window.Action(action)->trigger();
      const QList<QWidget*> opened = window.findChildren<QWidget*>(name);
      QCOMPARE(opened.size(), 1);
      QVERIFY(opened[0]->isVisible());
      // The tool opens as a top-level window, not inside the main window.
      QVERIFY(opened[0]->isWindow());
    }
  }
};

// Creates the test object on the heap for whatever runs the test classes.
QObject* MakeConverterTest() { return new ConverterTest; }

#include "ConverterTest.moc"
