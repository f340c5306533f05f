/*
 * Checks TProjectInfo, the project record. The tests cover its defaults, its setters (which flag
 * Modified only on a real change), the file names derived from the project file path, and Locate,
 * which searches the SearchPath folders in order. They also cover the free helpers
 * StaysInsideFolder and IsPlainDeviceName, which screen names read from a project file. Each test
 * builds its own TProjectInfo, and tests that touch disk use a TempDir, so no state is shared
 * between them.
 */
#include "project/ProjectInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "project/Paths.h"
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

  // Setting the values already held must leave Modified false; only a real change sets it.
  p.SetDeviceClock(0);
  p.SetDeviceName("");
  EXPECT_FALSE(p.Modified);  // same values: nothing changed
  p.SetDeviceClock(8);
  EXPECT_TRUE(p.Modified);
  // Modified is reset by hand so that the next setter's effect is seen alone.
  p.Modified = false;
  p.SetDeviceName("P18F452");
  EXPECT_TRUE(p.Modified);
  EXPECT_TRUE(p.IsPic18());
  EXPECT_EQ(p.LibraryFolder(), "Uses/p18/");
  // Assigning the field directly bypasses the setter, and IsPic18 reads DeviceName again on each
  // call.
  p.DeviceName = "P16F877A";
  EXPECT_FALSE(p.IsPic18());

  // Backslashes come out as forward slashes, and the dot in the folder name "blink.v1" must not
  // cut the derived file names short.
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
  // Empty entries, folders that do not exist and a network share are passed over; the relative
  // entry "sub\\" is expected to resolve against the project folder, as the x.tvl lookups show.
  p.SearchPath = {"", "D:\\nowhere\\", "\\\\server\\share\\", dir / "app/Defs/", dir / "proj/", "sub\\"};
  EXPECT_EQ(p.Locate("io.c"), dir / "app/Defs/io.c");  // Defs hides the project's own file
  // Matching ignores case: "ONLY.C" finds only.c, and at the line above "io.c" would also have
  // matched proj/IO.C if Defs/ had not come first.
  EXPECT_EQ(p.Locate("ONLY.C"), dir / "proj/only.c");
  EXPECT_EQ(p.Locate("x.tvl"), dir / "proj/sub/x.tvl");
  EXPECT_EQ(p.Locate("sub/x.tvl"), dir / "proj/sub/x.tvl");
  EXPECT_EQ(p.Locate(dir / "proj/sub/x.tvl"), dir / "proj/sub/x.tvl");
  // A full path from another machine is expected to fall back to its file name, which is then
  // searched for as usual.
  EXPECT_EQ(p.Locate("E:\\old\\Only.c"), dir / "proj/only.c");
  EXPECT_EQ(p.Locate(""), "");
  EXPECT_EQ(p.Locate("sub"), "");  // a folder is no file
  EXPECT_EQ(p.Locate("none.c"), "");
}

// A project file is outside input: a name that climbs out of its folder is found nowhere, even
// where the file it aims at exists ("../../etc/passwd" through Defs/).
TEST(ProjectInfo, NamesThatClimbOutOfTheirFolderAreNotLocated) {
  TempDir dir;
  dir.Write("secret.txt", "");
  dir.Write("proj/sub/x.c", "");
  TProjectInfo p;
  p.SetProjectFileName(dir / "proj/p.raz");
  p.SearchPath = {dir / "app/Defs/", dir / "proj/"};
  std::filesystem::create_directories(dir / "app/Defs");
  const struct {
    const char* name;
    bool inside;
  } cases[] = {
      {"x.c", true},           {"sub/x.c", true},         {"sub/../sub/x.c", true}, {"./sub/x.c", true},
      {"sub\\x.c", true},     {"../secret.txt", false},   {"..\\secret.txt", false},
      {"../../secret.txt", false}, {"sub/../../secret.txt", false}, {"/abs/x.c", false}, {"C:\\x.c", false},
  };
  // Each case checks the predicate alone: a name counts as inside when, after "." and ".." are
  // resolved with either slash, it stays within the folder, and absolute or drive paths count as
  // outside.
  for (const auto& c : cases) EXPECT_EQ(StaysInsideFolder(c.name), c.inside) << c.name;
  // The returned path keeps the name as written, "..", included, rather than a normalized form.
  EXPECT_EQ(p.Locate("sub/../sub/x.c"), dir / "proj/sub/../sub/x.c");
  EXPECT_EQ(p.Locate("../secret.txt"), "");
  EXPECT_EQ(p.Locate("../../secret.txt"), "");       // would be found through app/Defs/
  EXPECT_EQ(p.Locate(dir / "secret.txt"), dir / "secret.txt");  // a full path names itself
}

TEST(ProjectInfo, DeviceNamesAreLettersAndDigits) {
  for (const char* good : {"P16F877A", "p16f84a", "16F877A", "P12CE674"}) EXPECT_TRUE(IsPlainDeviceName(good)) << good;
  for (const char* bad : {"", "../../etc/passwd", "P16F877A.c", "P16F877A -DX", "-DX", "P16F877A=2", "P16 F84",
                          "P16F877A\\x", "\xC3\x9816F84"})
    EXPECT_FALSE(IsPlainDeviceName(bad)) << bad;
  EXPECT_FALSE(IsPlainDeviceName(std::string(41, 'P')));
}

}  // namespace
}  // namespace dedavi
