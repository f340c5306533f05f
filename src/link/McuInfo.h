#pragma once
// The device memory map (Defs/<device>.tlk): general-purpose RAM and what must stay out of it,
// register banks, the PIC18 access bank, the scratch-register area, interrupt vectors, ROM
// pages, mirrored register areas, EEPROM size, in-circuit-debugger reservations and the
// device's library units. The linker allocates RAM through it; the statistics, simulators and
// in-circuit debuggers read its facts.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dedavi {

// One address range, both ends inclusive.
struct TRange {
  int32_t First = 0;
  int32_t Last = 0;

  TRange() = default;
  TRange(int32_t first, int32_t last) : First(first), Last(last) {}
  virtual ~TRange() = default;
  TRange(const TRange&) = default;
  TRange& operator=(const TRange&) = default;

  virtual void SetRange(int32_t first, int32_t last);
  bool Contains(int32_t address) const { return address >= First && address <= Last; }
  int32_t Count() const { return Last - First + 1; }
};

// A RAM range of at most 256 addresses with a map of the addresses still free
// (bit k: address First + k).
struct TRamRange : TRange {
  std::bitset<256> Free;

  TRamRange() = default;
  TRamRange(int32_t first, int32_t last) { SetRange(first, last); }

  // Sets the range and marks every address of it free.
  void SetRange(int32_t first, int32_t last) override;
  // Clears the address's bit; addresses outside the map are ignored.
  void MarkUsed(int32_t address);
  // True when the address lies in the range and is free.
  bool IsFree(int32_t address) const;
  // The first free address of the range, -1 when none is.
  int32_t FirstFree() const;
};

// A mirrored area: the addresses First..Last are also reachable in bank Bank, at the same
// offset within that bank (0x70..0x7F in bank 1 is 0xF0..0xFF).
struct TMappedMemory : TRange {
  uint16_t Bank = 0;

  TMappedMemory() = default;
  TMappedMemory(int32_t first, int32_t last, uint16_t bank) : TRange(first, last), Bank(bank) {}
};

// Allocation modes of FindFreeBlock and Allocate.
enum TAllocMode : int32_t {
  amAnywhere = 0,      // the block may cross banks
  amOneBank = 1,       // the whole block inside one bank
  amOneAccessBank = 2  // inside one bank, and not leaving the access bank once in it
};

// Result codes of Allocate.
enum TAllocResult : int32_t {
  arOk = 0,
  arBadRam = 1,        // a fixed block touches BadRam (or IcdBadRam in in-circuit-debugger builds)
  arBeyondRam = 2,     // a fixed block ends beyond the last RAM range
  arNoRoom = 3,        // no free block, or it ends beyond GprRamEnd
  arZeroSize = 4
};

class TMcuInfo {
 public:
  // The facts read from the .tlk file.
  std::vector<TRamRange> RamRanges;       // in file order
  std::vector<TRange> BadRam;             // never allocated
  std::vector<TRange> IcdBadRam;          // reserved in in-circuit-debugger builds
  std::vector<TRange> Banks;              // index = bank number
  TRange AccessLow;                       // PIC18 access bank, lower half
  TRange AccessHigh;                      // PIC18 access bank, upper half
  bool AccessLowGiven = false;            // the map has the directive of that half
  bool AccessHighGiven = false;
  TRamRange StackRange;                   // the scratch registers STACK_n
  std::vector<int32_t> InterruptVectors;  // index = vector number
  int32_t ProcStack = 0;                  // kept; nothing consults it
  std::vector<TRange> Pages;              // index = ROM page number
  std::vector<TMappedMemory> MappedMemory;
  std::vector<std::string> Libraries;     // library unit names, in order
  bool IcdSupported = false;              // "icdstart()" was given
  int32_t IcdStart = -1;                  // ROM address given to icdstart, -1 when absent
  int32_t HwBreakpoints = 1;
  int32_t EepromSize = 0;
  int32_t GprRamEnd = 0;                  // highest allocatable RAM address, 0 when absent

  // Link-time state.
  bool IcdBuild = false;
  bool LargeRom = false;                  // set by the linker for PIC16 devices above 2K words
  TRange SavedLastPage;
  std::vector<std::bitset<256>> FreeSnapshot;

  // Resets the map, then reads the file; a missing or unreadable file leaves the map empty and
  // returns false.
  bool LoadFromFile(std::string_view path);
  // Resets the map, then reads the directives of a .tlk text.
  void LoadFromText(std::string_view text);
  // Empties every list and puts every fact back to its default.
  void Reset();

  void SetIcdBuild(bool on);
  bool IsIcdBuild() const { return IcdBuild; }

  int32_t LastRomAddress() const;  // Last of the last page, -1 when there are no pages
  int32_t RamSize() const;
  int32_t PageOf(int32_t address) const;
  int32_t BankOf(int32_t address) const;
  int32_t HighestBank() const { return static_cast<int32_t>(Banks.size()) - 1; }
  bool InAccessBank(int32_t address) const;
  // The map splits the PIC18 access bank: its RAM from address 0 and, above it, the
  // special-function part.
  bool HasAccessSplit() const;
  int32_t AccessHighFirst() const { return AccessHigh.First; }
  bool IsMapped(int32_t bank, int32_t address) const;
  bool InStackRange(int32_t address) const { return StackRange.Contains(address); }
  int32_t GprEnd() const { return GprRamEnd == 0 ? 3840 : GprRamEnd; }

  // RAM allocation.
  int32_t AllocStackByte();
  int32_t Allocate(int32_t& address, int32_t size, int32_t mode);
  void MarkUsed(int32_t address);
  int32_t BadRamIndex(int32_t address) const;
  int32_t IcdBadRamIndex(int32_t address) const;
  // The first free block at or above `from`, -1 when none is.
  int32_t FindFreeBlock(int32_t size, int32_t mode, int32_t from = 0) const;
  void SaveFreeMap();
  void RestoreFreeMap();

 private:
  bool IsFreeRam(int32_t address) const;
  int32_t FirstFreeFrom(int32_t address, int32_t end) const;
  int32_t LastRamAddress() const;  // Last of the last RAM range, -1 when there is none
};

// Splits first..last into the 255-address chunks that setramspace and setbadramscope store.
std::vector<TRange> SplitRamRange(int32_t first, int32_t last);

}  // namespace dedavi
