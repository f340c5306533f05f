#pragma once
// What the PIC18 simulator needs of a device's memory map: where the access bank switches from
// RAM to the special-function registers.

#include <cstdint>

namespace dedavi {

class TMcuInfo;

struct TPic18MemoryLayout {
  // An access-bank operand f below this is RAM at f; from it on, the register at 0xF00 + f.
  std::uint32_t AccessSplit = 0x80;
};

// The access-bank boundary of a device memory map; 0x80 when the map does not give one.
TPic18MemoryLayout Pic18MemoryLayoutOf(const TMcuInfo& mcu);

}  // namespace dedavi
