/*
 * Creates, opens, saves, copies, closes and edits projects. It asks the user through IUserPrompt
 * and reaches the window side through IProjectHost. TProjectSession holds the current Project and
 * the wizard. Open reads the file, opens editors, fills the wizard and applies the build type
 * before device set-up. SaveAs, NewProject and EditProject go through Close or the wizard. Close
 * offers to save a modified project and then resets it to a fresh one that keeps only the
 * optimization level. CreateNewProject follows the new-project steps without a session or wizard:
 * it checks the name, the device and the clock, writes a main source when none exists, and saves
 * the project file.
 */
#include "project/ProjectCommands.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "project/Paths.h"
#include "project/ProjectFile.h"
#include "project/ProjectWizard.h"
#include "project/TextUtil.h"

namespace dedavi {

bool CreateNewProject(TProjectInfo& project, const std::string& razPath, const std::string& device,
                      double clockMHz, const std::string& appDir, IUserPrompt& prompt,
                      const std::vector<std::string>& deviceFlags) {
  // The name is the file name without its extension, so ".../blink.raz" gives the project "blink"
  // with the main source "blink.c" in the same folder.
  std::string local = AbsoluteLocalPath(razPath);
  std::string name = FileNameWithoutExt(local);
  std::string folder = ExtractFilePath(local);
  if (!IsValidProjectName(name)) {
    prompt.ShowMessage(TPromptIcon::Error, InvalidProjectNameMessage(name));
    return false;
  }
  if (Trim(device).empty()) {
    prompt.ShowMessage(TPromptIcon::Error, "No device chosen for the new project.");
    return false;
  }
  if (!IsPlainDeviceName(Trim(device))) {
    prompt.ShowMessage(TPromptIcon::Error, InvalidDeviceNameMessage(Trim(device)));
    return false;
  }
  // NaN and infinity fail as well as negative values; 0 MHz is accepted.
  if (!std::isfinite(clockMHz) || clockMHz < 0) {
    prompt.ShowMessage(TPromptIcon::Error, "The device clock must be a number of MHz.");
    return false;
  }
  std::string mainSource = folder + name + ".c";
  // This is checked before anything is made on disk, so a refusal leaves the disk and `project`
  // untouched.
  if (!ConfirmMainSourceRewrite(mainSource, prompt)) return false;

  // The wizard has no folder browser that could create one; here the folder is made on demand.
  std::error_code ec;
  // Errors are ignored here; a missing folder shows up as a failed write below.
  std::filesystem::create_directories(folder, ec);

  TProjectInfo fresh;
  fresh.OptimizationLevel = project.OptimizationLevel;
  fresh.AppDir = appDir.empty() ? std::string() : IncludeTrailingSlash(ToLocalPath(appDir));
  fresh.SetDeviceName(UpperCase(Trim(device)));
  fresh.SetProjectFileName(folder + name + ".raz");
  fresh.ProjectName = name;
  SetDefaultSearchPath(fresh);
  fresh.SetDeviceClock(clockMHz);

  // An existing main source is kept as it is; a missing one is created empty.
  if (!FileExists(mainSource) && !WriteFileText(mainSource, "")) {
    prompt.ShowMessage(TPromptIcon::Error, "Error writing to \"" + mainSource + "\".");
    return false;
  }
  fresh.ProjectFiles.push_back(name + ".c");
  // Set at once, so that the new project counts as open (close, build) without reopening it.
  fresh.MainUnit = name + ".c";
  fresh.DeviceFlags = deviceFlags;
  fresh.Modified = true;
  // `project` is replaced only after every check and the source write have passed; the result
  // tells whether the project file was written.
  project = std::move(fresh);
  return WriteProjectFile(project, prompt);
}

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

void AddUnlessPresent(std::vector<std::string>& list, const std::string& entry) {
  // The comparison is exact and case-sensitive, so "Defs" and "Defs/" count as different entries.
  if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // This gives false when either file is missing or the test itself fails.
  return std::filesystem::equivalent(a, b, ec);
}

}  // namespace

// An existing main source is kept; a missing one is created empty.
bool IProjectHost::SaveMainSource(const std::string& path) { return FileExists(path) || WriteFileText(path, ""); }

// AppDir is stored with "/" separators and a trailing "/" unless it is empty, so AppDir + "Defs/"
// names a folder.
TProjectSession::TProjectSession(std::string appDir, IProjectHost& host, IUserPrompt& prompt,
                                 TConfigLineProvider configLines)
    : Wizard(std::move(configLines)),
      AppDir(appDir.empty() ? std::string() : IncludeTrailingSlash(ToLocalPath(appDir))),
      Host(host),
      Prompt(prompt) {}

