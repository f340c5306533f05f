/*
 * Tests ReadProjectFile and WriteProjectFile on the INI-format .raz project file. Writing updates
 * an existing file in place and appends missing sections in a fixed order. Reading fills
 * TProjectInfo with defaults, legacy sections and derived paths, and every failure is reported
 * through the prompt. Names in the file are checked before they become paths, and Locate finds
 * files through the search path without regard to case or slash style.
 */
#include "project/ProjectFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "project/IniFile.h"
#include "project/Paths.h"
#include "project/TextUtil.h"
#include "project/TempDir.h"

namespace dedavi {
namespace {

using test::TempDir;
using Strings = std::vector<std::string>;

// A project with every stored field set away from its default, living in the test folder.
TProjectInfo SampleProject(const TempDir& dir) {
  TProjectInfo p;
  p.AppDir = "/opt/dedavi/";
  p.SetProjectFileName(dir / "Demo.raz");
  p.ProjectName = "Demo";
  p.DeviceName = "P18F452";
  p.DeviceClock = 32.768;
  p.MainUnit = "Demo.c";
  p.DeviceFlags = {"_HS_OSC_1", "_WDT_OFF_2"};
  p.BuildType = btIcdDebug;
  p.ProjectFiles = {"Demo.c", "lcd.c", "uart.c"};
  p.HeaderFiles = {dir / "lcd.h"};
  p.ObjLibFiles = {"math.tvl"};
  p.PLDFiles = {"defs.pld"};
  p.EepromUsed = true;
  p.SearchPath = {"/opt/dedavi/Defs/", "/opt/dedavi/Uses/p18/", dir.Path(), "/extra/"};
  p.IncludePath = {"/usr/local/inc/"};
  return p;
}

// Section names of the file in the order they appear.
Strings SectionOrder(const std::string& path) {
  TIniFile ini(path);
  // The result of Load is ignored; a missing file simply yields no sections.
  ini.Load();
  return ini.ReadSections();
}

TEST(ProjectFile, WritesSectionsInOrderAndReadsEveryFieldBack) {
  TempDir dir;
  TDefaultAnswerPrompt prompt;
  TProjectInfo p = SampleProject(dir);
  p.Modified = true;
  ASSERT_TRUE(WriteProjectFile(p, prompt));
  // A successful write clears Modified.
  EXPECT_FALSE(p.Modified);
  // A new file gets its sections in this fixed order.
  EXPECT_EQ(SectionOrder(p.ProjectFileName),
            (Strings{"DeviceName", "DeviceClock", "MainUnit", "DeviceFlags", "BuildType", "ProjectFiles",
                     "HeaderFiles", "ObjLibFiles", "PLDFiles", "EEPROMinfo", "SearchPath", "IncludePath"}));
  std::string text = dir.Read("Demo.raz");
  EXPECT_NE(text.find("[DeviceClock]\nValue=32.768\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[ProjectFiles]\nCount=3\nValue0=Demo.c\nValue1=lcd.c\nValue2=uart.c\n"), std::string::npos);
  EXPECT_NE(text.find("[EEPROMinfo]\nisused=1\n"), std::string::npos);
  // btIcdDebug is stored as 1 under bType.
  EXPECT_NE(text.find("[BuildType]\nbType=1\n"), std::string::npos);

  TProjectInfo r;
  ASSERT_TRUE(ReadProjectFile(r, p.ProjectFileName, "/opt/dedavi", prompt));
  EXPECT_TRUE(prompt.Shown.empty());
  EXPECT_EQ(r.DeviceName, p.DeviceName);
  // Exact comparison works because 32.768 is written as "32.768" and parses back to the same
  // double.
  EXPECT_EQ(r.DeviceClock, p.DeviceClock);
  EXPECT_EQ(r.MainUnit, p.MainUnit);
  EXPECT_EQ(r.DeviceFlags, p.DeviceFlags);
  EXPECT_EQ(r.BuildType, p.BuildType);
  EXPECT_EQ(r.ProjectFiles, p.ProjectFiles);
  EXPECT_EQ(r.HeaderFiles, p.HeaderFiles);
  EXPECT_EQ(r.ObjLibFiles, p.ObjLibFiles);
  EXPECT_EQ(r.PLDFiles, p.PLDFiles);
  EXPECT_EQ(r.EepromUsed, p.EepromUsed);
  EXPECT_EQ(r.SearchPath, p.SearchPath);  // the defaults equal the stored entries: no repeats
  EXPECT_EQ(r.IncludePath, p.IncludePath);
  EXPECT_EQ(r.ProjectName, "Demo");
  EXPECT_EQ(r.ProjectDir, dir.Path());
  // The project name, folder, hex and debug file names are all derived from the project file name.
  EXPECT_EQ(r.HexFileName, dir / "Demo.hex");
  EXPECT_EQ(r.DbgFileName, dir / "Demo.dbg");
  // A missing trailing slash on the AppDir argument is added.
  EXPECT_EQ(r.AppDir, "/opt/dedavi/");
  EXPECT_FALSE(r.Modified);
  // No written section holds the optimization level, so reading gives 3.
  EXPECT_EQ(r.OptimizationLevel, 3);
}

TEST(ProjectFile, ShrunkListLeavesStaleKeysThatReadingIgnores) {
  TempDir dir;
  TDefaultAnswerPrompt prompt;
  TProjectInfo p = SampleProject(dir);
  ASSERT_TRUE(WriteProjectFile(p, prompt));
  p.ProjectFiles = {"Demo.c"};
  p.DeviceFlags.clear();
  ASSERT_TRUE(WriteProjectFile(p, prompt));

  TIniFile ini(p.ProjectFileName);
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadInteger("ProjectFiles", "Count"), 1);
  // Count falls to 1, but Value1 and Value2 stay in the file. Reading stops at Count, so they are
  // ignored.
  EXPECT_EQ(ini.ReadString("ProjectFiles", "Value1"), "lcd.c");
  EXPECT_EQ(ini.ReadString("ProjectFiles", "Value2"), "uart.c");

