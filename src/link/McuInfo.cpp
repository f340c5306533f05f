/*
 * Holds a device memory map read from a .tlk text and hands out its RAM. Both load methods reset
 * first, then ReadMemoryMap fills the lists. The linker allocates through Allocate and
 * AllocStackByte, which clear bits in the free maps of the TRamRange entries, and the query
 * methods answer page, bank and access-bank questions from the same lists. SetIcdBuild shortens
 * the last ROM page while an in-circuit-debugger build is on. SaveFreeMap and RestoreFreeMap undo
 * allocations in the RAM ranges but not in the stack range.
 */
#include "link/McuInfo.h"

#include <climits>

#include "link/TlkReader.h"
#include "project/Paths.h"

namespace dedavi {

void TRange::SetRange(int32_t first, int32_t last) {
  First = first;
  Last = last;
}

void TRamRange::SetRange(int32_t first, int32_t last) {
  TRange::SetRange(first, last);
  Free.reset();
  // Only the first 256 offsets have bits, and bits past Count() stay clear, so FirstFree never
  // reports an address beyond Last; a range with Count() of 0 or less marks nothing free.
  for (int32_t k = 0; k < Count() && k < 256; ++k) Free.set(k);
}

void TRamRange::MarkUsed(int32_t address) {
  int32_t k = address - First;
  if (k >= 0 && k < 256) Free.reset(k);
}

bool TRamRange::IsFree(int32_t address) const {
  int32_t k = address - First;
  return Contains(address) && k < 256 && Free.test(k);
}

int32_t TRamRange::FirstFree() const {
  for (int32_t k = 0; k < Count() && k < 256; ++k)
    if (Free.test(k)) return First + k;
  return -1;
}

// Ranges shorter than 256 addresses come back whole. Longer ones are cut into 255-address chunks
// with the remainder last, so 0..299 gives 0..254 and 255..299, and 0..255 gives 0..254 and
// 255..255.
std::vector<TRange> SplitRamRange(int32_t first, int32_t last) {
  std::vector<TRange> chunks;
  if (last - first + 1 < 256) {
    chunks.emplace_back(first, last);
    return chunks;
  }
  int32_t start = first;
  while (last - start + 1 > 255) {
    chunks.emplace_back(start, start + 254);
    start += 255;
  }
  if (start <= last) chunks.emplace_back(start, last);
  return chunks;
}

void TMcuInfo::Reset() {
  RamRanges.clear();
  BadRam.clear();
  IcdBadRam.clear();
  Banks.clear();
  AccessLow = TRange();
  AccessHigh = TRange();
  AccessLowGiven = AccessHighGiven = false;
  // An empty map reserves nothing: its stack range holds no free address, so that
  // AllocStackByte never hands out address 0.
  StackRange = TRamRange();
  InterruptVectors.clear();
  ProcStack = 0;
  Pages.clear();
  MappedMemory.clear();
  Libraries.clear();
  IcdSupported = false;
  IcdStart = -1;
  HwBreakpoints = 1;
  EepromSize = 0;
  GprRamEnd = 0;
  IcdBuild = false;
  LargeRom = false;
  SavedLastPage = TRange();
  FreeSnapshot.clear();
}

bool TMcuInfo::LoadFromFile(std::string_view path) {
  Reset();
  std::string resolved = ResolvePath(path);
  std::string text;
  if (resolved.empty() || !ReadFileText(resolved, text)) return false;
  ReadMemoryMap(text, *this);
  return true;
}

void TMcuInfo::LoadFromText(std::string_view text) {
  Reset();
  ReadMemoryMap(text, *this);
}

// Without an icdstart address the pages stay as they are, and the flag is set only when icdstart()
// was given. With one, switching on saves the last page and cuts it to end at IcdStart, so
// 0x1800..0x1FFF with IcdStart 0x1F00 becomes 0x1800..0x1F00; switching off restores the saved
// page. Repeating a setting leaves the saved page alone.
void TMcuInfo::SetIcdBuild(bool on) {
  bool flag = on;
  if (IcdStart == -1) {
    flag = on && IcdSupported;
  } else if (on && !IcdBuild) {
    if (!Pages.empty()) {
      SavedLastPage = Pages.back();
      Pages.back() = TRange(Pages.back().First, IcdStart);
    }
  } else if (!on && IcdBuild) {
    if (!Pages.empty()) Pages.back() = SavedLastPage;
  }
  IcdBuild = flag;
}

int32_t TMcuInfo::LastRomAddress() const { return Pages.empty() ? -1 : Pages.back().Last; }

// A BadRam address is subtracted once even when several ranges hold it. The stack range's size is
// added, and when GprRamEnd is set, 4095 minus GprRamEnd is taken off: GprRamEnd 3839 removes 256.
int32_t TMcuInfo::RamSize() const {
  int32_t size = 0;
  for (const TRamRange& r : RamRanges) size += r.Count();
  for (const TRange& bad : BadRam)
    for (int32_t a = bad.First; a <= bad.Last; ++a)
      for (const TRamRange& r : RamRanges)
        if (r.Contains(a)) {
          --size;
          break;
        }
  size += StackRange.Last - StackRange.First + 1;
  if (GprRamEnd > 0) size -= 4095 - GprRamEnd;
  return size;
}

int32_t TMcuInfo::PageOf(int32_t address) const {
  for (size_t i = 0; i < Pages.size(); ++i)
    if (Pages[i].Contains(address)) return static_cast<int32_t>(i);
  if (LargeRom && !Pages.empty() && address >= LastRomAddress())
    return static_cast<int32_t>(Pages.size()) - 1;
  return -1;
}

int32_t TMcuInfo::BankOf(int32_t address) const {
  for (size_t i = 0; i < Banks.size(); ++i)
    if (Banks[i].Contains(address)) return static_cast<int32_t>(i);
  return -1;
}

bool TMcuInfo::InAccessBank(int32_t address) const {
  return AccessLow.Contains(address) || AccessHigh.Contains(address);
}

bool TMcuInfo::HasAccessSplit() const {
  return AccessLowGiven && AccessHighGiven && AccessLow.First == 0 && AccessLow.Last >= 0 &&
         AccessHigh.First > AccessLow.Last &&
         AccessHigh.Last >= AccessHigh.First;
}

bool TMcuInfo::IsMapped(int32_t bank, int32_t address) const {
  for (const TMappedMemory& m : MappedMemory)
    if (m.Bank == bank && m.Contains(address)) return true;
  return false;
}

// Gives -1 when the stack range has no free address, which is so after Reset.
int32_t TMcuInfo::AllocStackByte() {
  int32_t a = StackRange.FirstFree();
  if (a >= 0) StackRange.MarkUsed(a);
  return a;
}

void TMcuInfo::MarkUsed(int32_t address) {
  for (TRamRange& r : RamRanges)
    if (r.Contains(address)) {
      r.MarkUsed(address);
      return;
    }
}

int32_t TMcuInfo::BadRamIndex(int32_t address) const {
  for (size_t i = 0; i < BadRam.size(); ++i)
    if (BadRam[i].Contains(address)) return static_cast<int32_t>(i);
  return -1;
}

int32_t TMcuInfo::IcdBadRamIndex(int32_t address) const {
  if (!IcdBuild) return -1;
  for (size_t i = 0; i < IcdBadRam.size(); ++i)
    if (IcdBadRam[i].Contains(address)) return static_cast<int32_t>(i);
  return -1;
}

bool TMcuInfo::IsFreeRam(int32_t address) const {
  for (const TRamRange& r : RamRanges)
    if (r.IsFree(address)) return true;
  return false;
}

int32_t TMcuInfo::LastRamAddress() const { return RamRanges.empty() ? -1 : RamRanges.back().Last; }

// The first address from `address` up to `end` that some RAM range holds free, -1 when none.
int32_t TMcuInfo::FirstFreeFrom(int32_t address, int32_t end) const {
  for (int32_t a = address; a <= end; ++a)
    if (IsFreeRam(a)) return a;
  return -1;
}

// The search starts at the first free address of the first range that has one, or at the first
// free address at or above `from` when that is lower. A hit on reserved RAM resumes past the
// reserved range, a used address resumes after it, and a bank change resumes at the changing
// address. Example: size 3, amOneBank, banks 0x00..0x7F and 0x80..0xFF, all free from 0x7E; at
// 0x80 the bank differs, so the block is 0x80..0x82.
int32_t TMcuInfo::FindFreeBlock(int32_t size, int32_t mode, int32_t from) const {
  int32_t start = -1;
  for (const TRamRange& r : RamRanges) {
    start = r.FirstFree();
    if (start >= 0) break;
  }
  if (start < 0) return -1;
  const int32_t end = LastRamAddress();
  if (start < from) start = FirstFreeFrom(from, end);
  if (start < 0) return -1;
  while (true) {
    int32_t resumeAt = -1;
    // Every block ends at the first address that is not free RAM, so `a` cannot overflow.
    for (int32_t a = start; a < int64_t{start} + size; ++a) {
      int32_t bad = BadRamIndex(a);
      if (bad >= 0) {
        resumeAt = BadRam[bad].Last + 1;
        break;
      }
      int32_t icdBad = IcdBadRamIndex(a);
      if (icdBad >= 0) {
        resumeAt = IcdBadRam[icdBad].Last + 1;
        break;
      }
      if (!IsFreeRam(a)) {
        resumeAt = a + 1;
        break;
      }
      if (a > start && mode != amAnywhere) {
        // Addresses outside every listed bank give -1 on both sides and so count as one bank.
        bool sameBank = BankOf(a) == BankOf(a - 1);
        if (sameBank && mode == amOneAccessBank)
          sameBank = !(InAccessBank(a - 1) && !InAccessBank(a));
        // A free address where a bank (or the access bank) ends may start the next block itself.
        if (!sameBank) {
          resumeAt = a;
          break;
        }
      }
    }
    if (resumeAt < 0) return start;
    start = FirstFreeFrom(resumeAt, end);
    if (start < 0) return -1;
  }
}

// A negative address asks for a search, and the found start is written back through `address`. A
// given address is checked in order for int32 overflow, reserved RAM and the end of the last RAM
// range, but not against the free map. Either way each address of the block is then marked used.
int32_t TMcuInfo::Allocate(int32_t& address, int32_t size, int32_t mode) {
  if (size <= 0) return arZeroSize;
  if (address < 0) {
    int32_t a = FindFreeBlock(size, mode);
    if (a < 0) return arNoRoom;
    if (GprRamEnd > 0 && a + size - 1 > GprRamEnd) return arNoRoom;
    address = a;
  } else {
    if (int64_t{address} + size - 1 > INT32_MAX) return arBeyondRam;
    for (int32_t a = address; a < int64_t{address} + size; ++a)
      if (BadRamIndex(a) >= 0 || IcdBadRamIndex(a) >= 0) return arBadRam;
    if (int64_t{address} + size - 1 > LastRamAddress()) return arBeyondRam;
  }
  for (int32_t a = address; a < int64_t{address} + size; ++a) MarkUsed(a);
  return arOk;
}

// The stack range has no snapshot, so stack bytes taken after a save stay taken after a restore.
void TMcuInfo::SaveFreeMap() {
  FreeSnapshot.clear();
  for (const TRamRange& r : RamRanges) FreeSnapshot.push_back(r.Free);
}

void TMcuInfo::RestoreFreeMap() {
  for (size_t i = 0; i < RamRanges.size() && i < FreeSnapshot.size(); ++i)
    RamRanges[i].Free = FreeSnapshot[i];
}

}  // namespace dedavi
