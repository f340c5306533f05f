/*
 * Computes C, Z, N and OV for the simulators' add, subtract and and operations on operands masked
 * to 8 or 16 bits.
 */
#include "debug/StatusRegister.h"

namespace dedavi {

void UpdateStatusFlags(TStatusRegister& s, std::uint32_t a, std::uint32_t b, int kind, bool byteWide) {
  const std::uint32_t mask = byteWide ? 0xFFu : 0xFFFFu;
  const std::uint32_t sign = byteWide ? 0x80u : 0x8000u;
  // Masking makes the carry visible as r > mask: bytes 0xFF + 0x01 give r = 0x100, C = 1, Z = 1.
  a &= mask;
  b &= mask;
  auto negative = [sign](std::uint32_t v) { return (v & sign) != 0; };
  switch (kind) {
    case kFlagAdd:
    case kFlagAddWithCarry: {
      // The carry joins b2 before the sum, and OV is judged by b2's sign.
      const std::uint32_t b2 = kind == kFlagAddWithCarry ? b + s.C : b;
      const std::uint32_t r = a + b2;
      s.OV = 0;
      s.C = r > mask;
      if (kind == kFlagAdd)
        s.Z = (r & mask) == 0;
      else if (r != 0)
        s.Z = 0;
      s.N = negative(r);
      const bool na = negative(a), nb = negative(b2), nr = negative(r);
      s.OV = (!na && !nb && nr) || (na && nb && !nr);
      break;
    }
    case kFlagSubtract:
    case kFlagSubtractWithBorrow: {
      // Signed 64-bit so r can go negative; C = 1 means no borrow: 3 - 5 gives r = -2 and C = 0.
      const std::int64_t b2 = kind == kFlagSubtractWithBorrow ? std::int64_t(b) + 1 - s.C : b;
      const std::int64_t r = std::int64_t(a) - b2;
      s.OV = 0;
      s.C = r >= 0;
      if (kind == kFlagSubtract)
        s.Z = r == 0;
      else if (r != 0)
        s.Z = 0;
      s.N = (std::uint64_t(r) & sign) != 0;
      const bool na = negative(a), nb = negative(b), nr = (std::uint64_t(r) & sign) != 0;
      s.OV = (!na && nb && nr) || (na && !nb && !nr);
      break;
    }
    case kFlagAnd: {
      const std::uint32_t r = a & b;
      s.Z = r == 0;
      s.N = negative(r);
      break;
    }
    // Unknown kinds leave every flag as it was.
    default: break;
  }
}

}  // namespace dedavi
