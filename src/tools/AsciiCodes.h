#pragma once
// The forms of a character code as the ASCII chart shows and copies them.

#include <QString>

namespace dedavi::tools {

// The abbreviation of a control code (0..32, 127), else the character in the 8-bit code page.
QString AsciiName(int code);
QString AsciiDecimal(int code);  // "65"
QString AsciiHex(int code);      // "0x41"
QString AsciiBinary(int code);   // "0100 0001"
// The hint over a code cell: "CHR: ", "DEC: ", "HEX: ", "BIN: " lines.
QString AsciiHint(int code);

}  // namespace dedavi::tools
