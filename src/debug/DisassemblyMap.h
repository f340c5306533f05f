#pragma once
// Which line of the program's assembly listing shows each program address, read from the
// listing's address map (.dlt): little-endian 32-bit pairs (address, 0-based listing line) in
// any order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dedavi {

struct TdisAssmItem {
  int32_t Address = 0;
  int32_t Line = -1;  // -1: the address has no line
};

class TDisAssmList {
 public:
  // Replaces the map with the pairs of a .dlt image; a truncated last pair ends the read.
  void Decode(std::string_view data);
  // A missing or unreadable file leaves the map empty; false then.
  bool LoadFromFile(const std::string& path);
  void Clear() { Items.clear(); }

  // The listing line of an address, -1 when it has none.
  int32_t LineOf(uint32_t address) const {
    return address < Items.size() ? Items[address].Line : -1;
  }
  // The address a listing line shows, -1 when it shows none.
  int32_t AddressOfLine(int32_t line) const;

  // Entry i belongs to address i.
  std::vector<TdisAssmItem> Items;
};

}  // namespace dedavi
