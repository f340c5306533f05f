#pragma once
// The names a device definition (Defs/<device>.c) gives: its special-function registers with
// their addresses, its bit names with their positions and its configuration constants. Read
// without compiling the file: its declarations are one per line in a fixed form.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace dedavi {

class TDeviceRegisterFile {
 public:
  // False when the file cannot be read; lines of another form are skipped.
  bool LoadFromFile(const std::string& fileName);
  void LoadFromText(const std::string& text);

  std::optional<std::uint32_t> Register(const std::string& name) const;
  std::optional<int> Bit(const std::string& name) const;
  // "const unsigned int" values: the configuration-word addresses and settings.
  std::optional<std::uint32_t> Constant(const std::string& name) const;
  bool Empty() const { return Registers_.empty(); }

 private:
  std::map<std::string, std::uint32_t> Registers_;
  std::map<std::string, int> Bits_;
  std::map<std::string, std::uint32_t> Constants_;
};

}  // namespace dedavi
