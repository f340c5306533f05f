/*
 * Turns received bytes into one history line, as characters or as hex or decimal numbers per byte.
 * It also parses the "Send as number" field into a single byte.
 */
#include "tools/TerminalText.h"

#include "tools/AsciiCodes.h"

namespace dedavi::tools {

QString ByteCharacter(char byte) {
  // Going through unsigned char maps bytes 0x80..0xFF to 128..255 instead of negative numbers.
  const int code = static_cast<unsigned char>(byte);
  // Control codes stay themselves (a received line break breaks the line); the code page
  // decides only the upper half.
  if (code < 0x80) return QString(QChar(static_cast<char16_t>(code)));
  return AsciiName(code);
}

QString ReceivedText(const QByteArray& bytes, ReceiveFormat format) {
  QString line;
  for (char c : bytes) {
    const unsigned v = static_cast<unsigned char>(c);
    switch (format) {
      case ReceiveFormat::Ascii:
        line += ByteCharacter(c);
        break;
      case ReceiveFormat::Hex:
        // Each byte becomes an upper-case two-digit code with a trailing space; byte 10 gives
        // "0x0A ".
        line += QStringLiteral("0x") + QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper() + QLatin1Char(' ');
        break;
      case ReceiveFormat::Decimal:
        line += QString::number(v) + QLatin1Char(' ');
        break;
    }
  }
  return line;
}

std::optional<char> NumberByte(const QString& text) {
  bool ok = false;
  // Only the low 8 bits survive. "300" gives 300 & 0xFF = 44, and "-1" gives 255. "12a" or an
  // empty text fails toLongLong, so nothing is returned.
  const qlonglong value = text.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return static_cast<char>(static_cast<unsigned char>(value & 0xFF));
}

}  // namespace dedavi::tools
