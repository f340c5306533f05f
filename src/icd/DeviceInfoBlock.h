#pragma once
// The 1024-byte device information block the unit sends on the identification channel: a
// version word, then items of type, length and data, ended by type 255 or the block's end.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dedavi {

struct TDeviceInfoItem {
  uint8_t Type = 0;
  uint32_t Number = 0;  // types 0, 1, 2 (big-endian data)
  std::string Text;     // type 5
};

struct TDeviceInfoBlock {
  uint32_t Version = 0;
  std::vector<TDeviceInfoItem> Items;  // numeric and text items only
  bool HasText(const std::string& text) const;
};

TDeviceInfoBlock ParseDeviceInfoBlock(std::span<const uint8_t> block);

}  // namespace dedavi
