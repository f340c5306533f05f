// The terminal on a real pseudo-terminal pair: what it sends and shows, its log, its files, its
// failure boxes, a port that vanishes, and "terminal.ini".
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <asm/termbits.h>

#include "PseudoTerminalPair.h"
#include "ide/IdeTestSupport.h"
#include "project/IniFile.h"
#include "project/ProgramFolder.h"
#include "tools/TerminalText.h"
#include "tools/TerminalWindow.h"

using namespace dedavi;
using namespace dedavi::tools;
using dedavi::ide::test::RecordingPrompt;
using dedavi::ide::test::UserFolderScope;
using dedavi::tools::test::PseudoTerminalPair;

namespace {

// Looks a control up by its object name and stops the whole run with qFatal when none has that
// name, so a renamed control fails loudly instead of giving a null pointer to the test.
template <typename T>
T* Named(QWidget& w, const char* name) {
  T* found = w.findChild<T*>(QString::fromLatin1(name));
  if (!found) qFatal("no control %s", name);
  return found;
}

// Matches the caption exactly, so "HEX", "DEC" and "ASCII" must be the radio buttons' full text;
// with no match qFatal ends the run.
QRadioButton* Radio(QWidget& w, const QString& caption) {
  for (QRadioButton* b : w.findChildren<QRadioButton*>())
    if (b->text() == caption) return b;
  qFatal("no radio button %s", qPrintable(caption));
}

// Matches the full caption, accelerator ampersand included, and returns null rather than stopping,
// so a caller can check for the button itself.
QPushButton* Button(QWidget& w, const QString& caption) {
  for (QPushButton* b : w.findChildren<QPushButton*>())
    if (b->text() == caption) return b;
  return nullptr;
}

// Everything after "Received: " in the history lines from `first` on.
QString ReceivedSince(const TerminalWindow& t, qsizetype first) {
  // Received text of one kind of line only: sent lines, connection lines and error lines are
  // skipped. mid(10) drops exactly the ten characters of "Received: ".
  QString all;
  const QStringList lines = t.HistoryLines();
  for (qsizetype i = first; i < lines.size(); ++i)
    if (lines[i].startsWith("Received: ")) all += lines[i].mid(10);
  return all;
}

}  // namespace

// Each private slot is one test, and a slot ending in _data feeds rows to the slot of the same
// name. Every test declares its UserFolderScope, its RecordingPrompt and then the window that
// takes the prompt, so the prompt outlives the window, and a failure box is checked through
// prompt.Shown rather than a real dialog.
class TerminalTest : public QObject {
  Q_OBJECT

 private:
  // A shown terminal connected to the pair's port.
  bool Open(TerminalWindow& t, PseudoTerminalPair& pair) {
    // A missing socat, or a pair that never appeared, shows up as a warning with the reason and a
    // failed QVERIFY in the caller.
    if (!pair.Start()) {
      qWarning("%s", qPrintable(pair.Problem()));
      return false;
    }
    t.show();
    t.PortBox()->setEditText(pair.PortName());
    t.Connect();
    // False is an expected outcome in the frame and baud tests, where the window may refuse a
    // setting and show a box instead.
    return t.IsConnected();
  }

 private slots:
  void ReceivedBytesInEachFormat() {
    UserFolderScope user;
    RecordingPrompt prompt;
    PseudoTerminalPair pair;
    TerminalWindow t(prompt);
    QVERIFY(Open(t, pair));
    QCOMPARE(t.HistoryLines().last(), "Connected to " + pair.PortName());
    // The literal is split so that "A" is not read as part of the \xFF escape, and the length 3 is
    // given explicitly; the bytes are 0x01, 0xFF and 0x41.
    const QByteArray bytes("\x01\xFF" "A", 3);
    const std::pair<const char*, QString> formats[] = {
        {"HEX", "0x01 0xFF 0x41 "}, {"DEC", "1 255 65 "}, {"ASCII", QString("\x01") + QChar(0xFF) + "A"}};
    for (const auto& [format, expected] : formats) {
      Radio(t, format)->click();
      // Only history lines added after this point are read, so text shown in an earlier format
      // cannot satisfy the check for this one.
      const qsizetype first = t.HistoryLines().size();
      QVERIFY(pair.Write(bytes));
      // QTRY_COMPARE keeps the event loop running until the text matches or the timeout passes,
      // because the bytes reach the window asynchronously.
      QTRY_COMPARE(ReceivedSince(t, first), expected);
    }
    QVERIFY(prompt.Shown.empty());
  }

