#pragma once
// Every message box and question of the core goes through this interface: the IDE answers with
// dialogs, the command-line driver prints the text and takes the default answer.

#include <string>
#include <vector>

namespace dedavi {

enum class TPromptIcon { Information, Warning, Error, Question };
enum class TPromptButtons { Ok, YesNo, YesNoCancel };
enum class TPromptAnswer { Ok, Yes, No, Cancel };

class IUserPrompt {
 public:
  virtual ~IUserPrompt() = default;
  // A message box with an OK button.
  virtual void ShowMessage(TPromptIcon icon, const std::string& text) = 0;
  // A question; `def` is the answer a non-interactive front end gives.
  virtual TPromptAnswer Ask(const std::string& text, TPromptButtons buttons, TPromptAnswer def,
                            const std::string& title = "") = 0;
};

// Answers every question with its default and remembers the texts (for tests and batch use).
class TDefaultAnswerPrompt : public IUserPrompt {
 public:
  void ShowMessage(TPromptIcon, const std::string& text) override { Shown.push_back(text); }
  TPromptAnswer Ask(const std::string& text, TPromptButtons, TPromptAnswer def, const std::string& = "") override {
    Shown.push_back(text);
    return def;
  }
  std::vector<std::string> Shown;
};

}  // namespace dedavi
