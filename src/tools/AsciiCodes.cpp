/*
 * Turns a byte code into the texts the ASCII chart shows and copies, each function masking the
 * code to its low 8 bits first; AsciiHint joins the four forms into one four-line hint.
 */
#include "tools/AsciiCodes.h"

#include <array>

namespace dedavi::tools {
namespace {

constexpr std::array<const char*, 33> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI", "DLE",
    "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",  "SPC"};

// Windows-1252 at 0x80..0x9F; the five codes it leaves undefined show as the C1 control of the
// same value, as the editor reads them.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString AsciiName(int code) {
  // Only the low byte counts, so 321 names the same character as 65, "A".
  code &= 0xFF;
  // Codes 0 to 32 index the name table directly, 32 giving "SPC".
  if (code <= 32) return QString::fromLatin1(kControlNames[static_cast<size_t>(code)]);
  if (code == 127) return QStringLiteral("DEL");
  if (code >= 0x80 && code <= 0x9F) return QString(QChar(kCp1252High[static_cast<size_t>(code - 0x80)]));
  // Codes 33 to 126 and 0xA0 to 0xFF become the UTF-16 unit of the same value, where Latin-1 and
  // Windows-1252 agree.
  return QString(QChar(static_cast<char16_t>(code)));
}

QString AsciiDecimal(int code) { return QString::number(code & 0xFF); }

QString AsciiHex(int code) {
  // The digits are zero-padded to two and upper-cased while "0x" stays lower case: 10 gives
  // "0x0A".
  return QStringLiteral("0x") + QStringLiteral("%1").arg(code & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QString AsciiBinary(int code) {
  const QString bits = QStringLiteral("%1").arg(code & 0xFF, 8, 2, QLatin1Char('0'));
  // Eight zero-padded bits split into two nibbles: 5 gives "0000 0101".
  return bits.left(4) + QLatin1Char(' ') + bits.mid(4);
}

QString AsciiHint(int code) {
  return QStringLiteral("CHR: ") + AsciiName(code) + QStringLiteral("\nDEC: ") + AsciiDecimal(code) +
         QStringLiteral("\nHEX: ") + AsciiHex(code) + QStringLiteral("\nBIN: ") + AsciiBinary(code);
}

}  // namespace dedavi::tools
