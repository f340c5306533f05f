#pragma once
// The PIC18F advanced-breakpoint record (three breakpoints matching the chip's hardware slots
// A, B and C), the slots computed from it, and the rules by which its page shows and stores
// it, so that the page is a thin window over this.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dedavi {

// One hardware slot as the chip takes it: value, address low, address high, flags.
using THardwareSlot18F = std::array<uint8_t, 4>;
inline constexpr THardwareSlot18F kHardwareSlotReset = {0x00, 0xFF, 0xFF, 0x0F};

struct TAdvancedBreakpoint18F {
  bool Enabled = false;
  bool FileRegister = false;        // otherwise a program-memory break
  uint32_t ProgramAddress = 0x1FFFFE;  // byte address
  uint32_t FileAddress = 0xFFF;
  uint8_t EqualValue = 0;
  bool Equal = false;
  bool WriteAccess = false;         // otherwise read access
  uint8_t PassCountMinusOne = 0;
};

class TAdvancedBreakpoints18F {
 public:
  static constexpr size_t kCount = 3;

  std::array<TAdvancedBreakpoint18F, kCount> Breakpoints{};
  bool StackEvent = false;  // break on stack over/underflow

  void Reset() { *this = {}; }
  // Breakpoint n (0-based) fills slot A, B or C; disabled ones keep the reset value.
  std::array<THardwareSlot18F, kCount> Slots() const;
  // "advanced breakpoint " + n for every enabled breakpoint n (1-based).
  std::vector<std::string> Names() const;
};

// One group of the page, as its controls hold it.
struct TAdvancedBreakpointFields18F {
  bool ProgramBreak = false;
  std::string ProgramAddress;  // hexadecimal, 4 digits
  bool FileBreak = false;
  std::string FileAddress;     // hexadecimal, 3 digits
  bool WriteAccess = false;
  bool EqualChecked = false;
  std::string EqualValue;      // hexadecimal, 2 digits
  std::string PassCount;       // decimal, shown as the stored value + 1

  // Which controls are usable, from the check boxes.
  bool ProgramFieldsEnabled() const { return ProgramBreak; }
  bool FileFieldsEnabled() const { return FileBreak; }
  bool EqualEnabled() const { return FileBreak && !WriteAccess; }
  bool EqualValueEnabled() const { return EqualEnabled() && EqualChecked; }
  bool PassCountEnabled() const { return ProgramBreak || FileBreak; }
};

// A hexadecimal text of at most `max`; nothing when it is not such a number.
std::optional<uint32_t> ParseHexField(std::string_view text, uint32_t max);
// The address and value fields take only hexadecimal digits (and backspace).
bool IsHexFieldKey(char c);

TAdvancedBreakpointFields18F ShowAdvancedBreakpoint(const TAdvancedBreakpoint18F& breakpoint);
TAdvancedBreakpoint18F StoreAdvancedBreakpoint(const TAdvancedBreakpointFields18F& fields);

}  // namespace dedavi
