#include "debug/Pic16MemoryLayout.h"

#include <gtest/gtest.h>

#include "link/McuInfo.h"

namespace dedavi {
namespace {

TEST(Pic16AddressMap, MirrorsAndCoreRegisters) {
  TPic16MemoryLayout layout;
  layout.Mirrors = {{0x70, 0x7F, 1}, {0x70, 0x7F, 2}, {0x01, 0x01, 2}};
  TPic16AddressMap map(layout);
  // 0xF0 is 0x70 seen in bank 1 (0x70 + 0x80); Mirror gives 0 where no entry applies, as 0xEF
  // shows.
  EXPECT_EQ(map.Mirror(0xF0), 0x70);
  EXPECT_EQ(map.Mirror(0xEF), 0);
  struct Case {
    std::uint32_t address, resolved;
  };
  // 0x80, 0x82, 0x83, 0x184 and 0x10B reach bank 0 with no entry listing them, while 0x85 does
  // not; 0x1F5 and 0x181 stay put because no entry names bank 3.
  for (Case c : {Case{0xF5, 0x75}, Case{0x175, 0x75}, Case{0x1F5, 0x1F5}, Case{0x101, 0x01}, Case{0x181, 0x181},
                 Case{0x83, 0x03}, Case{0x184, 0x04}, Case{0x10B, 0x0B}, Case{0x85, 0x85}, Case{0x80, 0x00},
                 Case{0x82, 0x02}, Case{0x20, 0x20}, Case{0x7FFF, 0x7FFF}, Case{0x203, 0x203}})
    EXPECT_EQ(map.Resolve(c.address), c.resolved) << std::hex << c.address;
}

// A map that lists a range as a mirror of itself, or two ranges mirroring each other, must not
// hang the simulator.
TEST(Pic16AddressMap, SelfAndCircularMirrorsEndTheWalk) {
  TPic16MemoryLayout layout;
  layout.Mirrors = {{0x20, 0x20, 0}, {0xA1, 0xA1, 0}, {0x21, 0x21, 1}};
  TPic16AddressMap map(layout);
  // For the circular pair either address passes; the test requires only that the walk ends.
  EXPECT_EQ(map.Resolve(0x20), 0x20);
  const std::uint32_t r = map.Resolve(0x21);
  EXPECT_TRUE(r == 0x21 || r == 0xA1);
}

}  // namespace
}  // namespace dedavi

namespace dedavi {
namespace {

TEST(Pic16AddressMap, MirrorsComeFromTheDeviceMemoryMap) {
  TMcuInfo mcu;
  mcu.LoadFromText(
      "#pragma setbank(BANK0, 0x00, 0x7F)\n"
      "#pragma setbank(BANK1, 0x80, 0xFF)\n"
      "#pragma setbank(BANK2, 0x100, 0x17F)\n"
      "#pragma mapmemory(0x70, 0x7F, BANK1)\n"
      "#pragma mapmemory(0x70, 0x7F, BANK2)\n");
  TPic16AddressMap map(Pic16MemoryLayoutOf(mcu));
  EXPECT_EQ(map.Resolve(0xF3), 0x73);
  EXPECT_EQ(map.Resolve(0x173), 0x73);
  EXPECT_EQ(map.Resolve(0x1F3), 0x1F3);
}

}  // namespace
}  // namespace dedavi
