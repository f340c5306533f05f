#pragma once
// Reading and writing the .raz project file (INI text).

#include <string>
#include <string_view>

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

// The clock as the project file holds it: "." for decimals, the shortest form that reads back
// to the same value with 15 significant digits at most (8 -> "8", 32.768 -> "32.768").
std::string FormatClockValue(double mhz);
// Reads a clock written by FormatClockValue (or by hand); false for anything that is not a
// finite, non-negative number.
bool ParseClockValue(std::string_view text, double& mhz);

// `path` with "/" separators, made absolute against the working folder.
std::string AbsoluteLocalPath(const std::string& path);

// The search folders every project starts with: Defs/, the family's library folder, the project
// folder.
void SetDefaultSearchPath(TProjectInfo& project);

}  // namespace dedavi
