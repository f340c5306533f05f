#include "project/ProjectInfo.h"

#include <gtest/gtest.h>

#include "project/TempDir.h"

namespace dedavi {
namespace {

using test::TempDir;

TEST(ProjectInfo, FreshStateAndSetters) {
  TProjectInfo p;
  EXPECT_EQ(p.DeviceClock, 0);
  EXPECT_EQ(p.BuildType, btRelease);
  EXPECT_EQ(p.OptimizationLevel, 3);
  EXPECT_FALSE(p.Modified);
  EXPECT_FALSE(p.EepromUsed);

  p.SetDeviceClock(0);
  p.SetDeviceName("");
  EXPECT_FALSE(p.Modified);  // same values: nothing changed
  p.SetDeviceClock(8);
  EXPECT_TRUE(p.Modified);
  p.Modified = false;
  p.SetDeviceName("P18F452");
  EXPECT_TRUE(p.Modified);
  EXPECT_TRUE(p.IsPic18());
  EXPECT_EQ(p.LibraryFolder(), "Uses/p18/");
  p.DeviceName = "P16F877A";
  EXPECT_FALSE(p.IsPic18());

  p.SetProjectFileName("C:\\work\\blink.v1\\Blink.raz");
  p.ProjectName = "Blink";
  EXPECT_EQ(p.ProjectDir, "C:/work/blink.v1/");
  EXPECT_EQ(p.HexFileName, "C:/work/blink.v1/Blink.hex");
  EXPECT_EQ(p.LstFileName, "C:/work/blink.v1/Blink.lst");
  EXPECT_EQ(p.AsmFileName, "C:/work/blink.v1/Blink.asm");
  EXPECT_EQ(p.DbgFileName, "C:/work/blink.v1/Blink.dbg");
  EXPECT_EQ(p.EepromFileName(), "C:/work/blink.v1/Blink.eed");
  EXPECT_EQ(p.CallerTableFileName(), "C:/work/blink.v1/Blink_callertable.txt");
}

TEST(ProjectInfo, LocateTakesTheFirstFolderInOrder) {
  TempDir dir;
  dir.Write("app/Defs/io.c", "defs");
  dir.Write("proj/IO.C", "project");
  dir.Write("proj/only.c", "");
  dir.Write("proj/sub/x.tvl", "");
  TProjectInfo p;
  p.SetProjectFileName(dir / "proj/p.raz");
  p.SearchPath = {"", "D:\\nowhere\\", "\\\\server\\share\\", dir / "app/Defs/", dir / "proj/", "sub\\"};
  EXPECT_EQ(p.Locate("io.c"), dir / "app/Defs/io.c");  // Defs hides the project's own file
  EXPECT_EQ(p.Locate("ONLY.C"), dir / "proj/only.c");
  EXPECT_EQ(p.Locate("x.tvl"), dir / "proj/sub/x.tvl");
  EXPECT_EQ(p.Locate("sub/x.tvl"), dir / "proj/sub/x.tvl");
  EXPECT_EQ(p.Locate(dir / "proj/sub/x.tvl"), dir / "proj/sub/x.tvl");
  EXPECT_EQ(p.Locate("E:\\old\\Only.c"), dir / "proj/only.c");
  EXPECT_EQ(p.Locate(""), "");
  EXPECT_EQ(p.Locate("sub"), "");  // a folder is no file
  EXPECT_EQ(p.Locate("none.c"), "");
}

}  // namespace
}  // namespace dedavi
