#pragma once
// The rules of the new/edit-project wizard, without the dialog.

#include <string>
#include <string_view>

#include "project/UserPrompt.h"

namespace dedavi {

// Letters, digits and "_", beginning with a letter; the name box refuses typing once the name is
// longer than 30 characters, so 31 is the longest name it lets through.
constexpr size_t kMaxProjectNameLength = 31;
bool IsValidProjectName(std::string_view name);
std::string InvalidProjectNameMessage(std::string_view name);

// OK on a new project whose main source already exists asks whether to go on; false for No.
bool ConfirmMainSourceRewrite(const std::string& mainSource, IUserPrompt& prompt);

}  // namespace dedavi
