#pragma once
// The PIC18 chip's three hardware-breakpoint slots as the user sets them on the enhanced
// breakpoint page, and the four bytes each slot is programmed with before a run or step.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace dedavi::ide {

struct TAdvancedBreakpoint18 {
  static constexpr uint32_t kNoAddress = 0x1FFFFE;

  bool Enabled = false;
  bool FileRegister = false;  // else a program-memory break
  uint32_t ProgramAddress = kNoAddress;
  uint32_t FileAddress = 0;
  bool WriteAccess = false;
  bool Equal = false;  // read access only: break when the register holds Value
  uint8_t Value = 0;
  // One less than the page shows: the chip counts the passes it lets go by.
  int PassCount = 0;
};

class TAdvancedBreakpoints18 {
 public:
  static constexpr int kCount = 3;
  static constexpr std::array<uint8_t, 4> kIdleSlot{0x00, 0xFF, 0xFF, 0x0F};

  std::array<TAdvancedBreakpoint18, kCount> Breakpoints;
  // Break on a stack overflow or underflow as well (rides on slot A).
  bool StackEvent = false;

  void Reset() { *this = TAdvancedBreakpoints18(); }
  // "advanced breakpoint n" for every enabled breakpoint, n from 1.
  std::vector<std::string> EnabledNames() const;
  // Value, address low, address high and flags of slot A, B or C (index 0..2).
  std::array<uint8_t, 4> Slot(int index) const;
};

}  // namespace dedavi::ide
