/*
 * Stores the terminal's settings in one INI section. Read passes every key through helpers that
 * fall back to the field's default when a value is missing, unreadable or out of range. Write
 * stores indexes as integers and flags as "TRUE" or "FALSE". Load and Save bind both to
 * "terminal.ini". Save starts from the readable copy, so any content it held besides these keys is
 * written back along with them.
 */
#include "tools/TerminalSettings.h"

#include "project/IniFile.h"
#include "project/ProgramFolder.h"
#include "project/TextUtil.h"

namespace dedavi::tools {
namespace {

constexpr const char* kFile = "terminal.ini";

// Only 0 <= v < count passes. For example, Baud 15 against the fifteen rates returns the default
// 6. Reading as int64 means a huge stored number also falls back instead of wrapping into range.
int ReadIndex(const TIniFile& ini, const char* key, int def, qsizetype count) {
  const int64_t v = ini.ReadInteger(TerminalSettings::kSection, key, def);
  return v >= 0 && v < count ? static_cast<int>(v) : def;
}

// Text that ReadTextBool does not recognise leaves the flag at `def`.
bool ReadFlag(const TIniFile& ini, const char* key, bool def) {
  return ReadTextBool(ini.ReadString(TerminalSettings::kSection, key), def);
}

void WriteFlag(TIniFile& ini, const char* key, bool value) {
  ini.WriteString(TerminalSettings::kSection, key, value ? "TRUE" : "FALSE");
}

}  // namespace

// The stored Baud is a position in this list, not a rate, so index 6 reads "9600". Inserting or
// reordering entries would change what saved files select.
const QStringList& BaudRates() {
  static const QStringList list = {"110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",  "14400",
                                   "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
  return list;
}

const QStringList& StopBitNames() {
  static const QStringList list = {"One Stop Bit", "One and a Half Stop Bits", "Two Stop Bits"};
  return list;
}

const QStringList& ParityNames() {
  // The order is alphabetical, and index 2 ("None") is the default. Whoever turns an index into a
  // port setting must follow this order.
  static const QStringList list = {"Even", "Mark", "None", "Odd", "Space"};
  return list;
}

const QStringList& DataBitNames() {
  static const QStringList list = {"Five", "Six", "Seven", "Eight"};
  return list;
}

bool ReadTextBool(const std::string& text, bool def) {
  // Trimming and upper-casing make " yes " and "True" read as true.
  const std::string t = UpperCase(Trim(text));
  if (t == "TRUE" || t == "YES" || t == "Y") return true;
  if (t == "FALSE" || t == "NO" || t == "N") return false;
  return def;
}

void TerminalSettings::Read(const TIniFile& ini) {
  const char* s = kSection;
  // The port list is only known when the window shows; any index that is not negative is kept.
  Port = ReadIndex(ini, "Port", 0, 1 << 16);
  PortName = QString::fromStdString(ini.ReadString(s, "PortName"));
  Baud = ReadIndex(ini, "Baud", 6, BaudRates().size());
  DataBits = ReadIndex(ini, "DataBits", 3, DataBitNames().size());
  Parity = ReadIndex(ini, "Parity", 2, ParityNames().size());
  StopBits = ReadIndex(ini, "StopBits", 0, StopBitNames().size());
  Rts = ReadIndex(ini, "RTS", 0, 2);
  Dtr = ReadIndex(ini, "DTR", 0, 2);
  Format = ReadIndex(ini, "Format", 0, 3);
  Cr = ReadFlag(ini, "CR", false);
  Lf = ReadFlag(ini, "LF", false);
  SendAsTyping = ReadFlag(ini, "SendAsTyping", false);
  SendAsNumber = ReadFlag(ini, "SendAsNumber", false);
  CheckParity = ReadFlag(ini, "CheckParity", false);
  AppendToFile = ReadFlag(ini, "AppendToFile", true);
  CreateAutomatically = ReadFlag(ini, "CreateFileAutomatically", true);
  ReadFrom = QString::fromStdString(ini.ReadString(s, "ReadFrom"));
  WriteTo = QString::fromStdString(ini.ReadString(s, "WriteTo"));
}

void TerminalSettings::Write(TIniFile& ini) const {
  const char* s = kSection;
  ini.WriteInteger(s, "Port", Port);
  ini.WriteString(s, "PortName", PortName.toStdString());
  ini.WriteInteger(s, "Baud", Baud);
  ini.WriteInteger(s, "DataBits", DataBits);
  ini.WriteInteger(s, "Parity", Parity);
  ini.WriteInteger(s, "StopBits", StopBits);
  ini.WriteInteger(s, "RTS", Rts);
  ini.WriteInteger(s, "DTR", Dtr);
  ini.WriteInteger(s, "Format", Format);
  WriteFlag(ini, "CR", Cr);
  WriteFlag(ini, "LF", Lf);
  WriteFlag(ini, "SendAsTyping", SendAsTyping);
  WriteFlag(ini, "SendAsNumber", SendAsNumber);
  WriteFlag(ini, "CheckParity", CheckParity);
  WriteFlag(ini, "AppendToFile", AppendToFile);
  WriteFlag(ini, "CreateFileAutomatically", CreateAutomatically);
  ini.WriteString(s, "ReadFrom", ReadFrom.toStdString());
  ini.WriteString(s, "WriteTo", WriteTo.toStdString());
}

TerminalSettings TerminalSettings::Load() {
  TIniFile ini(SettingsFileForReading(kFile));
  TerminalSettings settings;
  // When the file cannot be loaded, the struct's initialiser defaults are returned unchanged.
  if (ini.Load()) settings.Read(ini);
  return settings;
}

bool TerminalSettings::Save() const {
  // The file is loaded from the reading location and then re-pointed at the writing location. Keys
  // not rewritten here therefore carry over into the user's copy. Load's result is not checked, so
  // Write proceeds on whatever was loaded.
  TIniFile ini(SettingsFileForReading(kFile));
  ini.Load();
  ini.SetPath(SettingsFileForWriting(kFile));
  Write(ini);
  // The return value reports only whether the final save succeeded.
  return ini.Save();
}

}  // namespace dedavi::tools
