// The used-memory counts of the build's summary.
#include <gtest/gtest.h>

#include "compiler/TVLRecordKinds.h"
#include "link/MemoryStatistics.h"

namespace dedavi {
namespace {

TEST(MemoryStatistics, RomCountsTwoWordInstructionsTwiceAndPic18InBytes) {
  TNewTVLFile records;
  for (int n = 0; n < 10; ++n) records.Add(rkInstruction).Strs[5] = "0E01";
  records.Add(rkAsmInstruction).Strs[5] = "EF00\tF000";  // GOTO
  records.Add(rkLabel).Strs[5] = "0000";                 // labels take no room
  EXPECT_EQ(UsedRom(records, "P18F452"), 24);
  EXPECT_EQ(UsedRom(records, "P16F877A"), 12);
}

TEST(MemoryStatistics, RamCountsEachAddressOnceAndLeavesDeviceRegistersOut) {
  TNewTVLFile records;
  auto variable = [&](const char* file, int32_t address, int32_t size) {
    TTVLStructure& r = records.Add(rkDebugVariable);
    r.Strs[1] = file;
    r.Ints[6] = address;
    r.Ints[2] = size;
  };
  variable("main.c", 0x20, 4);
  variable("main.c", 0x22, 4);      // overlaid with the first: 0x22, 0x23 counted once
  variable("util.c", 0xA0, 1);
  variable("p16f877a.c", 0x03, 1);  // STATUS, from the definition unit
  EXPECT_EQ(UsedRam(records, "P16F877A"), 7);
}

}  // namespace
}  // namespace dedavi
