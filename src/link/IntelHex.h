#pragma once
// Intel HEX text: building records for the writers, and reading a whole file back into a sparse
// byte image for the simulators, the in-circuit debugger and the tests.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dedavi {

enum TIntelHexRecordType : uint8_t {
  ihData = 0,
  ihEndOfFile = 1,
  ihExtendedSegment = 2,  // upper address bits 4..19 of the segment base
  ihStartSegment = 3,
  ihExtendedLinear = 4,   // upper 16 bits of the address
  ihStartLinear = 5,
};

// Two's complement of the byte sum, as the record's last byte.
uint8_t IntelHexChecksum(std::string_view bytes);

// One record line without line break: ":" + count + address + type + data + checksum, upper case.
// `bytes` holds the raw data bytes.
std::string IntelHexRecord(uint16_t address, uint8_t type, std::string_view bytes);

// The data bytes of a hexadecimal digit string ("3F28" gives 0x3F, 0x28); nullopt for an odd
// length or a character that is no hexadecimal digit.
std::optional<std::string> HexDigitsToBytes(std::string_view digits);

// A file's contents by absolute byte address.
struct TIntelHexImage {
  std::map<uint32_t, uint8_t> Bytes;

  bool Contains(uint32_t address) const { return Bytes.count(address) != 0; }
  uint8_t ByteAt(uint32_t address, uint8_t absent = 0xFF) const {
    auto it = Bytes.find(address);
    return it == Bytes.end() ? absent : it->second;
  }
  // The little-endian word at byte address 2 * index, or nullopt when neither byte was given.
  std::optional<uint16_t> WordAt(uint32_t index) const;
  bool Empty() const { return Bytes.empty(); }
};

// Parses the text of a HEX file. Blank lines and CR LF or LF line breaks are accepted; a missing
// end-of-file record, records after it, bad digits, a wrong count or checksum and unknown
// record types are errors. On failure `error` says what and on which line ("line 3: ...") and
// the image holds the lines read before it.
bool ParseIntelHex(std::string_view text, TIntelHexImage& image, std::string& error);

// Reads and parses a HEX file; a missing or unreadable file is an error too.
bool LoadIntelHexFile(std::string_view path, TIntelHexImage& image, std::string& error);

}  // namespace dedavi
