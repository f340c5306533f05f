/*
 * Holds the mirror in parallel per-address vectors sized once at construction. Apply adds the
 * device's access marks and mirror translations on top of the Reset state. Read and Write go
 * through translation, then through context redirection. Load and ClearDirty set chip_ to the
 * mirror's value, so each dirty mark compares against the last known chip value.
 */
#include "icd/IcdRamMirror.h"

#include <algorithm>
#include <numeric>

namespace dedavi {

TIcdRamMirror::TIcdRamMirror(uint32_t size, std::vector<TContextRegister> contextRegisters,
                             uint32_t contextSpan)
    : bytes_(size), chip_(size), access_(size), translation_(size), dirty_(size),
      contextRegisters_(std::move(contextRegisters)), contextSpan_(contextSpan) {
  Reset();
}

void TIcdRamMirror::Reset() {
  std::fill(bytes_.begin(), bytes_.end(), 0);
  std::fill(chip_.begin(), chip_.end(), 0);
  std::fill(access_.begin(), access_.end(), kReadable);
  std::iota(translation_.begin(), translation_.end(), 0u);
  std::fill(dirty_.begin(), dirty_.end(), false);
  contextAddress_ = 0;
}

void TIcdRamMirror::Apply(const ADEVchipData& entry) {
  const uint32_t size = Size();
  for (const ADEVSfr& sfr : entry.SFRRegs)
    if (sfr.Address < size) access_[sfr.Address] = kSpecial;
  // Uses pairs 1 through Count, capped by the vector's size; pair 0 is not used here.
  for (uint32_t r = 1; r <= entry.UnusedRegs.Count && r < entry.UnusedRegs.Pairs.size(); ++r) {
    const ADEVRange& range = entry.UnusedRegs.Pairs[r];
    for (uint32_t a = range.Low; a <= range.High && a < size; ++a) access_[a] = kUnimplemented;
  }
  for (const ADEVRangeBlock& group : entry.MirrorRegs) {
    const ADEVRange& base = group.Base();
    // A group whose base range is reversed is skipped. Example: base 0x20..0x2F and pair low 0xA0
    // map 0xA0+t to 0x20+t, so 0xA5 reads and writes 0x25.
    if (base.High < base.Low) continue;
    for (uint32_t r = 1; r <= group.Count && r < group.Pairs.size(); ++r)
      for (uint32_t t = 0; t <= base.High - base.Low; ++t) {
        const uint32_t from = group.Pairs[r].Low + t, to = base.Low + t;
        if (from < size && to < size) translation_[from] = to;
      }
  }
}

uint32_t TIcdRamMirror::Target(uint32_t translated) const {
  for (const auto& [reg, offset] : contextRegisters_)
    if (reg == translated) return (contextAddress_ + offset) % Size();
  return translated;
}

uint8_t TIcdRamMirror::Read(uint32_t address) const {
  if (address >= Size()) return 0;
  const uint32_t t = translation_[address];
  // Access is checked at the translated address, so a mirror of an unimplemented register also
  // reads 0.
  if (access_[t] == kUnimplemented) return 0;
  return bytes_[Target(t)];
}

void TIcdRamMirror::Write(uint32_t address, uint8_t value) {
  if (address >= Size()) return;
  const uint32_t t = translation_[address];
  if (access_[t] == kUnimplemented) return;
  const uint32_t target = Target(t);
  bytes_[target] = value;
  dirty_[target] = value != chip_[target];
  // When the write went to a context copy, the register's own address must not be written back.
  if (t != target) dirty_[t] = false;
  // The debug code's own bytes are never written back, except a context copy the user has
  // just changed: the debug code restores the register from it when the chip runs on.
  for (uint32_t i = 0; i < contextSpan_; ++i) {
    const uint32_t a = (contextAddress_ + i) % Size();
    if (a != target || t == target) ClearDirty(a);
  }
}

void TIcdRamMirror::Load(uint32_t address, uint8_t value) {
  // Unlike Read and Write, an address outside the mirror throws here instead of being ignored.
  bytes_.at(address) = chip_.at(address) = value;
  dirty_[address] = false;
}

void TIcdRamMirror::ClearDirty(uint32_t address) {
  chip_.at(address) = bytes_.at(address);
  dirty_[address] = false;
}

bool TIcdRamMirror::AnyDirty(uint32_t first, uint32_t count) const {
  // The range is clamped to the mirror's size.
  for (uint32_t a = first; a < first + count && a < Size(); ++a)
    if (dirty_[a]) return true;
  return false;
}

}  // namespace dedavi
