#pragma once
// The terminal's texts that do not need a port: how received bytes are shown and how "Send as
// number" reads its field.

#include <QByteArray>
#include <QString>

#include <optional>

namespace dedavi::tools {

enum class ReceiveFormat { Ascii = 0, Hex = 1, Decimal = 2 };

// ASCII: the characters themselves; HEX: "0x41 " per byte; DEC: "65 " per byte.
QString ReceivedText(const QByteArray& bytes, ReceiveFormat format);

// The byte "Send as number" sends for `text`: a whole decimal integer, its low 8 bits. Nothing
// when the text is not one.
std::optional<char> NumberByte(const QString& text);

// A byte as a history line shows it: the character of the 8-bit code page.
QString ByteCharacter(char byte);

}  // namespace dedavi::tools
