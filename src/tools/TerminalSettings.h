#pragma once
// What the terminal keeps in "terminal.ini": the selected indexes of its drop-down lists and
// radio groups, its check boxes and both file names. An index outside its list reads as the
// default, so a hand-edited or old file never selects nothing.

#include <QStringList>

#include <string>

namespace dedavi {
class TIniFile;
}

namespace dedavi::tools {

// The fixed lists of the settings, in the order the indexes count.
const QStringList& BaudRates();
const QStringList& StopBitNames();
const QStringList& ParityNames();
const QStringList& DataBitNames();

// "TRUE", "YES", "Y" (any case) are true; "FALSE", "NO", "N" false; anything else is `def`.
bool ReadTextBool(const std::string& text, bool def);

struct TerminalSettings {
  static constexpr const char* kSection = "frmTerminal";

  int Port = 0;  // index into the ports found when the window shows
  QString PortName;  // the name behind the index, which survives ports coming and going
  int Baud = 6;      // 9600
  int DataBits = 3;  // Eight
  int Parity = 2;    // None
  int StopBits = 0;  // One Stop Bit
  int Rts = 0;
  int Dtr = 0;
  int Format = 0;  // ASCII
  bool Cr = false;
  bool Lf = false;
  bool SendAsTyping = false;
  bool SendAsNumber = false;
  bool CheckParity = false;
  bool AppendToFile = true;
  bool CreateAutomatically = true;
  QString ReadFrom;
  QString WriteTo;

  void Read(const TIniFile& ini);
  void Write(TIniFile& ini) const;
  // "terminal.ini" in the user's settings folder (the program folder's copy as the default).
  static TerminalSettings Load();
  bool Save() const;
};

}  // namespace dedavi::tools
