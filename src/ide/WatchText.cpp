/*
 * Turns raw watch bytes into column text, and edited text back into bytes. WatchValueText resolves
 * the watch's address, refuses restricted addresses and reads RAM through the debugger. Chars and
 * floats are assembled directly; other scalars go to FormatWatchValue, which rounds the width to
 * 1, 2 or 4 bytes and formats it by representation. ParseWatchInput accepts binary, hex, float or
 * decimal text and returns a 64-bit value or an error string. WriteWatchValue then stores that
 * value's low bytes, low byte first.
 */
#include "ide/WatchText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "compiler/FloatFormat.h"
#include "compiler/IntermObj.h"
#include "debug/AbstractDebugger.h"
#include "debug/WatchClass.h"

namespace dedavi::ide {
namespace {

// Width 4 stays 4; 2, 3 or anything above except 4 gives 2; below 2, including 0 and negatives,
// gives 1. So 3 becomes 2 and 8 becomes 2.
int ScalarSize(int size) { return size == 4 ? 4 : size >= 2 ? 2 : 1; }

std::string HexByte(uint32_t b) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", b & 0xFF);
  return buf;
}

std::string BinaryText(uint32_t value, int bits) {
  std::string text = "0b";
  // A blank follows each group of four counted from the low end. Value 5 at 8 bits gives "0b0000
  // 0101 ", keeping the trailing blank, while 0 gives "0b0000 0000".
  for (int bit = bits - 1; bit >= 0; --bit) {
    text += ((value >> bit) & 1) ? '1' : '0';
    if (bit % 4 == 0) text += ' ';
  }
  if (value == 0) text.pop_back();  // zero is shown without the final blank
  return text;
}

std::string FloatText(uint32_t value) {
  // The four bytes go to the device float decoder low byte first.
  const TFloatBytes bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7E", DecodeDeviceFloat(bytes));
  // Three exponent digits: 1.5000000E+000.
  std::string text = buf;
  const size_t e = text.find('E');
  // Position e + 2 skips "E" and its sign, so "1.5000000E+00" pads "00" to "000". Exponents
  // already three digits long pass unchanged.
  if (e != std::string::npos && e + 2 < text.size()) {
    std::string digits = text.substr(e + 2);
    while (digits.size() < 3) digits = "0" + digits;
    text = text.substr(0, e + 2) + digits;
  }
  return text;
}

// Strips blanks and tabs, so grouped input such as "0b1010 0101" parses.
std::string RemoveBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

}  // namespace

std::string FormatWatchValue(uint32_t value, int size, int32_t representation, bool isSigned) {
  size = ScalarSize(size);
  switch (representation) {
    case wrDecimal: {
      if (!isSigned) return std::to_string(value);
      // Sign extension: shifting left puts the top byte's sign bit at bit 31, and the arithmetic
      // shift back copies it down. Size 1 with value 0xFF shifts by 24 and gives -1.
      const int shift = 32 - 8 * size;
      return std::to_string(static_cast<int32_t>(value << shift) >> shift);
    }
    case wrBinary: return BinaryText(value, 8 * size);
    // Always formats all four bytes, whatever the width.
    case wrFloat: return FloatText(value);
    case wrChar: {
      std::string text = "'";
      for (int i = 0; i < size; ++i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
      return text + "'";
    }
    // Hex and any unknown representation print bytes high first, separated by blanks: size 2 with
    // 0x12AB gives "0x12 AB".
    default: {
      std::string text = "0x";
      for (int i = size - 1; i >= 0; --i) text += HexByte(value >> (8 * i)) + (i ? " " : "");
      return text;
    }
  }
}

std::string WatchValueText(TAbstractDebuger& debugger, const TWatchClass& watch) {
  if (watch.TypeInfo) return "{...}";
  const std::optional<uint32_t> address = WatchAddressNow(debugger, watch);
  if (!address) return "Inaccessible";
  if (IsRestrictedAddress(debugger, *address)) return "restricted memory";
  // Chars come straight from RAM, one per byte of the watch's Size (at least one), so they are not
  // limited to the 1/2/4 widths.
  if (watch.Representation == wrChar) {
    std::string text = "'";
    for (int i = 0; i < std::max(1, watch.Size); ++i)
      text += static_cast<char>(debugger.GetRam(*address + static_cast<uint32_t>(i)) & 0xFF);
    return text + "'";
  }
  if (watch.Representation == wrFloat) {
    uint32_t value = 0;
    // Always reads four bytes regardless of Size. Reading from the highest address down places the
    // byte at the address in the low bits.
    for (int i = 3; i >= 0; --i)
      value = (value << 8) | (static_cast<uint32_t>(debugger.GetRam(*address + static_cast<uint32_t>(i))) & 0xFF);
    return FloatText(value);
  }
  return FormatWatchValue(ReadWatchValue(debugger, watch, *address), watch.Size, watch.Representation, watch.Signed);
}

std::string WatchAddressText(TAbstractDebuger& debugger, const TWatchClass& watch) {
  char buf[16];
  // A fixed-address watch shows RawAddress. Any other watch is resolved at the current moment.
  // "%04X" pads to at least four digits; wider addresses print in full.
  if (watch.Address != -1) {
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(watch.RawAddress));
    return buf;
  }
  const std::optional<uint32_t> address = WatchAddressNow(debugger, watch);
  if (!address) return "Inaccessible";
  std::snprintf(buf, sizeof buf, "0x%04X", *address);
  return buf;
}

