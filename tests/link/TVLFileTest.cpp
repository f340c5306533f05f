/*
 * Tests TNewTVLFile's image format, its file handling and its list operations, plus the record
 * dump. An image is the magic "TVX", then each record as its tag, seven 32-bit little-endian
 * integers and seven length-prefixed strings, then a four-byte terminator of 0xFF bytes. Loading
 * replaces the held list on success and leaves it empty on a wrong magic, but a missing file
 * leaves it untouched; Decode keeps the records that were complete before a fault. Saving matches
 * existing file and folder names without regard to case.
 */
#include "compiler/TVLFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "link/TVLDump.h"
#include "compiler/TVLRecordKinds.h"
#include "project/Paths.h"

namespace dedavi {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class TVLFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder name joins the process id and the test name, so separate runs and tests do not
    // share files.
    Dir = fs::temp_directory_path() / ("dedavi_tvl_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string PathOf(const std::string& name) const { return (Dir / name).string(); }

  fs::path Dir;
};

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  // Each value becomes one byte, so 0xFF gives the byte 0xFF.
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// Two records that use every field, negative integers and 8-bit text.
void FillSample(TNewTVLFile& f) {
  auto& a = f.Add(rkInstruction);
  // Extreme and negative integers, together with strings holding bytes above 0x7F or an embedded
  // NUL, check that nothing is lost in a round trip.
  a.Ints = {rkInstruction, 11, 42, -1, std::numeric_limits<int32_t>::min(), 3, std::numeric_limits<int32_t>::max()};
  a.Strs = {"_counter+1", "0", "", "\xE4\xF6\xFC", std::string("a\0b", 3), "0A1F", "\xFF"};
  auto& b = f.Add(rkFunctionEnd);
  b.Strs[0] = ";---endproc---main";
}

TEST_F(TVLFileTest, SavedListLoadsBackEqual) {
  TNewTVLFile out;
  FillSample(out);
  out[0].Tag = 77;  // written, but nobody reads it back
  ASSERT_EQ(out.SaveToFile(PathOf("unit.tvl")), 0);

  TNewTVLFile in;
  ASSERT_EQ(in.LoadFromFile(PathOf("unit.tvl")), 0) << in.LastError();
  ASSERT_EQ(in.Count(), out.Count());
  for (size_t i = 0; i < in.Count(); ++i) {
    EXPECT_TRUE(in[i].SameContents(out[i])) << "record " << i;
    EXPECT_EQ(in[i].Tag, 0);
  }
  EXPECT_TRUE(in.LastError().empty());
  // A successful save leaves no .part file behind.
  EXPECT_FALSE(fs::exists(PathOf("unit.tvl.part")));
}

TEST_F(TVLFileTest, EncodingIsMagicRecordsAndTerminator) {
  TNewTVLFile f;
  EXPECT_EQ(f.Encode(), Bytes({'T', 'V', 'X', 0xFF, 0xFF, 0xFF, 0xFF}));

  auto& r = f.Add(rkSourceName);
  r.Tag = 0x01020304;
  r.Ints[6] = -2;
  r.Strs[0] = "ab";
  std::string expected = "TVX" + Bytes({4, 3, 2, 1}) + Bytes({0xE9, 0x03, 0, 0});  // tag, 1001
  // Ints[1] to Ints[5] stay zero.
  for (int i = 1; i < 6; ++i) expected += Bytes({0, 0, 0, 0});
  // Ints[6] = -2 in two's complement.
  expected += Bytes({0xFE, 0xFF, 0xFF, 0xFF});
  // A string is its length as a 32-bit word, followed by its bytes.
  expected += Bytes({2, 0, 0, 0}) + "ab";
  for (int i = 1; i < 7; ++i) expected += Bytes({0, 0, 0, 0});  // empty strings: length 0 only
  // The terminator follows the last record.
  expected += Bytes({0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(f.Encode(), expected);
}

TEST_F(TVLFileTest, EmptyFileOfSevenBytesLoadsAsEmptyList) {
  ASSERT_TRUE(WriteFileText(PathOf("empty.tvl"), Bytes({'T', 'V', 'X', 0xFF, 0xFF, 0xFF, 0xFF})));
  TNewTVLFile f;
  f.Add(rkDevice);
  // The pre-added record is dropped, because the loaded empty list replaces it.
  EXPECT_EQ(f.LoadFromFile(PathOf("empty.tvl")), 0);
  EXPECT_TRUE(f.Empty());
}

TEST_F(TVLFileTest, LoadingReplacesRecordsAlreadyHeld) {
  TNewTVLFile saved;
  saved.Add(rkDevice).Strs[0] = "P16F877A";
  ASSERT_EQ(saved.SaveToFile(PathOf("u.tvl")), 0);

  TNewTVLFile f;
  FillSample(f);
  ASSERT_EQ(f.LoadFromFile(PathOf("u.tvl")), 0);
  ASSERT_EQ(f.Count(), 1u);
  EXPECT_EQ(f[0].Strs[0], "P16F877A");
}

TEST_F(TVLFileTest, MissingFileFailsAndKeepsTheList) {
  TNewTVLFile f;
  FillSample(f);
  // A missing file fails before the list is touched, so it keeps its two records.
  EXPECT_EQ(f.LoadFromFile(PathOf("nothing.tvl")), 1);
  EXPECT_EQ(f.Count(), 2u);
}

TEST_F(TVLFileTest, NamesMatchWithoutRegardToCase) {
  TNewTVLFile f;
  FillSample(f);
  ASSERT_EQ(f.SaveToFile(PathOf("Main.TVL")), 0);
  f.Delete(1);
  ASSERT_EQ(f.SaveToFile(PathOf("main.tvl")), 0);  // replaces Main.TVL, no second file

  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
  TNewTVLFile in;
  ASSERT_EQ(in.LoadFromFile(PathOf("MAIN.tvl")), 0);
  EXPECT_EQ(in.Count(), 1u);

  fs::create_directory(Dir / "Units");
  // Folder components match without case too: UNITS resolves to the existing Units folder.
  ASSERT_EQ(f.SaveToFile(PathOf("UNITS/lib.tvl")), 0);
  EXPECT_TRUE(fs::exists(Dir / "Units" / "lib.tvl"));
}

TEST_F(TVLFileTest, SaveIntoMissingFolderFails) {
  TNewTVLFile f;
  // Saving does not create missing folders.
  EXPECT_EQ(f.SaveToFile(PathOf("no/such/folder/u.tvl")), 1);
}

// Every cut of a valid image fails, and keeps exactly the records that were complete.
TEST_F(TVLFileTest, EveryTruncationIsDetected) {
  TNewTVLFile f;
  FillSample(f);
  const std::string image = f.Encode();
  TNewTVLFile first;
  first.Add(std::make_unique<TTVLStructure>(f[0]));
  // The end offset of the first record inside the full image: its own encoding less the four-byte
  // terminator.
  const size_t firstEnd = first.Encode().size() - 4;

  for (size_t cut = 0; cut < image.size(); ++cut) {
    TNewTVLFile in;
    EXPECT_FALSE(in.Decode(std::string_view(image).substr(0, cut))) << "cut at " << cut;
    EXPECT_FALSE(in.LastError().empty());
    // A cut inside the terminator still leaves both records complete, yet the decode fails.
    const size_t complete = cut < firstEnd ? 0 : cut < image.size() - 4 ? 1 : 2;
    EXPECT_EQ(in.Count(), complete) << "cut at " << cut;
  }
}

TEST_F(TVLFileTest, CorruptImagesAreRejected) {
  TNewTVLFile f;
  f.Add(rkSourceFile).Strs[0] = "main.c";
  const std::string good = f.Encode();
  const size_t firstLength = 3 + 4 + 7 * 4;  // length of S0

  struct Case {
    const char* what;
    std::string image;
  };
  std::string negative = good;
  negative.replace(firstLength, 4, Bytes({0xFE, 0xFF, 0xFF, 0xFF}));
  std::string huge = good;
  // A length far larger than the bytes that remain.
  huge.replace(firstLength, 4, Bytes({0xFF, 0xFF, 0xFF, 0x7F}));
  std::string longer = good;
  longer.replace(firstLength, 4, Bytes({7, 0, 0, 0}));  // one byte more than "main.c"
  // The decode rejects a wrong or lower-case magic, an image cut short, a negative or overlong
  // string length, and any bytes after the terminator.
  const Case cases[] = {
      {"wrong magic", "TVY" + good.substr(3)},
      {"lower-case magic", "tvx" + good.substr(3)},
      {"shorter than the magic", "TV"},
      {"magic only", "TVX"},
      {"negative string length", negative},
      {"string length beyond the file", huge},
      {"string longer than written", longer},
      {"bytes after the terminator", good + "x"},
      {"a whole record after the terminator's place", good + good.substr(3)},
  };
  for (const Case& c : cases) {
    TNewTVLFile in;
    in.Add(rkDevice);
    EXPECT_FALSE(in.Decode(c.image)) << c.what;
    EXPECT_FALSE(in.LastError().empty()) << c.what;
  }
}

TEST_F(TVLFileTest, WrongMagicOnDiskGivesEmptyList) {
  ASSERT_TRUE(WriteFileText(PathOf("bad.tvl"), "MZ\x90"));
  TNewTVLFile f;
  FillSample(f);
  // Unlike a missing file, a file with the wrong magic clears the list.
  EXPECT_EQ(f.LoadFromFile(PathOf("bad.tvl")), 1);
  EXPECT_TRUE(f.Empty());
}

TEST_F(TVLFileTest, ListOperationsKeepOwnershipAndOrder) {
  TNewTVLFile f;
  for (int k : {1, 2, 3, 4, 5}) f.Add(rkLabel).Ints[1] = k;

  std::unique_ptr<TTVLStructure> taken = f.Extract(1);  // the caller owns it now
  EXPECT_EQ(taken->Ints[1], 2);
  f.Insert(0, std::move(taken));
  f.MoveToFront(3, 2);  // 4 5 move ahead: 4 5 2 1 3
  std::vector<int> order;
  for (const TTVLStructure& r : f) order.push_back(r.Ints[1]);
  EXPECT_EQ(order, (std::vector<int>{4, 5, 2, 1, 3}));

  f.Add(rkFunctionEnd);
  // Find returns the first index holding the kind at or after the start index, or npos when there
  // is none.
  EXPECT_EQ(f.Find(rkLabel), 0u);
  EXPECT_EQ(f.Find(rkFunctionEnd, 2), 5u);
  EXPECT_EQ(f.Find(rkDevice), TNewTVLFile::npos);

  TTVLStructure copy;
  copy.Tag = 9;
  // Assign copies the contents but keeps the receiver's own Tag.
  copy.Assign(f[0]);
  EXPECT_EQ(copy.Tag, 9);
  EXPECT_TRUE(copy.SameContents(f[0]));
}

// The dump prints each record's index and kind name, then only the nonzero integers and the
// nonempty strings, with non-ASCII bytes and quotes written as \x escapes; an unknown kind prints
// as its number.
TEST(TVLDump, ListsSetFieldsWithReadableText) {
  TNewTVLFile f;
  auto& v = f.Add(rkVariable);
  v.Ints = {rkVariable, 25, 7, -1, 2, 0, 0};
  v.Strs[0] = "caf\xE9";
  v.Strs[4] = "a\"b";
  f.Add(4711);
  EXPECT_EQ(DumpRecords(f), "0 rkVariable I1=25 I2=7 I3=-1 I4=2 S0=\"caf\\xE9\" S4=\"a\\x22b\"\n1 kind 4711\n");
}

}  // namespace
}  // namespace dedavi
