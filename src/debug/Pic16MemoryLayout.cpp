#include "debug/Pic16MemoryLayout.h"

#include "link/McuInfo.h"

namespace dedavi {

TPic16MemoryLayout Pic16MemoryLayoutOf(const TMcuInfo& mcu) {
  TPic16MemoryLayout layout;
  for (const TMappedMemory& m : mcu.MappedMemory) {
    if (m.First < 0 || m.Last < m.First || m.Last >= static_cast<int32_t>(TPic16AddressMap::kSize) ||
        m.Bank >= TPic16AddressMap::kSize / 128)
      continue;
    layout.Mirrors.push_back({static_cast<std::uint16_t>(m.First), static_cast<std::uint16_t>(m.Last),
                              static_cast<std::uint8_t>(m.Bank)});
  }
  return layout;
}

bool TPic16AddressMap::IsMirroredCoreRegister(std::uint32_t a) {
  if (a < 0x80 || a >= 0x200) return false;
  switch (a & 0x7F) {
    case 0x00: case 0x02: case 0x03: case 0x04: case 0x0A: case 0x0B: return true;
    default: return false;
  }
}

TPic16AddressMap::TPic16AddressMap(const TPic16MemoryLayout& layout)
    : MirrorTable_(kSize, 0), Resolved_(kSize, 0) {
  for (const TPic16MirrorRange& m : layout.Mirrors)
    for (std::uint32_t b = m.Low; b <= m.High && b < kSize; ++b) {
      const std::uint32_t index = m.Bank * 128u + (b % 128);
      if (index < kSize) MirrorTable_[index] = static_cast<std::uint16_t>(b);
    }
  for (std::uint32_t a = 0; a < kSize; ++a) {
    // Follow mirror entries and core-register mirrors until they settle on a register of its
    // own; INDF and PCL stop the walk because accesses to them have effects. A map that
    // points an address back to itself (or round in a circle) ends the walk there.
    std::uint32_t r = a;
    for (int hops = 0; hops < 8 && r != 0 && r != 2; ++hops) {
      std::uint32_t next = MirrorTable_[r] ? MirrorTable_[r] : IsMirroredCoreRegister(r) ? r % 128 : r;
      if (next == r) break;
      r = next;
    }
    Resolved_[a] = static_cast<std::uint16_t>(r);
  }
}

}  // namespace dedavi
