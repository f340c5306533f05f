/*
 * Provides a serial terminal window. The constructor builds the controls and restores saved
 * settings. Connect opens a QSerialPort and applies baud rate, stop bits, parity, data bits and
 * flow control one at a time, closing the port again at the first refusal. While connected, the
 * setting controls are locked, a 250 ms timer mirrors CTS and DSR into lamps, and incoming data
 * goes to the history list and, while logging, to a file. Text goes out from the edit field,
 * keystroke by keystroke, or from a file. Closing, disconnecting or destroying the window closes
 * the port and the log; whether settings are saved depends on SaveSettingsOnClose.
 */
#include "tools/TerminalWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <termios.h>

#include <algorithm>

#include "project/UserPrompt.h"
#include "tools/TerminalLamp.h"
#include "tools/TerminalText.h"

namespace dedavi::tools {
namespace {

// This table is indexed by StopCombo's position and so follows StopBitNames' order.
constexpr QSerialPort::StopBits kStopBits[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop};
// In the order of the list, not of the port's own parity values.
constexpr QSerialPort::Parity kParities[] = {QSerialPort::EvenParity, QSerialPort::MarkParity, QSerialPort::NoParity,
                                             QSerialPort::OddParity, QSerialPort::SpaceParity};
// Indexed by DataCombo's position; index 3, the default, is Data8.
constexpr QSerialPort::DataBits kDataBits[] = {QSerialPort::Data5, QSerialPort::Data6, QSerialPort::Data7,
                                               QSerialPort::Data8};

// Button ids are caption positions, so checkedId() equals the stored settings index. Checking the
// first button means checkedId() is never -1 before Apply runs.
QButtonGroup* RadioGroup(QWidget* parent, QGroupBox* box, const QStringList& captions, Qt::Orientation orientation) {
  auto* group = new QButtonGroup(parent);
  QBoxLayout* layout = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                                                     : static_cast<QBoxLayout*>(new QVBoxLayout(box));
  for (int i = 0; i < captions.size(); ++i) {
    auto* button = new QRadioButton(captions[i], box);
    group->addButton(button, i);
    layout->addWidget(button);
  }
  group->button(0)->setChecked(true);
  return group;
}

// An id with no button is ignored, so the first button set by RadioGroup stays checked.
void Check(QButtonGroup* group, int id) {
  if (QAbstractButton* b = group->button(id)) b->setChecked(true);
}

// Parity checking of received bytes (INPCK); the port class has no switch of its own for it.
void SetParityCheck(QSerialPort& port, bool on) {
  termios t{};
  // This is skipped silently when the port has no handle or its attributes cannot be read. Only
  // INPCK is changed, and the result of tcsetattr is not checked.
  if (port.handle() < 0 || tcgetattr(port.handle(), &t) != 0) return;
  if (on) {
    t.c_iflag |= INPCK;
  } else {
    t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
  }
  tcsetattr(port.handle(), TCSANOW, &t);
}

}  // namespace

// The controls must exist before Apply fills them. SetConnectedState(false) then disables the send
// buttons and leaves the line timer stopped.
TerminalWindow::TerminalWindow(IUserPrompt& prompt, QWidget* parent)
    : QWidget(parent, Qt::Window), Prompt(prompt), Port(new QSerialPort(this)), LinePoll(new QTimer(this)) {
  setObjectName(QStringLiteral("frmTerminal"));
  setWindowTitle(QStringLiteral("Communication Terminal"));
  BuildControls();
  Apply(TerminalSettings::Load());
  SetConnectedState(false);

  connect(Port, &QSerialPort::readyRead, this, &TerminalWindow::Receive);
  connect(Port, &QSerialPort::errorOccurred, this, &TerminalWindow::PortFailed);
  // Each completed write flashes the TX lamp.
  connect(Port, &QSerialPort::bytesWritten, this, [this] { Flash(TxLamp); });
  LinePoll->setInterval(250);
  connect(LinePoll, &QTimer::timeout, this, &TerminalWindow::PollLines);
}

// Also when the main window goes first: the port is closed, the log flushed, the settings kept.
TerminalWindow::~TerminalWindow() {
  // The port is closed directly rather than through Disconnect, so no history line is added. If
  // closeEvent already ran, the port is shut, but the settings are saved a second time when
  // SaveSettingsOnClose is set.
  if (Connected) {
    Port->close();
    Connected = false;
  }
  CloseLog();
  if (SaveSettingsOnClose) CurrentSettings().Save();
}

void TerminalWindow::BuildControls() {
  auto combo = [this](const QString& name, const QStringList& items) {
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->addItems(items);
    // Every combo joins SettingControls, so SetConnectedState locks it while a connection is open.
    SettingControls.append(box);
    return box;
  };
  // The port list starts empty; RefreshPorts fills it each time the window shows.
  PortCombo = combo(QStringLiteral("cbPort"), {});
  // Pseudo-terminals and ports the enumeration misses are typed by hand.
  PortCombo->setEditable(true);
  PortCombo->setMinimumContentsLength(14);
  BaudCombo = combo(QStringLiteral("cbBaud"), BaudRates());
  StopCombo = combo(QStringLiteral("cbStopBits"), StopBitNames());
  ParityCombo = combo(QStringLiteral("cbParity"), ParityNames());
  DataCombo = combo(QStringLiteral("cbDataBits"), DataBitNames());
  CheckParityBox = new QCheckBox(QStringLiteral("C&heck Parity"), this);
  SettingControls.append(CheckParityBox);

  auto* settings = new QGroupBox(QStringLiteral("Port settings"), this);
  auto* form = new QFormLayout(settings);
  form->addRow(QStringLiteral("Port:"), PortCombo);
  form->addRow(QStringLiteral("Baud rate:"), BaudCombo);
  form->addRow(QStringLiteral("Data bits:"), DataCombo);
  form->addRow(QStringLiteral("Parity:"), ParityCombo);
  form->addRow(QString(), CheckParityBox);
  form->addRow(QStringLiteral("Stop bits:"), StopCombo);

  auto* rtsBox = new QGroupBox(QStringLiteral("RTS"), this);
  // Id 1 means On, which the idClicked handlers and Connect test with == 1.
  RtsGroup = RadioGroup(this, rtsBox, {QStringLiteral("Off"), QStringLiteral("On")}, Qt::Horizontal);
  auto* dtrBox = new QGroupBox(QStringLiteral("DTR"), this);
  DtrGroup = RadioGroup(this, dtrBox, {QStringLiteral("Off"), QStringLiteral("On")}, Qt::Horizontal);
  auto* formatBox = new QGroupBox(QStringLiteral("Receive as"), this);
  FormatGroup = RadioGroup(this, formatBox, {QStringLiteral("ASCII"), QStringLiteral("HEX"), QStringLiteral("DEC")},
                           Qt::Horizontal);

  CtsLamp = new TerminalLamp(QStringLiteral("CTS"), QColor(0x20, 0xC0, 0x20), this);
  DsrLamp = new TerminalLamp(QStringLiteral("DSR"), QColor(0x20, 0xC0, 0x20), this);
  TxLamp = new TerminalLamp(QStringLiteral("TX"), QColor(0xF0, 0x30, 0x30), this);
  RxLamp = new TerminalLamp(QStringLiteral("RX"), QColor(0xF0, 0xB0, 0x20), this);

  CrBox = new QCheckBox(QStringLiteral("CR"), this);
  LfBox = new QCheckBox(QStringLiteral("LF"), this);
  TypingBox = new QCheckBox(QStringLiteral("Send as typing"), this);
  NumberBox = new QCheckBox(QStringLiteral("Send as number"), this);
  SendEdit = new QLineEdit(this);
  SendEdit->setObjectName(QStringLiteral("edSend"));
  CrBox->setObjectName(QStringLiteral("chkCR"));
  LfBox->setObjectName(QStringLiteral("chkLF"));
  TypingBox->setObjectName(QStringLiteral("chkSendAsTyping"));
  NumberBox->setObjectName(QStringLiteral("chkSendAsNumber"));
  auto* sendOptions = new QHBoxLayout;
  for (QCheckBox* box : {CrBox, LfBox, TypingBox, NumberBox}) sendOptions->addWidget(box);
  sendOptions->addStretch();
  for (TerminalLamp* lamp : {CtsLamp, DsrLamp, TxLamp, RxLamp}) sendOptions->addWidget(lamp);

  ReadFromEdit = new QLineEdit(this);
  WriteToEdit = new QLineEdit(this);
  AppendBox = new QCheckBox(QStringLiteral("&Append to file"), this);
  CreateBox = new QCheckBox(QStringLiteral("C&reate file automatically"), this);
  ReadFromEdit->setObjectName(QStringLiteral("edReadFrom"));
  WriteToEdit->setObjectName(QStringLiteral("edWriteTo"));
  AppendBox->setObjectName(QStringLiteral("chkAppend"));
  CreateBox->setObjectName(QStringLiteral("chkCreate"));
  auto* files = new QGroupBox(QStringLiteral("Files"), this);
  auto* fileForm = new QFormLayout(files);
  auto* readLabel = new QLabel(QStringLiteral("&Read from:"), files);
  readLabel->setBuddy(ReadFromEdit);
  auto* writeLabel = new QLabel(QStringLiteral("&Write to:"), files);
  writeLabel->setBuddy(WriteToEdit);
  fileForm->addRow(readLabel, ReadFromEdit);
  fileForm->addRow(writeLabel, WriteToEdit);
  fileForm->addRow(QString(), AppendBox);
  fileForm->addRow(QString(), CreateBox);
  // The file fields are locked while connected as well. The send edit and the send options stay
  // usable.
  SettingControls << ReadFromEdit << WriteToEdit << AppendBox << CreateBox;

  HistoryList = new QListWidget(this);
  HistoryList->setObjectName(QStringLiteral("lbHistory"));
  HistoryList->setMinimumWidth(320);

  ConnectButton = new QPushButton(QStringLiteral("Co&nnect"), this);
  DisconnectButton = new QPushButton(QStringLiteral("&Disconnect"), this);
  SendButton = new QPushButton(QStringLiteral("&Send"), this);
  SendFileButton = new QPushButton(QStringLiteral("Send &File"), this);
  LogButton = new QPushButton(QStringLiteral("Start &Logging"), this);
  auto* clear = new QPushButton(QStringLiteral("Clear &History"), this);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  auto* buttons = new QHBoxLayout;
  // The Send button is not in this row; it sits beside the edit field in sendRow.
  for (QPushButton* b : {ConnectButton, DisconnectButton, SendFileButton, LogButton, clear}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(close);

  auto* left = new QVBoxLayout;
  left->addWidget(settings);
  auto* lines = new QHBoxLayout;
  lines->addWidget(rtsBox);
  lines->addWidget(dtrBox);
  left->addLayout(lines);
  left->addWidget(formatBox);
  left->addWidget(files);
  left->addStretch();
  auto* sendRow = new QHBoxLayout;
  sendRow->addWidget(SendEdit, 1);
  sendRow->addWidget(SendButton);
  auto* right = new QVBoxLayout;
  right->addWidget(HistoryList, 1);
  right->addLayout(sendRow);
  right->addLayout(sendOptions);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addLayout(buttons);

  connect(ConnectButton, &QPushButton::clicked, this, &TerminalWindow::Connect);
  connect(DisconnectButton, &QPushButton::clicked, this, &TerminalWindow::Disconnect);
  connect(SendButton, &QPushButton::clicked, this, &TerminalWindow::Send);
  connect(SendFileButton, &QPushButton::clicked, this, &TerminalWindow::SendFile);
  connect(LogButton, &QPushButton::clicked, this, &TerminalWindow::ToggleLogging);
  connect(clear, &QPushButton::clicked, HistoryList, &QListWidget::clear);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(SendEdit, &QLineEdit::returnPressed, this, [this] {
    // In typing mode every keystroke has already gone out through Typed, so Return sends nothing
    // more.
    if (!TypingBox->isChecked()) Send();
  });
  // textEdited fires only on edits by the user, so setting the text from code transmits nothing.
  connect(SendEdit, &QLineEdit::textEdited, this, &TerminalWindow::Typed);
  connect(TypingBox, &QCheckBox::toggled, this, [this](bool on) {
    // Turning typing mode on clears CR and LF, but they can be checked again afterwards.
    if (on) {
      CrBox->setChecked(false);
      LfBox->setChecked(false);
    }
  });
  connect(RtsGroup, &QButtonGroup::idClicked, this, [this](int id) {
    // While disconnected the choice is only kept in the group; Connect applies it after opening.
    if (Connected) Port->setRequestToSend(id == 1);
  });
  connect(DtrGroup, &QButtonGroup::idClicked, this, [this](int id) {
    if (Connected) Port->setDataTerminalReady(id == 1);
  });
}

void TerminalWindow::Apply(const TerminalSettings& s) {
  // The port combo is still empty here, so the saved index and name are held for RefreshPorts
  // instead of being selected.
  RestoredPort = s.Port;
  RestoredPortName = s.PortName;
  BaudCombo->setCurrentIndex(s.Baud);
  StopCombo->setCurrentIndex(s.StopBits);
  ParityCombo->setCurrentIndex(s.Parity);
  DataCombo->setCurrentIndex(s.DataBits);
  Check(RtsGroup, s.Rts);
  Check(DtrGroup, s.Dtr);
  Check(FormatGroup, s.Format);
  CheckParityBox->setChecked(s.CheckParity);
  TypingBox->setChecked(s.SendAsTyping);
  CrBox->setChecked(s.Cr);
  LfBox->setChecked(s.Lf);
  NumberBox->setChecked(s.SendAsNumber);
  AppendBox->setChecked(s.AppendToFile);
  CreateBox->setChecked(s.CreateAutomatically);
  ReadFromEdit->setText(s.ReadFrom);
  WriteToEdit->setText(s.WriteTo);
}

TerminalSettings TerminalWindow::CurrentSettings() const {
  TerminalSettings s;
  s.PortName = PortCombo->currentText().trimmed();
  // findText gives -1 for a name typed by hand. For example, "/dev/pts/3" that was not enumerated
  // stores Port 0 and keeps the name in PortName.
  s.Port = std::max(0, PortCombo->findText(s.PortName));
  s.Baud = BaudCombo->currentIndex();
  s.StopBits = StopCombo->currentIndex();
  s.Parity = ParityCombo->currentIndex();
  s.DataBits = DataCombo->currentIndex();
  s.Rts = RtsGroup->checkedId();
  s.Dtr = DtrGroup->checkedId();
  s.Format = FormatGroup->checkedId();
  s.CheckParity = CheckParityBox->isChecked();
  s.Cr = CrBox->isChecked();
  s.Lf = LfBox->isChecked();
  s.SendAsTyping = TypingBox->isChecked();
  s.SendAsNumber = NumberBox->isChecked();
  s.AppendToFile = AppendBox->isChecked();
  s.CreateAutomatically = CreateBox->isChecked();
  s.ReadFrom = ReadFromEdit->text();
  s.WriteTo = WriteToEdit->text();
  return s;
}

void TerminalWindow::RefreshPorts() {
  // The list is not rebuilt during a connection, which keeps the open port's entry in place.
  if (Connected) return;
  const QString current = PortCombo->currentText().trimmed();
  QStringList names;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names << info.systemLocation();
  // Sorting by name gives a stable order, so a saved index picks the same port as long as the same
  // ports are present.
  names.sort();
  PortCombo->clear();
  PortCombo->addItems(names);
  // What the user typed or chose last stays; else the saved port; else the first one found.
  const QString wanted = !current.isEmpty() ? current : RestoredPortName;
  if (!wanted.isEmpty() && names.contains(wanted)) {
    PortCombo->setCurrentIndex(static_cast<int>(names.indexOf(wanted)));
  } else if (!wanted.isEmpty()) {
    // A wanted name that is not present is still shown as edit text, so a pseudo-terminal typed
    // earlier survives.
    PortCombo->setEditText(wanted);
  } else if (RestoredPort < names.size()) {
    PortCombo->setCurrentIndex(RestoredPort);
  } else if (!names.isEmpty()) {
    PortCombo->setCurrentIndex(0);
  }
}

void TerminalWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Ports are enumerated again on every show, not only the first.
  RefreshPorts();
}

void TerminalWindow::closeEvent(QCloseEvent* event) {
  // Disconnect also adds history lines and ends logging. CloseLog then runs anyway, so the button
  // text is reset even when no connection was open.
  if (Connected) Disconnect();
  CloseLog();
  if (SaveSettingsOnClose) CurrentSettings().Save();
  event->accept();
}

void TerminalWindow::AddHistory(const QString& line) {
  HistoryList->addItem(line);
  HistoryList->scrollToBottom();
}

QStringList TerminalWindow::HistoryLines() const {
  QStringList lines;
  for (int i = 0; i < HistoryList->count(); ++i) lines << HistoryList->item(i)->text();
  return lines;
}

void TerminalWindow::SetConnectedState(bool connected) {
  Connected = connected;
  ConnectButton->setEnabled(!connected);
  DisconnectButton->setEnabled(connected);
  SendButton->setEnabled(connected);
  SendFileButton->setEnabled(connected);
  LogButton->setEnabled(connected);
  for (QWidget* w : SettingControls) w->setEnabled(!connected);
  if (connected) {
    LinePoll->start();
  } else {
    LinePoll->stop();
    // All four lamps go dark, including a TX or RX flash still in progress.
    for (TerminalLamp* lamp : {CtsLamp, DsrLamp, TxLamp, RxLamp}) lamp->SetOn(false);
  }
}

void TerminalWindow::Connect() {
  const QString name = PortCombo->currentText().trimmed();
  // An empty name or an existing connection does nothing and shows no message.
  if (name.isEmpty() || Connected) return;
  Port->setPortName(name);
  // Settings are applied after opening, one by one, so a setting the port refuses is named as
  // such instead of failing the whole open.
  const int baud = BaudRates().value(BaudCombo->currentIndex()).toInt();
  if (!Port->open(QIODevice::ReadWrite)) {
    Prompt.ShowMessage(TPromptIcon::Error, ("Communication port '" + name + "'" + " could not be opened.").toStdString());
    AddHistory(QStringLiteral("Error connecting to ") + name);
    return;
  }
  // A setting the line refuses is named, and the port is not used at some other setting.
  auto refused = [&](bool set, const QString& what) {
    if (set) return false;
    const QString why = Port->error() == QSerialPort::NoError ? QStringLiteral("not supported") : Port->errorString();
    Port->close();
    Prompt.ShowMessage(TPromptIcon::Error,
                       ("Communication port '" + name + "' cannot use " + what + " (" + why + ").").toStdString());
    AddHistory(QStringLiteral("Error connecting to ") + name);
    return true;
  };
  if (refused(Port->setBaudRate(baud), QString::number(baud) + QStringLiteral(" baud")) ||
      // Linux lines know one or two stop bits; the port class would quietly use one.
      refused(StopCombo->currentIndex() != 1 && Port->setStopBits(kStopBits[StopCombo->currentIndex()]),
              StopCombo->currentText()) ||
      refused(Port->setParity(kParities[ParityCombo->currentIndex()]), ParityCombo->currentText() + QStringLiteral(" parity")) ||
      refused(Port->setDataBits(kDataBits[DataCombo->currentIndex()]), DataCombo->currentText() + QStringLiteral(" data bits")) ||
      refused(Port->setFlowControl(QSerialPort::NoFlowControl), QStringLiteral("no flow control")))
    return;
  // Parity checking is switched on only when a parity other than None (index 2) is chosen. The
  // port must already be open for its handle to exist.
  SetParityCheck(*Port, CheckParityBox->isChecked() && ParityCombo->currentIndex() != 2);
  // This drops any error state left over from the setter calls before the connection counts as
  // established.
  Port->clearError();
  SetConnectedState(true);
  AddHistory(QStringLiteral("Connected to ") + name);
  // DTR and RTS follow the radio groups as they are at connect time. Later clicks go through the
  // idClicked handlers.
  Port->setDataTerminalReady(DtrGroup->checkedId() == 1);
  Port->setRequestToSend(RtsGroup->checkedId() == 1);
}

void TerminalWindow::Disconnect() {
  if (!Connected) return;
  // The name is taken before close for the history line.
  const QString name = Port->portName();
  Port->close();
  SetConnectedState(false);
  AddHistory(QStringLiteral("Disconnected from ") + name);
  // Logging ends with the connection, because Receive writes to the log only while connected.
  if (Logging) {
    const QString logName = WriteToEdit->text();
    CloseLog();
    AddHistory(QStringLiteral("Log file ") + logName + QStringLiteral(" closed.") + name);
  }
}

void TerminalWindow::CloseLog() {
  if (Log.isOpen()) {
    // Buffered bytes are flushed before the file is closed.
    Log.flush();
    Log.close();
  }
  Logging = false;
  // The button text is reset even when no log was open.
  LogButton->setText(QStringLiteral("Start &Logging"));
}

void TerminalWindow::PortFailed(QSerialPort::SerialPortError error) {
  // Only a vanished device ends the connection; the pin queries a pseudo-terminal refuses do not.
  if (!Connected || (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)) return;
  const QString name = Port->portName();
  const QString why = Port->errorString();
  // Queued: the port is inside its own notifier here and must not be closed under it.
  QMetaObject::invokeMethod(this, [this, name, why] {
    if (!Connected) return;
    Disconnect();
    Prompt.ShowMessage(TPromptIcon::Error,
                       ("Communication port '" + name + "' was lost (" + why + "); the terminal is disconnected.").toStdString());
  }, Qt::QueuedConnection);
}

bool TerminalWindow::Write(const QByteArray& bytes) {
  if (!Connected) return false;
  // This returns true only when the port accepted every byte. The callers in this window do not
  // use the result.
  return Port->write(bytes) == bytes.size();
}

void TerminalWindow::Send() {
  if (!Connected) return;
  const QString text = SendEdit->text();
  QByteArray bytes;
  // In number mode, "65" sends the single byte 0x41, followed by CR and/or LF when those are
  // checked.
  if (NumberBox->isChecked()) {
    const std::optional<char> byte = NumberByte(text);
    if (!byte) {
      Prompt.ShowMessage(TPromptIcon::Error, ("'" + text + "' is not a valid integer.").toStdString());
      return;
    }
    bytes.append(*byte);
  } else {
    // Characters outside Latin-1 are replaced by '?' in the bytes sent.
    bytes = text.toLatin1();
  }
  if (CrBox->isChecked()) bytes.append('\r');
  if (LfBox->isChecked()) bytes.append('\n');
  Write(bytes);
  if (NumberBox->isChecked()) {
    // bytes[0] is the number byte; "300" is logged as "Sent: 44 (as number)".
    AddHistory(QStringLiteral("Sent: ") + QString::number(static_cast<unsigned char>(bytes[0])) + QStringLiteral(" (as number)"));
  } else {
    // The history shows any appended CR or LF as raw characters inside the line.
    AddHistory(QStringLiteral("Sent: ") + QString::fromLatin1(bytes));
  }
}

void TerminalWindow::Typed(const QString& text) {
  if (!TypingBox->isChecked() || !Connected || text.isEmpty()) return;
  // Only the last character of the edited text is sent, so typing "ab" sends 'a' and then 'b'.
  const QString last = text.right(1);
  Write(last.toLatin1());
  AddHistory(QStringLiteral("Sent: ") + last);
}

void TerminalWindow::SendFile() {
  if (!Connected) return;
  const QString name = ReadFromEdit->text();
  QFile file(name);
  // Both an empty name and a path that is not a regular file, such as a folder, are refused before
  // opening.
  if (name.isEmpty() || !QFileInfo(name).isFile()) {
    Prompt.ShowMessage(TPromptIcon::Error, ("Log file \"" + name + "\" not found").toStdString());
    return;
  }
  AddHistory(QStringLiteral("Opening file ") + name);
  // If opening fails, the opening and closing lines still appear but nothing is sent.
  if (file.open(QIODevice::ReadOnly)) {
    char c = 0;
    // Each byte is one write and one history line, so a file of n bytes adds n lines.
    while (file.getChar(&c)) {
      Write(QByteArray(1, c));
      AddHistory(QStringLiteral("Sent: ") + ByteCharacter(c));
    }
  }
  AddHistory(QStringLiteral("Closing file ") + name);
  file.close();
}

void TerminalWindow::Receive() {
  if (!Connected) return;
  const QByteArray bytes = Port->readAll();
  if (bytes.isEmpty()) return;
  Flash(RxLamp);
  if (Logging) {
    // The log receives the raw bytes whatever the display format, flushed after each byte.
    for (char c : bytes) {
      Log.putChar(c);
      Log.flush();
    }
  }
  // FormatGroup ids 0 to 2 match the values of ReceiveFormat, which is what makes the cast valid.
  AddHistory(QStringLiteral("Received: ") + ReceivedText(bytes, static_cast<ReceiveFormat>(FormatGroup->checkedId())));
}

void TerminalWindow::ToggleLogging() {
  if (Logging) {
    CloseLog();
    return;
  }
  const QString name = WriteToEdit->text();
  // With "Create file automatically" unchecked, a missing file is refused. With it checked,
  // opening for writing creates the file.
  if (!CreateBox->isChecked() && !QFileInfo::exists(name)) {
    Prompt.ShowMessage(TPromptIcon::Error, ("File " + name + " does not exist").toStdString());
    return;
  }
  Log.setFileName(name);
  QIODevice::OpenMode mode = QIODevice::WriteOnly;
  // Append keeps the file's existing content; Truncate empties it first.
  mode |= AppendBox->isChecked() ? QIODevice::Append : QIODevice::Truncate;
  // An empty name fails here, unless the existence test above has already refused it.
  if (name.isEmpty() || !Log.open(mode)) {
    Prompt.ShowMessage(TPromptIcon::Error, ("Error occured while accessing " + name).toStdString());
    return;
  }
  Logging = true;
  LogButton->setText(QStringLiteral("Stop &Logging"));
}

void TerminalWindow::PollLines() {
  if (!Connected) return;
  const QSerialPort::PinoutSignals pins = Port->pinoutSignals();
  // The lamps mirror the CTS and DSR pins on each 250 ms tick.
  CtsLamp->SetOn(pins & QSerialPort::ClearToSendSignal);
  DsrLamp->SetOn(pins & QSerialPort::DataSetReadySignal);
}

void TerminalWindow::Flash(TerminalLamp* lamp) {
  lamp->SetOn(true);
  // The timer is tied to the lamp, so it cannot fire after the lamp is gone. A second flash within
  // 150 ms is still switched off by the first timer.
  QTimer::singleShot(150, lamp, [lamp] { lamp->SetOn(false); });
}

}  // namespace dedavi::tools
