#pragma once
// The new/edit-project wizard without its dialog: the fields, the option checklist with its flag
// schemes, and the rules that tie them together. The dialog shows these fields and calls these
// operations; the command-line driver uses them directly.

#include <string>
#include <string_view>
#include <vector>

#include "project/ConfigOptions.h"
#include "project/FlagSchemes.h"
#include "project/ProjectInfo.h"
#include "project/UserPrompt.h"

namespace dedavi {

// Letters, digits and "_", beginning with a letter; the name box refuses typing once the name is
// longer than 30 characters, so 31 is the longest name it lets through.
constexpr size_t kMaxProjectNameLength = 31;
bool IsValidProjectName(std::string_view name);
std::string InvalidProjectNameMessage(std::string_view name);

// OK on a new project whose main source already exists asks whether to go on; false for No.
bool ConfirmMainSourceRewrite(const std::string& mainSource, IUserPrompt& prompt);

// The clock as the wizard's "999.999999" box shows it: "%2.6f" padded to three integer digits
// (8 -> "008.000000", 20 -> "020.000000").
std::string WizardClockText(double mhz);
// The clock as the main window's clock box shows it: "%8.6f" (8 -> "8.000000").
std::string MainWindowClockText(double mhz);
// Reads a clock box's text (blanks of an unfilled mask count as nothing); false when it is not
// a number.
bool ClockFromText(std::string_view text, double& mhz);

class TProjectWizard {
 public:
  static constexpr const char* kDeviceSeparator = "--------------";

  explicit TProjectWizard(TConfigLineProvider provider = {}) : Provider(std::move(provider)) {}
  void SetProvider(TConfigLineProvider provider) { Provider = std::move(provider); }

  std::string Caption;         // "New Project" or "Edit Project"
  bool NameEditable = true;    // name and folder can be changed only for a new project
  std::string Name;            // "Project Name:"
  std::string Folder;          // "Project Path:"
  std::string Description;     // "Description:" (not stored)
  std::string ClockText;       // "Clock:"
  std::vector<std::string> Devices;  // "Device:" choices, as the main window lists them
  int DeviceIndex = -1;              // -1 when the device is not in the list
  TConfigOptionList Options;   // "Device Flags:"
  TFlagSchemes Schemes;
  std::string SchemeName;      // the scheme box's text

  // Fills every field from the project; `devices` is the main window's device list.
  void FillFromProject(const TProjectInfo& project, const std::vector<std::string>& devices);
  void PrepareNew() { Caption = "New Project"; NameEditable = true; }
  void PrepareEdit() { Caption = "Edit Project"; NameEditable = false; }

  std::string Device() const;  // the chosen device name
  // Chooses a device; the separator line passes the choice to the next entry. Rebuilds the
  // option list. False for an index out of range.
  bool ChooseDevice(int index);
  bool ChooseDevice(const std::string& name);
  // Rebuilds the option list for the chosen device, nothing checked.
  void RebuildOptions();

  // Whether the name box takes `key` (control keys always pass).
  static bool AcceptNameKey(std::string_view current, char key);
  bool OkEnabled() const;
  // The folder with its trailing "/", as OK leaves it.
  std::string NormalizedFolder() const;
  std::string MainSourcePath() const;  // folder + name + ".c"
  std::string ProjectPath() const;     // folder + name + ".raz"
  // The OK button: normalises the folder; for a new project asks before reusing an existing main
  // source (false keeps the wizard open); asks to save an unsaved scheme name; records the
  // scheme in use.
  bool Confirm(IUserPrompt& prompt);

  // Configuration words of the current checks.
  TConfigValues ConfigValues() const { return Options.ComputeValues(); }

  // Flag schemes.
  void LoadSchemes();
  bool SelectScheme(int index);  // unchecks all, checks the scheme's options
  void NewScheme() { SchemeName = TFlagSchemes::kNewSchemeName; }
  bool SaveScheme(IUserPrompt& prompt);
  bool RemoveScheme(IUserPrompt& prompt);

 private:
  TConfigLineProvider Provider;
  std::string CurrentDevice;
  bool SchemesLoaded = false;  // "flags.ini" is only written once it was read
};

}  // namespace dedavi
