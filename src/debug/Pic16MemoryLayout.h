#pragma once
// What the PIC16 simulator needs of a device's memory map: the ranges that appear again in
// another bank. Filled from the device memory map of the project's device.

#include <cstdint>
#include <vector>

namespace dedavi {

class TMcuInfo;

struct TPic16MirrorRange {
  std::uint16_t Low = 0;   // physical range
  std::uint16_t High = 0;
  std::uint8_t Bank = 0;   // the bank in which the range appears again
};

struct TPic16MemoryLayout {
  std::vector<TPic16MirrorRange> Mirrors;
};

// The mirrored areas of a device memory map; ranges outside the data space are left out.
TPic16MemoryLayout Pic16MemoryLayoutOf(const TMcuInfo& mcu);

// Where each data address of a PIC16 leads: a mirrored address to the register it stands for,
// anything else to itself. Built once per device, so a data access is one table load.
class TPic16AddressMap {
 public:
  static constexpr std::uint32_t kSize = 32768;

  explicit TPic16AddressMap(const TPic16MemoryLayout& layout);

  // The physical address an access to `address` (< kSize) reaches.
  std::uint16_t Resolve(std::uint32_t address) const { return Resolved_[address]; }
  // The whole table, kSize entries, for loops that keep its address in a register.
  const std::uint16_t* Table() const { return Resolved_.data(); }
  // Mirror-table entry (0 = none), indexed by bank * 128 + address mod 128.
  std::uint16_t Mirror(std::uint32_t index) const { return MirrorTable_[index]; }

  // INDF, PCL, STATUS, FSR, PCLATH and INTCON appear in every bank.
  static bool IsMirroredCoreRegister(std::uint32_t address);

 private:
  std::vector<std::uint16_t> MirrorTable_;
  std::vector<std::uint16_t> Resolved_;
};

}  // namespace dedavi
