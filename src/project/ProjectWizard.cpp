#include "project/ProjectWizard.h"

#include "project/Paths.h"

namespace dedavi {
namespace {
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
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
  if (!FileExists(mainSource)) return true;
  return prompt.Ask("File \"" + mainSource + "\" already exists.\r\nDo you want the rewrite it?",
                    TPromptButtons::YesNo, TPromptAnswer::Yes) == TPromptAnswer::Yes;
}

}  // namespace dedavi
