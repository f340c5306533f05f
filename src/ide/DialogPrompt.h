#pragma once
// The core's message boxes and questions as Qt dialogs, and a wrapper that lets a worker thread
// ask them on the user-interface thread.

#include <functional>

#include "project/UserPrompt.h"

class QWidget;

namespace dedavi::ide {

class DialogPrompt : public IUserPrompt {
 public:
  explicit DialogPrompt(QWidget* parent = nullptr) : Parent(parent) {}
  void SetParent(QWidget* parent) { Parent = parent; }
  void ShowMessage(TPromptIcon icon, const std::string& text) override;
  TPromptAnswer Ask(const std::string& text, TPromptButtons buttons, TPromptAnswer def,
                    const std::string& title = "") override;

 private:
  QWidget* Parent;
};

// Runs `work` on the user-interface thread and waits for it (at once when already there).
void RunOnGuiThread(const std::function<void()>& work);

class GuiThreadPrompt : public IUserPrompt {
 public:
  explicit GuiThreadPrompt(IUserPrompt& inner) : Inner(inner) {}
  void ShowMessage(TPromptIcon icon, const std::string& text) override {
    RunOnGuiThread([&] { Inner.ShowMessage(icon, text); });
  }
  TPromptAnswer Ask(const std::string& text, TPromptButtons buttons, TPromptAnswer def,
                    const std::string& title = "") override {
    TPromptAnswer answer = def;
    RunOnGuiThread([&] { answer = Inner.Ask(text, buttons, def, title); });
    return answer;
  }

 private:
  IUserPrompt& Inner;
};

}  // namespace dedavi::ide
