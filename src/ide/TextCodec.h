#pragma once
// Source files are 8-bit Windows-1252 text; the editor works in Unicode. The five bytes the code
// page leaves undefined map to the C1 controls of the same value, so every file reads back and
// saves byte for byte.

#include <QString>

#include <string>

namespace dedavi::ide {

QString DecodeCp1252(const std::string& bytes);
// Characters outside the code page become "?".
std::string EncodeCp1252(const QString& text);

// The line break a file mostly uses ("\r\n" or "\n"); "\n" for text without breaks.
QString DominantLineBreak(const QString& text);

}  // namespace dedavi::ide
