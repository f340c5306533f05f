/*
 * Decodes the device information block into a little-endian version word and a list of numeric and
 * text items. HasText then searches only the text items (type 5) for an exact match.
 */
#include "icd/DeviceInfoBlock.h"

namespace dedavi {

bool TDeviceInfoBlock::HasText(const std::string& text) const {
  for (const TDeviceInfoItem& item : Items)
    if (item.Type == 5 && item.Text == text) return true;
  return false;
}

TDeviceInfoBlock ParseDeviceInfoBlock(std::span<const uint8_t> block) {
  TDeviceInfoBlock info;
  // A block of fewer than 4 bytes gives version 0 and no items.
  if (block.size() < 4) return info;
  info.Version = block[0] | block[1] << 8 | block[2] << 16 | uint32_t(block[3]) << 24;
  size_t pos = 4;
  while (pos < block.size() && block[pos] != 255) {
    const uint8_t type = block[pos];
    if (type != 0 && type != 1 && type != 2 && type != 5) {
      ++pos;  // unknown types are stepped over byte by byte
      continue;
    }
    // A length byte or data run that goes past the block's end stops parsing and keeps the items
    // read so far.
    if (pos + 1 >= block.size()) break;
    const size_t length = block[pos + 1];
    const size_t first = pos + 2;
    const size_t last = first + length;
    if (last > block.size()) break;  // an item cut by the block's end is not read
    TDeviceInfoItem item;
    item.Type = type;
    for (size_t i = first; i < last; ++i) {
      if (type == 5)
        item.Text += char(block[i]);
      else
        item.Number = item.Number << 8 | block[i];
    }
    info.Items.push_back(std::move(item));
    pos = first + length;
  }
  return info;
}

}  // namespace dedavi
