/*
 * Keeps named sets of checked option texts in one INI file. The scheme names mirror the file's
 * sections, minus "Last", and each change rewrites the whole file to the write path. Load must run
 * first, since it fills both the INI and the name list.
 */
#include "project/FlagSchemes.h"

#include "project/ProgramFolder.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {
constexpr const char* kLast = "Last";
}

bool TFlagSchemes::Load() { return Load(SettingsFileForReading(kFileName), SettingsFileForWriting(kFileName)); }

bool TFlagSchemes::Load(const std::string& readPath, const std::string& writePath) {
  Ini = TIniFile(readPath);
  bool ok = Ini.Load();
  // The path is set after reading, so a default read from the program folder is saved only to
  // writePath.
  Ini.SetPath(writePath);
  CollectNames();
  return ok;
}

void TFlagSchemes::CollectNames() {
  SchemeNames.clear();
  for (const std::string& s : Ini.ReadSections())
    if (!SameText(s, kLast)) SchemeNames.push_back(s);
}

int TFlagSchemes::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < SchemeNames.size(); ++i)
    if (SameText(SchemeNames[i], name)) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> TFlagSchemes::Options(const std::string& name) const {
  std::vector<std::string> out;
  int64_t count = Ini.ReadInteger(name, "Count", 0);
  // Bounded by the keys present, so a damaged Count cannot run away.
  int64_t keys = static_cast<int64_t>(Ini.ReadSection(name).size());
  // With Count=5 and three keys, only value0 to value2 are read; missing valueN keys are skipped.
  for (int64_t i = 0; i < count && i < keys; ++i) {
    std::string key = "value" + std::to_string(i);
    if (Ini.ValueExists(name, key)) out.push_back(Ini.ReadString(name, key));
  }
  return out;
}

bool TFlagSchemes::SaveScheme(const std::string& name, const std::vector<std::string>& checked) {
  // "Last" is refused because that section holds the index of the last-used scheme.
  if (Trim(name).empty() || SameText(name, kLast)) return false;
  if (IndexOf(name) < 0) SchemeNames.push_back(name);
  // Erasing first drops valueN keys left over from a longer earlier version of the scheme.
  Ini.EraseSection(name);
  Ini.WriteInteger(name, "Count", static_cast<int64_t>(checked.size()));
  for (size_t i = 0; i < checked.size(); ++i) Ini.WriteString(name, "value" + std::to_string(i), checked[i]);
  return Ini.Save();
}

bool TFlagSchemes::RemoveScheme(const std::string& name) {
  int index = IndexOf(name);
  Ini.EraseSection(name);
  if (index >= 0) SchemeNames.erase(SchemeNames.begin() + index);
  if (SchemeNames.empty()) SchemeNames.push_back(kNewSchemeName);
  return Ini.Save();
}

int TFlagSchemes::LastIndex() const {
  int64_t v = Ini.ReadInteger(kLast, "value", -1);
  // SetLastIndex stores any number, and an out-of-range one reads back as -1.
  return v >= 0 && v < static_cast<int64_t>(SchemeNames.size()) ? static_cast<int>(v) : -1;
}

bool TFlagSchemes::SetLastIndex(int index) {
  Ini.WriteInteger(kLast, "value", index);
  return Ini.Save();
}

}  // namespace dedavi
