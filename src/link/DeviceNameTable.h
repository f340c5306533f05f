#pragma once
// The names a device definition declares, checked against our keywords and each other without
// regard to case, as C sees them.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "project/TextUtil.h"

namespace dedavi {

// Our keywords, which no declared name may be.
inline const std::set<std::string> kKeywords = {
    "__asm", "_asm", "absolute", "asm", "auto", "bool", "break", "case", "char", "const",
    "continue", "default", "do", "double", "else", "enum", "extern", "false", "float", "for",
    "goto", "if", "inline", "int", "long", "org", "register", "return", "short", "signed",
    "sizeof", "static", "struct", "switch", "true", "typedef", "union", "unsigned", "void",
    "volatile", "while"};

// The names the definition declares, without regard to case, as C sees them.
class TDeviceNameTable {
 public:
  // False (with a note) when the name cannot be declared; a bit repeated with the same value is
  // dropped silently.
  bool Claim(const std::string& name, const std::string& what, int64_t value,
             std::vector<std::string>& notes) {
    if (kKeywords.count(name)) {
      notes.push_back(what + " " + name + " is a keyword; left out");
      return false;
    }
    auto [it, fresh] = names_.emplace(UpperCase(name), std::make_pair(what, value));
    if (!fresh && !(what == "bit" && it->second.first == what && it->second.second == value))
      notes.push_back(what + " " + name + " = " + std::to_string(value) + " clashes with the " +
                      it->second.first + " of that name; left out");
    return fresh;
  }

 private:
  std::map<std::string, std::pair<std::string, int64_t>> names_;  // upper-case name
};

}  // namespace dedavi
