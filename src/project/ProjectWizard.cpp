/*
 * Holds the new-project and edit-project wizard: name and clock checks, the device choice, the
 * project paths and the flag schemes. FillFromProject, ChooseDevice and RebuildOptions keep
 * Options matched to CurrentDevice through Provider. Folder and Name give the .c and .raz paths.
 * Confirm is the OK step: it checks the device, fixes Folder, checks the name only while
 * NameEditable, and handles schemes only after LoadSchemes has set SchemesLoaded.
 */
#include "project/ProjectWizard.h"

#include <charconv>

#include "project/Paths.h"
#include "project/ProjectFile.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Fixed six decimals with "." whatever the process locale says (the GUI sets one).
std::string Fixed6(double v) {
  // Fixed notation of a very large double has over 300 integer digits, so the buffer is sized for
  // that; should to_chars still fail, "0.000000" is returned.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return ec == std::errc() ? std::string(buf, end) : std::string("0.000000");
}
}  // namespace

bool IsValidProjectName(std::string_view name) {
  if (name.empty() || name.size() > kMaxProjectNameLength || !IsLetter(name[0])) return false;
  for (char c : name)
    if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
  return true;
}

std::string InvalidProjectNameMessage(std::string_view name) {
  return "Project name \"" + std::string(name) + "\" is not valid: it must begin with a letter, hold only " +
         "letters, digits and \"_\", and have at most " + std::to_string(kMaxProjectNameLength) + " characters.";
}

bool ConfirmMainSourceRewrite(const std::string& mainSource, IUserPrompt& prompt) {
  // With no file at that path there is nothing to overwrite, so the user is not asked.
  if (!FileExists(mainSource)) return true;
  return prompt.Ask("File \"" + mainSource + "\" already exists.\r\nDo you want the rewrite it?",
                    TPromptButtons::YesNo, TPromptAnswer::Yes) == TPromptAnswer::Yes;
}

// Pads the integer part to three digits: 4 gives "4.000000", dot at 1, so "004.000000"; 20 gives
// "020.000000"; 100 and up stay as they are.
std::string WizardClockText(double mhz) {
  std::string s = Fixed6(mhz);
  size_t dot = s.find('.');
  if (dot == 1) return "00" + s;
  if (dot == 2) return "0" + s;
  return s;
}

std::string MainWindowClockText(double mhz) {
  std::string s = Fixed6(mhz);
  return s.size() < 8 ? std::string(8 - s.size(), ' ') + s : s;
}

bool ClockFromText(std::string_view text, double& mhz) {
  std::string t;
  // Spaces and "_" are dropped before parsing, so the padded wizard text reads back: "004.000000"
  // parses to 4.
  for (char c : text)
    if (c != ' ' && c != '_') t += c;
  return ParseClockValue(t, mhz);
}

void TProjectWizard::FillFromProject(const TProjectInfo& project, const std::vector<std::string>& devices) {
  Devices = devices;
  // Stays -1 when the project's device is not in the list; the device name is still kept in
  // CurrentDevice.
  DeviceIndex = -1;
  for (size_t i = 0; i < Devices.size(); ++i) {
    if (SameText(Devices[i], project.DeviceName)) {
      DeviceIndex = static_cast<int>(i);
      break;
    }
  }
  CurrentDevice = project.DeviceName;
  Name = project.ProjectName;
  Folder = project.ProjectDir;
  ClockText = WizardClockText(project.DeviceClock);
  RebuildOptions();
  // The flags are checked after the list is rebuilt, so they mark the options of this device.
  Options.CheckFlags(project.DeviceFlags);
}

std::string TProjectWizard::Device() const { return CurrentDevice; }

bool TProjectWizard::ChooseDevice(int index) {
  if (index < 0 || index >= static_cast<int>(Devices.size())) return false;
  // A separator entry cannot be chosen itself; the entry after it is taken, and a separator at the
  // end is refused.
  if (Devices[index] == kDeviceSeparator) {
    if (index + 1 >= static_cast<int>(Devices.size())) return false;
    ++index;
  }
  DeviceIndex = index;
  CurrentDevice = Devices[index];
  RebuildOptions();
  return true;
}

bool TProjectWizard::ChooseDevice(const std::string& name) {
  for (size_t i = 0; i < Devices.size(); ++i)
    if (SameText(Devices[i], name)) return ChooseDevice(static_cast<int>(i));
  // A device the list does not hold (no list at all, from the command line) is taken as named.
  if (!IsPlainDeviceName(Trim(name))) return false;
  // A name outside the list is kept trimmed and upper-cased, with no list position.
  DeviceIndex = -1;
  CurrentDevice = UpperCase(Trim(name));
  RebuildOptions();
  return true;
}

