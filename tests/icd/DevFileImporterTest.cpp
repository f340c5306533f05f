// Rebuilding a family from device description files: how lines are cut into tokens, what each
// keyword fills, which files a family takes, the derived id and the text listing.

#include <gtest/gtest.h>

#include <filesystem>

#include "icd/DefFile.h"
#include "icd/DevFileImporter.h"
#include "project/Paths.h"

namespace dedavi {
namespace {

namespace fs = std::filesystem;

// The text gives several keywords twice, or with a bad value, so that KeywordsFillTheEntry can
// show which one counts: a second DEVID, a NUMHWBP after BREAKPOINTS, a second NUMBANKS, two
// CFGMEM regions, malformed EEDATA regions, an indented continuation line, an SFR name longer than
// the format keeps, a J-flagged SFR and an unparsable address.
const char kPic16F877A[] =
    "# a made-up description in the keyword forms the importer reads\n"
    "devid idmask=0x3FE0 id=0x0E20 # revision bits masked\n"
    "DEVID IDMASK=0x1111 ID=0x2222\n"
    "breakpoints numhwbp=0x11\n"
    "NUMHWBP 5\n"
    "NUMBANKS=4\n"
    "NUMBANKS 9\n"
    "PGMMEM REGION=0x0-0x1FFF\n"
    "CFGMEM region=0x2007-0x2007 REGION=0x2008-0x2009\n"
    "EEDATA REGION=0x2100-0x21FF REGION=0X2100 REGION=junk\n"
    "UNUSEDBANKMASK 0xFC00\n"
    "ACCESSBANKSPLITOFFSET 0x60\n"
    "MIRRORREGS 0x70-0x7F 0xF0-0xFF 0x170-0x17F\n"
    "  0x1F0-0x1FF continued lines match no keyword\n"
    "MIRRORREGS 0x0-0x0 0x80-0x80\n"
    "UNUSEDREGS 0x8F-0x90 0x95-0x97\n"
    "UNUSEDREGS 0x105-0x105\n"
    "SFR KEY=PORTA ADDR=0x5 SIZE=1\n"
    "SFR KEY=\"A VERY LONG REGISTER NAME\" ADDR=0x18D\n"
    "SFR KEY=ICKBUG ADDR=0x18E FLAGS=J\n"
    "SFR KEY=BADADDR ADDR=0xZZ\n"
    "SOMETHING else entirely\n";

// Each case pairs a raw line with the tokens it should give. Text is upper-cased and a '#' starts
// a comment. An '=' right after the keyword splits it from its value, while KEY=... stays whole.
// Runs of spaces inside quotes shrink to one. Underscores drop out, so x_y gives XY. Leading white
// space gives a "~" token first. A line that is empty or holds only a comment gives no tokens.
TEST(DevFileImporter, LinesAreCutIntoTokens) {
  const struct {
    const char* Line;
    std::vector<std::string> Tokens;
  } cases[] = {
      {"SFR key=PORTA  addr=0x5 # port", {"SFR", "KEY=PORTA", "ADDR=0X5"}},
      {"NUMBANKS=4", {"NUMBANKS", "4"}},
      {"sfr key=\"two  words\" x_y", {"SFR", "KEY=\"TWO WORDS\"", "XY"}},
      {"  PGMMEM REGION=0x0-0xFF", {"~", "PGMMEM", "REGION=0X0-0XFF"}},
      {"\tNUMHWBP 3", {"~", "NUMHWBP", "3"}},
      {"# only a comment", {}},
      {"", {}},
  };
  // The line is streamed so a failing case shows which input it was.
  for (const auto& c : cases) EXPECT_EQ(PrepareDevLine(c.Line), c.Tokens) << c.Line;
}

TEST(DevFileImporter, KeywordsFillTheEntry) {
  // Family and name come from the arguments; nothing in the text sets them.
  const ADEVchipData e = ParseDevFile(kPic16F877A, "16F", "PIC16F877A");
  EXPECT_EQ(e.Family, "16F");
  EXPECT_EQ(e.Name, "PIC16F877A");
  EXPECT_EQ(e.idMask, 0x3FE0u);  // the first DEVID line wins
  EXPECT_EQ(e.idVal, 0x0E20u);
  EXPECT_EQ(e.id, 0u);           // derived only by the family import
  EXPECT_EQ(e.NumHWBP, 0x11u);   // BREAKPOINTS reads hexadecimal and came first
  // The first NUMBANKS, written with '=', wins over the later "NUMBANKS 9".
  EXPECT_EQ(e.NumBanks, 4u);
  EXPECT_EQ(e.pgmmem, (ADEVRange{0, 0x1FFF}));
  EXPECT_EQ(e.cfgmem, (ADEVRange{0x2008, 0x2009}));  // the last region wins
  EXPECT_EQ(e.eedata, (ADEVRange{0x2100, 0x21FF}));  // malformed regions are skipped
  // No keyword in the text fills XYmem, so it keeps the default empty range.
  EXPECT_EQ(e.XYmem, (ADEVRange{}));
  // UNUSEDBANKMASK and ACCESSBANKSPLITOFFSET each appear once and are read as hexadecimal here.
  EXPECT_EQ(e.UnusedBankMask, 0xFC00);
  EXPECT_EQ(e.AccessBankSplitOffset, 0x60);

  // Each MIRRORREGS line makes one block whose first range is its base. The line's further ranges
  // are counted pairs from index 1, so 0xF0-0xFF is pair 1 and 0x170-0x17F is pair 2.
  ASSERT_EQ(e.MirrorRegs.size(), 2u);
  EXPECT_EQ(e.MirrorRegs[0].Base(), (ADEVRange{0x70, 0x7F}));
  ASSERT_EQ(e.MirrorRegs[0].Count, 2u);  // the continuation line adds nothing
  EXPECT_EQ(e.MirrorRegs[0].Pairs[2], (ADEVRange{0x170, 0x17F}));
  EXPECT_EQ(e.MirrorRegs[1].Pairs[1], (ADEVRange{0x80, 0x80}));
  // All UNUSEDREGS lines add to one block that has no base. Its pairs are numbered from 1:
  // 0x8F-0x90 is pair 1, 0x95-0x97 is pair 2, and the second line's 0x105-0x105 is pair 3.
  ASSERT_EQ(e.UnusedRegs.Count, 3u);
  EXPECT_EQ(e.UnusedRegs.Base(), (ADEVRange{}));
  EXPECT_EQ(e.UnusedRegs.Pairs[3], (ADEVRange{0x105, 0x105}));

  ASSERT_EQ(e.SFRRegs.size(), 3u);  // the J-flagged register is skipped
  EXPECT_EQ(e.SFRRegs[0].Name(), "PORTA");
  EXPECT_EQ(e.SFRRegs[0].Address, 5u);
  // The quoted name "A VERY LONG REGISTER NAME" is cut to its first 15 characters.
  EXPECT_EQ(e.SFRRegs[1].Name(), "A VERY LONG REG");
  EXPECT_EQ(e.SFRRegs[2].Name(), "BADADDR");
  // ADDR=0xZZ does not parse, yet the register is kept, with address 0.
  EXPECT_EQ(e.SFRRegs[2].Address, 0u);
}

TEST(DevFileImporter, DecimalAndHexadecimalCountsAndBadNumbers) {
  // NUMHWBP on its own line reads decimal, so "10" is 10, and NUMBANKS rejects the 0x form. The
  // bad IDMASK still lets ID on the same line be read.
  ADEVchipData e = ParseDevFile("NUMHWBP 10\nNUMBANKS 0x10\nDEVID IDMASK=0xGG ID=0x12\n", "18F", "X");
  EXPECT_EQ(e.NumHWBP, 10u);
  EXPECT_EQ(e.NumBanks, 0u);  // decimal only
  EXPECT_EQ(e.idMask, 0u);
  EXPECT_EQ(e.idVal, 0x12u);
  // After BREAKPOINTS, NUMHWBP=10 is read as hexadecimal (16). UNUSEDBANKMASK also takes a decimal
  // value: 65280 is 0xFF00. Only a value needing more than 32 bits counts as overflow.
  e = ParseDevFile("BREAKPOINTS NUMHWBP=10\nUNUSEDBANKMASK 65280\n"
                   "DEVID IDMASK=0x000000003FE0 ID=0x100000000\n", "18F", "X");
  EXPECT_EQ(e.NumHWBP, 16u);
  EXPECT_EQ(e.UnusedBankMask, 0xFF00);
  EXPECT_EQ(e.idMask, 0x3FE0u);  // leading zeros are no overflow
  EXPECT_EQ(e.idVal, 0u);        // more than 32 bits is
}

// 140 lines of each kind go past both limits. The unused block stops at 128 pairs and the mirror
// list at 128 blocks, and the capped entry must still encode.
TEST(DevFileImporter, RangeBlocksStopAtTheirSize) {
  std::string text;
  for (int i = 0; i < 140; ++i) text += "UNUSEDREGS 0x" + std::to_string(i) + "-0x" + std::to_string(i) + "\n";
  for (int i = 0; i < 140; ++i) text += "MIRRORREGS 0x0-0x0\n";
  std::string bytes, error;
  const ADEVchipData e = ParseDevFile(text, "16F", "PIC16F84A");
  EXPECT_EQ(e.UnusedRegs.Count, 128u);
  EXPECT_EQ(e.MirrorRegs.size(), 128u);
  EXPECT_TRUE(EncodeDefFile({e}, bytes, error)) << error;
}

// Each file name should be taken by at most one family. The .DEV extension matches in any letter
// case but must end the name. The LF variants match no family, and the J parts go to family 7
// rather than 1.
TEST(DevFileImporter, EachFileGoesToOneFamily) {
  const struct {
    const char* File;
    int Family;  // the one family that takes it, or -1
  } cases[] = {
      {"PIC16F877A.DEV", 0},        {"pic16f84a.dev", 0},          {"PIC16LF877A.DEV", -1},
      {"PIC18F452.DEV", 1},         {"PIC18F45J10.DEV", 7},        {"PIC18LF45J10.DEV", -1},
      {"PIC24FJ128GA010.DEV", 2},   {"PIC24HJ256GP610.DEV", 3},    {"DSPIC33FJ256GP710.DEV", 4},
      {"DSPIC30F2010.DEV", 5},      {"DSPIC30F2020.DEV", 6},       {"DSPIC30F1010.DEV", 6},
      {"PIC16F877A.TXT", -1},       {"PIC16F877A.DEV.BAK", -1},    {".DEV", -1},
  };
  for (const auto& c : cases) {
    std::vector<int> takers;
    // Every family table is asked, so a name taken by two families would show up as two takers.
    for (int f = 0; f < kFamilyTables; ++f)
      if (FamilyTakesDevFile(f, c.File)) takers.push_back(f);
    EXPECT_EQ(takers, c.Family < 0 ? std::vector<int>{} : std::vector<int>{c.Family}) << c.File;
  }
}

TEST(DevFileImporter, DerivedIds) {
  // In family 0 the mask's ones give the upper half, the masked value the lower.
  EXPECT_EQ(DeriveDeviceId(0, 0x3FE0, 0x0E20), 0x01FF0071u);
  // Family 7 follows the same pattern: 0xFFE0 shifted right by its five trailing zeros gives
  // 0x7FF, and 0x1D20 masked and shifted the same way gives 0xE9.
  EXPECT_EQ(DeriveDeviceId(7, 0xFFE0, 0x1D20), 0x07FF00E9u);
  // Family 2 expects only the masked value under a full mask, with no upper half.
  EXPECT_EQ(DeriveDeviceId(2, 0xFFFF, 0x0447), 0x0447u);
  // Family 5 expects only the value masked and shifted down past the mask's eight trailing zeros,
  // so 0x4321 gives 0x43.
  EXPECT_EQ(DeriveDeviceId(5, 0xFF00, 0x4321), 0x43u);
  // A zero mask gives zero, whatever the value.
  EXPECT_EQ(DeriveDeviceId(0, 0, 0x1234), 0u);
}

class DevFolder : public ::testing::Test {
 protected:
  // Each test gets its own temporary root, named from the process id and the test name, so runs
  // and tests never share files. It is cleared first and rebuilt with dev, Defs and DefsList.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("dedavi-dev-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "dev");
    fs::create_directories(root_ / "Defs");
    fs::create_directories(root_ / "DefsList");
  }
  void TearDown() override { fs::remove_all(root_); }
  void Put(const std::string& name, const std::string& text) {
    // An ASSERT in a void helper ends only the helper; the test still goes on to its own checks.
    ASSERT_TRUE(WriteFileText((root_ / "dev" / name).string(), text));
  }
  std::string Dir(const char* sub) const { return (root_ / sub).string(); }
  fs::path root_;
};

// Of the five files only two fit family 0. Entries come back in name order: PIC16F628A before
// PIC16F877A, the lower-case file name giving an upper-case device name.
TEST_F(DevFolder, ImportTakesTheFamilysFilesInNameOrderAndWritesFileAndListings) {
  Put("pic16f877a.dev", kPic16F877A);
  Put("PIC16F628A.DEV", "NUMBANKS 4\n");
  Put("PIC16LF877A.DEV", "NUMBANKS 4\n");  // no family 0 name
  Put("PIC18F452.DEV", "NUMBANKS 16\n");   // other pattern
  Put("PIC16F84A.TXT", "NUMBANKS 2\n");    // not a description file
  const TDevImportResult r = ImportDevFamily(0, Dir("dev"), Dir("Defs"), Dir("DefsList"));
  EXPECT_TRUE(r.Problems.empty());
  ASSERT_EQ(r.Entries.size(), 2u);
  EXPECT_EQ(r.Entries[0].Name, "PIC16F628A");
  EXPECT_EQ(r.Entries[1].Name, "PIC16F877A");
  // The import derives the id, unlike ParseDevFile: mask 0x3FE0 and value 0x0E20 give 0x01FF0071,
  // as in DerivedIds.
  EXPECT_EQ(r.Entries[1].id, 0x01FF0071u);

  std::vector<ADEVchipData> written;
  std::string error;
  // Family 0 is written to PIC-16F.DEF, and reading that file back must give exactly the returned
  // entries.
  ASSERT_TRUE(ReadDefFile(Dir("Defs") + "/PIC-16F.DEF", written, error)) << error;
  EXPECT_EQ(written, r.Entries);
  std::string listing;
  // One listing per entry, named after the device, holding DeviceListing's text.
  ASSERT_TRUE(ReadFileText(Dir("DefsList") + "/PIC16F877A.TXT", listing));
  EXPECT_EQ(listing, DeviceListing(r.Entries[1]));
  EXPECT_TRUE(FileExists(Dir("DefsList") + "/PIC16F628A.TXT"));
}

TEST_F(DevFolder, NothingToImportWritesNothing) {
  Put("PIC18F452.DEV", "NUMBANKS 16\n");
  // None of these imports yields an entry: only another family's file, a missing folder, an empty
  // path, an out-of-range family 9. So none writes the family file.
  EXPECT_TRUE(ImportDevFamily(0, Dir("dev"), Dir("Defs"), Dir("DefsList")).Entries.empty());
  EXPECT_TRUE(ImportDevFamily(0, Dir("missing"), Dir("Defs"), Dir("DefsList")).Entries.empty());
  EXPECT_TRUE(ImportDevFamily(0, "", Dir("Defs"), Dir("DefsList")).Entries.empty());
  EXPECT_TRUE(ImportDevFamily(9, Dir("dev"), Dir("Defs"), Dir("DefsList")).Entries.empty());
  EXPECT_FALSE(FileExists(Dir("Defs") + "/PIC-16F.DEF"));
}

TEST_F(DevFolder, MissingOutputFoldersLoseNoEntry) {
  Put("PIC18F45J10.DEV", "NUMBANKS 16\n");
  // Output folders that do not exist still leave the entries in the result with no problem
  // reported, and the import does not create those folders.
  const TDevImportResult r = ImportDevFamily(7, Dir("dev"), Dir("noDefs"), Dir("noList"));
  ASSERT_EQ(r.Entries.size(), 1u);
  EXPECT_EQ(r.Entries[0].Family, "18FJ");
  EXPECT_TRUE(r.Problems.empty());
  EXPECT_FALSE(fs::exists(root_ / "noDefs"));
}

TEST(DeviceListing, LayoutOfEveryLine) {
  // The entry has no CFGMEM, EEDATA, XY, UNUSEDBANKMASK or ACCESSBANKSPLITOFFSET keyword, so the
  // listing shows their defaults: zero ranges, 0xFFFF and 0x0080.
  ADEVchipData e = ParseDevFile(
      "DEVID IDMASK=0x3FE0 ID=0x0E20\nNUMHWBP 1\nNUMBANKS 4\nPGMMEM REGION=0x0-0x1FFF\n"
      "MIRRORREGS 0x70-0x7F 0xF0-0xFF\nUNUSEDREGS 0x8F-0x90\nSFR KEY=porta ADDR=0x5\n",
      "16F", "PIC16F877A");
  // ParseDevFile leaves id at zero, so it is derived here to fill the listing's id line.
  e.id = DeriveDeviceId(0, e.idMask, e.idVal);
  // A rule of 69 '=' opens each section and ends the listing, which is followed by one blank line.
  const std::string r(69, '=');
  const std::string expected =
      r + "\n"
      "Family     : 16F\n"
      "Name       : PIC16F877A\n"
      "idMask     : 0x00003FE0\n"
      "idVal      : 0x00000E20\n"
      "id         : 0x01FF0071\n"
      "NumHWBP    : 1\n"
      "NumBanks   : 4\n" +
      r + "\n"
      "pgmmem     : 0x000000 - 0x001FFF\n"
      "cfgmem     : 0x000000 - 0x000000\n"
      "eedata     : 0x000000 - 0x000000\n"
      "XYmem      : 0x000000 - 0x000000\n" +
      r + "\n"
      "UnusedBankMask        : 0xFFFF\n"
      "AccessBankSplitOffset : 0x0080\n" +
      r + "\n"
      "MirrorRegs Count      : 1\n"
      " - Count   : 1\n"
      " - Base    : 0x000070 - 0x00007F\n"
      "   - Range : 0x0000F0 - 0x0000FF\n" +
      r + "\n"
      "UnusedRegs            : \n"
      " - Count   : 1\n"
      " - Base    : 0x000000 - 0x000000\n"
      "   - Range : 0x00008F - 0x000090\n" +
      r + "\n"
      "SFRRegs Count         : 1\n"
      " - Name    : [0x000005]  PORTA\n" +
      r + "\n\n";
  EXPECT_EQ(DeviceListing(e), expected);
}

}  // namespace
}  // namespace dedavi
