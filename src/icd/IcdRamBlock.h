#pragma once
// The 256-byte block that carries 128 bytes of RAM to the chip: 16 groups of a dirty-mask byte
// (bit i = the group's byte i) and the group's 8 bytes, the rest zero.

#include <array>
#include <cstdint>

#include "icd/IcdRamMirror.h"

namespace dedavi {

inline std::array<uint8_t, 256> IcdRamBlock(const TIcdRamMirror& ram, uint32_t first) {
  std::array<uint8_t, 256> block{};
  for (uint32_t g = 0; g < 16; ++g) {
    uint8_t mask = 0;
    for (uint32_t i = 0; i < 8; ++i) {
      const uint32_t a = first + g * 8 + i;
      if (ram.Dirty(a)) mask |= uint8_t(1u << i);
      block[g * 9 + 1 + i] = ram.Raw(a);
    }
    block[g * 9] = mask;
  }
  return block;
}

}  // namespace dedavi
