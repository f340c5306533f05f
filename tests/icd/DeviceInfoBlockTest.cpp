// Reading the device information block: item layout, unknown types, the block's end.

#include <gtest/gtest.h>

#include "icd/DeviceInfoBlock.h"

namespace dedavi {
namespace {

std::vector<uint8_t> Block(std::vector<uint8_t> items) {
  std::vector<uint8_t> b = {0x78, 0x56, 0x34, 0x12};
  b.insert(b.end(), items.begin(), items.end());
  b.resize(1024, 0xFF);
  return b;
}

TEST(DeviceInfoBlock, ItemsAreReadUntilTheEndMark) {
  const TDeviceInfoBlock info = ParseDeviceInfoBlock(
      Block({0, 1, 0x7F, 1, 2, 0x12, 0x34, 2, 4, 1, 2, 3, 4, 5, 2, 'O', 'K', 255, 5, 1, 'X'}));
  EXPECT_EQ(info.Version, 0x12345678u);
  ASSERT_EQ(info.Items.size(), 4u);
  EXPECT_EQ(info.Items[0].Number, 0x7Fu);
  EXPECT_EQ(info.Items[1].Number, 0x1234u);
  EXPECT_EQ(info.Items[2].Number, 0x01020304u);
  EXPECT_TRUE(info.HasText("OK"));
  EXPECT_FALSE(info.HasText("X")) << "items after the end mark are not read";
}

TEST(DeviceInfoBlock, UnknownTypesAreSteppedOverOneByteAtATime) {
  // 7 and 3 are unknown: each skips one byte, so "5, 2, A, B" after them is still found.
  EXPECT_TRUE(ParseDeviceInfoBlock(Block({7, 3, 5, 2, 'A', 'B'})).HasText("AB"));
  // An unknown type's would-be length byte is not honoured.
  EXPECT_TRUE(ParseDeviceInfoBlock(Block({9, 5, 1, 'Z'})).HasText("Z"));
}

TEST(DeviceInfoBlock, AnItemRunningPastTheBlockEndsTheWalk) {
  std::vector<uint8_t> b = Block({});
  std::fill(b.begin() + 4, b.end(), 0x33);  // unknown bytes to the very end: no endless walk
  EXPECT_TRUE(ParseDeviceInfoBlock(b).Items.empty());
  b[1020] = 5;
  b[1021] = 10;  // a text of 10 bytes with 2 left
  b[1022] = 'A';
  b[1023] = 'B';
  const TDeviceInfoBlock info = ParseDeviceInfoBlock(b);
  EXPECT_TRUE(info.Items.empty());
  EXPECT_FALSE(info.HasText("AB"));
  EXPECT_TRUE(ParseDeviceInfoBlock(std::vector<uint8_t>{1, 2}).Items.empty());
}

}  // namespace
}  // namespace dedavi
