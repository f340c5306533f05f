#pragma once
// The main window's settings ("settings.ini") and the recent lists of projects, files and
// devices, all in the user's settings folder. A file that cannot be read or holds garbage gives
// the defaults; the problem is kept for the window to report.

#include <string>
#include <vector>

#include "project/IniFile.h"

namespace dedavi::ide {

class IdeSettings {
 public:
  static constexpr size_t kRecentCount = 10;
  static constexpr const char* kMainSection = "frmMain";
  static constexpr const char* kRecentFiles = "DedavI\\Recent Files";
  static constexpr const char* kRecentProjects = "DedavI\\Recent Projects";
  static constexpr const char* kRecentDevices = "DedavI\\Recent Devices";

  // Reads both files; false (with Problem() set) when one could not be read.
  bool Load();
  bool Save();
  const std::string& Problem() const { return LoadProblem; }

  std::string LastProject() const;
  void SetLastProject(const std::string& path);

  std::vector<std::string> Recent(const char* list) const;
  // Moves `entry` to the front (names compared without case) and keeps kRecentCount entries.
  void AddRecent(const char* list, const std::string& entry);

  // The editor pages that were open when a project closed, and the page in front.
  struct TOpenFiles {
    std::vector<std::string> Files;
    std::string Current;
  };
  TOpenFiles OpenFiles(const std::string& project) const;
  void SetOpenFiles(const std::string& project, const TOpenFiles& files);

  TIniFile& Main() { return Settings; }

 private:
  TIniFile Settings;
  TIniFile RecentLists;
  std::string LoadProblem;
};

// "&1: name" for the recent menus.
std::string RecentMenuCaption(size_t index, const std::string& name);

}  // namespace dedavi::ide