  void SendsTextNumbersAndLineEnds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<bool>("cr");
    QTest::addColumn<bool>("lf");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("history");
    QTest::newRow("text") << "hello" << false << false << false << QByteArray("hello") << "Sent: hello";
    QTest::newRow("text with CR LF") << "hi" << false << true << true << QByteArray("hi\r\n") << "Sent: hi\r\n";
    QTest::newRow("text with LF") << "hi" << false << false << true << QByteArray("hi\n") << "Sent: hi\n";
    QTest::newRow("number 65") << "65" << true << false << false << QByteArray("A") << "Sent: 65 (as number)";
    // A number is sent as a single byte, so 300 becomes 300 - 256 = 44, the comma, and the history
    // shows 44 rather than what was typed.
    QTest::newRow("number 300 is 44") << "300" << true << false << false << QByteArray(",") << "Sent: 44 (as number)";
    // "0" sends a NUL byte, which is why the expected bytes carry an explicit length; the CR
    // follows it on the line but is not named in the history.
    QTest::newRow("number with CR") << "0" << true << true << false << QByteArray("\0\r", 2) << "Sent: 0 (as number)";
  }

  void SendsTextNumbersAndLineEnds() {
    QFETCH(QString, text);
    QFETCH(QByteArray, sent);
    UserFolderScope user;
    RecordingPrompt prompt;
    PseudoTerminalPair pair;
    TerminalWindow t(prompt);
    QVERIFY(Open(t, pair));
    QFETCH(bool, number);
    QFETCH(bool, cr);
    QFETCH(bool, lf);
    Named<QCheckBox>(t, "chkSendAsNumber")->setChecked(number);
    Named<QCheckBox>(t, "chkCR")->setChecked(cr);
    Named<QCheckBox>(t, "chkLF")->setChecked(lf);
    t.SendField()->setText(text);
    t.Send();
    QCOMPARE(pair.Read(sent.size()), sent);
    // QTEST compares against the row's "history" column, so that column is not fetched separately.
    QTEST(t.HistoryLines().last(), "history");
    QVERIFY(prompt.Shown.empty());
  }

  void ANumberThatIsNotOneSendsNothing() {
    UserFolderScope user;
    RecordingPrompt prompt;
    PseudoTerminalPair pair;
    TerminalWindow t(prompt);
    QVERIFY(Open(t, pair));
    Named<QCheckBox>(t, "chkSendAsNumber")->setChecked(true);
    Named<QCheckBox>(t, "chkCR")->setChecked(true);
    const qsizetype lines = t.HistoryLines().size();
    t.SendField()->setText("6x");
    t.Send();
    QCOMPARE(prompt.Shown, std::vector<std::string>{"'6x' is not a valid integer."});
    // Waiting 300 ms with nothing arriving shows that nothing went out, the CR included.
    QCOMPARE(pair.Read(1, 300), QByteArray());
    // A refused number adds no history line and keeps the port open.
    QCOMPARE(t.HistoryLines().size(), lines);
    QVERIFY(t.IsConnected());
  }

  void SendAsTypingSendsEachKeyAndDropsLineEnds() {
    UserFolderScope user;
    RecordingPrompt prompt;
    PseudoTerminalPair pair;
    TerminalWindow t(prompt);
    QVERIFY(Open(t, pair));
    Named<QCheckBox>(t, "chkCR")->setChecked(true);
    Named<QCheckBox>(t, "chkLF")->setChecked(true);
    Named<QCheckBox>(t, "chkSendAsTyping")->setChecked(true);
    // Turning on send-as-typing clears both line-end boxes.
    QVERIFY(!Named<QCheckBox>(t, "chkCR")->isChecked());
    QVERIFY(!Named<QCheckBox>(t, "chkLF")->isChecked());
    QTest::keyClicks(t.SendField(), "ok!");
    // Each key goes out as it is typed, one history line per key, with no line ends.
    QCOMPARE(pair.Read(3), QByteArray("ok!"));
    QCOMPARE(t.HistoryLines().mid(1), (QStringList{"Sent: o", "Sent: k", "Sent: !"}));
  }

  void SendFileSendsEveryByteAndNamesAMissingFile() {
    UserFolderScope user;
    RecordingPrompt prompt;
    PseudoTerminalPair pair;
    QTemporaryDir dir;
    TerminalWindow t(prompt);
    const QString name = dir.filePath("data.txt");
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("ab\n");
    f.close();
    // The file name is set before connecting because the edit is disabled while connected; the
    // missing-file case below disconnects first for the same reason.
    Named<QLineEdit>(t, "edReadFrom")->setText(name);
    QVERIFY(Open(t, pair));
    t.SendFile();
    // A three-byte file gives three single-byte sends between the opening and closing lines.
    QCOMPARE(pair.Read(3), QByteArray("ab\n"));
    QCOMPARE(t.HistoryLines().mid(1),
             (QStringList{"Opening file " + name, "Sent: a", "Sent: b", "Sent: \n", "Closing file " + name}));

    t.Disconnect();
    Named<QLineEdit>(t, "edReadFrom")->setText(dir.filePath("missing.txt"));
    t.Connect();
    t.SendFile();
    // The missing file is reported in a box and the connection stays open.
    QCOMPARE(prompt.Shown, std::vector<std::string>{"Log file \"" + dir.filePath("missing.txt").toStdString() + "\" not found"});
    QVERIFY(t.IsConnected());
  }

  void LogsReceivedBytesAndClosesTheLogOnDisconnect() {
    UserFolderScope user;
    RecordingPrompt prompt;
    PseudoTerminalPair pair;
    QTemporaryDir dir;
    TerminalWindow t(prompt);
    const QString log = dir.filePath("log.bin");
    // Set before connecting, since edWriteTo is locked while connected.
    Named<QLineEdit>(t, "edWriteTo")->setText(log);
    QVERIFY(Open(t, pair));
    QPushButton* logging = Button(t, "Start &Logging");
    // Logging is only enabled while connected; the caption switches between Start and Stop.
    QVERIFY(logging && logging->isEnabled());
    t.ToggleLogging();
    QVERIFY(t.IsLogging());
    QCOMPARE(logging->text(), "Stop &Logging");
    // NUL and 0xFF are included to show the log keeps raw bytes, not the shown text.
    QVERIFY(pair.Write(QByteArray("\x00\x7F\xFF", 3)));
    // The wait ends once three characters of received text have been shown.
    QTRY_COMPARE(ReceivedSince(t, 0).size(), 3);
    t.Disconnect();
    QCOMPARE(t.HistoryLines().mid(t.HistoryLines().size() - 2),
             (QStringList{"Disconnected from " + pair.PortName(), "Log file " + log + " closed." + pair.PortName()}));
    QVERIFY(!t.IsLogging());
    QCOMPARE(logging->text(), "Start &Logging");
    // Disconnecting ends logging and disables the button again.
    QVERIFY(!logging->isEnabled());
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\x00\x7F\xFF", 3));
    f.close();

    // Appending keeps what is there; without it the log starts empty.
    for (bool append : {true, false}) {
      Named<QCheckBox>(t, "chkAppend")->setChecked(append);
      t.Connect();
      t.ToggleLogging();
      QVERIFY(pair.Write("z"));
      // Reading from the last history line on waits for the new byte only.
      QTRY_VERIFY(ReceivedSince(t, t.HistoryLines().size() - 1).endsWith("z"));
      t.ToggleLogging();
      t.Disconnect();
      QVERIFY(f.open(QIODevice::ReadOnly));
      QCOMPARE(f.readAll(), append ? QByteArray("\x00\x7F\xFFz", 4) : QByteArray("z"));
      f.close();
    }
    QVERIFY(prompt.Shown.empty());
  }

  void LogFileFailures() {
    UserFolderScope user;
    RecordingPrompt prompt;
    PseudoTerminalPair pair;
    QTemporaryDir dir;
    TerminalWindow t(prompt);
    const QString missing = dir.filePath("none.log");
    Named<QLineEdit>(t, "edWriteTo")->setText(missing);
    // With automatic creation off, a missing log file is refused before anything is written, and
    // the file is still absent afterwards.
    Named<QCheckBox>(t, "chkCreate")->setChecked(false);
    QVERIFY(Open(t, pair));
    t.ToggleLogging();
    QCOMPARE(prompt.Shown, std::vector<std::string>{"File " + missing.toStdString() + " does not exist"});
    QVERIFY(!t.IsLogging());
    QVERIFY(!QFile::exists(missing));

    t.Disconnect();
    // With creation on, a missing parent folder still fails, but as an access error; the
    // connection survives it.
    const QString unwritable = dir.filePath("no/such/folder/x.log");
    Named<QLineEdit>(t, "edWriteTo")->setText(unwritable);
    Named<QCheckBox>(t, "chkCreate")->setChecked(true);
    t.Connect();
    // Cleared so that only the second failure's message is compared.
    prompt.Shown.clear();
    t.ToggleLogging();
    QCOMPARE(prompt.Shown, std::vector<std::string>{"Error occured while accessing " + unwritable.toStdString()});
    QVERIFY(!t.IsLogging());
    QVERIFY(t.IsConnected());
  }

  void PortsThatCannotBeUsed() {
    UserFolderScope user;
    RecordingPrompt prompt;
    QTemporaryDir dir;
    TerminalWindow t(prompt);
    t.show();
    // No name: nothing at all happens.
    t.PortBox()->clear();
    t.PortBox()->setEditText("  ");
    t.Connect();
    QVERIFY(prompt.Shown.empty());
    QVERIFY(t.HistoryLines().isEmpty());

    // A file that is not a serial port, and a name that is nothing.
    QFile plain(dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A path that does not exist and a regular file both fail with the same box and history line,
    // leaving Connect enabled and Send disabled.
    for (const QString& name : {dir.filePath("ttyNone"), dir.filePath("plain")}) {
      prompt.Shown.clear();
      t.PortBox()->setEditText(name);
      t.Connect();
      QCOMPARE(prompt.Shown, std::vector<std::string>{"Communication port '" + name.toStdString() + "' could not be opened."});
      QCOMPARE(t.HistoryLines().last(), "Error connecting to " + name);
      QVERIFY(!t.IsConnected());
      QVERIFY(Button(t, "Co&nnect")->isEnabled());
      QVERIFY(!Button(t, "&Send")->isEnabled());
    }
  }

  void APortThatVanishesDisconnectsAndKeepsTheLog() {
    UserFolderScope user;
    RecordingPrompt prompt;
    PseudoTerminalPair pair;
    QTemporaryDir dir;
    TerminalWindow t(prompt);
    const QString log = dir.filePath("kept.log");
    Named<QLineEdit>(t, "edWriteTo")->setText(log);
    QVERIFY(Open(t, pair));
    t.ToggleLogging();
    QVERIFY(pair.Write("before"));
    QTRY_COMPARE(ReceivedSince(t, 0), QStringLiteral("before"));
    // Killing socat removes both pseudo-terminals, as unplugging an adapter would.
    pair.Kill();
    // Polled, because the window only learns of the loss through its event loop.
    QTRY_VERIFY(!t.IsConnected());
    QCOMPARE(prompt.Shown.size(), size_t{1});
    // Only the start of the message is fixed; the rest of it is not checked.
    QVERIFY2(prompt.Shown[0].starts_with("Communication port '" + t.PortBox()->currentText().toStdString() + "' was lost"),
             prompt.Shown[0].c_str());
    QVERIFY(!t.IsLogging());
    QVERIFY(t.HistoryLines().contains("Disconnected from " + pair.PortName()));
    QVERIFY(Button(t, "Co&nnect")->isEnabled());
    QVERIFY(t.PortBox()->isEnabled());
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Bytes logged before the loss stay in the file after logging stops.
    QCOMPARE(f.readAll(), QByteArray("before"));
  }

  void ConnectedStateLocksTheSettings() {
    UserFolderScope user;
    RecordingPrompt prompt;
    PseudoTerminalPair pair;
    TerminalWindow t(prompt);
    QVERIFY(Open(t, pair));
    // While connected, every port, frame and file setting is disabled and only Connect among the
    // buttons is off.
    for (const char* name : {"cbPort", "cbBaud", "cbStopBits", "cbParity", "cbDataBits"})
      QVERIFY2(!Named<QComboBox>(t, name)->isEnabled(), name);
    for (const char* name : {"edReadFrom", "edWriteTo"}) QVERIFY(!Named<QLineEdit>(t, name)->isEnabled());
    for (const char* name : {"chkAppend", "chkCreate"}) QVERIFY(!Named<QCheckBox>(t, name)->isEnabled());
    for (const char* caption : {"&Disconnect", "&Send", "Send &File", "Start &Logging"}) QVERIFY(Button(t, caption)->isEnabled());
    QVERIFY(!Button(t, "Co&nnect")->isEnabled());
    t.Disconnect();
    for (const char* name : {"cbPort", "cbBaud", "cbStopBits", "cbParity", "cbDataBits"})
      QVERIFY(Named<QComboBox>(t, name)->isEnabled());
    // After disconnecting the settings come back, but logging stays disabled.
    QVERIFY(!Button(t, "Start &Logging")->isEnabled());
    QCOMPARE(t.HistoryLines().last(), "Disconnected from " + pair.PortName());
  }

  void SettingsSurviveTheWindowAndBadIndexesReadAsDefaults() {
    UserFolderScope user;
    RecordingPrompt prompt;
    {
      // The first window is closed and destroyed inside its own scope, and the second must come up
      // with the same choices.
      TerminalWindow t(prompt);
      t.show();
      Named<QComboBox>(t, "cbBaud")->setCurrentIndex(12);
      Named<QComboBox>(t, "cbParity")->setCurrentIndex(4);
      Named<QComboBox>(t, "cbDataBits")->setCurrentIndex(1);
      Named<QComboBox>(t, "cbStopBits")->setCurrentIndex(2);
      Radio(t, "DEC")->click();
      Named<QCheckBox>(t, "chkCR")->setChecked(true);
      Named<QCheckBox>(t, "chkAppend")->setChecked(false);
      Named<QLineEdit>(t, "edWriteTo")->setText("/tmp/x.log");
      t.PortBox()->setEditText("/dev/pts/99");
      t.close();
    }
    {
      TerminalWindow t(prompt);
      t.show();
      const TerminalSettings s = t.CurrentSettings();
      QCOMPARE(s.Baud, 12);
      QCOMPARE(s.Parity, 4);
      QCOMPARE(s.DataBits, 1);
      QCOMPARE(s.StopBits, 2);
      // Clicking "DEC" is stored as format index 2.
      QCOMPARE(s.Format, 2);
      QVERIFY(s.Cr && !s.AppendToFile && s.CreateAutomatically);
      QCOMPARE(s.WriteTo, "/tmp/x.log");
      QCOMPARE(s.PortName, "/dev/pts/99");
    }
    // The file is then changed by hand: every integer key is set to 99 and Baud to -1, and the
    // booleans are given as "no", "Y" and "yes".
    TIniFile ini(SettingsFileForWriting("terminal.ini"));
    QVERIFY(ini.Load());
    // True is stored as the text "TRUE".
    QCOMPARE(ini.ReadString("frmTerminal", "CR"), "TRUE");
    for (const char* key : {"Baud", "Parity", "DataBits", "StopBits", "Format", "RTS", "DTR"})
      ini.WriteInteger("frmTerminal", key, 99);
    ini.WriteString("frmTerminal", "Baud", "-1");
    ini.WriteString("frmTerminal", "CR", "no");
    ini.WriteString("frmTerminal", "LF", "Y");
    ini.WriteString("frmTerminal", "AppendToFile", "yes");
    QVERIFY(ini.Save());
    // Not shown: the settings are read when the window is built.
    TerminalWindow t(prompt);
    const TerminalSettings s = t.CurrentSettings();
    // Out-of-range indexes come back as each list's default, not clamped to the last entry.
    QCOMPARE(s.Baud, 6);
    QCOMPARE(s.Parity, 2);
    QCOMPARE(s.DataBits, 3);
    QCOMPARE(s.StopBits, 0);
    QCOMPARE(s.Format, 0);
    QCOMPARE(s.Rts, 0);
    QCOMPARE(s.Dtr, 0);
    // "no" reads as false while "Y" and "yes" read as true.
    QVERIFY(!s.Cr && s.Lf && s.AppendToFile);
  }

  // The lists' indexes reach the line as the kernel holds it, parity in the list's own order.
  // A pseudo-terminal forces eight data bits without a parity bit (CSIZE, PARENB), so only the
  // stop bits and the kind of parity (PARODD, CMSPAR) can be seen; a setting it refuses must be
  // named in a box, never dropped in silence.
  void FrameSettingsReachTheLine_data() {
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("dataBits");
    QTest::addColumn<QString>("stopBits");
    QTest::addColumn<bool>("check");
    QTest::addColumn<unsigned>("cflag");
    QTest::addColumn<bool>("inpck");
    // Short names keep the rows readable; o is PARODD and m is CMSPAR.
    const unsigned o = PARODD, m = CMSPAR;
    QTest::newRow("8N1") << "None" << "Eight" << "One Stop Bit" << true << 0u << false;
    QTest::newRow("8O2") << "Odd" << "Eight" << "Two Stop Bits" << true << (o | CSTOPB) << true;
    // Mark is CMSPAR with PARODD and space is CMSPAR alone; parity checking stays off, so INPCK is
    // expected clear.
    QTest::newRow("8M1") << "Mark" << "Eight" << "One Stop Bit" << false << (m | o) << false;
    QTest::newRow("8S2") << "Space" << "Eight" << "Two Stop Bits" << false << (m | CSTOPB) << false;
    QTest::newRow("8E1") << "Even" << "Eight" << "One Stop Bit" << true << 0u << true;
    // Five or seven data bits may be refused by the pseudo-terminal; the test accepts either a
    // working line or a box that names the setting.
    QTest::newRow("5S2") << "Space" << "Five" << "Two Stop Bits" << false << (m | CSTOPB) << false;
    QTest::newRow("7E1") << "Even" << "Seven" << "One Stop Bit" << true << 0u << true;
  }

  void FrameSettingsReachTheLine() {
    QFETCH(QString, parity);
    QFETCH(QString, dataBits);
    QFETCH(QString, stopBits);
    QFETCH(bool, check);
    QFETCH(unsigned, cflag);
    QFETCH(bool, inpck);
    UserFolderScope user;
    RecordingPrompt prompt;
    PseudoTerminalPair pair;
    TerminalWindow t(prompt);
    Named<QComboBox>(t, "cbParity")->setCurrentText(parity);
    Named<QComboBox>(t, "cbDataBits")->setCurrentText(dataBits);
    Named<QComboBox>(t, "cbStopBits")->setCurrentText(stopBits);
    // The parity check box is found by its caption because it is not looked up by object name.
    for (QCheckBox* box : t.findChildren<QCheckBox*>())
      if (box->text() == "C&heck Parity") box->setChecked(check);
    // A refused frame must leave exactly one box naming the parity or the data bits, and must
    // leave Disconnect disabled.
    if (!Open(t, pair)) {
      QCOMPARE(prompt.Shown.size(), size_t{1});
      const std::string named = "Communication port '" + pair.PortName().toStdString() + "' cannot use ";
      QVERIFY2(prompt.Shown[0].starts_with(named + parity.toStdString() + " parity (") ||
                   prompt.Shown[0].starts_with(named + dataBits.toStdString() + " data bits ("),
               prompt.Shown[0].c_str());
      QVERIFY(!Button(t, "&Disconnect")->isEnabled());
      return;
    }
    QVERIFY(prompt.Shown.empty());
    // c is the control flags and i the input flags of the window's end.
    const auto [c, i] = pair.LineFlags();
    // Only stop bits and parity kind are compared, since the pseudo-terminal fixes the character
    // size and the parity bit.
    QCOMPARE(c & (CSTOPB | PARODD | CMSPAR), cflag);
    QCOMPARE((i & INPCK) != 0, inpck);
  }

  void OneAndAHalfStopBitsAreRefusedByName() {
    UserFolderScope user;
    RecordingPrompt prompt;
    PseudoTerminalPair pair;
    TerminalWindow t(prompt);
    Named<QComboBox>(t, "cbStopBits")->setCurrentText("One and a Half Stop Bits");
    QVERIFY(!Open(t, pair));
    QCOMPARE(prompt.Shown.size(), size_t{1});
    QVERIFY2(prompt.Shown[0].starts_with("Communication port '" + pair.PortName().toStdString() +
                                          "' cannot use One and a Half Stop Bits ("),
             prompt.Shown[0].c_str());
    // The refusal leaves a single history line and no "Connected to" line.
    QCOMPARE(t.HistoryLines(), QStringList{"Error connecting to " + pair.PortName()});
    QVERIFY(Button(t, "Co&nnect")->isEnabled());
  }

  void BaudRatesAreOfferedAsListedAndSetOrRefused() {
    UserFolderScope user;
    RecordingPrompt prompt;
    PseudoTerminalPair pair;
    TerminalWindow t(prompt);
    // Fifteen rates are offered, with 9600 chosen when nothing else is set.
    QCOMPARE(Named<QComboBox>(t, "cbBaud")->count(), 15);
    QCOMPARE(Named<QComboBox>(t, "cbBaud")->currentText(), "9600");
    // One pair serves every rate; each successful connection is closed before the next rate is
    // tried.
    QVERIFY(pair.Start());
    t.show();
    t.PortBox()->setEditText(pair.PortName());
    // A rate the line cannot take must say so, not run at another rate.
    for (const char* rate : {"56000", "128000", "256000", "14400", "115200", "110"}) {
      prompt.Shown.clear();
      Named<QComboBox>(t, "cbBaud")->setCurrentText(rate);
      t.Connect();
      if (t.IsConnected()) {
        QVERIFY(prompt.Shown.empty());
        // The rate the kernel holds must equal the chosen one, so a silent fall-back to another
        // rate fails here.
        QCOMPARE(pair.LineSpeed(), QByteArray(rate).toUInt());
        t.Disconnect();
      } else {
        QCOMPARE(prompt.Shown.size(), size_t{1});
        QVERIFY2(prompt.Shown[0].starts_with("Communication port '" + pair.PortName().toStdString() + "' cannot use " + rate + " baud ("),
                 prompt.Shown[0].c_str());
        QCOMPARE(t.HistoryLines().last(), "Error connecting to " + pair.PortName());
      }
    }
  }
};

// The class is local to this file, so the test runner gets its instance through this function and
// owns it.
QObject* MakeTerminalTest() { return new TerminalTest; }

#include "TerminalTest.moc"
