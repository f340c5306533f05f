// The EEPROM editor as a user types into it, its .eed file, its bad files, and the HEX the next
// build writes, read back by a reader of the test's own.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <map>

#include "ide/IdeTestSupport.h"
#include "ide/MainWindow.h"
#include "ide/MessageWindow.h"
#include "ide/ProjectController.h"
#include "project/IniFile.h"
#include "project/ProgramFolder.h"
#include "project/ProjectInfo.h"
#include "tools/EepromEditor.h"

using namespace dedavi;
using namespace dedavi::tools;
using dedavi::ide::test::RecordingPrompt;
using dedavi::ide::test::UserFolderScope;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty file look the same.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open records a test failure and returns from this helper only; the calling test goes
// on.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Every data byte of an Intel HEX file by its full address (extended linear addresses applied);
// empty when a line is not a well-formed record.
std::map<uint32_t, uint8_t> HexBytes(const QString& path) {
  std::map<uint32_t, uint8_t> bytes;
  uint32_t upper = 0;
  for (const QByteArray& raw : ReadAll(path).split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty()) continue;
    if (!line.startsWith(':')) return {};
    const QByteArray record = QByteArray::fromHex(line.mid(1));
    // A record holds a count byte, two address bytes, a type byte, the data and a checksum, so its
    // size must be 5 + count.
    if (record.size() < 5 || record.size() != 5 + static_cast<uint8_t>(record[0])) return {};
    uint8_t sum = 0;
    // The bytes, checksum included, must sum to zero modulo 256.
    for (char c : record) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    if (sum != 0) return {};
    const uint32_t offset = (static_cast<uint8_t>(record[1]) << 8) | static_cast<uint8_t>(record[2]);
    const int type = static_cast<uint8_t>(record[3]);
    // Type 4 sets the upper 16 address bits: data 00F0 gives 0xF00000.
    if (type == 4) upper = ((static_cast<uint8_t>(record[4]) << 8) | static_cast<uint8_t>(record[5])) << 16;
    // Only data records (type 0) give bytes; the end record and other types are skipped.
    if (type != 0) continue;
    // A later record for the same address overwrites the earlier byte.
    for (int i = 0; i < static_cast<uint8_t>(record[0]); ++i) bytes[upper + offset + i] = static_cast<uint8_t>(record[4 + i]);
  }
  return bytes;
}

// The data EEPROM gpsim loads from a HEX file ("dump e"); empty when gpsim is not there.
QByteArray GpsimEeprom(const QString& processor, const QString& hexPath) {
  // A missing gpsim gives the same empty result as a failed read; the test checks for the
  // executable separately.
  const QString gpsim = QStandardPaths::findExecutable(QStringLiteral("gpsim"));
  if (gpsim.isEmpty()) return {};
  QProcess run;
  // The command file is /dev/null, so gpsim takes its commands from stdin; closing the write
  // channel after quit ends that input.
  run.start(gpsim, {"-i", "-p", processor, "-c", "/dev/null", hexPath});
  run.write("dump e\nquit\n");
  run.closeWriteChannel();
  // After 30 s without an exit the result is empty.
  if (!run.waitForFinished(30000)) return {};
  QByteArray bytes;
  // "0010:  4a 4b ... 45    JKHI...": an address, sixteen bytes, their characters.
  const QRegularExpression row(QStringLiteral("^([0-9a-f]{4}):\\s+((?:[0-9a-f]{2} ?){1,16})"));
  for (const QString& line : QString::fromLatin1(run.readAllStandardOutput()).split('\n')) {
    const QRegularExpressionMatch m = row.match(line);
    if (!m.hasMatch()) continue;
    // Each row's address must equal the count of bytes collected so far (the second row must be
    // 0010), so a skipped or reordered row gives an empty result instead of misplaced bytes.
    if (m.captured(1).toInt(nullptr, 16) != bytes.size()) return {};
    for (const QString& b : m.captured(2).split(' ', Qt::SkipEmptyParts)) bytes.append(static_cast<char>(b.toInt(nullptr, 16)));
  }
  return bytes;
}

// A project whose file lies in the temporary folder; the editor's Board.eed goes beside Board.raz.
TProjectInfo ProjectIn(const QTemporaryDir& dir) {
  TProjectInfo project;
  project.SetProjectFileName(dir.filePath("Board.raz").toStdString());
  project.ProjectName = "Board";
  return project;
}

}  // namespace

class EepromEditorTest : public QObject {
  Q_OBJECT

