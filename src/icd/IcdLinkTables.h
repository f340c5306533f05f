#pragma once
// The link's breakpoint, call-return and step-range tables, and the 256-byte breakpoint block
// built from them before every run or step.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "icd/IcdTransport.h"

namespace dedavi {

// Empty slots hold the family's no-address value.
uint32_t IcdNoAddress(int family);

struct TIcdTableEntry {
  uint32_t Address = 0;
  bool Enabled = false;  // breakpoints: enabled; call returns and step range: used
  uint32_t Value = 0;
  std::string Name;
};

class TIcdLinkTables {
 public:
  static constexpr size_t kBreakpoints = 16;
  static constexpr size_t kCallReturns = 8;
  static constexpr size_t kStepRange = 2;
  static constexpr size_t kBlockSize = 256;

  explicit TIcdLinkTables(int family = kIcdFamilyPic16F);

  // Changes the no-address value and empties every table.
  void SetFamily(int family);
  int Family() const { return family_; }
  uint32_t NoAddress() const { return IcdNoAddress(family_); }

  void Clear();
  void ClearBreakpoints();
  void ClearCallReturns();
  void ClearStepRange();

  // Each keeps its table sorted by address (empty slots last). An address already present, the
  // no-address value, or a full table changes nothing.
  void AddBreakpoint(uint32_t address);
  void AddCallReturn(uint32_t address);
  void AddStepRange(uint32_t address);

  int EnabledBreakpoints() const;
  int UsedCallReturns() const;

  const std::array<TIcdTableEntry, kBreakpoints>& Breakpoints() const { return breakpoints_; }
  const std::array<TIcdTableEntry, kCallReturns>& CallReturns() const { return callReturns_; }
  const std::array<TIcdTableEntry, kStepRange>& StepRange() const { return stepRange_; }

  // Breakpoints, call returns, step range; 2 bytes per address for PIC16F, 3 (top byte masked
  // to 5 bits) otherwise; PIC18F addresses as word addresses; disabled slots carry the
  // no-address value; zero-filled.
  std::array<uint8_t, kBlockSize> Block() const;
  // 16-bit sum of the bytes.
  static uint16_t Checksum(std::span<const uint8_t> bytes);

 private:
  int family_;
  std::array<TIcdTableEntry, kBreakpoints> breakpoints_;
  std::array<TIcdTableEntry, kCallReturns> callReturns_;
  std::array<TIcdTableEntry, kStepRange> stepRange_;
};

}  // namespace dedavi
