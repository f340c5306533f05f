#pragma once
// Named sets of checked configuration options, kept in "flags.ini": one section per scheme
// (Count, value0, value1, ...) and section "Last" with the index of the scheme last used.

#include <string>
#include <vector>

#include "project/IniFile.h"

namespace dedavi {

class TFlagSchemes {
 public:
  static constexpr const char* kFileName = "flags.ini";
  static constexpr const char* kNewSchemeName = "NewScheme";

  // Reads the user's copy of "flags.ini" when there is one, else the program folder's default;
  // writes always go to the user's copy.
  bool Load();
  // Reads `readPath` and writes to `writePath` (tests, or a GUI with its own locations).
  bool Load(const std::string& readPath, const std::string& writePath);

  // Scheme names in file order; "Last" is not a scheme.
  const std::vector<std::string>& Names() const { return SchemeNames; }
  int IndexOf(const std::string& name) const;  // -1 when absent (names compare without case)
  std::vector<std::string> Options(const std::string& name) const;

  // Adds the name if new, replaces the scheme's section with `checked`, writes the file.
  bool SaveScheme(const std::string& name, const std::vector<std::string>& checked);
  // Erases the scheme; an emptied list gets "NewScheme" (not yet saved). Writes the file.
  bool RemoveScheme(const std::string& name);

  int LastIndex() const;  // -1 when none
  bool SetLastIndex(int index);

 private:
  void CollectNames();
  TIniFile Ini;
  std::vector<std::string> SchemeNames;
};

}  // namespace dedavi
