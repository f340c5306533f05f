// Loading the family files in order, rebuilding a missing family from description files, the
// device lookup and the sizes asked of the current device.

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "icd/DefFile.h"
#include "icd/DeviceDatabase.h"
#include "project/Paths.h"

namespace dedavi {
namespace {

namespace fs = std::filesystem;

// Only family text and name are set; every other field keeps its default, so sizes come out as the
// defaults.
ADEVchipData Entry(int family, const std::string& name) {
  ADEVchipData e;
  e.Family = kDeviceFamilies[family].Text;
  e.Name = name;
  return e;
}

class DatabaseFolder : public ::testing::Test {
 protected:
  // Each test gets its own temporary root, named from the process id and the test name, with empty
  // Defs and dev folders.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("dedavi-db-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "Defs");
    fs::create_directories(root_ / "dev");
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Defs() const { return (root_ / "Defs").string(); }
  void WriteFamily(int family, const std::vector<ADEVchipData>& entries) {
    std::string error;
    // The file name comes from the family table, so each family lands where the database looks for
    // it.
    ASSERT_TRUE(WriteDefFile(Defs() + "/" + kDeviceFamilies[family].File, entries, error)) << error;
  }
  void WriteAllFamilies() {
    // One entry per known family, named after the family's index.
    for (int f = 0; f < kKnownFamilies; ++f) WriteFamily(f, {Entry(f, "PIC-" + std::to_string(f))});
  }
  fs::path root_;
};

TEST_F(DatabaseFolder, AllEightFamiliesLoadAndTheNinthEndsTheLoading) {
  WriteAllFamilies();
  std::vector<std::string> shown;
  TDeviceDatabase db;
  ASSERT_TRUE(db.Load(Defs(), (root_ / "dev").string(), {},
                      [&](const std::string& family, size_t) { shown.push_back(family); }));
  EXPECT_EQ(db.LoadedFamilies(), 8);
  EXPECT_EQ(shown.size(), 9u);  // each family, then the reset
  EXPECT_EQ(shown.front(), "16F");
  EXPECT_EQ(shown.back(), "");
  EXPECT_TRUE(db.Problems().empty());
}

TEST_F(DatabaseFolder, AMissingFamilyEndsTheLoadingSoLaterFamiliesStayUnloaded) {
  WriteAllFamilies();
  // Family 7 is written again with a real device name so the test can show it stays unreachable.
  WriteFamily(7, {Entry(7, "PIC18F45J10")});
  fs::remove(root_ / "Defs" / "PIC-24FJ.DEF");
  TDeviceDatabase db;
  // Load still succeeds although it stops early, because families 0 and 1 did load.
  ASSERT_TRUE(db.Load(Defs()));
  // Removing family 2's file ends the loading after families 0 and 1. Family 7 is never read, even
  // though its file is fine.
  EXPECT_EQ(db.LoadedFamilies(), 2);
  EXPECT_EQ(db.FindDevice("PIC18F45J10"), -1);
  EXPECT_TRUE(db.Table(7).empty());
}

TEST_F(DatabaseFolder, DamagedFamilyFilesCountAsMissing) {
  // Eight bytes that do not form a family file: nothing loads, Load fails, and the single problem
  // names the file.
  ASSERT_TRUE(WriteFileText(Defs() + "/PIC-16F.DEF", std::string("\0\0\0\1\0\0\0\0", 8)));
  TDeviceDatabase db;
  EXPECT_FALSE(db.Load(Defs()));
  EXPECT_EQ(db.LoadedFamilies(), 0);
  ASSERT_EQ(db.Problems().size(), 1u);
  EXPECT_NE(db.Problems()[0].find("PIC-16F.DEF"), std::string::npos);
  EXPECT_EQ(db.FindDevice("PIC16F877A"), -1);
  EXPECT_EQ(db.Entry(), nullptr);

  // A family file cut short: refused as a whole, then rebuilt from the description files.
  std::string bytes, error;
  ASSERT_TRUE(EncodeDefFile({Entry(0, "PIC16F84A"), Entry(0, "PIC16F877A")}, bytes, error));
  // Cutting ten bytes off rejects the whole file, both entries included. With a dev folder given,
  // family 0 is rebuilt from its one description file instead.
  ASSERT_TRUE(WriteFileText(Defs() + "/PIC-16F.DEF", bytes.substr(0, bytes.size() - 10)));
  ASSERT_TRUE(WriteFileText((root_ / "dev" / "PIC16F628A.DEV").string(), "NUMBANKS 4\n"));
  ASSERT_TRUE(db.Load(Defs(), (root_ / "dev").string()));
  EXPECT_EQ(db.LoadedFamilies(), 1);
  ASSERT_EQ(db.Table(0).size(), 1u);
  EXPECT_EQ(db.Table(0)[0].Name, "PIC16F628A");
  // The rebuilt family was written back.
  std::vector<ADEVchipData> rewritten;
  // The rebuilt family must read back as a valid family file.
  EXPECT_TRUE(ReadDefFile(Defs() + "/PIC-16F.DEF", rewritten, error)) << error;
}

TEST_F(DatabaseFolder, LookupByNameIgnoresALeadingDs) {
  WriteFamily(0, {Entry(0, "PIC16F84A"), Entry(0, "PIC16F877A")});
  WriteFamily(1, {Entry(1, "PIC18F452")});
  // This entry is written as family 6.
  ADEVchipData smps = Entry(6, "DSPIC30F2020");
  WriteFamily(2, {Entry(2, "PIC24FJ64GA002")});
  WriteFamily(3, {Entry(3, "PIC24HJ12GP201")});
  WriteFamily(4, {Entry(4, "DSPIC33FJ12GP201")});
  WriteFamily(5, {Entry(5, "DSPIC30F2010")});
  WriteFamily(6, {smps});
  TDeviceDatabase db;
  ASSERT_TRUE(db.Load(Defs()));
  const struct {
    const char* Name;
    int Family;
  } cases[] = {{"PIC16F877A", 0}, {"PIC18F452", 1},     {"PIC30F2020", 6}, {"PIC33FJ12GP201", 4},
               {"DSPIC30F2020", -1}, {"pic16f877a", -1}, {"PIC16F877", -1}, {"", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(db.FindDevice(c.Name), c.Family) << c.Name;
    if (c.Family >= 0) {
      ASSERT_NE(db.Entry(), nullptr);
      EXPECT_EQ(db.Entry()->Family, kDeviceFamilies[c.Family].Text);
    } else {
      // A failed lookup also leaves no current device.
      EXPECT_EQ(db.Entry(), nullptr) << c.Name;
    }
  }
  // The loop ended on the empty name, so the device is looked up again before Entry is read.
  EXPECT_EQ(db.FindDevice("PIC16F877A"), 0);
  EXPECT_EQ(db.Entry()->Name, "PIC16F877A");
  db.ClearCurrent();
  EXPECT_EQ(db.Entry(), nullptr);
}

TEST_F(DatabaseFolder, SizesOfTheCurrentDevice) {
  ADEVchipData p16 = Entry(0, "PIC16F877A");
  p16.NumBanks = 4;
  p16.NumHWBP = 1;
  p16.pgmmem = {0, 0x1FFF};
  p16.eedata = {0x2100, 0x21FF};
  ADEVchipData p18 = Entry(1, "PIC18F452");
  p18.NumBanks = 16;
  p18.UnusedBankMask = 0xFC00;  // ten trailing zeros: six banks of RAM
  p18.AccessBankSplitOffset = 0x60;
  p18.pgmmem = {0x7FFF, 0x7FFF};  // a single address counts as none
  ADEVchipData fullMask = Entry(1, "PIC18F1220");
  fullMask.NumBanks = 2;
  ADEVchipData zeroMask = Entry(1, "PIC18F0000");
  zeroMask.NumBanks = 3;
  zeroMask.UnusedBankMask = 0;
  // Mask 0x8000 has 15 trailing zeros, more than the entry's two banks, and the expected RAM size
  // is zero.
  ADEVchipData tooManyZeros = Entry(1, "PIC18F9999");
  tooManyZeros.NumBanks = 2;
  tooManyZeros.UnusedBankMask = 0x8000;
  ADEVchipData dspic = Entry(2, "PIC24FJ64GA002");
  dspic.XYmem = {0x800, 0x27FF};
  WriteFamily(0, {p16});
  WriteFamily(1, {p18, fullMask, zeroMask, tooManyZeros});
  WriteFamily(2, {dspic});
  TDeviceDatabase db;
  ASSERT_TRUE(db.Load(Defs()));

  // No device: zeros, and the usual access split.
  EXPECT_EQ(db.RamSize(), 0u);
  // The access split is 128 (0x80) whenever no value is set, with or without a device.
  EXPECT_EQ(db.AccessSplit(), 128u);
  EXPECT_EQ(db.XYmemSize(), 0u);

  // Sizes as these cases expect them. RAM is a fixed 512 for family 0 whatever its bank count. For
  // PIC18 it is (NumBanks - trailing zeros) * 256, so 16 - 10 gives 1536. A mask of zero reports
  // no trailing zeros, giving 3 * 256. Program size is High - Low + 1, so 0x1FFF gives 0x2000,
  // while a single address gives zero. EEPROM 0x2100-0x21FF gives 0x100. The PIC24 RAM is the XY
  // range's size, 0x27FF - 0x800 + 1 = 0x2000.
  const struct {
    const char* Name;
    uint32_t Ram, Program, Eeprom, Split;
    int Zeros;
  } cases[] = {
      {"PIC16F877A", 512, 0x2000, 0x100, 0x80, 0},
      {"PIC18F452", 6 * 256, 0, 0, 0x60, 10},
      {"PIC18F1220", 2 * 256, 0, 0, 0x80, 0},
      {"PIC18F0000", 3 * 256, 0, 0, 0x80, 0},
      {"PIC18F9999", 0, 0, 0, 0x80, 15},
      {"PIC24FJ64GA002", 0x2000, 0, 0, 0x80, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each successful lookup makes that device the current one that the size queries read.
    ASSERT_GE(db.FindDevice(c.Name), 0);
    EXPECT_EQ(db.RamSize(), c.Ram);
    EXPECT_EQ(db.ProgramSize(), c.Program);
    EXPECT_EQ(db.EepromSize(), c.Eeprom);
    EXPECT_EQ(db.AccessSplit(), c.Split);
    EXPECT_EQ(db.UnusedBankMaskTrailingZeros(), c.Zeros);
  }
  db.FindDevice("PIC16F877A");
  EXPECT_EQ(db.NumBanks(), 4u);
  EXPECT_EQ(db.NumHWBP(), 1u);
  db.FindDevice("PIC24FJ64GA002");
  EXPECT_EQ(db.XYmemLow(), 0x800u);
  EXPECT_EQ(db.XYmemSize(), 0x2000u);
}

}  // namespace
}  // namespace dedavi
