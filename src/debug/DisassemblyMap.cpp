/*
 * Reads the .dlt address map into a vector indexed by address, growing it on demand and leaving
 * addresses without a pair at line -1.
 */
#include "debug/DisassemblyMap.h"

#include "project/Paths.h"

namespace dedavi {
namespace {

// Addresses beyond the largest program memory are not a program's: such pairs are dropped
// rather than filled up to.
constexpr int32_t kMaxAddress = 0x200000;

int32_t ReadInt(std::string_view data, size_t at) {
  uint32_t u = 0;
  // Little-endian: the bytes 10 00 00 00 give 16.
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<uint8_t>(data[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(u);
}

}  // namespace

void TDisAssmList::Decode(std::string_view data) {
  Items.clear();
  for (size_t at = 0; at + 8 <= data.size(); at += 8) {
    const int32_t address = ReadInt(data, at), line = ReadInt(data, at + 4);
    if (address < 0 || address >= kMaxAddress) continue;
    const auto index = static_cast<size_t>(address);
    // Growing sets each new entry's Address to its index; a later pair for the same address
    // overwrites the line.
    if (index >= Items.size()) {
      const size_t from = Items.size();
      Items.resize(index + 1);
      for (size_t i = from; i <= index; ++i) Items[i].Address = static_cast<int32_t>(i);
    }
    Items[index].Line = line;
  }
}

bool TDisAssmList::LoadFromFile(const std::string& path) {
  Items.clear();
  std::string data;
  if (!FileExists(path) || !ReadFileText(path, data)) return false;
  Decode(data);
  return true;
}

int32_t TDisAssmList::AddressOfLine(int32_t line) const {
  // A linear scan, so when several addresses share a line, the lowest one is returned.
  for (const TdisAssmItem& item : Items)
    if (item.Line == line) return item.Address;
  return -1;
}

}  // namespace dedavi
