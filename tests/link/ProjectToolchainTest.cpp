#include "link/ProjectToolchain.h"

#include <gtest/gtest.h>

#include "project/BuildTestFolder.h"
#include "project/ProjectInfo.h"

namespace dedavi {
namespace {

TEST(ProjectToolchain, MemoryMapDecidesWhetherAnIcdBuildIsPossible) {
  test::TBuildTestFolder dir;
  std::string with = dir.Write("with.tlk", "#pragma setpage(PAGE0, 0, 0x1FFF)\n#pragma icdstart()\n");
  std::string without = dir.Write("without.tlk", "#pragma setpage(PAGE0, 0, 0x1FFF)\n");
  TProjectToolchain toolchain;

  EXPECT_TRUE(toolchain.LoadMemoryMap(with, true));
  EXPECT_TRUE(toolchain.MemoryMapInIcdMode());
  // The map holds icdstart, but the caller did not ask for ICD mode.
  EXPECT_TRUE(toolchain.LoadMemoryMap(with, false));
  EXPECT_FALSE(toolchain.MemoryMapInIcdMode());
  EXPECT_TRUE(toolchain.LoadMemoryMap(without, true));
  EXPECT_FALSE(toolchain.MemoryMapInIcdMode());
  // A missing map file fails the load.
  EXPECT_FALSE(toolchain.LoadMemoryMap(dir.Root + "absent.tlk", false));

  toolchain.LoadMemoryMap(with, true);
  toolchain.ClearDevice();
  EXPECT_FALSE(toolchain.MemoryMapInIcdMode());
  // ClearDevice empties the pages and leaves ICD mode off.
  EXPECT_TRUE(toolchain.MemoryMap().Pages.empty());
}

// A PIC18 map without the access bank would let every operand pass as banked: no link.
TEST(ProjectToolchain, Pic18MapWithoutAnAccessSplitLinksNothing) {
  test::TBuildTestFolder dir;
  std::string map = dir.Write("P18F452.tlk",
                              "#pragma setramspace(0, 0xFF)\n#pragma setbank(BANK0, 0, 0xFF)\n"
                              "#pragma setstackrange(0x70, 0x7F)\n#pragma setpage(PAGE0, 8, 0x7FFF)\n");
  TProjectToolchain toolchain;
  std::vector<std::string> messages;
  toolchain.Attach([&](std::unique_ptr<TErrorStructure> r) { messages.push_back(r->Text); }, nullptr);
  TProjectInfo project;
  project.DeviceName = "P18F452";
  ASSERT_TRUE(toolchain.LoadMemoryMap(map, false));
  // Link returns 1 and reports the missing access bank once, through the attached handler.
  EXPECT_EQ(toolchain.Link(project, {dir.Root + "main.tvl"}), 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "The memory map of P18F452 gives no access bank (setaccessbanklow and setaccessbankhigh); "
            "nothing was linked");
}

TEST(ProjectToolchain, TheDeviceChoosesTheGeneratorsFamily) {
  TProjectToolchain toolchain;
  TProjectInfo project;
  const std::pair<const char*, TFamily> devices[] = {{"P16F877A", TFamily::Pic16}, {"P18F452", TFamily::Pic18}};
  for (const auto& [device, family] : devices) {
    project.DeviceName = device;
    toolchain.SelectFamily(project);
    ASSERT_NE(toolchain.Compiler().CodeGenerator(), nullptr) << device;
    EXPECT_EQ(toolchain.Compiler().CodeGenerator()->Family, family) << device;
  }
}

}  // namespace
}  // namespace dedavi