  TProjectInfo r;
  ASSERT_TRUE(ReadProjectFile(r, p.ProjectFileName, "/opt/dedavi", prompt));
  EXPECT_EQ(r.ProjectFiles, Strings{"Demo.c"});
  // The cleared DeviceFlags list reads back empty despite its old keys.
  EXPECT_TRUE(r.DeviceFlags.empty());
}

TEST(ProjectFile, UpdatesInPlaceKeepingForeignKeysAndComments) {
  TempDir dir;
  TDefaultAnswerPrompt prompt;
  dir.Write("Demo.raz",
            "; kept\n[Other]\nx = 1\n[DeviceName]\nValue=P16F84A\nNote=mine\n[PROJECT_SECTION_CLOCK]\n"
            "PROJECT_SECTION_CLOCK=10\n");
  TProjectInfo p = SampleProject(dir);
  ASSERT_TRUE(WriteProjectFile(p, prompt));
  std::string text = dir.Read("Demo.raz");
  // Everything before the first new section stays as it was, apart from the DeviceName value. The
  // foreign key Note and the legacy clock section survive.
  EXPECT_EQ(text.rfind("; kept\n[Other]\nx = 1\n[DeviceName]\nValue=P18F452\nNote=mine\n[PROJECT_SECTION_CLOCK]\n", 0),
            0u)
      << text;
  // New sections follow in their fixed order.
  EXPECT_LT(text.find("[DeviceClock]"), text.find("[MainUnit]"));
  EXPECT_LT(text.find("[SearchPath]"), text.find("[IncludePath]"));
}

TEST(ProjectFile, ClockIsWrittenInShortestFormAndReadBack) {
  struct Case {
    double mhz;
    const char* text;
  } cases[] = {{8, "8"}, {32.768, "32.768"}, {4, "4"}, {0, "0"}, {20.000001, "20.000001"},
               {0.032768, "0.032768"}, {1e-5, "1E-5"}, {0.1 + 0.2, "0.3"}, {1e20, "1E20"}};
  // Values are written in short form, with an upper-case E and no plus sign in exponents. 0.1 +
  // 0.2 is written as 0.3, which reads back within the tolerance of EXPECT_DOUBLE_EQ.
  for (const Case& c : cases) {
    EXPECT_EQ(FormatClockValue(c.mhz), c.text);
    double back = -1;
    EXPECT_TRUE(ParseClockValue(c.text, back)) << c.text;
    EXPECT_DOUBLE_EQ(back, c.mhz) << c.text;
  }
  double v;
  // Rejected: empty text, letters, a comma as decimal point, a unit suffix, negative values,
  // infinity, NaN and values beyond the double range.
  for (const char* bad : {"", "abc", "8,5", "8MHz", "-4", "inf", "nan", "1e999"})
    EXPECT_FALSE(ParseClockValue(bad, v)) << bad;
  EXPECT_TRUE(ParseClockValue(" 4.0 ", v));
  EXPECT_EQ(v, 4.0);
}

// Files written by older versions carry their settings in other sections.
TEST(ProjectFile, LegacySectionsFillWhatTheCurrentOnesLack) {
  struct Case {
    const char* name;
    const char* text;
    const char* device;
    double clock;
    Strings flags;
    Strings files;
    const char* mainUnit;
  } cases[] = {
      {"nothing at all", "[Other]\nx=1\n", "16F877A", 4.0, {}, {}, ""},
      {"legacy device and clock",
       "[DeviceName]\nValue=\n[PROJECT_SECTION_DEVICE]\nPROJECT_SECTION_DEVICE=P16F628\n"
       "[PROJECT_SECTION_CLOCK]\nPROJECT_SECTION_CLOCK=3.6864\n",
       "P16F628", 3.6864, {}, {}, ""},
      {"legacy sources before current ones",
       "[DeviceFlags]\nCount=0\n[PROJECT_SOURCE_FILES]\n1=Main\n2= C:\\old\\lcd.v2.c \n2=again.c\n"
       "[ProjectFiles]\nCount=1\nValue0=extra.c\n",
       "16F877A", 4.0, {}, {"Main.c", "lcd.c", "again.c", "extra.c"}, "extra.c"},
      {"legacy flags, so no legacy sources",
       "[DeviceFlags]\nCount=0\n[PROJECT_SECTION_DEVICE_FLAGS]\nCount=2\nValue0=_XT_OSC\nValue1=_CP_OFF\n"
       "[PROJECT_SOURCE_FILES]\n1=Main\n",
       "16F877A", 4.0, {"_XT_OSC", "_CP_OFF"}, {}, ""},
      {"current flags win over legacy ones",
       "[DeviceFlags]\nCount=1\nValue0=_HS_OSC\n[PROJECT_SECTION_DEVICE_FLAGS]\nCount=1\nValue0=_XT_OSC\n"
       "[PROJECT_SOURCE_FILES]\n1=Main\n",
       "16F877A", 4.0, {"_HS_OSC"}, {}, ""},
      {"names compare without case",
       "[devicename]\nVALUE=P16F84A\n[deviceCLOCK]\nvalue=10\n[mainunit]\nValue=m.c\n[projectfiles]\ncount=2\n"
       "value0=a.c\nVALUE1=m.c\n",
       "P16F84A", 10, {}, {"a.c", "m.c"}, "m.c"},
  };
  // With nothing found, the device is 16F877A and the clock 4 MHz.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TDefaultAnswerPrompt prompt;
    // Both lines of the repeated legacy key 2 are taken. Each legacy value is cut to its file name
    // up to the first dot and given ".c", so "C:\old\lcd.v2.c" becomes "lcd.c". Legacy sources are
    // read only when neither flag section has entries.
    std::string path = dir.Write("old.raz", c.text);
    TProjectInfo r;
    EXPECT_TRUE(ReadProjectFile(r, path, "/app/", prompt));
    EXPECT_TRUE(prompt.Shown.empty());
    EXPECT_EQ(r.DeviceName, c.device);
    EXPECT_EQ(r.DeviceClock, c.clock);
    EXPECT_EQ(r.DeviceFlags, c.flags);
    EXPECT_EQ(r.ProjectFiles, c.files);
    // Without a MainUnit section, the legacy-sources case ends with main unit "extra.c"; cases
    // with no files leave it empty.
    EXPECT_EQ(r.MainUnit, c.mainUnit);
  }
}

