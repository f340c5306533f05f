#include "link/Tvl2HexEeprom.h"

#include <gtest/gtest.h>

#include "project/TempDir.h"

namespace dedavi {
namespace {

TEST(EepromFile, FreshImageTextAndRoundTrip) {
  const std::string fresh = FormatEepromText({});
  EXPECT_EQ(fresh.substr(0, 56), "0x00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF \n0x");
  std::vector<uint8_t> image(256);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i ^ 0x5A);
  std::vector<uint8_t> back;
  ASSERT_TRUE(ParseEepromText(FormatEepromText(image), back));
  EXPECT_EQ(back, image);
}

TEST(EepromFile, ReadsCellsByPositionAndRejectsBadOnes) {
  std::vector<uint8_t> image;
  // Windows line breaks, lower-case digits, a short row, and rows that are not given.
  ASSERT_TRUE(ParseEepromText("0x00 01 a2 3\r\n0x10 10\r\n", image));
  EXPECT_EQ(image[0], 0x01);
  EXPECT_EQ(image[1], 0xA2);
  EXPECT_EQ(image[2], 0x03);
  EXPECT_EQ(image[3], 0xFF);
  EXPECT_EQ(image[16], 0x10);
  EXPECT_EQ(image[255], 0xFF);
  // A seventeenth byte in a row, or a seventeenth row, would be lost on the next save.
  const std::string row = "0x00 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ";
  std::string seventeenRows;
  for (int i = 0; i < 17; ++i) seventeenRows += row + "\n";
  for (const std::string& bad : {std::string("0x00 GG\n"), std::string("0x00 100\n"), std::string("0x00  01\n"),
                                 std::string("0x00 -1\n"), std::string("0x00 01 \n"), row + "10 \n", seventeenRows,
                                 std::string("\x01\x02\n"), std::string("00 01\n")}) {
    EXPECT_FALSE(ParseEepromText(bad, image)) << bad;
    EXPECT_EQ(image, std::vector<uint8_t>(256, 0xFF)) << bad;
  }
  // Sixteen rows and an empty line after them are a whole image.
  ASSERT_TRUE(ParseEepromText(seventeenRows.substr(0, (row.size() + 1) * 16) + "\n", image));
  EXPECT_EQ(image[255], 0x0F);
}

TEST(EepromFile, MissingFileIsBlankAndMalformedFileIsReported) {
  test::TempDir dir;
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(LoadEepromFile(dir / "p.eed", image, error));
  EXPECT_EQ(image, std::vector<uint8_t>(256, 0xFF));
  const std::string path = dir.Write("p.eed", "0x00 12 zz\n");
  EXPECT_FALSE(LoadEepromFile(path, image, error));
  EXPECT_EQ(error, "Invalid EEPROM file " + path + ".");
  EXPECT_EQ(image, std::vector<uint8_t>(256, 0xFF));
}

}  // namespace
}  // namespace dedavi