bool IsRestrictedAddress(const TAbstractDebuger& debugger, uint32_t address) {
  if (!debugger.ByteAddressedCode) return false;
  // Each range spans three consecutive addresses, so 0xFDE is restricted and 0xFDF is not.
  for (uint32_t first : {0xFDCu, 0xFE4u, 0xFECu})
    if (address >= first && address <= first + 2) return true;
  return false;
}

std::string WatchHintLines(const std::string& text) {
  std::string out;
  size_t at = 0;
  // While more than 50 characters remain, a line ends just after the nearer of the first "," and
  // "}" at or beyond 50. If either one is absent, it cuts at exactly 50. With a comma at 60 and a
  // brace at 70, the first line is characters 0 to 60.
  while (text.size() - at > 50) {
    size_t end = at + 50;
    const size_t comma = text.find(',', end), brace = text.find('}', end);
    if (comma != std::string::npos && brace != std::string::npos) end = std::min(comma, brace) + 1;
    out += text.substr(at, end - at) + "\n";
    at = end;
  }
  return out + text.substr(at);
}

TParsedValue ParseWatchInput(const std::string& input, int32_t kind) {
  std::string text = input;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  // Prefixes match case-insensitively, so "0B" and "0X" are accepted.
  auto startsWith = [&](const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
  };
  const std::string invalid = "Not a valid input number: " + input;
  if (startsWith("0b")) {
    const std::string digits = RemoveBlanks(text.substr(2));
    uint64_t value = 0;
    // Up to 64 digits fit the 64-bit result. The error text shows the digits already stripped of
    // blanks.
    bool ok = !digits.empty() && digits.size() <= 64;
    for (char c : digits) {
      if (c != '0' && c != '1') ok = false;
      value = (value << 1) | static_cast<uint64_t>(c == '1');
    }
    if (!ok) return "Not a valid binary number: 0b" + digits;
    return value;
  }
  if (startsWith("0x") || startsWith("$")) {
    // "$" skips one character and "0x" two. At most 16 hex digits are accepted, which fills 64
    // bits.
    const std::string digits = RemoveBlanks(text.substr(text[0] == '$' ? 1 : 2));
    if (digits.empty() || digits.size() > 16) return invalid;
    uint64_t value = 0;
    for (char c : digits) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return invalid;
      value = (value << 4) | static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                               : std::tolower(c) - 'a' + 10);
    }
    return value;
  }
  // Only decimal text reaches the device float encoder; hex or binary input for a float is taken
  // as raw bytes. The encoded bytes are packed low first.
  if (kind == tcFloat || kind == tcFloat24) {
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') return invalid;
    const TFloatBytes b = EncodeDeviceFloat(d);
    return static_cast<uint64_t>(b[0]) | static_cast<uint64_t>(b[1]) << 8 | static_cast<uint64_t>(b[2]) << 16 |
           static_cast<uint64_t>(b[3]) << 24;
  }
  if (text.empty()) return invalid;
  char* end = nullptr;
  // errno is cleared so that ERANGE can only come from this strtoll call.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) return invalid;
  // A negative value becomes its 64-bit two's complement, so -1 yields all 0xFF bytes. The value
  // is not compared with the watch width; WriteWatchValue keeps only the low bytes.
  return static_cast<uint64_t>(v);
}

void WriteWatchValue(TAbstractDebuger& debugger, const TWatchClass& watch, uint32_t address, uint64_t value) {
  const int size = ScalarSize(watch.Size);
  // Size 4 with value 0x12345678 writes 78, 56, 34 and 12 at address through address + 3.
  for (int i = 0; i < size; ++i)
    debugger.SetRam(address + static_cast<uint32_t>(i), static_cast<uint32_t>((value >> (8 * i)) & 0xFF));
}

}  // namespace dedavi::ide
