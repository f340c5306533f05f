/*
 * Keeps three fixed-size address tables (breakpoints, call returns, step range) and packs them
 * into the block sent before a run or step. Each table stays sorted, and its empty slots hold the
 * family's no-address value and sit at the end. The constructor and SetFamily clear every table,
 * so empty slots always carry the current family's value. Block writes the tables in that order, 2
 * or 3 bytes per slot, and leaves the rest of the 256 bytes zero.
 */
#include "icd/IcdLinkTables.h"

#include <algorithm>

namespace dedavi {

uint32_t IcdNoAddress(int family) { return family == kIcdFamilyPic16F ? 0x1FFF : 0x1FFFFE; }

namespace {

template <size_t N>
void Empty(std::array<TIcdTableEntry, N>& table, uint32_t noAddress) {
  for (TIcdTableEntry& e : table) e = {noAddress, false, 0, {}};
}

// Empty slots sort last even when a (foreign) address lies above the no-address value.
template <size_t N>
void Insert(std::array<TIcdTableEntry, N>& table, uint32_t address, uint32_t noAddress) {
  // An inserted no-address value would look like an empty slot, so it is dropped.
  if (address == noAddress) return;
  auto used = [&](const TIcdTableEntry& e) { return e.Address != noAddress; };
  // Only used slots are checked for a duplicate, so an empty slot never counts as a match.
  if (std::any_of(table.begin(), table.end(),
                  [&](const TIcdTableEntry& e) { return used(e) && e.Address == address; }))
    return;
  auto slot = std::find_if_not(table.begin(), table.end(), used);
  // When the table is full, the address is dropped without notice.
  if (slot == table.end()) return;
  *slot = {address, true, 0, {}};
  // Used slots come first, then ascending address. Example: {0x10, 0x40, empty} plus 0x20 fills
  // the first empty slot, then sorts to {0x10, 0x20, 0x40}.
  std::stable_sort(table.begin(), table.end(), [&](const TIcdTableEntry& a, const TIcdTableEntry& b) {
    if (used(a) != used(b)) return used(a);
    return a.Address < b.Address;
  });
}

}  // namespace

TIcdLinkTables::TIcdLinkTables(int family) : family_(family) { Clear(); }

void TIcdLinkTables::SetFamily(int family) {
  family_ = family;
  Clear();
}

void TIcdLinkTables::Clear() {
  ClearBreakpoints();
  ClearCallReturns();
  ClearStepRange();
}

void TIcdLinkTables::ClearBreakpoints() { Empty(breakpoints_, NoAddress()); }
void TIcdLinkTables::ClearCallReturns() { Empty(callReturns_, NoAddress()); }
void TIcdLinkTables::ClearStepRange() { Empty(stepRange_, NoAddress()); }

void TIcdLinkTables::AddBreakpoint(uint32_t address) { Insert(breakpoints_, address, NoAddress()); }
void TIcdLinkTables::AddCallReturn(uint32_t address) { Insert(callReturns_, address, NoAddress()); }
void TIcdLinkTables::AddStepRange(uint32_t address) { Insert(stepRange_, address, NoAddress()); }

// Counts Enabled rather than address; Insert sets Enabled, and Empty clears it.
int TIcdLinkTables::EnabledBreakpoints() const {
  return int(std::count_if(breakpoints_.begin(), breakpoints_.end(),
                           [](const TIcdTableEntry& e) { return e.Enabled; }));
}

int TIcdLinkTables::UsedCallReturns() const {
  return int(std::count_if(callReturns_.begin(), callReturns_.end(),
                           [](const TIcdTableEntry& e) { return e.Enabled; }));
}

// PIC16F fills 26 × 2 = 52 bytes; the other families fill 26 × 3 = 78 bytes.
std::array<uint8_t, TIcdLinkTables::kBlockSize> TIcdLinkTables::Block() const {
  std::array<uint8_t, kBlockSize> block{};
  const bool pic16 = family_ == kIcdFamilyPic16F;
  size_t at = 0;
  auto put = [&](const TIcdTableEntry& e) {
    uint32_t a = NoAddress();
    // Only PIC18F halves the address: 0x1234 becomes 0x091A, written as 1A 09 00. PIC18FJ
    // addresses go out unchanged.
    if (e.Enabled && e.Address != NoAddress())
      a = family_ == kIcdFamilyPic18F ? e.Address / 2 : e.Address;
    block[at++] = uint8_t(a);
    block[at++] = uint8_t(a >> 8);
    if (!pic16) block[at++] = uint8_t(a >> 16) & 0x1F;
  };
  for (const TIcdTableEntry& e : breakpoints_) put(e);
  for (const TIcdTableEntry& e : callReturns_) put(e);
  for (const TIcdTableEntry& e : stepRange_) put(e);
  return block;
}

uint16_t TIcdLinkTables::Checksum(std::span<const uint8_t> bytes) {
  uint16_t sum = 0;
  // Wraps modulo 65536 through the uint16_t cast.
  for (uint8_t b : bytes) sum = uint16_t(sum + b);
  return sum;
}

}  // namespace dedavi
