// The device database's family file: what is written reads back the same, a file read and
// written again keeps every byte (undefined bytes included), and damaged files are refused with
// a message instead of being half read.

#include <gtest/gtest.h>

#include <cstring>

#include "icd/DefFile.h"

namespace dedavi {
namespace {

// One entry that touches every part of the format: a register name longer than 15 characters, two
// mirror groups of which one is empty, and unused ranges.
ADEVchipData SampleEntry() {
  ADEVchipData e;
  e.Family = "16F";
  e.Name = "PIC16F877A";
  e.idMask = 0x3FE0;
  e.idVal = 0x0E20;
  e.id = DeriveDeviceId(0, e.idMask, e.idVal);
  e.NumHWBP = 1;
  e.NumBanks = 4;
  e.pgmmem = {0, 0x1FFF};
  e.cfgmem = {0x2007, 0x2007};
  e.eedata = {0x2100, 0x21FF};
  e.UnusedBankMask = 0xFC00;
  e.AccessBankSplitOffset = 0x60;
  ADEVRangeBlock common;
  common.Base() = {0x70, 0x7F};
  common.Add({0xF0, 0xFF});
  common.Add({0x170, 0x17F});
  e.MirrorRegs = {common, ADEVRangeBlock()};
  e.UnusedRegs.Add({0x8F, 0x90});
  e.UnusedRegs.Add({0x95, 0x97});
  ADEVSfr porta;
  porta.SetName("PORTA");
  porta.Address = 5;
  ADEVSfr longName;
  longName.SetName("A_REGISTER_NAME_TOO_LONG");
  longName.Address = 0x18D;
  e.SFRRegs = {porta, longName};
  return e;
}

// A failed encode is recorded as a test failure, but the bytes are still returned so the caller
// can go on.
std::string Encode(const std::vector<ADEVchipData>& entries) {
  std::string bytes, error;
  EXPECT_TRUE(EncodeDefFile(entries, bytes, error)) << error;
  return bytes;
}

// The second entry has no mirror groups and no registers, so the size sum also covers zero counts.
TEST(DefFile, WrittenEntriesReadBackTheSame) {
  ADEVchipData second = SampleEntry();
  second.Family = "18F";
  second.Name = "PIC18F452";
  second.MirrorRegs.clear();
  second.SFRRegs.clear();
  const std::vector<ADEVchipData> entries = {SampleEntry(), second};
  const std::string bytes = Encode(entries);

  // Header, then the first entry's texts with their zero bytes.
  ASSERT_GE(bytes.size(), 8u + 4 + 3 + 1 + 4 + 10 + 1);
  // Signature 00 00 00 01, then the entry count 2 as a little-endian 32-bit number.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\1\2\0\0\0", 8));
  // A text is its length without the zero byte, here 3, followed by the characters and a zero
  // byte.
  EXPECT_EQ(bytes.substr(8, 8), std::string("\3\0\0\0" "16F\0", 8));
  // Two entries: texts, 5 numbers, 4 regions, mask and split, g blocks, one block, s registers.
  const size_t first = 4 + 4 + 4 + 11 + 20 + 32 + 4 + 4 + 2 * 1036 + 1036 + 4 + 2 * 20;
  const size_t other = 4 + 4 + 4 + 10 + 20 + 32 + 4 + 4 + 0 + 1036 + 4;
  EXPECT_EQ(bytes.size(), 8 + first + other);

  std::vector<ADEVchipData> back;
  std::string error;
  ASSERT_TRUE(DecodeDefFile(bytes, back, error)) << error;
  EXPECT_EQ(back, entries);
  // Register names keep only their first 15 characters.
  EXPECT_EQ(back[0].SFRRegs[1].Name(), "A_REGISTER_NAME");
}

TEST(DefFile, ReadingAndWritingKeepsEveryByte) {
  std::string bytes = Encode({SampleEntry()});
  // Bytes the format leaves undefined: pairs past the count, the rest of a register name.
  const size_t unusedPair = 8 + 4 + 4 + 4 + 11 + 20 + 32 + 4 + 4 + 8 * 5;
  std::memcpy(&bytes[unusedPair], "\xDE\xAD\xBE\xEF\x01\x02\x03\x04", 8);
  // Each register takes 20 bytes with its name starting at the second byte, so the write below
  // lands on the last register's fifteenth name character.
  const size_t lastName = bytes.size() - 20;
  bytes[lastName + 1 + 15 - 1] = 'X';  // inside the 15 characters: a real change
  const size_t firstNameTail = bytes.size() - 40 + 1 + 5;
  bytes[firstNameTail] = '\x7F';       // after "PORTA": undefined

  std::vector<ADEVchipData> entries;
  std::string error, again;
  ASSERT_TRUE(DecodeDefFile(bytes, entries, error)) << error;
  ASSERT_TRUE(EncodeDefFile(entries, again, error)) << error;
  EXPECT_EQ(again, bytes);
  // The changed byte after the name's zero leaves the decoded name as PORTA.
  EXPECT_EQ(entries[0].SFRRegs[0].Name(), "PORTA");
}

TEST(DefFile, DamagedFilesAreRefusedWithAMessage) {
  const std::string good = Encode({SampleEntry()});
  // Overwrites bytes in place at an offset, keeping the file's length.
  auto with = [&](size_t offset, std::string_view patch) {
    std::string b = good;
    b.replace(offset, patch.size(), patch);
    return b;
  };
  // Offset of the mirror group count. The first block's range count lies after its 129 pairs, and
  // the register count sits just before the two 20-byte registers.
  const size_t groups = 8 + 4 + 4 + 4 + 11 + 20 + 32 + 4;
  const size_t firstCount = groups + 4 + 129 * 8;
  const size_t sfrCount = good.size() - 4 - 40;
  struct TCase {
    const char* What;
    std::string Bytes;
    const char* Message;
  } cases[] = {
      {"empty", "", "ends inside"},
      {"header only", good.substr(0, 6), "ends inside"},
      {"other signature", with(0, std::string("\1\0\0\0", 4)), "00 00 00 01"},
      {"no entries", with(4, std::string("\0\0\0\0", 4)), "must be positive"},
      {"negative count", with(4, "\xFF\xFF\xFF\xFF"), "must be positive"},
      {"more entries than written", with(4, std::string("\2\0\0\0", 4)), "entry 2 of 2"},
      {"cut in a range block", good.substr(0, firstCount - 3), "ends inside a range block"},
      {"cut in the registers", good.substr(0, good.size() - 7), "register count"},
      {"empty family text", with(8, std::string("\0\0\0\0", 4)), "length of the family text"},
      {"text length past the end", with(8, "\xF0\xFF\xFF\x7F"), "length of the family text"},
      {"text without its zero", with(8 + 4 + 3, "Z"), "not ended by a zero byte"},
      {"too many mirror groups", with(groups, std::string("\x81\0\0\0", 4)), "mirror group count"},
      {"too many ranges", with(firstCount, std::string("\x81\0\0\0", 4)), "range count of 129"},
      {"huge register count", with(sfrCount, "\xFF\xFF\xFF\x0F"), "register count"},
      {"bytes after the end", good + "junk", "4 bytes after the last"},
      {"text garbage", "This is not a device database at all.", "00 00 00 01"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Entries start filled, to prove that a refused file leaves them cleared.
    std::vector<ADEVchipData> entries = {SampleEntry()};
    std::string error;
    EXPECT_FALSE(DecodeDefFile(c.Bytes, entries, error));
    EXPECT_TRUE(entries.empty());
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
  }
}

// Encoding refuses an empty list, a nameless entry, more than kMaxMirrorGroups groups (naming the
// chip in the message) and a range count above kMaxBlockRanges. A write into a missing folder
// reports that it cannot write.
TEST(DefFile, EntriesTheFormatCannotHoldAreNotWritten) {
  std::string bytes, error;
  EXPECT_FALSE(EncodeDefFile({}, bytes, error));
  ADEVchipData nameless = SampleEntry();
  nameless.Name.clear();
  EXPECT_FALSE(EncodeDefFile({nameless}, bytes, error));
  ADEVchipData crowded = SampleEntry();
  crowded.MirrorRegs.resize(kMaxMirrorGroups + 1);
  EXPECT_FALSE(EncodeDefFile({crowded}, bytes, error));
  EXPECT_NE(error.find("PIC16F877A"), std::string::npos);
  ADEVchipData overfull = SampleEntry();
  overfull.UnusedRegs.Count = kMaxBlockRanges + 1;
  EXPECT_FALSE(EncodeDefFile({overfull}, bytes, error));
  EXPECT_FALSE(WriteDefFile("/nonexistent-folder/PIC-16F.DEF", {SampleEntry()}, error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace dedavi
