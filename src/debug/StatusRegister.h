#pragma once
// The arithmetic flags every debugger keeps apart from its STATUS register, and the flag
// arithmetic they share. Each family composes its own STATUS from these bytes.

#include <cstdint>

namespace dedavi {

class TStatusRegister {
 public:
  std::uint8_t C = 0;
  std::uint8_t N = 0;
  std::uint8_t OV = 0;
  std::uint8_t Z = 0;
  std::uint8_t DC = 0;
};

// Operation kinds of UpdateFlags; the numbers are the ones the simulators pass.
enum TFlagKind : int {
  kFlagAdd = 0,
  kFlagSubtract = 1,
  kFlagAnd = 4,
  kFlagAddWithCarry = 5,
  kFlagSubtractWithBorrow = 8,
};

// Sets C, Z, N and OV for `a kind b` on 8-bit (byteWide) or 16-bit operands; flags a kind does
// not name keep their value. Unknown kinds change nothing.
void UpdateStatusFlags(TStatusRegister& status, std::uint32_t a, std::uint32_t b, int kind,
                       bool byteWide);

// UpdateStatusFlags(kFlagAdd) on bytes, for the simulators' hot path.
inline void UpdateAddFlags8(TStatusRegister& s, unsigned a, unsigned b) {
  const unsigned r = a + b;
  s.C = r > 0xFF;
  s.Z = (r & 0xFF) == 0;
  s.N = (r >> 7) & 1;
  const bool na = a & 0x80, nb = b & 0x80, nr = r & 0x80;
  s.OV = (!na && !nb && nr) || (na && nb && !nr);
}

// Digit carry of an 8-bit addition, and digit "no borrow" of a subtraction a - b.
constexpr std::uint8_t DigitCarryOfAdd(unsigned a, unsigned b) {
  return ((a & 0x0F) + (b & 0x0F)) > 0x0F ? 1 : 0;
}
constexpr std::uint8_t DigitCarryOfSubtract(unsigned a, unsigned b) {
  return (a & 0x0F) >= (b & 0x0F) ? 1 : 0;
}

}  // namespace dedavi