 private slots:
  // A new project shows 256 blank bytes in a 16 by 17 grid whose column 0 holds the row addresses;
  // closing it without use writes no .eed file.
  void ANewProjectShowsBlankBytesAndWritesNothing() {
    UserFolderScope user;
    RecordingPrompt prompt;
    QTemporaryDir dir;
    TProjectInfo project = ProjectIn(dir);
    EepromEditor editor(project, prompt);
    QCOMPARE(editor.findChild<QLabel*>("lbSize")->text(), "Data Memory Size: 256 Bytes");
    QTableWidget* grid = editor.Grid();
    QCOMPARE(grid->rowCount(), 16);
    QCOMPARE(grid->columnCount(), 17);
    QCOMPARE(grid->item(0, 0)->text(), "0x00");
    QCOMPARE(grid->item(15, 0)->text(), "0xF0");
    for (int r = 0; r < 16; ++r)
      for (int c = 1; c <= 16; ++c) QCOMPARE(grid->item(r, c)->text(), "FF");
    QCOMPARE(editor.UseBox()->text(), "Use this EEPROM  definition");
    editor.done(QDialog::Rejected);
    QVERIFY(!QFile::exists(dir.filePath("Board.eed")));
    QVERIFY(!project.Modified);
    // A rejected close still records EEPROM_USED as false in the user settings.
    TIniFile settings(SettingsFileForWriting("settings.ini"));
    QVERIFY(settings.Load());
    QVERIFY(settings.ValueExists("Form_EEPROM", "EEPROM_USED"));
    QVERIFY(!settings.ReadBool("Form_EEPROM", "EEPROM_USED"));
    QVERIFY(prompt.Shown.empty());
  }

  void TypedBytesAreSavedAndReadBack() {
    UserFolderScope user;
    RecordingPrompt prompt;
    QTemporaryDir dir;
    TProjectInfo project = ProjectIn(dir);
    {
      EepromEditor editor(project, prompt);
      editor.show();
      QTableWidget* grid = editor.Grid();
      // Cell (1, 3) is address 1 * 16 + (3 - 1) = 0x12.
      grid->setCurrentCell(1, 3);
      QCOMPARE(editor.AddressText(), "0x12");
      QCOMPARE(editor.EditField()->text(), "FF");
      // Typing on the grid goes to the field; a third digit is refused; Enter moves on.
      grid->setFocus();
      // The key typed on the grid goes to the field as its first digit; of "57" only the 5 fits,
      // because the field takes at most two digits.
      QTest::keyClicks(grid, "a");
      QTest::keyClicks(editor.EditField(), "57");
      QCOMPARE(grid->item(1, 3)->text(), "A5");
      QCOMPARE(editor.EditField()->text(), "A5");
      QTest::keyClick(editor.EditField(), Qt::Key_Return);
      // Enter stores the byte and moves one column to the right.
      QCOMPARE(grid->currentColumn(), 4);
      // One digit is padded to two by Enter.
      QTest::keyClicks(grid, "7");
      QTest::keyClick(editor.EditField(), Qt::Key_Return);
      // Address 0x13 gets "7" padded to "07".
      QCOMPARE(grid->item(1, 4)->text(), "07");
      // From column 16 to the next row, from the last row to the first.
      grid->setCurrentCell(4, 16);
      QTest::keyClicks(grid, "0");
      QTest::keyClick(editor.EditField(), Qt::Key_Return);
      // From (4, 16), address 0x4F, Enter wraps to the first byte column of the next row.
      QCOMPARE(grid->currentRow(), 5);
      QCOMPARE(grid->currentColumn(), 1);
      grid->setCurrentCell(15, 16);
      QTest::keyClick(editor.EditField(), Qt::Key_Return);
      QCOMPARE(std::pair(grid->currentRow(), grid->currentColumn()), std::pair(0, 1));
      QCOMPARE(editor.Image()[0x12], uint8_t{0xA5});
      QCOMPARE(editor.Image()[0x13], uint8_t{0x07});
      // 0x4F = 4 * 16 + 15, the byte typed at (4, 16).
      QCOMPARE(editor.Image()[0x4F], uint8_t{0x00});
      editor.UseBox()->setChecked(true);
      // Closing with Escape still stores the image and the use flag in the project.
      QTest::keyClick(&editor, Qt::Key_Escape);
      QVERIFY(!editor.isVisible());
    }
    QVERIFY(project.EepromUsed);
    QVERIFY(project.Modified);
    const QByteArray text = ReadAll(dir.filePath("Board.eed"));
    // Sixteen rows, each ending in a newline, split into 17 pieces, the last one empty; each byte
    // is followed by a space.
    QCOMPARE(text.split('\n').size(), 17);
    QVERIFY(text.startsWith("0x00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF \n"
                            "0x10 FF FF A5 07 FF"));
    // A new editor for the same project reads the bytes and the flag back from Board.eed.
    EepromEditor again(project, prompt);
    QCOMPARE(again.Image()[0x12], uint8_t{0xA5});
    QCOMPARE(again.Grid()->item(4, 16)->text(), "00");
    QVERIFY(again.UseBox()->isChecked());
    QVERIFY(prompt.Shown.empty());
  }