TProjectInfo TProjectSession::FreshProject() const {
  TProjectInfo fresh;
  fresh.OptimizationLevel = Project.OptimizationLevel;  // a preference, not a project setting
  return fresh;
}

void TProjectSession::ApplyBuildTypeAndCopy(int32_t buildType) {
  // The debugger is chosen from ApplyBuildType's result, and CopyConfigValues always runs after
  // it.
  Host.SelectDebugger(ApplyBuildType(Project, Wizard.Options, buildType));
  CopyConfigValues();
}

void TProjectSession::ChooseBuildType(int32_t buildType) { ApplyBuildTypeAndCopy(buildType); }

void TProjectSession::AddPreferenceFolders() {
  for (const std::string& folder : Host.PreferenceSearchFolders())
    AddUnlessPresent(Project.SearchPath, IncludeTrailingSlash(folder));
}

bool TProjectSession::Open(const std::string& path) {
  if (!FileExists(path)) {
    Prompt.ShowMessage(TPromptIcon::Error, "File " + Quoted(path) + " was not found.");
    return false;
  }
  // The level is saved around the read so that it is restored even when the read fails: a project
  // file never changes it.
  int32_t level = Project.OptimizationLevel;
  bool ok = ReadProjectFile(Project, path, AppDir, Prompt);
  Project.OptimizationLevel = level;
  if (!ok) return false;  // the partly read project stays, without editors or device set-up

  if (!Project.MainUnit.empty() && FileExists(Project.ProjectDir + Project.MainUnit))
    Host.OpenEditor(ResolvePath(Project.ProjectDir + Project.MainUnit));
  for (const std::string& file : Project.ProjectFiles) {
    std::string found = Project.Locate(file);
    if (!found.empty()) Host.OpenEditor(found);
  }
  // This is cleared after the editors open, so a project that was just opened asks nothing when it
  // closes.
  Project.Modified = false;
  Host.AddRecentProject(Project.ProjectFileName);
  // The wizard is filled before the build type is applied, because ApplyBuildTypeAndCopy reads
  // Wizard.Options.
  Wizard.FillFromProject(Project, Host.DeviceList());
  ApplyBuildTypeAndCopy(Project.BuildType);
  Host.DeviceSetup(Project);
  Host.ProjectShown(Project);
  return true;
}

bool TProjectSession::Save() {
  // The EEPROM flag is taken from the host just before the file is written.
  Project.EepromUsed = Host.EepromUseBox(Project);
  return WriteProjectFile(Project, Prompt);
}

bool TProjectSession::SaveAs(const std::string& newPath) {
  if (!newPath.empty()) {
    std::string oldDir = Project.ProjectDir;
    Project.SetProjectFileName(AbsoluteLocalPath(newPath));
    // The new folder joins the search path before the copy, and the old folder is removed only
    // after it, so Locate still finds files that sit in the old folder.
    Project.SearchPath.push_back(Project.ProjectDir);
    Project.ProjectName = FileNameWithoutExt(Project.ProjectFileName);
    std::error_code ec;
    std::filesystem::create_directories(Project.ProjectDir, ec);

    std::vector<std::string> toCopy = Project.ProjectFiles;
    toCopy.insert(toCopy.end(), Project.PLDFiles.begin(), Project.PLDFiles.end());
    toCopy.insert(toCopy.end(), Project.ObjLibFiles.begin(), Project.ObjLibFiles.end());
    for (const std::string& file : toCopy) {
      std::string from = Project.Locate(file);
      if (from.empty()) continue;
      // Files are copied flat by file name, so "lib/x.c" lands in the new folder as "x.c".
      std::string to = Project.ProjectDir + ExtractFileName(from);
      // A file already in the new folder would be copied onto itself: there is nothing to do.
      if (SameFile(from, to)) continue;
      // The default answer is No, and declining skips only that file.
      if (FileExists(to) &&
          Prompt.Ask(to + ":already exists. Do you want to replace it?", TPromptButtons::YesNo, TPromptAnswer::No) !=
              TPromptAnswer::Yes)
        continue;
      std::string data;
      // A read or write failure is reported and the copy goes on with the next file.
      if (!ReadFileText(from, data) || !WriteFileText(to, data))
        Prompt.ShowMessage(TPromptIcon::Error, "Error writing to " + Quoted(to) + ".");
    }
    // The old folder is removed only when it differs from the new one without regard to case; each
    // entry that matches it goes.
    if (!SameText(oldDir, Project.ProjectDir))
      std::erase_if(Project.SearchPath, [&](const std::string& f) { return SameText(f, oldDir); });
    Save();
  }
  // The path is taken before Close resets Project. With an empty newPath, the project is just
  // closed and reopened, and an unnamed project ends closed, returning false.
  std::string path = Project.ProjectFileName;
  if (!Close()) return false;
  return !path.empty() && Open(path);
}

