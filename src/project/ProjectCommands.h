#pragma once
// The project commands of the main window as flows without windows. What needs an editor or a
// window (editor pages, the recent lists, the device set-up of the build) is asked of an
// IProjectHost; questions and messages go through IUserPrompt.

#include <string>

#include "project/ProjectInfo.h"
#include "project/UserPrompt.h"

namespace dedavi {

// The new-project flow without windows: creates folder/name.raz and folder/name.c (when missing).
bool CreateNewProject(TProjectInfo& project, const std::string& razPath, const std::string& device,
                      double clockMHz, const std::string& appDir, IUserPrompt& prompt);

}  // namespace dedavi