TEST(ProjectFile, SearchPathStartsWithProgramFoldersAndHoldsEachFolderOnce) {
  TempDir dir;
  TDefaultAnswerPrompt prompt;
  std::string path = dir.Write("p.raz",
                               "[DeviceName]\nValue=P18F4550\n[SearchPath]\nCount=4\nValue0=/lib/a/\nValue1=" +
                                   dir.Path() + "\nValue2=/lib/a/\nValue3=/LIB/A/\n[IncludePath]\nCount=2\n"
                                   "Value0=/inc/\nValue1=/inc/\n");
  TProjectInfo r;
  ASSERT_TRUE(ReadProjectFile(r, path, "/app", prompt));
  // The program's Defs and p18 Uses folders come first, then the project folder, then the stored
  // entries. Exact duplicates are dropped, but "/LIB/A/" differs in case and stays.
  EXPECT_EQ(r.SearchPath, (Strings{"/app/Defs/", "/app/Uses/p18/", dir.Path(), "/lib/a/", "/LIB/A/"}));
  EXPECT_EQ(r.IncludePath, Strings{"/inc/"});
}

TEST(ProjectFile, ListCountBeyondItsKeysOrHugeReadsOnlyWhatIsThere) {
  TempDir dir;
  TDefaultAnswerPrompt prompt;
  std::string path = dir.Write(
      "p.raz", "[ProjectFiles]\nCount=99999999999\nValue0=a.c\nValue2=c.c\n[HeaderFiles]\nCount=-3\nValue0=x.h\n"
               "[PLDFiles]\nCount=zz\nValue0=d.pld\n");
  TProjectInfo r;
  ASSERT_TRUE(ReadProjectFile(r, path, "/app", prompt));
  // Only keys that are present are read: Value1 is absent, so "c.c" follows "a.c". A negative or
  // non-numeric count gives an empty list.
  EXPECT_EQ(r.ProjectFiles, (Strings{"a.c", "c.c"}));
  EXPECT_TRUE(r.HeaderFiles.empty());
  EXPECT_TRUE(r.PLDFiles.empty());
}

