/*
 * Names the enabled breakpoints and packs each slot into four bytes; a slot that is disabled or
 * out of range gets the idle pattern.
 */
#include "ide/AdvancedBreakpointRecord.h"

namespace dedavi::ide {

std::vector<std::string> TAdvancedBreakpoints18::EnabledNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < kCount; ++i)
    if (Breakpoints[static_cast<size_t>(i)].Enabled) names.push_back("advanced breakpoint " + std::to_string(i + 1));
  return names;
}

std::array<uint8_t, 4> TAdvancedBreakpoints18::Slot(int index) const {
  if (index < 0 || index >= kCount) return kIdleSlot;
  const TAdvancedBreakpoint18& b = Breakpoints[static_cast<size_t>(index)];
  if (!b.Enabled) return kIdleSlot;
  // Slots B and C share their flag register with the chip's second comparator.
  const uint8_t slotFlag = index == 0 ? 0x00 : 0x10;
  std::array<uint8_t, 4> slot{};
  slot[0] = static_cast<uint8_t>(b.PassCount);
  if (!b.FileRegister) {
    // Halves the byte address into a word address: 0x1234 gives 0x091A, stored as 0x1A then 0x09.
    const uint32_t word = b.ProgramAddress >> 1;
    slot[1] = static_cast<uint8_t>(word & 0xFF);
    slot[2] = static_cast<uint8_t>((word >> 8) & 0xFF);
    slot[3] = slotFlag;
  } else {
    slot[1] = b.WriteAccess ? 0 : b.Value;
    slot[2] = static_cast<uint8_t>(b.FileAddress & 0xFF);
    // A read-equal break at 0x2F5 in slot B gives 0x02 + 0x20 + 0x80 + 0x10 = 0xB2.
    uint8_t flags = static_cast<uint8_t>((b.FileAddress >> 8) & 0x0F);
    if (b.WriteAccess) flags += 0x40;
    else if (b.Equal) flags += 0x20;
    slot[3] = static_cast<uint8_t>(flags + 0x80 + slotFlag);
  }
  // Only when slot A is enabled.
  if (index == 0 && StackEvent) slot[3] = static_cast<uint8_t>(slot[3] + 0x10);
  return slot;
}

}  // namespace dedavi::ide
