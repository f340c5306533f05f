/*
 * Tests TIniFile, which keeps the whole text so that untouched lines survive writes. It looks up
 * sections and keys without regard to case and collects problems found while parsing. Parse or
 * Load fill it, the Read calls query the first copy of a section, the Write and Delete calls edit
 * lines in place, and Text or Save return the result.
 */
#include "project/IniFile.h"

#include <gtest/gtest.h>

#include "project/TempDir.h"

namespace dedavi {
namespace {

using Strings = std::vector<std::string>;

TEST(IniFile, NamesCompareWithoutCaseAndValueIsRestOfLine) {
  TIniFile ini;
  ini.Parse("[Tools]\nCmd = a=b ; c \nEmpty=\nnum=0x1F\nneg= -12 \nbool=7\nbig=99999999999999999999\n[tools]\nCmd=2\n");
  // Everything after "=" is the value, spaces and ";" included; only the key is trimmed.
  EXPECT_EQ(ini.ReadString("TOOLS", "cmd"), " a=b ; c ");
  EXPECT_EQ(ini.ReadString("tools", "Empty", "def"), "");
  EXPECT_EQ(ini.ReadString("tools", "missing", "def"), "def");
  EXPECT_EQ(ini.ReadString("nosuch", "cmd", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("Tools", "NUM"), 31);
  EXPECT_EQ(ini.ReadInteger("Tools", "neg"), -12);
  EXPECT_EQ(ini.ReadInteger("Tools", "cmd", 5), 5);
  // Twenty digits exceed the 64-bit range, so the default is returned instead of a clipped number.
  EXPECT_EQ(ini.ReadInteger("Tools", "big", 5), 5);  // out of range is not a number
  // "7" reads as true, and an empty value reads as false.
  EXPECT_TRUE(ini.ReadBool("Tools", "bool"));
  EXPECT_FALSE(ini.ReadBool("Tools", "Empty"));
  EXPECT_EQ(ini.ReadSections(), Strings{"Tools"});
  EXPECT_EQ(ini.ReadSection("TOOLS"), (Strings{"Cmd", "Empty", "num", "neg", "bool", "big"}));
  EXPECT_EQ(ini.Problems(), Strings{"section [tools] appears twice"});
}

TEST(IniFile, ParseIntegerForms) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {{"12", true, 12},          {" -7 ", true, -7},   {"$3FFE", true, 0x3FFE}, {"0x10", true, 16},
               {"+5", true, 5},           {"", false, 0},       {"12a", false, 0},       {"$", false, 0},
               {"0x", false, 0},          {"1 2", false, 0},    {"$-1", false, 0},
               {"9223372036854775807", true, INT64_MAX},         {"9223372036854775808", false, 0},
               {"-9223372036854775808", true, INT64_MIN}};
  // Both "$" and "0x" mark hex, and "$-1" fails, so a sign only goes before decimal digits.
  // INT64_MIN parses, while one past INT64_MAX does not.
  for (const Case& c : cases) {
    int64_t v = 0;
    EXPECT_EQ(ParseInteger(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(IniFile, WritingChangesOnlyWhatWasWritten) {
  TIniFile ini;
  std::string text =
      "; settings\r\n[Main]\r\n  Width = 640 \r\nodd line\r\n\r\n[Recent]\r\nCount=1\r\nValue0=a\r\n\r\n";
  ini.Parse(text);
  EXPECT_EQ(ini.Text(), text);  // read and written back unchanged
  ini.WriteInteger("main", "Height", 480);
  ini.WriteString("Recent", "value0", "a");  // same value: line kept as it was
  ini.WriteString("Recent", "Count", "2");
  ini.WriteString("New", "Key", "multi\r\nline");
  ini.WriteBool("New", "Flag", true);
  // Height goes after the last line of [Main] and before its blank line. The CR LF inside the
  // value becomes two spaces, and the new section uses the file's CR LF ends.
  EXPECT_EQ(ini.Text(),
            "; settings\r\n[Main]\r\n  Width = 640 \r\nodd line\r\nHeight=480\r\n\r\n[Recent]\r\nCount=2\r\nValue0=a\r\n"
            "\r\n[New]\r\nKey=multi  line\r\nFlag=1\r\n");
  ini.DeleteKey("MAIN", "width");
  ini.EraseSection("recent");
  EXPECT_EQ(ini.Text(), "; settings\r\n[Main]\r\nodd line\r\nHeight=480\r\n\r\n[New]\r\nKey=multi  line\r\nFlag=1\r\n");
  EXPECT_EQ(ini.Problems(), Strings{"line 4 is neither a section nor a key"});
}

TEST(IniFile, LoadAndSaveFiles) {
  test::TempDir dir;
  TIniFile missing(dir / "none.ini");
  EXPECT_TRUE(missing.Load());  // a missing file is an empty one
  EXPECT_TRUE(missing.ReadSections().empty());

  dir.Write("a.ini", "\xEF\xBB\xBF[S]\nk=v\n");
  TIniFile ini(dir / "A.INI");  // found without regard to case
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadString("s", "K"), "v");
  EXPECT_TRUE(ini.Problems().empty());
  ini.WriteString("S", "k2", "w");
  ini.SetPath(dir / "copy.ini");
  ASSERT_TRUE(ini.Save());
  // The byte-order mark read from a.ini is written to the copy, and a.ini itself stays as it was.
  EXPECT_EQ(dir.Read("copy.ini"), "\xEF\xBB\xBF[S]\nk=v\nk2=w\n");
  EXPECT_EQ(dir.Read("a.ini"), "\xEF\xBB\xBF[S]\nk=v\n");

  TIniFile bad(dir / "no/folder/x.ini");
  bad.WriteString("S", "k", "v");
  // Save fails when the target folder does not exist.
  EXPECT_FALSE(bad.Save());
}

TEST(IniFile, RepeatedSectionFirstWinsAndWritesGoThere) {
  TIniFile ini;
  ini.Parse("[A]\nk=1\n[B]\nx=0\n[a]\nk=2\nj=3\n");
  EXPECT_EQ(ini.ReadString("A", "k"), "1");
  EXPECT_FALSE(ini.ValueExists("A", "j"));
  ini.WriteString("A", "k", "9");
  EXPECT_EQ(ini.Text(), "[A]\nk=9\n[B]\nx=0\n[a]\nk=2\nj=3\n");
  EXPECT_EQ(ini.ReadSections(), (Strings{"A", "B"}));
}

}  // namespace
}  // namespace dedavi
