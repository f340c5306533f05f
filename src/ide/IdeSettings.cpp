/*
 * Keeps two INI files for the main window. Settings is read from "settings.ini" in the settings
 * folder, though only its main section is owned here; RecentLists holds the recent lists and each
 * project's open pages. Load must run before any reader. The recent and open-files setters save
 * RecentLists at once, while Settings is written only by Save.
 */
#include "ide/IdeSettings.h"

#include "project/ProgramFolder.h"
#include "project/TextUtil.h"

namespace dedavi::ide {

bool IdeSettings::Load() {
  LoadProblem.clear();
  // The paths for reading and writing may differ; SetPath at the end points later saves at the
  // writable file.
  Settings = TIniFile(SettingsFileForReading("settings.ini"));
  RecentLists = TIniFile(UserFolder() + "recent.ini");
  bool ok = true;
  // When both files have problems, the second file's message replaces the first's. A file that
  // cannot be read is swapped for an empty one with the same path, so the readers fall back to
  // their defaults.
  for (TIniFile* file : {&Settings, &RecentLists}) {
    if (!file->Load()) {
      LoadProblem = "Cannot read \"" + file->Path() + "\"; the defaults are used.";
      *file = TIniFile(file->Path());
      ok = false;
    } else if (!file->Problems().empty()) {
      LoadProblem = "\"" + file->Path() + "\" holds lines that are not settings: " + file->Problems().front();
    }
  }
  Settings.SetPath(SettingsFileForWriting("settings.ini"));
  return ok;
}

bool IdeSettings::Save() {
  // The preferences write the same file: only the main window's section is taken from here.
  TIniFile onDisk(SettingsFileForReading("settings.ini"));
  if (onDisk.Load()) {
    onDisk.SetPath(Settings.Path());
    onDisk.EraseSection(kMainSection);
    for (const auto& [key, value] : Settings.ReadSectionValues(kMainSection)) onDisk.WriteString(kMainSection, key, value);
    Settings = onDisk;
  }
  bool ok = Settings.Save();
  // RecentLists is saved even when the settings failed; the result is false if either save failed.
  return RecentLists.Save() && ok;
}

std::string IdeSettings::LastProject() const { return Settings.ReadString(kMainSection, "Last_Project"); }

void IdeSettings::SetLastProject(const std::string& path) { Settings.WriteString(kMainSection, "Last_Project", path); }

std::vector<std::string> IdeSettings::Recent(const char* list) const {
  std::vector<std::string> entries;
  int64_t count = RecentLists.ReadInteger(list, "Count", 0);
  // Count is used only up to kRecentCount, and empty items are skipped, so fewer entries can come
  // back than Count says.
  for (int64_t i = 0; i < count && i < static_cast<int64_t>(kRecentCount); ++i) {
    std::string entry = RecentLists.ReadString(list, "Item" + std::to_string(i));
    if (!entry.empty()) entries.push_back(entry);
  }
  return entries;
}

void IdeSettings::AddRecent(const char* list, const std::string& entry) {
  if (Trim(entry).empty()) return;
  std::vector<std::string> entries = Recent(list);
  // Example: list [a.c, B.c] and entry "b.c" gives [b.c, a.c]; with ten entries already present,
  // the last one falls off.
  std::erase_if(entries, [&](const std::string& e) { return SameText(e, entry); });
  entries.insert(entries.begin(), entry);
  if (entries.size() > kRecentCount) entries.resize(kRecentCount);
  RecentLists.EraseSection(list);
  RecentLists.WriteInteger(list, "Count", static_cast<int64_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) RecentLists.WriteString(list, "Item" + std::to_string(i), entries[i]);
  RecentLists.Save();
}

namespace {

// One section per project; a remembered project is named in full.
std::string OpenFilesSection(const std::string& project) { return "Open Files " + project; }

}  // namespace

IdeSettings::TOpenFiles IdeSettings::OpenFiles(const std::string& project) const {
  TOpenFiles open;
  std::string section = OpenFilesSection(project);
  int64_t count = RecentLists.ReadInteger(section, "Count", 0);
  // The limit of 1000 caps a damaged Count.
  for (int64_t i = 0; i < count && i < 1000; ++i) {
    std::string file = RecentLists.ReadString(section, "File" + std::to_string(i));
    if (!file.empty()) open.Files.push_back(file);
  }
  open.Current = RecentLists.ReadString(section, "Current");
  return open;
}

void IdeSettings::SetOpenFiles(const std::string& project, const TOpenFiles& open) {
  // A blank project name stores nothing.
  if (Trim(project).empty()) return;
  std::string section = OpenFilesSection(project);
  RecentLists.EraseSection(section);
  RecentLists.WriteInteger(section, "Count", static_cast<int64_t>(open.Files.size()));
  for (size_t i = 0; i < open.Files.size(); ++i) RecentLists.WriteString(section, "File" + std::to_string(i), open.Files[i]);
  RecentLists.WriteString(section, "Current", open.Current);
  RecentLists.Save();
}

// Index 0 with "main.c" gives "&1: main.c", so the first entry gets the accelerator 1.
std::string RecentMenuCaption(size_t index, const std::string& name) {
  return "&" + std::to_string(index + 1) + ": " + name;
}

}  // namespace dedavi::ide
