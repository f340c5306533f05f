#pragma once
// Shared by the GUI tests: a prompt that records every box and answers with its default (or a
// scripted answer), and a scratch folder that is the user's settings folder for one test.

#include <QTemporaryDir>

#include <deque>
#include <string>
#include <vector>

#include "project/UserPrompt.h"

namespace dedavi::ide::test {

class RecordingPrompt : public IUserPrompt {
 public:
  void ShowMessage(TPromptIcon, const std::string& text) override { Shown.push_back(text); }
  TPromptAnswer Ask(const std::string& text, TPromptButtons, TPromptAnswer def, const std::string& = "") override {
    Shown.push_back(text);
    if (Answers.empty()) return def;
    TPromptAnswer a = Answers.front();
    Answers.pop_front();
    return a;
  }
  bool Saw(const std::string& text) const {
    for (const std::string& s : Shown) {
      if (s.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> Shown;
  std::deque<TPromptAnswer> Answers;
};

// A fresh user folder ($DEDAVI_USER_DIR) for the lifetime of the object.
class UserFolderScope {
 public:
  UserFolderScope() { qputenv("DEDAVI_USER_DIR", Dir.path().toLocal8Bit()); }
  ~UserFolderScope() { qunsetenv("DEDAVI_USER_DIR"); }
  QString Path() const { return Dir.path(); }

 private:
  QTemporaryDir Dir;
};

}  // namespace dedavi::ide::test
