#pragma once
// The project commands of the main window as flows without windows. What needs an editor or a
// window (editor pages, recent lists, the boxes and tree of the main window, the wizard dialog,
// the device set-up of the build) is asked of an IProjectHost; messages and questions go
// through IUserPrompt.

#include <string>
#include <vector>

#include "project/ConfigOptions.h"
#include "project/ProjectInfo.h"
#include "project/ProjectWizard.h"
#include "project/UserPrompt.h"

namespace dedavi {

// The new-project flow without windows: creates folder/name.raz and folder/name.c (when missing).
// Sets MainUnit to name.c (the project counts as open at once); checks the name, the device name
// and the clock. `deviceFlags` are the checked configuration options, as the option list shows them.
bool CreateNewProject(TProjectInfo& project, const std::string& razPath, const std::string& device,
                      double clockMHz, const std::string& appDir, IUserPrompt& prompt,
                      const std::vector<std::string>& deviceFlags = {});

// The main window's side of the project commands. Every operation has a do-nothing default, so a
// front end without windows overrides only what it has.
class IProjectHost {
 public:
  virtual ~IProjectHost() = default;
  // Opens the file in an editor page (or brings its page to the front).
  virtual void OpenEditor(const std::string& /*path*/) {}
  // Closes the watch window, stops a running debugger and closes the editor pages from the last
  // to the first, stopping at a page that refuses; true when no page remains.
  virtual bool CloseAllEditors() { return true; }
  // New project: the main source opened in an editor (a new page when missing), saved to disk,
  // then emptied. Without an editor: the file is created empty when missing.
  virtual bool SaveMainSource(const std::string& path);
  virtual void ClearMessages() {}
  virtual void StoreLastProject(const std::string& /*path*/) {}  // "Last_Project" in the settings
  virtual void AddRecentProject(const std::string& /*path*/) {}
  virtual void AddRecentDevice(const std::string& /*device*/) {}
  virtual std::vector<std::string> DeviceList() { return {}; }
  virtual std::vector<std::string> PreferenceSearchFolders() { return {}; }
  // The state of the EEPROM editor's "use" box at the moment of saving.
  virtual bool EepromUseBox(const TProjectInfo& project) { return project.EepromUsed; }
  virtual void SelectDebugger(bool /*inCircuit*/) {}
  // Shows the wizard; true when it closed with OK (the dialog loads the flag schemes with
  // wizard.LoadSchemes when it opens, calls wizard.Confirm on OK and stays open while that
  // refuses). Without a dialog the wizard is taken as filled.
  virtual bool RunWizard(TProjectWizard& wizard, IUserPrompt& prompt) { return wizard.Confirm(prompt); }
  // The device set-up of the build (run after open, new and edit).
  virtual void DeviceSetup(const TProjectInfo& /*project*/) {}
  // The project is open: device box, clock box ("%8.6f"), build-type box, the project tree,
  // the EEPROM editor's data file and "use" box, the open dialog's folder.
  virtual void ProjectShown(const TProjectInfo& /*project*/) {}
  virtual void ProjectTreeCleared() {}
};

// The open project with the wizard and the configuration words the next build writes.
class TProjectSession {
 public:
  TProjectSession(std::string appDir, IProjectHost& host, IUserPrompt& prompt,
                  TConfigLineProvider configLines = {});

  TProjectInfo Project;
  TProjectWizard Wizard;
  TConfigValues ConfigSnapshot;  // what the HEX writer gets at the next build

  bool Open(const std::string& path);
  bool Save();
  // `newPath` empty: the save dialog was cancelled. Either way the project is closed and opened
  // again from its (possibly new) file.
  bool SaveAs(const std::string& newPath);
  // False when the user cancelled or an editor page stayed open.
  bool Close();
  bool NewProject();
  bool EditProject();
  // The main window's build-type choice.
  void ChooseBuildType(int32_t buildType);
  void CopyConfigValues() { ConfigSnapshot = Wizard.ConfigValues(); }

 private:
  void ApplyBuildTypeAndCopy(int32_t buildType);
  void AddPreferenceFolders();
  TProjectInfo FreshProject() const;

  std::string AppDir;
  IProjectHost& Host;
  IUserPrompt& Prompt;
};

}  // namespace dedavi
