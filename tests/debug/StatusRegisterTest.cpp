/*
 * Checks how UpdateStatusFlags sets C, Z, N and OV for each operation kind, and checks the
 * digit-carry helpers. Each table row seeds C and Z, runs one update on two byte operands, and
 * compares all four flags afterwards. The carry-in column matters for the with-carry and
 * with-borrow kinds. The Z-in column shows when an incoming Z is kept and when it is cleared.
 */
#include "debug/StatusRegister.h"

#include <gtest/gtest.h>

namespace dedavi {
namespace {

TEST(StatusRegister, UpdateFlagsByKind) {
  struct Case {
    const char* name;
    unsigned a, b;
    int kind;
    std::uint8_t carryIn, zeroIn;
    std::uint8_t c, z, n, ov;
  };
  // For the subtract kinds, C is 1 when there is no borrow. For example, 5 - 3 leaves C=1, while 3
  // - 5 leaves C=0 and sets N. The and kind ignores the incoming C and sets it here.
  const Case cases[] = {
      {"add", 0x35, 0x35, kFlagAdd, 0, 1, 0, 0, 0, 0},
      {"add to zero with carry out", 0xF8, 0x08, kFlagAdd, 0, 0, 1, 1, 0, 0},
      {"add positive overflow", 0x40, 0x40, kFlagAdd, 0, 0, 0, 0, 1, 1},
      {"add negative overflow", 0x80, 0x80, kFlagAdd, 0, 0, 1, 1, 0, 1},
      {"add with carry uses the carry", 0x7F, 0x00, kFlagAddWithCarry, 1, 0, 0, 0, 1, 1},
      {"add with carry keeps Z when the sum is 0", 0x00, 0x00, kFlagAddWithCarry, 0, 1, 0, 1, 0, 0},
      {"add with carry clears Z", 0x01, 0x00, kFlagAddWithCarry, 0, 1, 0, 0, 0, 0},
      {"subtract no borrow", 5, 3, kFlagSubtract, 0, 1, 1, 0, 0, 0},
      {"subtract equal", 7, 7, kFlagSubtract, 0, 0, 1, 1, 0, 0},
      {"subtract borrow", 3, 5, kFlagSubtract, 1, 0, 0, 0, 1, 0},
      {"subtract overflow", 0x80, 0x01, kFlagSubtract, 0, 0, 1, 0, 0, 1},
      {"subtract with borrow takes one more", 5, 4, kFlagSubtractWithBorrow, 0, 1, 1, 1, 0, 0},
      {"and", 0xF0, 0x0F, kFlagAnd, 1, 0, 1, 1, 0, 0},
      {"and negative", 0xF0, 0x80, kFlagAnd, 0, 1, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStatusRegister s;
    s.C = c.carryIn;
    s.Z = c.zeroIn;
    UpdateStatusFlags(s, c.a, c.b, c.kind, true);
    EXPECT_EQ(s.C, c.c);
    EXPECT_EQ(s.Z, c.z);
    EXPECT_EQ(s.N, c.n);
    EXPECT_EQ(s.OV, c.ov);
  }
}

TEST(StatusRegister, DigitCarry) {
  EXPECT_EQ(DigitCarryOfAdd(0x0F, 0x01), 1);
  EXPECT_EQ(DigitCarryOfAdd(0x0E, 0x01), 0);
  // Subtraction uses the same inverted sense. The low nibbles 0 - 1 borrow, so the result is 0,
  // while 5 - 5 needs no borrow and gives 1.
  EXPECT_EQ(DigitCarryOfSubtract(0x10, 0x01), 0);
  EXPECT_EQ(DigitCarryOfSubtract(0x05, 0x05), 1);
}

}  // namespace
}  // namespace dedavi
