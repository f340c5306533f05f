#include "icd/IcdLinkTables.h"

#include <algorithm>

namespace dedavi {

uint32_t IcdNoAddress(int family) { return family == kIcdFamilyPic16F ? 0x1FFF : 0x1FFFFE; }

TIcdLinkTables::TIcdLinkTables(int family) : family_(family) { Clear(); }

void TIcdLinkTables::SetFamily(int family) {
  family_ = family;
  Clear();
}

namespace {

template <size_t N>
void Empty(std::array<TIcdTableEntry, N>& table, uint32_t none) {
  for (TIcdTableEntry& e : table) e = TIcdTableEntry{none, false, 0, {}};
}

template <size_t N>
void Insert(std::array<TIcdTableEntry, N>& table, uint32_t address, uint32_t none) {
  if (address == none) return;
  auto free = table.end();
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->Enabled && it->Address == address) return;
    if (!it->Enabled && free == table.end()) free = it;
  }
  if (free == table.end()) return;
  free->Address = address;
  free->Enabled = true;
  // Used slots by address, empty ones (holding the no-address value) last.
  std::stable_sort(table.begin(), table.end(), [](const TIcdTableEntry& a, const TIcdTableEntry& b) {
    if (a.Enabled != b.Enabled) return a.Enabled;
    return a.Address < b.Address;
  });
}

template <size_t N>
int Used(const std::array<TIcdTableEntry, N>& table) {
  return static_cast<int>(std::count_if(table.begin(), table.end(), [](const TIcdTableEntry& e) { return e.Enabled; }));
}

}  // namespace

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

int TIcdLinkTables::EnabledBreakpoints() const { return Used(breakpoints_); }
int TIcdLinkTables::UsedCallReturns() const { return Used(callReturns_); }

std::array<uint8_t, TIcdLinkTables::kBlockSize> TIcdLinkTables::Block() const {
  std::array<uint8_t, kBlockSize> block{};
  const bool wide = family_ != kIcdFamilyPic16F;
  size_t at = 0;
  auto put = [&](const TIcdTableEntry& e) {
    uint32_t a = e.Enabled ? e.Address : NoAddress();
    if (family_ == kIcdFamilyPic18F) a /= 2;
    block[at++] = uint8_t(a);
    block[at++] = uint8_t(a >> 8);
    if (wide) block[at++] = uint8_t((a >> 16) & 0x1F);
  };
  for (const TIcdTableEntry& e : breakpoints_) put(e);
  for (const TIcdTableEntry& e : callReturns_) put(e);
  for (const TIcdTableEntry& e : stepRange_) put(e);
  return block;
}

uint16_t TIcdLinkTables::Checksum(std::span<const uint8_t> bytes) {
  uint16_t sum = 0;
  for (uint8_t b : bytes) sum = uint16_t(sum + b);
  return sum;
}

}  // namespace dedavi
