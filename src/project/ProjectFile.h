#pragma once
// Reading and writing the .raz project file, and the project commands that need no editor.

#include <string>

#include "project/ProjectInfo.h"
#include "project/UserPrompt.h"

namespace dedavi {

// Opens `path` into `project` (which is reset first) as the open-project command does, without
// the editor and window steps. A missing file shows "File "<path>" was not found." and leaves
// `project` untouched; a read failure shows "Error opening "<path>"." and keeps what was read.
// Returns true when the project was read without failure.
bool ReadProjectFile(TProjectInfo& project, const std::string& path, const std::string& appDir,
                     IUserPrompt& prompt);

// Writes the sections in their fixed order, updating keys in place; clears Modified on success.
// A failure shows "Error writing to "<path>"." and keeps Modified.
bool WriteProjectFile(TProjectInfo& project, IUserPrompt& prompt);

}  // namespace dedavi
