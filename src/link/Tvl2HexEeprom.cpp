/*
 * Converts between the .eed text and a 256-byte EEPROM image in both directions. ParseEepromText
 * checks the whole text and leaves the image all 0xFF on any failure. LoadEepromFile applies it to
 * a file and turns failure into a message. FormatEepromText writes the layout the parser accepts,
 * including the trailing blank that gives each line an empty last cell.
 */
#include "link/Tvl2HexEeprom.h"

#include <cstdio>

#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

constexpr size_t kRows = kEepromImageSize / 16;

// Accepts one or two hexadecimal digits in either case; an empty cell, or three digits such as
// "100", is refused.
bool ParseHexByte(const std::string& cell, uint8_t& value) {
  if (cell.empty() || cell.size() > 2) return false;
  unsigned v = 0;
  for (char c : cell) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  value = static_cast<uint8_t>(v);
  return true;
}

// "0x30": what is not a label is not an .eed line (a binary file would otherwise read as blank).
bool IsAddressLabel(const std::string& cell) {
  uint8_t value = 0;
  // The label's value is not compared with the row, so any "0x" byte label is accepted on any
  // line.
  return cell.size() > 2 && cell[0] == '0' && (cell[1] == 'x' || cell[1] == 'X') && ParseHexByte(cell.substr(2), value);
}

}  // namespace

bool ParseEepromText(const std::string& text, std::vector<uint8_t>& image) {
  image.assign(kEepromImageSize, 0xFF);
  const std::vector<std::string> lines = SplitLines(text);
  // Bytes past the 256th would be dropped without a word: a longer text is not an image.
  for (size_t row = kRows; row < lines.size(); ++row) {
    if (!lines[row].empty()) {
      image.assign(kEepromImageSize, 0xFF);
      return false;
    }
  }
  for (size_t row = 0; row < lines.size() && row < kRows; ++row) {
    const std::string& line = lines[row];
    if (line.empty()) continue;  // a row not given stays blank
    size_t column = 0, start = 0;
    for (;;) {
      const size_t blank = line.find(' ', start);
      const std::string cell = line.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
      // Column 0 is the address label; a trailing blank leaves an empty 18th piece.
      if (column == 0 && !IsAddressLabel(cell)) {
        image.assign(kEepromImageSize, 0xFF);
        return false;
      }
      // A doubled blank gives an empty cell among the bytes and fails here; past the 16th cell,
      // only empty cells (from the trailing blank) pass.
      if (column >= 1 && column <= 16) {
        uint8_t value = 0;
        if (!ParseHexByte(cell, value)) {
          image.assign(kEepromImageSize, 0xFF);
          return false;
        }
        image[row * 16 + column - 1] = value;
      } else if (column > 16 && !cell.empty()) {
        image.assign(kEepromImageSize, 0xFF);
        return false;
      }
      ++column;
      if (blank == std::string::npos) break;
      start = blank + 1;
    }
  }
  return true;
}

bool LoadEepromFile(const std::string& path, std::vector<uint8_t>& image, std::string& error) {
  error.clear();
  image.assign(kEepromImageSize, 0xFF);
  if (!FileExists(path)) return true;
  std::string text;
  if (ReadFileText(path, text) && ParseEepromText(text, image)) return true;
  image.assign(kEepromImageSize, 0xFF);
  error = "Invalid EEPROM file " + path + ".";
  return false;
}

std::string FormatEepromText(const std::vector<uint8_t>& image) {
  std::string text;
  char cell[8];
  for (size_t row = 0; row < kRows; ++row) {
    // Every row gets its label and all 16 bytes, each followed by a blank, so "0xF0 " heads the
    // last row, and the 8-byte buffer holds the longest piece with its terminator.
    std::snprintf(cell, sizeof cell, "0x%02X ", static_cast<unsigned>(row * 16));
    text += cell;
    for (size_t i = row * 16; i < row * 16 + 16; ++i) {
      std::snprintf(cell, sizeof cell, "%02X ", i < image.size() ? image[i] : 0xFFu);
      text += cell;
    }
    text += "\n";
  }
  return text;
}

}  // namespace dedavi