void TProjectWizard::RebuildOptions() {
  // Without a Provider or a device the option list is rebuilt empty.
  Options.Rebuild(Provider && !CurrentDevice.empty() ? Provider(CurrentDevice) : std::vector<std::string>{});
}

bool TProjectWizard::AcceptNameKey(std::string_view current, char key) {
  // Control keys and DEL are let through so editing keys still work in the box.
  if (static_cast<unsigned char>(key) < ' ' || key == 127) return true;
  // Typing stops once the text has more than 30 characters, so keys can build at most 31.
  if (current.size() > 30) return false;
  if (current.empty()) return IsLetter(key);
  return IsLetter(key) || IsDigit(key) || key == '_';
}

// The OK button needs a non-blank name and a non-blank folder.
bool TProjectWizard::OkEnabled() const { return !Trim(Name).empty() && !Trim(Folder).empty(); }

std::string TProjectWizard::NormalizedFolder() const {
  std::string f = ToLocalPath(Trim(Folder));
  // An empty folder stays empty, so the paths built from it are just the name with its extension.
  return f.empty() ? f : IncludeTrailingSlash(f);
}

std::string TProjectWizard::MainSourcePath() const { return NormalizedFolder() + Trim(Name) + ".c"; }

std::string TProjectWizard::ProjectPath() const { return NormalizedFolder() + Trim(Name) + ".raz"; }

bool TProjectWizard::Confirm(IUserPrompt& prompt) {
  if (!OkEnabled()) return false;
  if (!CurrentDevice.empty() && !IsPlainDeviceName(CurrentDevice)) {
    prompt.ShowMessage(TPromptIcon::Error, InvalidDeviceNameMessage(CurrentDevice));
    return false;
  }
  // The normalized folder is stored, so MainSourcePath and ProjectPath after OK use the same form.
  Folder = NormalizedFolder();
  if (NameEditable) {
    // The name box filters keys, but a pasted or scripted name is checked here.
    if (!IsValidProjectName(Trim(Name))) {
      prompt.ShowMessage(TPromptIcon::Error, InvalidProjectNameMessage(Trim(Name)));
      return false;
    }
    if (!ConfirmMainSourceRewrite(MainSourcePath(), prompt)) return false;
  }
  if (!SchemesLoaded) return true;
  // A typed scheme name that is not yet in the list prompts a save, with No as the default answer.
  if (!Trim(SchemeName).empty() && Schemes.IndexOf(SchemeName) < 0 &&
      prompt.Ask("Do you want to save changes to scheme '" + SchemeName + "'?", TPromptButtons::YesNo,
                 TPromptAnswer::No) == TPromptAnswer::Yes)
    SaveScheme(prompt);
  Schemes.SetLastIndex(Schemes.IndexOf(SchemeName));
  return true;
}

void TProjectWizard::LoadSchemes() {
  Schemes.Load();
  SchemesLoaded = true;
  int last = Schemes.LastIndex();
  // With no last scheme stored, the scheme name is empty.
  SchemeName = last >= 0 ? Schemes.Names()[last] : std::string();
}

bool TProjectWizard::SelectScheme(int index) {
  if (index < 0 || index >= static_cast<int>(Schemes.Names().size())) return false;
  SchemeName = Schemes.Names()[index];
  Options.CheckExactly(Schemes.Options(SchemeName));
  return true;
}

bool TProjectWizard::SaveScheme(IUserPrompt& prompt) {
  bool ok = Schemes.SaveScheme(SchemeName, Options.CheckedOptions());
  if (ok)
    prompt.ShowMessage(TPromptIcon::Information, "Scheme was successfully saved.");
  else
    prompt.ShowMessage(TPromptIcon::Error, "Scheme not saved.");
  return ok;
}

bool TProjectWizard::RemoveScheme(IUserPrompt& prompt) {
  if (prompt.Ask("Are you sure you want to remove '" + SchemeName + "'?", TPromptButtons::YesNo, TPromptAnswer::No,
                 "Remove scheme") != TPromptAnswer::Yes)
    return false;
  bool ok = Schemes.RemoveScheme(SchemeName);
  // The first remaining scheme, or none, becomes current whether or not the removal succeeded.
  SchemeName = Schemes.Names().empty() ? std::string() : Schemes.Names().front();
  return ok;
}

}  // namespace dedavi
