// The RAM mirrors' rules: translation of mirrored registers, unimplemented addresses, the context
// copies that stand for the saved registers, and the dirty marks that decide what is written back.

#include <gtest/gtest.h>

#include "icd/IcdDriverFixture.h"
#include "icd/IcdRamMirror.h"

namespace dedavi {
namespace {

TIcdRamMirror Pic16Mirror(uint32_t contextAddress) {
  TIcdRamMirror m(512, {{3, 0}, {4, 1}, {10, 2}}, 13);
  m.Apply(testing::Pic16Entry());
  m.SetContextAddress(contextAddress);
  return m;
}

TEST(IcdRamMirror, SetUpFromTheDeviceEntry) {
  const TIcdRamMirror m = Pic16Mirror(0);
  EXPECT_EQ(m.Access(3), TIcdRamMirror::kSpecial);
  EXPECT_EQ(m.Access(0x20), TIcdRamMirror::kReadable);
  EXPECT_EQ(m.Access(0x105), TIcdRamMirror::kUnimplemented);
  EXPECT_EQ(m.Translate(0x183), 3u);
  EXPECT_EQ(m.Translate(0x8B), 0x0Bu);
  EXPECT_EQ(m.Translate(0x1F5), 0x75u);
  EXPECT_EQ(m.Translate(0xA0), 0xA0u);
}

TEST(IcdRamMirror, StatusGoesToTheContextCopyNotAddressThree) {
  TIcdRamMirror m = Pic16Mirror(0x1E0);
  m.Load(3, 0x18);
  m.Load(0x1E0, 0x18);
  m.Write(0x83, 0x1C);  // STATUS through its bank-1 mirror
  EXPECT_EQ(m.Raw(3), 0x18);
  EXPECT_EQ(m.Raw(0x1E0), 0x1C);
  EXPECT_EQ(m.Read(3), 0x1C);
  EXPECT_EQ(m.Read(0x183), 0x1C);
  // The changed copy reaches the chip with the next run: the debug code restores from it.
  EXPECT_TRUE(m.Dirty(0x1E0));
  m.Write(3, 0x1C);  // the same value again keeps the change
  EXPECT_TRUE(m.Dirty(0x1E0));
  // Writing the chip's value back is no change any more.
  m.Write(3, 0x18);
  EXPECT_FALSE(m.Dirty(0x1E0));
  EXPECT_EQ(m.Read(3), 0x18);
}

TEST(IcdRamMirror, WriteRules) {
  TIcdRamMirror m = Pic16Mirror(0x1E0);
  m.Load(0x20, 5);
  m.Write(0x20, 6);
  EXPECT_TRUE(m.Dirty(0x20));
  m.Write(0x20, 6);  // equal to the mirror: the change is still owed to the chip
  EXPECT_TRUE(m.Dirty(0x20));
  m.Write(0x20, 5);  // equal to the chip: nothing to write
  EXPECT_FALSE(m.Dirty(0x20));
  m.Write(0x20, 6);
  m.Load(0x21, 7);
  m.Write(0x21, 8);
  m.Write(0x21, 7);
  EXPECT_FALSE(m.Dirty(0x21));
  EXPECT_EQ(m.Read(0x21), 7);

  // Unimplemented: reads 0, writes ignored; past the end likewise.
  m.Write(0x105, 9);
  EXPECT_EQ(m.Read(0x105), 0);
  EXPECT_FALSE(m.Dirty(0x105));
  m.Write(600, 9);
  EXPECT_EQ(m.Read(600), 0);

  // The debug code's own bytes never become dirty through a plain address.
  m.Write(0x1E5, 0x55);
  EXPECT_EQ(m.Raw(0x1E5), 0x55);
  EXPECT_FALSE(m.Dirty(0x1E5));
  EXPECT_FALSE(m.AnyDirty(0x1E0, 13));
  EXPECT_TRUE(m.AnyDirty(0, 128));
}

TEST(IcdRamMirror, Pic18ContextRegisters) {
  TIcdRamMirror m(4096,
                  {{0xFE8, 0}, {0xFD8, 1}, {0xFE0, 2}, {0xFE9, 3}, {0xFEA, 4}, {0xFFA, 5}, {0xFFB, 6}},
                  16);
  m.SetContextAddress(0x5F0);
  const uint32_t registers[] = {0xFE8, 0xFD8, 0xFE0, 0xFE9, 0xFEA, 0xFFA, 0xFFB};
  for (uint32_t i = 0; i < 7; ++i) {
    m.Write(registers[i], uint8_t(0x40 + i));
    EXPECT_EQ(m.Raw(0x5F0 + i), 0x40 + i);
    EXPECT_EQ(m.Read(registers[i]), 0x40 + i);
    EXPECT_EQ(m.Raw(registers[i]), 0);
  }
  m.Write(0xF80, 1);  // PORTA is no context register
  EXPECT_EQ(m.Raw(0xF80), 1);
}

}  // namespace
}  // namespace dedavi
