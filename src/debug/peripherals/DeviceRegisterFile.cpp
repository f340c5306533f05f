/*
 * Parses a device definition line by line with three regular expressions, one each for register
 * addresses, bit positions and integer constants, into maps searched by exact name. Lines that
 * match none of the forms are ignored.
 */
#include "debug/peripherals/DeviceRegisterFile.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace dedavi {

// Reads the whole file, then parses it. LoadFromText adds to the maps without clearing them.
bool TDeviceRegisterFile::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  LoadFromText(text.str());
  return true;
}

void TDeviceRegisterFile::LoadFromText(const std::string& text) {
  // Numbers may be hex with 0x or decimal; stoul with base 0 takes both forms.
  static const std::regex reg(R"(^\s*register\s+volatile\s+unsigned\s+char\s+(\w+)\s+absolute\s+(0x[0-9A-Fa-f]+|\d+)\s*;)");
  static const std::regex bit(R"(^\s*const\s+unsigned\s+char\s+(\w+)\s*=\s*(\d+)\s*;)");
  static const std::regex constant(R"(^\s*const\s+unsigned\s+int\s+(\w+)\s*=\s*(0x[0-9A-Fa-f]+|\d+)\s*;)");
  std::istringstream lines(text);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    // For registers and constants a repeated name keeps the last value, while for bits emplace
    // keeps the first.
    if (std::regex_search(line, m, reg))
      Registers_[m[1]] = static_cast<std::uint32_t>(std::stoul(m[2], nullptr, 0));
    else if (std::regex_search(line, m, bit))
      Bits_.emplace(m[1], std::stoi(m[2]));  // the first of a repeated name wins
    else if (std::regex_search(line, m, constant))
      Constants_[m[1]] = static_cast<std::uint32_t>(std::stoul(m[2], nullptr, 0));
  }
}

std::optional<std::uint32_t> TDeviceRegisterFile::Register(const std::string& name) const {
  auto it = Registers_.find(name);
  if (it == Registers_.end()) return std::nullopt;
  return it->second;
}

std::optional<int> TDeviceRegisterFile::Bit(const std::string& name) const {
  auto it = Bits_.find(name);
  if (it == Bits_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::uint32_t> TDeviceRegisterFile::Constant(const std::string& name) const {
  auto it = Constants_.find(name);
  if (it == Constants_.end()) return std::nullopt;
  return it->second;
}

}  // namespace dedavi
