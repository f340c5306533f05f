/*
 * Tests for Intel HEX writing and reading. IntelHexRecord formats a single record. ParseIntelHex
 * turns text into a TIntelHexImage, whose bytes are then queried by address, and it reports
 * malformed input through an error string carrying the line and the reason. LoadIntelHexFile does
 * the same for a file on disk, and HexDigitsToBytes converts a digit string to raw bytes.
 */
#include "link/IntelHex.h"

#include <gtest/gtest.h>

#include <string>

#include "project/TempDir.h"

namespace dedavi {
namespace {

TEST(IntelHexRecord, FormatsCountAddressTypeDataAndChecksum) {
  // The checksum is the two's complement of the byte sum: 00+00+00+01 = 1, giving FF.
  EXPECT_EQ(IntelHexRecord(0, ihEndOfFile, ""), ":00000001FF");
  // 02+00+00+04+00+01 = 7, and 0x100-7 = 0xF9.
  EXPECT_EQ(IntelHexRecord(0, ihExtendedLinear, std::string("\x00\x01", 2)), ":020000040001F9");
  // Word address 0x2007 doubles to byte address 0x400E. The data is little-endian 72 3F, and
  // 02+40+0E+00+72+3F = 0x101 gives checksum FF.
  EXPECT_EQ(IntelHexRecord(0, ihExtendedLinear, std::string("\x00\x30", 2)), ":020000040030CA");
  // A PIC16 configuration word 0x3F72 at word 0x2007.
  EXPECT_EQ(IntelHexRecord(0x400E, ihData, "\x72\x3F"), ":02400E00723FFF");
}

TEST(IntelHexReader, ReadsDataWithSegmentAndLinearBases) {
  // CRLF and LF line ends are mixed and a blank line is skipped. The linear base 0x0001<<16 and
  // then the segment base 0x1000<<4 each move later data to 0x10000 and up.
  const std::string text =
      ":0400000001020304F2\r\n"
      ":020000040001F9\r\n"
      ":02001000AABB89\n"
      ":020000021000EC\n"
      ":01000500CC2E\n"
      "\n"
      ":00000001FF\n";
  TIntelHexImage image;
  std::string error;
  ASSERT_TRUE(ParseIntelHex(text, image, error)) << error;
  EXPECT_EQ(image.ByteAt(0), 1);
  EXPECT_EQ(image.ByteAt(3), 4);
  EXPECT_EQ(image.ByteAt(0x10010), 0xAA);
  EXPECT_EQ(image.ByteAt(0x10011), 0xBB);
  EXPECT_EQ(image.ByteAt(0x10005), 0xCC);  // segment base 0x1000 << 4
  // Only bytes 0..3 came from the first record, so byte 4 is absent.
  EXPECT_FALSE(image.Contains(4));
  // Words are little-endian: bytes 01 then 02 read as 0x0201.
  EXPECT_EQ(image.WordAt(0), std::optional<uint16_t>(0x0201));
  EXPECT_EQ(image.WordAt(100), std::nullopt);
}

TEST(IntelHexReader, MalformedInputGivesLineAndReason) {
  struct Case {
    const char* Text;
    const char* Error;
  } cases[] = {
      {"0400000001020304F2\n:00000001FF\n", "line 1: a record must begin with ':'"},
      {":0400000001020304F\n:00000001FF\n", "line 1: a record must be an even number of hexadecimal digits"},
      {":04000000010203G4F2\n:00000001FF\n", "line 1: a record must be an even number of hexadecimal digits"},
      {":0000\n", "line 1: the record is too short"},
      {":0500000001020304F2\n:00000001FF\n", "line 1: the byte count 05 does not match the record's length"},
      {":0400000001020304F3\n:00000001FF\n", "line 1: checksum F3 is wrong, expected F2"},
      {":00000007F9\n:00000001FF\n", "line 1: unknown record type 07"},
      {":0100000400FB\n:00000001FF\n", "line 1: an extended address record must hold 2 bytes"},
      {":0100000100FE\n", "line 1: the end-of-file record must hold no data"},
      {":00000001FF\n:0400000001020304F2\n", "line 2: a record follows the end-of-file record"},
      {":0400000001020304F2\n", "the end-of-file record is missing"},
      {"", "the end-of-file record is missing"},
  };
  // Each case must fail with exactly this error text.
  for (const Case& c : cases) {
    TIntelHexImage image;
    std::string error;
    EXPECT_FALSE(ParseIntelHex(c.Text, image, error)) << c.Text;
    EXPECT_EQ(error, c.Error) << c.Text;
  }
}

TEST(IntelHexReader, MissingFileIsAnError) {
  test::TempDir dir;
  TIntelHexImage image;
  std::string error;
  // The error names the missing file.
  EXPECT_FALSE(LoadIntelHexFile(dir / "none.hex", image, error));
  EXPECT_NE(error.find("none.hex"), std::string::npos);
  const std::string path = dir.Write("a.hex", ":0100000055AA\n:00000001FF\n");
  ASSERT_TRUE(LoadIntelHexFile(path, image, error)) << error;
  EXPECT_EQ(image.ByteAt(0), 0x55);
}

// Damaged copies of a valid file either still parse or fail with a reason; none may crash or
// read outside the text (the sanitizers watch).
TEST(IntelHexReader, DamagedFilesFailCleanly) {
  const std::string valid =
      ":020000040000FA\n:10000000053086000228FF3FFF3FFF3FFF3FFF3FD5\n:02400E00723FFF\n:00000001FF\n";
  const char replacements[] = {':', '0', 'F', 'g', '\n', '\r', ' ', '\0', '\xFF'};
  uint32_t seed = 12345;
  // A fixed seed makes the 3000 damaged copies the same on every run; ">> 8" drops the generator's
  // weakest low bits.
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 3000; ++round) {
    std::string text = valid;
    for (int k = 0; k < 1 + round % 3; ++k) {
      // Each round applies one to three edits: replace, erase up to four characters, or insert.
      const size_t at = (next() >> 8) % text.size();
      switch ((next() >> 8) % 3) {
        case 0: text[at] = replacements[(next() >> 8) % sizeof replacements]; break;
        case 1: text.erase(at, 1 + (next() >> 8) % 4); break;
        default: text.insert(at, 1, replacements[(next() >> 8) % sizeof replacements]); break;
      }
      // An erase can empty the text, and the next modulo by text.size() would then divide by zero.
      if (text.empty()) text = ":";
    }
    TIntelHexImage image;
    std::string error;
    // A damaged copy may still parse; a failure must come with a reason.
    if (!ParseIntelHex(text, image, error)) {
      EXPECT_FALSE(error.empty()) << text;
    }
  }
}

TEST(IntelHexDigits, ConvertsOrRefuses) {
  // Lower-case digits are accepted; an odd digit count or a non-hex character gives nullopt.
  EXPECT_EQ(HexDigitsToBytes("3F28"), std::optional<std::string>("\x3F\x28"));
  EXPECT_EQ(HexDigitsToBytes("ff"), std::optional<std::string>("\xFF"));
  EXPECT_EQ(HexDigitsToBytes("3F2"), std::nullopt);
  EXPECT_EQ(HexDigitsToBytes("3G"), std::nullopt);
}

}  // namespace
}  // namespace dedavi