TEST(ProjectFile, MissingFileIsReportedAndChangesNothing) {
  TempDir dir;
  TDefaultAnswerPrompt prompt;
  TProjectInfo p;
  p.DeviceName = "P16F84A";
  p.MainUnit = "keep.c";
  EXPECT_FALSE(ReadProjectFile(p, dir / "none.raz", "/app", prompt));
  // The message names the full path, and the project keeps its earlier fields.
  EXPECT_EQ(prompt.Shown, Strings{"File \"" + dir / "none.raz" + "\" was not found."});
  EXPECT_EQ(p.MainUnit, "keep.c");
  EXPECT_EQ(p.DeviceName, "P16F84A");
}

TEST(ProjectFile, DamagedFilesAreReportedAndKeepWhatWasRead) {
  struct Case {
    const char* name;
    std::string text;
    const char* device;
    Strings files;
  } cases[] = {
      {"clock not a number stops the reading there",
       "[DeviceName]\nValue=P16F84A\n[DeviceClock]\nValue=fast\n[ProjectFiles]\nCount=1\nValue0=a.c\n", "P16F84A", {}},
      {"binary data", std::string("[DeviceName]\nValue=P16F84A\n\x01\x02") + '\0' + "\x7f\xff\n", "P16F84A", {}},
      {"repeated section: the first wins",
       "[DeviceName]\nValue=P16F84A\n[ProjectFiles]\nCount=1\nValue0=a.c\n[DeviceName]\nValue=P18F452\n", "P16F84A",
       {"a.c"}},
      {"text that is not INI", "This is a letter,\nnot a project.\n", "16F877A", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TDefaultAnswerPrompt prompt;
    std::string path = dir.Write("bad.raz", c.text);
    TProjectInfo r;
    // Each damaged file gives the same message. Reading stops at the fault, so a bad clock leaves
    // ProjectFiles unread. Text that is not INI leaves the default device, and the project file
    // name is set in every case.
    EXPECT_FALSE(ReadProjectFile(r, path, "/app/", prompt));
    EXPECT_EQ(prompt.Shown, Strings{"Error opening \"" + path + "\"."});
    EXPECT_EQ(r.DeviceName, c.device);
    EXPECT_EQ(r.ProjectFiles, c.files);
    EXPECT_EQ(r.ProjectFileName, path);
  }
}

// The device name and the file names become paths and preprocessor arguments: a file that
// makes them point elsewhere is refused with the entry named, and what was read is kept.
TEST(ProjectFile, UnsafeNamesAreRefusedWithTheEntryNamed) {
  // A valid clock and project file entry shared by most cases.
  const std::string head = "[DeviceClock]\nValue=20\n[ProjectFiles]\nCount=1\nValue0=main.c\n";
  struct Case {
    std::string text;
    const char* named;  // empty: the file is fine
  } cases[] = {
      {"[DeviceName]\nValue=../../etc/passwd\n" + head, "Device name \"../../etc/passwd\" is not valid"},
      {"[DeviceName]\nValue=P16F877A -DEVIL\n" + head, "\"P16F877A -DEVIL\" is not valid"},
      {"[DeviceName]\nValue=P16F877A.c\n" + head, "\"P16F877A.c\" is not valid"},
      {"[DeviceName]\nValue=P16F877A\n[MainUnit]\nValue=..\\..\\x.c\n" + head, "MainUnit entry \"..\\..\\x.c\""},
      {"[DeviceName]\nValue=P16F877A\n[DeviceClock]\nValue=20\n[ProjectFiles]\nCount=2\nValue0=main.c\n"
       "Value1=../../etc/passwd\n",
       "ProjectFiles entry \"../../etc/passwd\""},
      {"[DeviceName]\nValue=P16F877A\n" + head + "[ObjLibFiles]\nCount=1\nValue0=lib/../../x.tvl\n",
       "ObjLibFiles entry \"lib/../../x.tvl\""},
      {"[DeviceName]\nValue=P16F877A\n" + head + "[PLDFiles]\nCount=1\nValue0=../defs.pld\n", "PLDFiles entry"},
      {"[DeviceName]\nValue=P16F877A\n[DeviceClock]\nValue=20\n[ProjectFiles]\nCount=2\nValue0=main.c\n"
       "Value1=/etc/passwd\n",
       "ProjectFiles entry \"/etc/passwd\" is not a C source file"},
      {"[DeviceName]\nValue=P16F877A\n" + head + "[HeaderFiles]\nCount=1\nValue0=../x.h\n", "HeaderFiles entry"},
      // Folders below the project's, full paths and Windows paths are ordinary.
      {"[DeviceName]\nValue= P16F877A \n" + head +
           "[ObjLibFiles]\nCount=2\nValue0=lib/../lib/x.tvl\nValue1=/usr/lib/y.tvl\n"
           "[HeaderFiles]\nCount=1\nValue0=C:\\Work\\x.h\n[PLDFiles]\nCount=1\nValue0=src\\defs.pld\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    TDefaultAnswerPrompt prompt;
    std::string path = dir.Write("p.raz", c.text);
    TProjectInfo r;
    bool ok = ReadProjectFile(r, path, "/app/", prompt);
    // The valid case shows that spaces around the device name are trimmed and that a ".." staying
    // inside the project folder is accepted.
    if (std::string(c.named).empty()) {
      EXPECT_TRUE(ok);
      EXPECT_TRUE(prompt.Shown.empty());
      EXPECT_EQ(r.DeviceName, "P16F877A");
      continue;
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(prompt.Shown.size(), 1u);
    // After the path, the message names the refused entry. The match below ignores case.
    EXPECT_EQ(prompt.Shown[0].rfind("Error opening \"" + path + "\": ", 0), 0u) << prompt.Shown[0];
    EXPECT_NE(LowerCase(prompt.Shown[0]).find(LowerCase(c.named)), std::string::npos) << prompt.Shown[0];
    // The rest of the file is still read after a refused name.
    EXPECT_EQ(r.ProjectFiles.front(), "main.c");  // read to the end all the same
  }
}

TEST(ProjectFile, WriteFailureIsReportedAndKeepsModified) {
  TempDir dir;
  TDefaultAnswerPrompt prompt;
  TProjectInfo p = SampleProject(dir);
  p.SetProjectFileName(dir / "no/such/folder/x.raz");
  p.Modified = true;
  EXPECT_FALSE(WriteProjectFile(p, prompt));
  // A failed write keeps Modified set, so the changes are not taken as saved.
  EXPECT_TRUE(p.Modified);
  EXPECT_EQ(prompt.Shown, Strings{"Error writing to \"" + dir / "no/such/folder/x.raz" + "\"."});
}

// A project saved on Windows: CR LF, backslashes, drive letters, names in another case.
TEST(ProjectFile, WindowsProjectOpensAndFindsItsFiles) {
  TempDir dir;
  // The whole WinProject folder is copied into the temporary folder so the test can write to it.
  std::filesystem::copy(DEDAVI_TEST_DATA "/WinProject", dir.Path(), std::filesystem::copy_options::recursive);
  TDefaultAnswerPrompt prompt;
  TProjectInfo r;
  ASSERT_TRUE(ReadProjectFile(r, dir / "Blinky.raz", "/app", prompt));
  EXPECT_TRUE(prompt.Shown.empty());
  EXPECT_EQ(r.DeviceClock, 20);
  EXPECT_EQ(r.MainUnit, "Blinky.C");
  EXPECT_EQ(r.ProjectFiles, (Strings{"Blinky.C", "Src\\Util.c"}));
  EXPECT_EQ(r.DeviceFlags, (Strings{"_HS_OSC", "_WDT_OFF"}));
  EXPECT_EQ(r.BuildType, btIcdDebug);
  EXPECT_TRUE(r.EepromUsed);
  // Three program and project folders, plus the four stored entries.
  EXPECT_EQ(r.SearchPath.size(), 3u + 4u);

  // Locate ignores case and reads backslashes as folder separators.
  EXPECT_EQ(r.Locate("Blinky.C"), dir / "blinky.c");
  EXPECT_EQ(r.Locate("Src\\Util.c"), dir / "src/util.c");
  EXPECT_EQ(r.Locate(r.PLDFiles[0]), dir / "defs.pld");
  // A Windows full path is found by its file name in the search folders (here the relative "lib\").
  EXPECT_EQ(r.Locate(r.ObjLibFiles[0]), dir / "lib/extra.tvl");
  EXPECT_EQ(r.Locate(r.HeaderFiles[0]), dir / "Blinky.h");
  // A file found in no search folder gives an empty path.
  EXPECT_EQ(r.Locate("missing.c"), "");

  // Saving keeps the Windows folders and the CR LF line ends.
  r.ProjectFiles.pop_back();
  ASSERT_TRUE(WriteProjectFile(r, prompt));
  std::string text = dir.Read("Blinky.raz");
  EXPECT_NE(text.find("Value3=C:\\Program Files\\DedavI\\Defs\\\r\n"), std::string::npos);
  // Count is 1 after the pop_back, yet the old Value1 line stays, as in the shrunk-list test.
  EXPECT_NE(text.find("[ProjectFiles]\r\nCount=1\r\nValue0=Blinky.C\r\nValue1=Src\\Util.c\r\n"), std::string::npos);
  // Every LF must follow a CR, so the whole file keeps CR LF line ends.
  for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
    ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
}

}  // namespace
}  // namespace dedavi