  // Edits are written to the file even on a rejected close with the box unchecked, and EepromUsed
  // stays false.
  void EditsAreKeptEvenWithoutTheUseFlag() {
    UserFolderScope user;
    RecordingPrompt prompt;
    QTemporaryDir dir;
    TProjectInfo project = ProjectIn(dir);
    EepromEditor editor(project, prompt);
    editor.Grid()->setCurrentCell(0, 1);
    // Setting the field's text alone, without Enter, is enough to change the byte at the current
    // cell.
    editor.EditField()->setText("42");
    editor.done(QDialog::Rejected);
    QVERIFY(!project.EepromUsed);
    QVERIFY(ReadAll(dir.filePath("Board.eed")).startsWith("0x00 42 FF"));
  }

  void BadFilesAreReportedAndLeftAsTheyAre_data() {
    QTest::addColumn<QByteArray>("text");
    // A valid row of sixteen bytes that the cases below spoil.
    const QByteArray row = "0x00 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n";
    QTest::newRow("not hexadecimal") << QByteArray("0x00 12 G1 \n");
    QTest::newRow("three digits") << QByteArray("0x00 123\n");
    // Seventeen bytes in one row.
    QTest::newRow("a row too long") << QByteArray(row).replace(" \n", " 10 \n");
    // Seventeen rows, 272 bytes, more than the 256 the image holds.
    QTest::newRow("a row too many") << row.repeated(17);
    // The explicit length keeps the NUL bytes, which the plain C-string constructor would cut off.
    QTest::newRow("binary") << QByteArray("\x00\x01\x02", 3);
  }

  void BadFilesAreReportedAndLeftAsTheyAre() {
    QFETCH(QByteArray, text);
    UserFolderScope user;
    RecordingPrompt prompt;
    QTemporaryDir dir;
    TProjectInfo project = ProjectIn(dir);
    project.EepromUsed = true;
    const QString path = dir.filePath("Board.eed");
    WriteAll(path, text);
    EepromEditor editor(project, prompt);
    // Exactly one message is shown, and it names the file's path.
    QCOMPARE(prompt.Shown, std::vector<std::string>{"Invalid EEPROM file " + path.toStdString() + "."});
    // A rejected file leaves the whole image blank, not partly filled.
    for (uint8_t b : editor.Image()) QCOMPARE(b, uint8_t{0xFF});
    QCOMPARE(editor.Grid()->item(0, 1)->text(), "FF");
    QCOMPARE(editor.Grid()->item(3, 0)->text(), "0x30");
    // Closing without typing does not put a blank image over the user's file.
    editor.done(QDialog::Accepted);
    // The file must still hold the bad text byte for byte.
    QCOMPARE(ReadAll(path), text);
  }

  void AShortFileGivesItsBytesAndBlanksTheRest() {
    UserFolderScope user;
    RecordingPrompt prompt;
    QTemporaryDir dir;
    TProjectInfo project = ProjectIn(dir);
    // A row may be shorter than sixteen bytes and the last line may lack a newline; missing bytes
    // stay FF.
    WriteAll(dir.filePath("Board.eed"), "0x00 12 34\n0x10 56");
    EepromEditor editor(project, prompt);
    QVERIFY(prompt.Shown.empty());
    QCOMPARE(editor.Image()[0], uint8_t{0x12});
    QCOMPARE(editor.Image()[1], uint8_t{0x34});
    QCOMPARE(editor.Image()[2], uint8_t{0xFF});
    QCOMPARE(editor.Image()[16], uint8_t{0x56});
    QCOMPARE(editor.Image()[255], uint8_t{0xFF});
  }

  // The editor's bytes in the HEX of the next build, at 0x2100 words (PIC16, one byte per word)
  // and at 0xF00000 (PIC18).
  void TheNextBuildWritesTheBytesIntoTheHex_data() {
    // Base and stride are byte addresses in the HEX file: word 0x2100 is byte 0x4200, and each
    // PIC16 EEPROM byte fills the low byte of a word.
    QTest::addColumn<QString>("device");
    QTest::addColumn<uint32_t>("base");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("gpsimProcessor");
    QTest::newRow("PIC16") << "P16F877A" << uint32_t{0x4200} << 2 << 256 << "p16f877a";
    QTest::newRow("PIC18") << "P18F452" << uint32_t{0xF00000} << 1 << 256 << "p18f452";
    // The rest of the image does not fit the chip: it stays out of the HEX, with a warning.
    QTest::newRow("PIC16 with 64 bytes") << "P16F84A" << uint32_t{0x4200} << 2 << 64 << "p16f84";
  }

