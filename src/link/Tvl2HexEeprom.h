#pragma once
// The project's EEPROM contents file (.eed), which the HEX writer puts into the HEX file when the
// project uses it: 16 text lines, each an address label and 16 hexadecimal bytes separated by
// single blanks ("0x00 FF FF ... FF ").

#include <cstdint>
#include <string>
#include <vector>

namespace dedavi {

inline constexpr size_t kEepromImageSize = 256;

// The 256-byte image of a .eed text. A line's pieces between single blanks are its cells, the
// first being the label; cells the text does not give stay 0xFF. False (and an all-0xFF image)
// when a byte cell is not a hexadecimal number of at most two digits, a label is not "0x" and
// such a number, or when a line holds more than 16 bytes or the text more than 16 lines.
bool ParseEepromText(const std::string& text, std::vector<uint8_t>& image);

// Reads a .eed file. A missing file gives an all-0xFF image and true; an unreadable or malformed
// one gives an all-0xFF image, false and "Invalid EEPROM file <path>." in `error`.
bool LoadEepromFile(const std::string& path, std::vector<uint8_t>& image, std::string& error);

// The .eed text of an image (the first 256 bytes; missing ones are 0xFF).
std::string FormatEepromText(const std::vector<uint8_t>& image);

}  // namespace dedavi
