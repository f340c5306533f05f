// The build's link and output steps through the program's toolchain.
#include <gtest/gtest.h>

#include "NewLinkerFixture.h"
#include "link/ProjectToolchain.h"

namespace dedavi::test {
namespace {

// Adds one helper that connects a TProjectToolchain to the fixture's message list.
class NewLinkerToolchain : public NewLinkerFixture {
 protected:
  void Attach(TProjectToolchain& toolchain) {
    // Messages from the toolchain land in Messages, so Texts() reads them just as it does for the
    // bare linker. The second handler is passed as nullptr.
    toolchain.Attach([this](std::unique_ptr<TErrorStructure> m) { Messages.push_back(*m); }, nullptr);
  }
};

TEST_F(NewLinkerToolchain, LinkWritesTheProgramFilesAndTheMemoryCounts) {
  Device("P16F877A");
  // The memory map file is written under app/Defs and loaded by the toolchain itself, rather than
  // through the fixture's Map.
  const std::string map = Dir.Write("app/Defs/P16F877A.tlk", kPic16Map);
  TUnitBuilder u("main.c");
  u.Function("main");
  const std::string unit = Save(u);

  TProjectToolchain toolchain;
  Attach(toolchain);
  ASSERT_TRUE(toolchain.LoadMemoryMap(map, false));
  // Link, WriteOutput and WriteListing run in this order. Afterwards all four project files are
  // expected to exist.
  ASSERT_EQ(toolchain.Link(Project, {unit}), 0) << ::testing::PrintToString(Texts());
  ASSERT_EQ(toolchain.WriteOutput(Project), 0) << ::testing::PrintToString(Texts());
  toolchain.WriteListing(Project);
  for (const char* file : {"demo.dbg", "demo.hex", "demo.lst", "demo_callertable.txt"})
    EXPECT_TRUE(std::filesystem::exists(Dir.Path() + "proj/" + file)) << file;

  const auto usage = toolchain.MemoryUsage(Project);
  ASSERT_TRUE(usage.has_value());
  // RomSize 0x0FFF matches the end of PAGE1 in kPic16Map. UsedRam of 16 counts only the scratch
  // registers.
  EXPECT_EQ(usage->RomSize, 0x0FFF);
  EXPECT_EQ(usage->RamSize, toolchain.MemoryMap().RamSize());
  EXPECT_GE(usage->UsedRom, 2);
  EXPECT_EQ(usage->UsedRam, 16);  // the scratch registers; the device's own ones do not count
}

TEST_F(NewLinkerToolchain, FailedLinkLeavesNoStatistics) {
  Device("P16F877A");
  const std::string map = Dir.Write("app/Defs/P16F877A.tlk", kPic16Map);
  TUnitBuilder u("main.c");
  u.Function("main").Calls_("absent");
  const std::string unit = Save(u);

  TProjectToolchain toolchain;
  Attach(toolchain);
  ASSERT_TRUE(toolchain.LoadMemoryMap(map, false));
  // The undefined callee gives one error. After this failed link, MemoryUsage has no value to
  // report.
  EXPECT_EQ(toolchain.Link(Project, {unit}), 1);
  EXPECT_EQ(Texts(), std::vector<std::string>({"Routine absent not defined"}));
  EXPECT_FALSE(toolchain.MemoryUsage(Project).has_value());
}

}  // namespace
}  // namespace dedavi::test
