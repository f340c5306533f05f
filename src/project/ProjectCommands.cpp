#include "project/ProjectCommands.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "project/Paths.h"
#include "project/ProjectFile.h"
#include "project/ProjectWizard.h"
#include "project/TextUtil.h"

namespace dedavi {

bool CreateNewProject(TProjectInfo& project, const std::string& razPath, const std::string& device,
                      double clockMHz, const std::string& appDir, IUserPrompt& prompt) {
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
  if (!std::isfinite(clockMHz) || clockMHz < 0) {
    prompt.ShowMessage(TPromptIcon::Error, "The device clock must be a number of MHz.");
    return false;
  }
  std::string mainSource = folder + name + ".c";
  if (!ConfirmMainSourceRewrite(mainSource, prompt)) return false;

  // The wizard has no folder browser that could create one; here the folder is made on demand.
  std::error_code ec;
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
  // Set here (unlike the dialog flow, which leaves it for the next open) so that the new
  // project counts as open at once.
  fresh.MainUnit = name + ".c";
  fresh.Modified = true;
  project = std::move(fresh);
  return WriteProjectFile(project, prompt);
}

}  // namespace dedavi