bool TProjectSession::Close() {
  if (Project.Modified) {
    TPromptAnswer a = Prompt.Ask("Do you want to save changes to " + Quoted(Project.ProjectFileName),
                                 TPromptButtons::YesNoCancel, TPromptAnswer::Yes);
    // Cancel keeps everything as it is, while No drops the changes.
    if (a == TPromptAnswer::Cancel) return false;
    // A failed save keeps the project open rather than dropping the changes.
    if (a == TPromptAnswer::Yes && !Save()) return false;
  }
  // The editors may refuse to close; the project is then kept, but the tree is still cleared.
  bool closed = Host.CloseAllEditors();
  if (closed) {
    std::string path = Project.ProjectFileName;
    Project = FreshProject();
    Host.ClearMessages();
    Host.StoreLastProject(path);
  }
  Host.ProjectTreeCleared();
  return closed;
}

bool TProjectSession::NewProject() {
  // The wizard is filled from the current project before Close resets it, so the wizard starts
  // from the current settings.
  Wizard.FillFromProject(Project, Host.DeviceList());
  // The build type is reapplied to the new project below.
  int32_t buildType = Project.BuildType;  // the main window's build-type choice stays
  if (!Close()) return false;
  Wizard.PrepareNew();
  // A cancelled wizard leaves the old project already closed.
  if (!Host.RunWizard(Wizard, Prompt)) return false;

  std::string device = Wizard.Device();
  Host.AddRecentDevice(device);
  Project.AppDir = AppDir;
  Project.SetDeviceName(device);
  Project.SetProjectFileName(AbsoluteLocalPath(Wizard.ProjectPath()));
  Project.ProjectName = Trim(Wizard.Name);
  Project.IncludePath.clear();
  SetDefaultSearchPath(Project);
  AddPreferenceFolders();
  double clock = 0;  // a clock box that holds no number leaves 0, which the build reports
  ClockFromText(Wizard.ClockText, clock);
  Project.SetDeviceClock(clock);

  std::error_code ec;
  std::filesystem::create_directories(Project.ProjectDir, ec);
  std::string mainSource = Project.ProjectDir + Project.ProjectName + ".c";
  // A failed write is reported, but the project is still set up and saved.
  if (!Host.SaveMainSource(mainSource)) Prompt.ShowMessage(TPromptIcon::Error, "Error writing to " + Quoted(mainSource) + ".");
  Project.ProjectFiles.push_back(Project.ProjectName + ".c");
  Project.MainUnit = Project.ProjectName + ".c";  // so that the new project counts as open
  Project.DeviceFlags = Wizard.Options.CheckedOptions();
  ApplyBuildTypeAndCopy(buildType);
  Project.Modified = true;
  // Device set-up and display run even when the save fails; only the result reports it.
  bool saved = Save();
  Host.DeviceSetup(Project);
  Host.ProjectShown(Project);
  return saved;
}

bool TProjectSession::EditProject() {
  if (Project.ProjectFileName.empty()) return false;
  Wizard.FillFromProject(Project, Host.DeviceList());
  Wizard.PrepareEdit();
  if (!Host.RunWizard(Wizard, Prompt)) {
    // A cancelled edit changes nothing in Project except what CopyConfigValues copies.
    CopyConfigValues();
    return false;
  }
  std::string device = Wizard.Device();
  Host.AddRecentDevice(device);
  Project.SetDeviceName(device);
  Project.SetProjectFileName(AbsoluteLocalPath(Wizard.ProjectPath()));
  Project.ProjectName = Trim(Wizard.Name);
  Project.MainUnit = Project.ProjectName + ".c";
  double clock = Project.DeviceClock;
  // The clock changes only when the text parses; otherwise the old value stays.
  if (ClockFromText(Wizard.ClockText, clock)) Project.SetDeviceClock(clock);
  Project.Modified = true;
  Project.AppDir = AppDir;
  // Unlike NewProject, the existing search path is kept and only extended.
  AddUnlessPresent(Project.SearchPath, AppDir + "Defs/");
  AddPreferenceFolders();
  Project.DeviceFlags = Wizard.Options.CheckedOptions();
  ApplyBuildTypeAndCopy(Project.BuildType);
  Host.DeviceSetup(Project);
  Host.ProjectShown(Project);
  return true;
}

}  // namespace dedavi
