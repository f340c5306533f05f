#pragma once
// Message boxes and questions of the core, on a terminal: the text goes to stderr and every
// question takes its default answer, so a script never waits for input.

#include <cstdio>
#include <string>

#include "project/UserPrompt.h"

namespace dedavi {

class TCliPrompt : public IUserPrompt {
 public:
  void ShowMessage(TPromptIcon icon, const std::string& text) override {
    std::fprintf(stderr, "dedavic: %s%s\n", Prefix(icon), OneLine(text).c_str());
  }
  TPromptAnswer Ask(const std::string& text, TPromptButtons, TPromptAnswer def, const std::string& = "") override {
    std::fprintf(stderr, "dedavic: %s (answered %s)\n", OneLine(text).c_str(), AnswerName(def));
    return def;
  }

 private:
  static const char* Prefix(TPromptIcon icon) {
    switch (icon) {
      case TPromptIcon::Error: return "error: ";
      case TPromptIcon::Warning: return "warning: ";
      default: return "";
    }
  }
  static const char* AnswerName(TPromptAnswer a) {
    switch (a) {
      case TPromptAnswer::Yes: return "Yes";
      case TPromptAnswer::No: return "No";
      case TPromptAnswer::Cancel: return "Cancel";
      default: return "OK";
    }
  }
  static std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\r') continue;
      out += c == '\n' ? ' ' : c;
    }
    return out;
  }
};

}  // namespace dedavi
