#pragma once
// A family driver's copy of the chip's data memory: per address an access kind, a translation
// (mirrored registers read and write their base), a dirty mark for the next write to the chip,
// and the registers the debug code saved in its context area, which are served from there.
// A byte is dirty while it differs from what the chip was last known to hold, so writing the
// same value twice keeps the change and writing the old value back drops it.

#include <cstdint>
#include <utility>
#include <vector>

#include "icd/DeviceDatabaseEntry.h"

namespace dedavi {

class TIcdRamMirror {
 public:
  enum TAccess : uint8_t { kUnimplemented = 0, kReadable = 1, kSpecial = 2 };
  // A register served from the context area: (register address, offset in the area).
  using TContextRegister = std::pair<uint32_t, uint32_t>;

  // `contextSpan`: how many bytes from the context address belong to the debug code.
  TIcdRamMirror(uint32_t size, std::vector<TContextRegister> contextRegisters, uint32_t contextSpan);

  // Zero bytes, everything readable, identity translation, nothing dirty, context address 0.
  void Reset();
  // Special at every SFR, unimplemented inside every unused range, mirror groups translated.
  void Apply(const ADEVchipData& entry);

  uint32_t Size() const { return uint32_t(bytes_.size()); }
  uint8_t Access(uint32_t address) const { return access_.at(address); }
  void SetAccess(uint32_t address, TAccess access) { access_.at(address) = access; }
  uint32_t Translate(uint32_t address) const { return translation_.at(address); }

  // The rules of the watch and RAM windows: translation, unimplemented reads 0 and ignores
  // writes, context registers go to the context copies.
  uint8_t Read(uint32_t address) const;
  void Write(uint32_t address, uint8_t value);

  // The byte at an address, untranslated.
  uint8_t Raw(uint32_t address) const { return bytes_.at(address); }
  // A value read from the chip: the mirror and the chip agree on it.
  void Load(uint32_t address, uint8_t value);
  // Dirty: the mirror holds a value the chip has not got yet.
  bool Dirty(uint32_t address) const { return dirty_.at(address); }
  // The byte has reached the chip (or must never be written to it).
  void ClearDirty(uint32_t address);
  bool AnyDirty(uint32_t first, uint32_t count) const;

  uint32_t ContextAddress() const { return contextAddress_; }
  void SetContextAddress(uint32_t address) { contextAddress_ = address % Size(); }
  // The saved value of a context register (by its offset).
  uint8_t Context(uint32_t offset) const { return bytes_[(contextAddress_ + offset) % Size()]; }
  const std::vector<TContextRegister>& ContextRegisters() const { return contextRegisters_; }

 private:
  // Where a (translated) address is stored: its context copy or itself.
  uint32_t Target(uint32_t translated) const;

  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> chip_;  // what the chip holds, as far as we know
  std::vector<uint8_t> access_;
  std::vector<uint32_t> translation_;
  std::vector<bool> dirty_;
  std::vector<TContextRegister> contextRegisters_;
  uint32_t contextSpan_;
  uint32_t contextAddress_ = 0;
};

}  // namespace dedavi
