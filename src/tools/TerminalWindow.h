#pragma once
// "Communication Terminal": talks to a serial port. Sends typed text, single numbers or a file,
// shows what arrives as ASCII, HEX or DEC, drives RTS and DTR, shows CTS and DSR, and logs
// received bytes to a file.

#include <QFile>
#include <QSerialPort>
#include <QWidget>

#include "tools/TerminalSettings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace dedavi {
class IUserPrompt;
}

namespace dedavi::tools {

class TerminalLamp;

class TerminalWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TerminalWindow(IUserPrompt& prompt, QWidget* parent = nullptr);
  ~TerminalWindow() override;

  // The ports present now (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*); a name typed by hand stays.
  void RefreshPorts();
  void Connect();
  void Disconnect();
  void Send();
  void SendFile();
  void ToggleLogging();

  bool IsConnected() const { return Connected; }
  bool IsLogging() const { return Logging; }
  QStringList HistoryLines() const;
  QListWidget* History() const { return HistoryList; }
  QComboBox* PortBox() const { return PortCombo; }
  QLineEdit* SendField() const { return SendEdit; }
  // The controls as they are now, in the form "terminal.ini" keeps.
  TerminalSettings CurrentSettings() const;
  // Off for a window only shown (a screenshot): closing it then leaves "terminal.ini" alone.
  bool SaveSettingsOnClose = true;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void Apply(const TerminalSettings& settings);
  void SetConnectedState(bool connected);
  void AddHistory(const QString& line);
  void CloseLog();
  void Receive();
  void PortFailed(QSerialPort::SerialPortError error);
  void Typed(const QString& text);
  bool Write(const QByteArray& bytes);
  void PollLines();
  void Flash(TerminalLamp* lamp);

  IUserPrompt& Prompt;
  QSerialPort* Port;
  QFile Log;
  bool Connected = false;
  bool Logging = false;
  int RestoredPort = 0;
  QString RestoredPortName;

  QComboBox* PortCombo = nullptr;
  QComboBox* BaudCombo = nullptr;
  QComboBox* StopCombo = nullptr;
  QComboBox* ParityCombo = nullptr;
  QComboBox* DataCombo = nullptr;
  QCheckBox* CheckParityBox = nullptr;
  QButtonGroup* RtsGroup = nullptr;
  QButtonGroup* DtrGroup = nullptr;
  QButtonGroup* FormatGroup = nullptr;
  QCheckBox* CrBox = nullptr;
  QCheckBox* LfBox = nullptr;
  QCheckBox* TypingBox = nullptr;
  QCheckBox* NumberBox = nullptr;
  QLineEdit* ReadFromEdit = nullptr;
  QLineEdit* WriteToEdit = nullptr;
  QCheckBox* AppendBox = nullptr;
  QCheckBox* CreateBox = nullptr;
  QLineEdit* SendEdit = nullptr;
  QListWidget* HistoryList = nullptr;
  QPushButton* ConnectButton = nullptr;
  QPushButton* DisconnectButton = nullptr;
  QPushButton* SendButton = nullptr;
  QPushButton* SendFileButton = nullptr;
  QPushButton* LogButton = nullptr;
  QList<QWidget*> SettingControls;
  TerminalLamp* CtsLamp = nullptr;
  TerminalLamp* DsrLamp = nullptr;
  TerminalLamp* TxLamp = nullptr;
  TerminalLamp* RxLamp = nullptr;
  QTimer* LinePoll = nullptr;
};

}  // namespace dedavi::tools