  void TheNextBuildWritesTheBytesIntoTheHex() {
    QFETCH(QString, device);
    QFETCH(uint32_t, base);
    QFETCH(int, stride);
    QFETCH(int, size);
    UserFolderScope user;
    RecordingPrompt prompt;
    QTemporaryDir work;
    WriteAll(work.filePath("Main.c"), "unsigned char n;\nvoid main(void)\n{\n    while (1)\n        n++;\n}\n");
    // The project file has the device, a 4 MHz clock, one source as the main unit and the EEPROM
    // flag off.
    WriteAll(work.filePath("Main.raz"), "[DeviceName]\nValue=" + device.toLatin1() +
                                            "\n[DeviceClock]\nValue=4\n[MainUnit]\nValue=Main.c\n[BuildType]\nbType=0\n"
                                            "[ProjectFiles]\nCount=1\nValue0=Main.c\n[EEPROMinfo]\nisused=0\n");
    ide::MainWindow window(prompt);
    // The editor's command needs a project.
    QVERIFY(!window.Action("actEepromEditor")->isEnabled());
    QVERIFY(window.OpenFile(work.filePath("Main.raz")));
    QVERIFY(window.Action("actEepromEditor")->isEnabled());
    TProjectInfo& project = window.Projects()->Project();
    QVERIFY(!project.EepromUsed);
    {
      EepromEditor editor(project, prompt, &window);
      // Byte i gets 255 - i in hex without padding, so i = 250 gets "5" and one-digit text is
      // tested as well.
      for (int i = 0; i < 256; ++i) {
        editor.Grid()->setCurrentCell(i / 16, i % 16 + 1);
        editor.EditField()->setText(QString::number(255 - i, 16));
      }
      editor.UseBox()->setChecked(true);
      editor.done(QDialog::Accepted);
    }
    // BuildAndWait returns 0 when the build succeeds.
    QCOMPARE(window.BuildAndWait(), 0);
    const std::map<uint32_t, uint8_t> hex = HexBytes(QString::fromStdString(project.HexFileName));
    QVERIFY(!hex.empty());
    for (uint32_t i = 0; i < static_cast<uint32_t>(size); ++i) {
      // PIC16 byte 3, for example, sits at 0x4200 + 3 * 2 = 0x4206.
      const auto at = hex.find(base + i * static_cast<uint32_t>(stride));
      QVERIFY2(at != hex.end(), qPrintable(QString::number(base + i * stride, 16)));
      QCOMPARE(at->second, static_cast<uint8_t>(255 - i));
      // The high byte of each PIC16 EEPROM word is zero.
      if (stride == 2) QCOMPARE(hex.at(base + i * 2 + 1), uint8_t{0});
    }
    // Nothing follows the last byte: for 64 PIC16 bytes, nothing at 0x4200 + 128 = 0x4280.
    QVERIFY(!hex.contains(base + static_cast<uint32_t>(size * stride)));
    bool warned = false;
    for (int row = 0; row < window.Messages()->RowCount(); ++row)
      warned = warned || window.Messages()->RowAt(row).Text.contains("EEPROM data past the 64 bytes of P16F84A");
    // The truncation warning appears in the messages only for the 64-byte device.
    QCOMPARE(warned, size == 64);
    // gpsim, reading the same file, sees the same EEPROM.
    QByteArray expected;
    for (int i = 0; i < size; ++i) expected.append(static_cast<char>(255 - i));
    QFETCH(QString, gpsimProcessor);
    // The read is empty when gpsim is missing, which is why the comparison below depends on
    // finding it.
    const QByteArray simulated = GpsimEeprom(gpsimProcessor, QString::fromStdString(project.HexFileName));
    if (QStandardPaths::findExecutable(QStringLiteral("gpsim")).isEmpty()) {
      qWarning("gpsim is not installed (scripts/install-deps.sh installs it); its reading is not compared");
    } else {
      QCOMPARE(simulated, expected);
    }
    // The flag goes into the project file with the next save.
    QVERIFY(window.Projects()->SaveProject());
    TIniFile raz(work.filePath("Main.raz").toStdString());
    QVERIFY(raz.Load());
    QVERIFY(raz.ReadBool("EEPROMinfo", "isused"));

    // Without the flag the next build leaves the EEPROM out.
    project.EepromUsed = false;
    QCOMPARE(window.BuildAndWait(), 0);
    // With the flag cleared, the next HEX has no byte at the EEPROM base.
    QVERIFY(!HexBytes(QString::fromStdString(project.HexFileName)).contains(base));
    window.Projects()->CloseProject();
  }
};

// Creates the test object on the heap for whatever runs the test classes.
QObject* MakeEepromEditorTest() { return new EepromEditorTest; }

#include "EepromEditorTest.moc"
