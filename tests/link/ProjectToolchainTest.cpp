#include "link/ProjectToolchain.h"

#include <gtest/gtest.h>

#include "project/BuildTestFolder.h"

namespace dedavi {
namespace {

TEST(ProjectToolchain, MemoryMapDecidesWhetherAnIcdBuildIsPossible) {
  test::TBuildTestFolder dir;
  std::string with = dir.Write("with.tlk", "#pragma setpage(PAGE0, 0, 0x1FFF)\n#pragma icdstart()\n");
  std::string without = dir.Write("without.tlk", "#pragma setpage(PAGE0, 0, 0x1FFF)\n");
  TProjectToolchain toolchain;

  EXPECT_TRUE(toolchain.LoadMemoryMap(with, true));
  EXPECT_TRUE(toolchain.MemoryMapInIcdMode());
  EXPECT_TRUE(toolchain.LoadMemoryMap(with, false));
  EXPECT_FALSE(toolchain.MemoryMapInIcdMode());
  EXPECT_TRUE(toolchain.LoadMemoryMap(without, true));
  EXPECT_FALSE(toolchain.MemoryMapInIcdMode());
  EXPECT_FALSE(toolchain.LoadMemoryMap(dir.Root + "absent.tlk", false));

  toolchain.LoadMemoryMap(with, true);
  toolchain.ClearDevice();
  EXPECT_FALSE(toolchain.MemoryMapInIcdMode());
  EXPECT_TRUE(toolchain.MemoryMap().Pages.empty());
}

}  // namespace
}  // namespace dedavi
