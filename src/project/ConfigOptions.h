#pragma once
// The device's configuration options as a checklist, and the configuration words computed from
// it for the HEX writer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "project/ProjectInfo.h"

namespace dedavi {

// One configuration register of the device and the word the checked options give it.
struct TConfigValue {
  std::string Name;
  int32_t Address = 0;
  uint32_t Value = 0xFFFFFFFF;

  bool operator==(const TConfigValue&) const = default;
};
using TConfigValues = std::vector<TConfigValue>;

// The device's configuration lines in order, as the library loader yields them from the compiled
// device definition: headers "NAME=$ADDR", options "\t_OPT=$MASK". Empty when the device has no
// compiled definition.
using TConfigLineProvider = std::function<std::vector<std::string>(const std::string& device)>;

struct TConfigOption {
  std::string Text;     // trimmed line
  bool IsHeader = false;
  bool Checked = false;
};

class TConfigOptionList {
 public:
  // One entry per line, none checked: a line beginning with a tab is an option, any other a header.
  void Rebuild(const std::vector<std::string>& lines);
  void Clear() { Entries.clear(); }

  const std::vector<TConfigOption>& Options() const { return Entries; }
  size_t Count() const { return Entries.size(); }
  // Headers cannot be checked: false for them and for an index out of range.
  bool SetChecked(size_t index, bool checked);
  bool IsChecked(size_t index) const { return index < Entries.size() && Entries[index].Checked; }

  // Checks every option that begins with one of `flags` (the project's DeviceFlags).
  void CheckFlags(const std::vector<std::string>& flags);
  // Checks the options found by exact text, after unchecking all (a flag scheme).
  void CheckExactly(const std::vector<std::string>& texts);
  // Checks the options named in `names` ("_HS_OSC", compared without case, as a C name is);
  // returns the names that no option of the list has.
  std::vector<std::string> CheckByName(const std::vector<std::string>& names);
  // The names of the options, in list order ("_HS_OSC" of "_HS_OSC = $3FFE").
  std::vector<std::string> OptionNames() const;
  // The checked options' texts, in list order.
  std::vector<std::string> CheckedOptions() const;

  // "&Default": exactly the usual safe choices (HS oscillator, no watchdog, no low-voltage
  // programming, ...) are checked.
  void CheckDefaults();
  // "&Clear All".
  void ClearAll();

  // The configuration words: one record per header, its value the AND of the checked options
  // below it.
  TConfigValues ComputeValues() const;

 private:
  std::vector<TConfigOption> Entries;
};

// The name of an option or header line: its text before "=", trimmed.
std::string ConfigLineName(const std::string& text);

// The watchdog timer runs unless a configuration option turns it off, and a program that does
// not clear it is reset after a few milliseconds, which a new user takes for a crash. The hint
// for that case: when the checked options leave the watchdog on and none of them is a watchdog
// option the user chose, the text names the option that turns it off; otherwise "".
std::string WatchdogHint(const TConfigOptionList& options);

// The configuration number of a line: the text from its first "$" to its end, "$" meaning
// hexadecimal. False when there is none or it does not fit 32 bits.
bool ParseConfigNumber(const std::string& line, uint32_t& value);

// Applies a build type to the project and the option list: the debug-support options are
// switched on for "ICD debug" and off for "Release". Sets BuildType (and Modified when it
// changes). Returns true when the in-circuit debugger is the debugger to select.
bool ApplyBuildType(TProjectInfo& project, TConfigOptionList& options, int32_t buildType);

// The configuration words of a project as opening it leaves them, for a front end without the
// wizard: the options of `lines` checked from DeviceFlags, the project's build type applied
// (which may add or drop debug options in DeviceFlags).
TConfigValues ConfigValuesForProject(TProjectInfo& project, const std::vector<std::string>& lines);
// The option list behind those values.
TConfigOptionList ConfigOptionsForProject(TProjectInfo& project, const std::vector<std::string>& lines);

}  // namespace dedavi
