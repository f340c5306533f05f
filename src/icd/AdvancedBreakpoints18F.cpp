/*
 * Converts 18F advanced breakpoint settings between dialog text fields and four-byte hardware
 * slots. Slots packs each enabled breakpoint as a pass count, then either a halved program address
 * or a file address with a compare value and flag bits. ShowAdvancedBreakpoint formats a
 * breakpoint as hex and decimal text. StoreAdvancedBreakpoint parses the text back and falls back
 * to defaults for unreadable fields.
 */
#include "icd/AdvancedBreakpoints18F.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace dedavi {

namespace {

// Stored as the program address when that field does not parse or exceeds 0xFFFF.
constexpr uint32_t kNoAddress = 0x1FFFFE;

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::optional<uint32_t> ParseDecimal(std::string_view text) {
  // At most nine digits keep v below 10^9, so it cannot overflow uint32_t.
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + uint32_t(c - '0');
  }
  return v;
}

}  // namespace

std::array<THardwareSlot18F, TAdvancedBreakpoints18F::kCount> TAdvancedBreakpoints18F::Slots() const {
  std::array<THardwareSlot18F, kCount> slots;
  // Disabled breakpoints leave their slot at kHardwareSlotReset.
  slots.fill(kHardwareSlotReset);
  for (size_t n = 0; n < kCount; ++n) {
    const TAdvancedBreakpoint18F& b = Breakpoints[n];
    if (!b.Enabled) continue;
    const uint8_t slotBit = n == 0 ? 0x00 : 0x10;
    THardwareSlot18F& s = slots[n];
    s[0] = b.PassCountMinusOne;
    if (b.FileRegister) {
      // A write break sends 0 as the value byte; otherwise the compare value goes there.
      s[1] = b.WriteAccess ? 0 : b.EqualValue;
      s[2] = uint8_t(b.FileAddress);
      // Byte 3 holds the file address bits 11:8, 0x40 for write access or else 0x20 for equal,
      // 0x80 for a file break, and the slot bit. E.g. second slot, address 0x2A5, equal: 0x02 +
      // 0x20 + 0x80 + 0x10 = 0xB2, and byte 2 is 0xA5.
      uint8_t flags = uint8_t((b.FileAddress >> 8) & 0x0F);
      if (b.WriteAccess)
        flags += 0x40;
      else if (b.Equal)
        flags += 0x20;
      s[3] = uint8_t(flags + 0x80 + slotBit);
    } else {
      // The address is sent halved: e.g. 0x1234 gives bytes 0x1A and 0x09.
      s[1] = uint8_t(b.ProgramAddress >> 1);
      s[2] = uint8_t(b.ProgramAddress >> 9);
      s[3] = slotBit;
    }
  }
  // The stack event adds 0x10 to the first slot only while that breakpoint is enabled.
  if (Breakpoints[0].Enabled && StackEvent) slots[0][3] = uint8_t(slots[0][3] + 0x10);
  return slots;
}

std::vector<std::string> TAdvancedBreakpoints18F::Names() const {
  std::vector<std::string> names;
  for (size_t n = 0; n < kCount; ++n)
    if (Breakpoints[n].Enabled) names.push_back("advanced breakpoint " + std::to_string(n + 1));
  return names;
}

std::optional<uint32_t> ParseHexField(std::string_view text, uint32_t max) {
  // Eight hex digits fit 32 bits; values above `max` are rejected.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const char u = char(std::toupper(static_cast<unsigned char>(c)));
    v = v * 16 + uint32_t(u <= '9' ? u - '0' : u - 'A' + 10);
  }
  if (v > max) return std::nullopt;
  return v;
}

bool IsHexFieldKey(char c) {
  return c == '\b' || std::isxdigit(static_cast<unsigned char>(c));
}

TAdvancedBreakpointFields18F ShowAdvancedBreakpoint(const TAdvancedBreakpoint18F& b) {
  TAdvancedBreakpointFields18F f;
  f.ProgramBreak = b.Enabled && !b.FileRegister;
  f.FileBreak = b.Enabled && b.FileRegister;
  f.ProgramAddress = Hex(b.ProgramAddress, 4);
  f.FileAddress = Hex(b.FileAddress, 3);
  f.WriteAccess = b.WriteAccess;
  f.EqualChecked = b.Equal;
  f.EqualValue = Hex(b.EqualValue, 2);
  f.PassCount = std::to_string(unsigned(b.PassCountMinusOne) + 1);
  return f;
}

TAdvancedBreakpoint18F StoreAdvancedBreakpoint(const TAdvancedBreakpointFields18F& f) {
  TAdvancedBreakpoint18F b;
  b.Enabled = f.ProgramBreak || f.FileBreak;
  b.FileRegister = f.FileBreak;
  // An unreadable program address becomes kNoAddress; an unreadable file address or value becomes
  // 0.
  b.ProgramAddress = ParseHexField(f.ProgramAddress, 0xFFFF).value_or(kNoAddress);
  b.FileAddress = ParseHexField(f.FileAddress, 0xFFF).value_or(0);
  b.EqualValue = uint8_t(ParseHexField(f.EqualValue, 0xFF).value_or(0));
  // Equal is kept only where the fields allow equal compare.
  b.Equal = f.EqualEnabled() && f.EqualChecked;
  b.WriteAccess = f.WriteAccess;
  // The chip counts passes from 0 in a byte: 0 means the same as 1, more than 256 as 256.
  const uint32_t passes = std::min<uint32_t>(ParseDecimal(f.PassCount).value_or(1), 256);
  // E.g. "0" and "1" give 0, "300" gives 255, and unreadable text gives 0.
  b.PassCountMinusOne = uint8_t(passes == 0 ? 0 : passes - 1);
  return b;
}

}  // namespace dedavi
