/*
 * Reads an INI file into a preamble and sections made of lines that each keep their raw text, and
 * writes it back from those lines. Parse builds the structure, the Read methods search it with
 * case-insensitive names, the Write methods edit it, and Text or Save serialize it. A line whose
 * Raw is still set is written unchanged, while written or new keys are rebuilt as "Key=Value".
 */
#include "project/IniFile.h"

#include <charconv>
#include <cstdint>

#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {

// Accepts an optional sign, then "0x" or "$" for hexadecimal, then digits to the end, so "-$10"
// gives -16 while "$" or "0x" alone fails. The digits go into a uint64_t so that from_chars
// reports overflow. The magnitude may reach INT64_MAX, or one more when negative so that INT64_MIN
// is allowed.
bool ParseInteger(std::string_view text, int64_t& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  bool neg = false;
  size_t i = 0;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    i = 1;
  }
  int base = 10;
  if (t.size() > i + 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (t.size() > i + 1 && t[i] == '$') {
    base = 16;
    i += 1;
  }
  uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(t.data() + i, t.data() + t.size(), v, base);
  if (ec != std::errc() || ptr != t.data() + t.size() || i == t.size()) return false;
  // Out of range is not a number: wrapping would turn a huge count into a negative one.
  constexpr uint64_t kMax = static_cast<uint64_t>(INT64_MAX);
  if (v > kMax + (neg ? 1 : 0)) return false;
  out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

bool TIniFile::Load() {
  Preamble.clear();
  Sections.clear();
  ProblemList.clear();
  CrLf = false;
  Bom = false;
  std::string text;
  // A missing file loads as empty and returns true; Load returns false only when the file exists
  // but cannot be read.
  if (!ReadFileText(FileName, text)) return !FileExists(FileName);
  Parse(text);
  return true;
}

void TIniFile::Parse(std::string_view text) {
  Preamble.clear();
  Sections.clear();
  ProblemList.clear();
  // The mark is removed before parsing and remembered, so that Text writes it back.
  Bom = text.starts_with("\xEF\xBB\xBF");
  if (Bom) text.remove_prefix(3);
  // A single CRLF anywhere makes every line written back end in CRLF.
  CrLf = text.find("\r\n") != std::string_view::npos;
  if (text.find('\0') != std::string_view::npos) ProblemList.push_back("not a text file");
  Section* current = nullptr;
  int lineNo = 0;
  for (const std::string& raw : SplitLines(text)) {
    ++lineNo;
    std::string t = Trim(raw);
    if (!t.empty() && t.front() == '[') {
      size_t close = t.find(']');
      if (close != std::string::npos) {
        // Text after "]" is left out of the name but kept in Header, so it is written back.
        std::string name = Trim(std::string_view(t).substr(1, close - 1));
        // The duplicate is still stored, but FindSection returns the first match, so lookups never
        // reach the duplicate.
        if (FindSection(name)) ProblemList.push_back("section [" + name + "] appears twice");
        Sections.push_back(Section{name, raw, {}});
        current = &Sections.back();
        continue;
      }
    }
    Line line;
    line.Raw = raw;
    size_t eq = raw.find('=');
    // Comment lines that contain "=" are kept as plain lines. The value is everything after the
    // first "=" and is not trimmed, so "a = b" gives key "a" and value " b".
    if (eq != std::string::npos && !t.empty() && t.front() != ';' && t.front() != '#') {
      line.Key = Trim(std::string_view(raw).substr(0, eq));
      line.Value = raw.substr(eq + 1);
      if (line.Key.empty()) ProblemList.push_back("line " + std::to_string(lineNo) + " has no key");
    } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
      ProblemList.push_back("line " + std::to_string(lineNo) + " is neither a section nor a key");
    }
    (current ? current->Lines : Preamble).push_back(std::move(line));
  }
}

std::string TIniFile::Text() const {
  const char* eol = CrLf ? "\r\n" : "\n";
  std::string out = Bom ? "\xEF\xBB\xBF" : "";
  // Lines nobody wrote go out exactly as they came in (blanks around "=", comments and all).
  auto emit = [&](const Line& l) {
    out += l.Key.empty() || !l.Raw.empty() ? l.Raw : l.Key + "=" + l.Value;
    out += eol;
  };
  for (const Line& l : Preamble) emit(l);
  for (const Section& s : Sections) {
    out += s.Header.empty() ? "[" + s.Name + "]" : s.Header;
    out += eol;
    for (const Line& l : s.Lines) emit(l);
  }
  return out;
}

bool TIniFile::Save() const { return WriteFileText(FileName, Text()); }

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
  for (Section& s : Sections)
    if (SameText(s.Name, name)) return &s;
  return nullptr;
}

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
  for (const Section& s : Sections)
    if (SameText(s.Name, name)) return &s;
  return nullptr;
}

const TIniFile::Line* TIniFile::FindKey(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  for (const Line& l : s->Lines)
    if (!l.Key.empty() && SameText(l.Key, key)) return &l;
  return nullptr;
}

bool TIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindKey(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const Section& s : Sections) {
    bool seen = false;
    // A name repeated in a different case is listed once, in the spelling of its first occurrence.
    for (const std::string& n : names) seen = seen || SameText(n, s.Name);
    if (!seen) names.push_back(s.Name);
  }
  return names;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section))
    for (const Line& l : s->Lines)
      if (!l.Key.empty()) keys.push_back(l.Key);
  return keys;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> out;
  if (const Section* s = FindSection(section))
    for (const Line& l : s->Lines)
      if (!l.Key.empty()) out.emplace_back(l.Key, l.Value);
  return out;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const Line* l = FindKey(section, key);
  return l ? l->Value : std::string(def);
}

int64_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int64_t def) const {
  const Line* l = FindKey(section, key);
  int64_t v;
  return l && ParseInteger(l->Value, v) ? v : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view rawValue) {
  std::string value(rawValue);
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  Section* s = FindSection(section);
  if (!s) {
    // A new section goes at the end with no Header, so Text writes it as "[Name]".
    Sections.push_back(Section{std::string(section), "", {}});
    s = &Sections.back();
  }
  for (Line& l : s->Lines) {
    if (!l.Key.empty() && SameText(l.Key, key)) {
      // Raw is cleared only when the value changes, so writing the same value again keeps the
      // line's original spacing.
      if (l.Value != value) l.Raw.clear();
      l.Value = std::move(value);
      return;
    }
  }
  // New keys go after the section's last key, before trailing blank lines.
  auto pos = s->Lines.end();
  while (pos != s->Lines.begin() && (pos - 1)->Key.empty() && Trim((pos - 1)->Raw).empty()) --pos;
  // For the lines "a=1", "", "", the new key becomes the second line. A trailing comment line is
  // not blank, so a new key goes after it.
  s->Lines.insert(pos, Line{std::string(key), std::move(value), ""});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::EraseSection(std::string_view section) {
  // Removes every section with that name, duplicates included.
  std::erase_if(Sections, [&](const Section& s) { return SameText(s.Name, section); });
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  // Only the first section with that name is searched, but every matching key in it is removed.
  if (Section* s = FindSection(section))
    std::erase_if(s->Lines, [&](const Line& l) { return !l.Key.empty() && SameText(l.Key, key); });
}

}  // namespace dedavi
