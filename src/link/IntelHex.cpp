/*
 * Encodes and decodes Intel HEX. Writers build one line at a time with IntelHexRecord. The reader
 * turns each line into bytes, checks the count and checksum, and stores data bytes in the image's
 * sparse map at the current extended base.
 */
#include "link/IntelHex.h"

#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void PutHexByte(std::string& out, uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += kDigits[b >> 4];
  out += kDigits[b & 0xF];
}

std::string TwoDigits(uint32_t v) {
  std::string s;
  PutHexByte(s, static_cast<uint8_t>(v));
  return s;
}

}  // namespace

uint8_t IntelHexChecksum(std::string_view bytes) {
  uint8_t sum = 0;
  for (char c : bytes) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  // For the bytes 02 00 00 04 00 01, the sum is 0x07 and the checksum 0xF9, so all bytes including
  // the checksum add to zero modulo 256.
  return static_cast<uint8_t>(0x100 - sum);
}

std::string IntelHexRecord(uint16_t address, uint8_t type, std::string_view bytes) {
  std::string raw;
  // The count, big-endian address and type come before the data, and the checksum covers them too.
  raw += static_cast<char>(bytes.size() & 0xFF);
  raw += static_cast<char>(address >> 8);
  raw += static_cast<char>(address & 0xFF);
  raw += static_cast<char>(type);
  raw += bytes;
  std::string line = ":";
  for (char c : raw) PutHexByte(line, static_cast<uint8_t>(c));
  PutHexByte(line, IntelHexChecksum(raw));
  return line;
}

std::optional<std::string> HexDigitsToBytes(std::string_view digits) {
  // An odd length is rejected up front, so the digit pairs below never read past the end.
  if (digits.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int hi = HexDigitValue(digits[i]);
    const int lo = HexDigitValue(digits[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return bytes;
}

std::optional<uint16_t> TIntelHexImage::WordAt(uint32_t index) const {
  const uint32_t address = index * 2;
  // A byte missing from a half-present word reads as 0xFF: with only address 4 set to 0x28,
  // WordAt(2) gives 0xFF28.
  if (!Contains(address) && !Contains(address + 1)) return std::nullopt;
  return static_cast<uint16_t>(ByteAt(address) | (ByteAt(address + 1) << 8));
}

bool ParseIntelHex(std::string_view text, TIntelHexImage& image, std::string& error) {
  image.Bytes.clear();
  error.clear();
  const std::vector<std::string> lines = SplitLines(text);
  uint32_t base = 0;
  bool ended = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string line = Trim(lines[n]);
    const std::string where = "line " + std::to_string(n + 1) + ": ";
    if (line.empty()) continue;
    // Blank lines after the end-of-file record pass, because the empty check comes first.
    if (ended) {
      error = where + "a record follows the end-of-file record";
      return false;
    }
    if (line[0] != ':') {
      error = where + "a record must begin with ':'";
      return false;
    }
    const auto raw = HexDigitsToBytes(std::string_view(line).substr(1));
    if (!raw) {
      error = where + "a record must be an even number of hexadecimal digits";
      return false;
    }
    // Five bytes is the minimum: count, two address bytes, type and checksum.
    if (raw->size() < 5) {
      error = where + "the record is too short";
      return false;
    }
    const auto byteAt = [&](size_t i) { return static_cast<uint8_t>((*raw)[i]); };
    const size_t count = byteAt(0);
    if (raw->size() != count + 5) {
      error = where + "the byte count " + TwoDigits(static_cast<uint32_t>(count)) + " does not match the record's length";
      return false;
    }
    // The checksum is recomputed over everything but the last byte and compared with that byte.
    const uint8_t expected = IntelHexChecksum(std::string_view(*raw).substr(0, raw->size() - 1));
    if (byteAt(raw->size() - 1) != expected) {
      error = where + "checksum " + TwoDigits(byteAt(raw->size() - 1)) + " is wrong, expected " + TwoDigits(expected);
      return false;
    }
    const uint32_t address = (static_cast<uint32_t>(byteAt(1)) << 8) | byteAt(2);
    const uint8_t type = byteAt(3);
    const std::string_view data = std::string_view(*raw).substr(4, count);
    switch (type) {
      case ihData:
        // Data addresses wrap within the 64 KiB window above the base: at base 0x10000, two bytes
        // at 0xFFFF go to 0x1FFFF and 0x10000.
        for (size_t i = 0; i < data.size(); ++i)
          image.Bytes[base + ((address + static_cast<uint32_t>(i)) & 0xFFFF)] = static_cast<uint8_t>(data[i]);
        break;
      case ihEndOfFile:
        if (count != 0) {
          error = where + "the end-of-file record must hold no data";
          return false;
        }
        ended = true;
        break;
      case ihExtendedSegment:
      case ihExtendedLinear: {
        if (count != 2) {
          error = where + "an extended address record must hold 2 bytes";
          return false;
        }
        const uint32_t value = (static_cast<uint32_t>(static_cast<uint8_t>(data[0])) << 8) | static_cast<uint8_t>(data[1]);
        // An extended linear value of 0x0001 gives base 0x10000, and an extended segment value of
        // 0x1000 gives the same base.
        base = type == ihExtendedLinear ? value << 16 : value << 4;
        break;
      }
      case ihStartSegment:
      case ihStartLinear:
        if (count != 4) {
          error = where + "a start address record must hold 4 bytes";
          return false;
        }
        // Start address records are checked for size only; their contents are not kept.
        break;
      default:
        error = where + "unknown record type " + TwoDigits(type);
        return false;
    }
  }
  if (!ended) {
    error = "the end-of-file record is missing";
    return false;
  }
  return true;
}

bool LoadIntelHexFile(std::string_view path, TIntelHexImage& image, std::string& error) {
  image.Bytes.clear();
  std::string text;
  // A missing file and an unreadable one give the same message.
  if (!FileExists(path) || !ReadFileText(path, text)) {
    error = "cannot read " + std::string(path);
    return false;
  }
  return ParseIntelHex(text, image, error);
}

}  // namespace dedavi
