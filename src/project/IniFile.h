#pragma once
// The one INI reader and writer of the system (project files, "settings.ini", "flags.ini",
// "Tools.ini", "terminal.ini"). Section and key names compare without regard to case; a value is
// the rest of the line after the first "="; lines it does not understand, unknown keys and the
// order of everything are kept, so rewriting a file changes only what was written.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dedavi {

class TIniFile {
 public:
  TIniFile() = default;
  explicit TIniFile(std::string path) : FileName(std::move(path)) {}

  // Reads FileName. False when the file cannot be read; a missing file is an empty INI.
  // Text problems (binary data, a repeated section, a line that is neither a section nor a key)
  // do not stop the reading: they are listed in Problems(), and the first section of a name wins.
  bool Load();
  void Parse(std::string_view text);
  // Writes everything back to FileName (line ends as the file had them, LF for a new file).
  bool Save() const;
  std::string Text() const;

  const std::string& Path() const { return FileName; }
  // Where Save writes (a settings file read from the program folder is saved to the user's).
  void SetPath(std::string path) { FileName = std::move(path); }
  const std::vector<std::string>& Problems() const { return ProblemList; }

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(std::string_view section) const;  // key names in order
  // Every key line of the section as (key, value), in order, repeated keys included.
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def = "") const;
  // Decimal (or "0x" hexadecimal); def when missing or not a number.
  int64_t ReadInteger(std::string_view section, std::string_view key, int64_t def = 0) const;
  // Any non-zero integer is true.
  bool ReadBool(std::string_view section, std::string_view key, bool def = false) const;

  // Updates the key in place, or appends it to its section, or appends a new section.
  // A value cannot span lines: line breaks in it become blanks.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int64_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

 private:
  struct Line {
    std::string Key;    // empty for a line that is not a key line
    std::string Value;
    std::string Raw;    // the line as read; empty once the key was written, or for a new key
  };
  struct Section {
    std::string Name;
    std::string Header;  // the section line as read; empty for a new section
    std::vector<Line> Lines;
  };

  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;
  const Line* FindKey(std::string_view section, std::string_view key) const;

  std::string FileName;
  std::vector<Line> Preamble;  // lines before the first section
  std::vector<Section> Sections;
  std::vector<std::string> ProblemList;
  bool CrLf = false;
  bool Bom = false;  // the file began with a UTF-8 byte order mark, written back as it was
};

// Parses a whole decimal or "0x" hexadecimal integer with optional sign and blanks around it.
bool ParseInteger(std::string_view text, int64_t& out);

}  // namespace dedavi
