/*
 * Reads and writes the family file byte for byte. DecodeDefFile walks the bytes with TDefReader.
 * The reader keeps its first failure, and every read after that returns 0, so DecodeEntry can read
 * a whole entry in file order and check for failure only where a count must be trusted.
 * EncodeDefFile writes the same fields in the same order with the Put helpers. It refuses what
 * DecodeDefFile would refuse (no entries, empty texts, oversized blocks), so its output decodes
 * again. ReadDefFile and WriteDefFile only add the file access and put the path into the message.
 */
#include "icd/DefFile.h"

#include <cstdint>

#include "project/Paths.h"

namespace dedavi {
namespace {

constexpr uint32_t kSignature = 0x01000000;
// Size of one stored range block: kMaxBlockRanges+1 ranges of two 4-byte numbers, then a 4-byte
// count. Block() demands all of it before reading, so a cut-off block is reported as a block
// rather than as a short number.
constexpr size_t kRangeBlockSize = (kMaxBlockRanges + 1) * 8 + 4;
// Fewest bytes one register entry takes (its raw name plus a 4-byte address). It is used only to
// refuse a register count that the rest of the file cannot hold, before any resize.
constexpr size_t kSfrSize = 20;

class TDefReader {
 public:
  explicit TDefReader(std::string_view bytes) : bytes_(bytes) {}

  size_t Offset() const { return pos_; }
  size_t Left() const { return bytes_.size() - pos_; }
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  // Only the first failure is kept, with the offset at which it was found; Need() refuses every
  // read after it.
  void Fail(const std::string& what) {
    if (error_.empty()) error_ = what + " at offset " + std::to_string(pos_);
  }

  // Little-endian, so bytes 78 56 34 12 give 0x12345678. Returns 0 on failure, so a caller must
  // check Failed() before trusting a value.
  uint32_t U32() {
    if (!Need(4, "a 4-byte number")) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes_[pos_ + i]);
    pos_ += 4;
    return v;
  }
  uint16_t U16() {
    if (!Need(2, "a 2-byte number")) return 0;
    uint16_t v = static_cast<uint16_t>(static_cast<uint8_t>(bytes_[pos_]) |
                                       static_cast<uint8_t>(bytes_[pos_ + 1]) << 8);
    pos_ += 2;
    return v;
  }
  ADEVRange Range() {
    ADEVRange r;
    r.Low = U32();
    r.High = U32();
    return r;
  }
  // Stored as a 4-byte length n, n bytes of text and a zero byte; n must be at least 1 and leave
  // room for the zero. On a bad length the position goes back to the length itself, so the
  // message's offset points at it.
  std::string Text(const char* what) {
    const size_t at = pos_;
    const uint32_t n = U32();
    if (Failed()) return {};
    if (n == 0 || n > Left() || Left() - n < 1) {
      pos_ = at;
      Fail(std::string("a bad length of the ") + what);
      return {};
    }
    std::string s(bytes_.substr(pos_, n));
    pos_ += n;
    // Indexing is in range here because the length check left at least one byte after the text.
    if (bytes_[pos_] != 0) {
      Fail(std::string("the ") + what + " not ended by a zero byte");
      return {};
    }
    ++pos_;
    return s;
  }
  ADEVRangeBlock Block() {
    ADEVRangeBlock b;
    if (!Need(kRangeBlockSize, "a range block")) return b;
    for (ADEVRange& p : b.Pairs) p = Range();
    // Remember where the count starts, so that a count above the limit is reported at its own
    // offset.
    const size_t at = pos_;
    b.Count = U32();
    if (b.Count > kMaxBlockRanges) {
      pos_ = at;
      Fail("a range count of " + std::to_string(b.Count) + " (at most 128)");
    }
    return b;
  }
  void Raw(uint8_t* out, size_t n) {
    if (!Need(n, "a register name")) return;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(bytes_[pos_ + i]);
    pos_ += n;
  }

 private:
  bool Need(size_t n, const char* what) {
    if (Failed()) return false;
    if (Left() < n) {
      Fail(std::string("the file ends inside ") + what);
      return false;
    }
    return true;
  }

  std::string_view bytes_;
  size_t pos_ = 0;
  std::string error_;
};

// Fields are read in the order EncodeDefFile writes them. A failure in the fixed part only shows
// at the check after the group count, since the failed reads just returned 0.
bool DecodeEntry(TDefReader& in, ADEVchipData& e) {
  e.Family = in.Text("family text");
  e.Name = in.Text("device name");
  e.idMask = in.U32();
  e.id = in.U32();
  e.idVal = in.U32();
  e.NumHWBP = in.U32();
  e.NumBanks = in.U32();
  e.pgmmem = in.Range();
  e.cfgmem = in.Range();
  e.eedata = in.Range();
  e.XYmem = in.Range();
  e.UnusedBankMask = in.U16();
  e.AccessBankSplitOffset = in.U16();
  const uint32_t groups = in.U32();
  if (in.Failed()) return false;
  // The group count is checked before any block is read, because each block is read in full.
  if (groups > kMaxMirrorGroups) {
    in.Fail("a mirror group count of " + std::to_string(groups) + " (at most 128)");
    return false;
  }
  for (uint32_t g = 0; g < groups && !in.Failed(); ++g) e.MirrorRegs.push_back(in.Block());
  e.UnusedRegs = in.Block();
  const uint32_t sfrs = in.U32();
  if (in.Failed()) return false;
  // Each register needs kSfrSize bytes, so a count above what is left is refused before resize()
  // could allocate for it.
  if (sfrs > in.Left() / kSfrSize) {
    in.Fail("a register count of " + std::to_string(sfrs) + " that the file cannot hold");
    return false;
  }
  e.SFRRegs.resize(sfrs);
  for (ADEVSfr& r : e.SFRRegs) {
    in.Raw(r.RawName.data(), r.RawName.size());
    r.Address = in.U32();
  }
  return !in.Failed();
}

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void PutRange(std::string& out, const ADEVRange& r) {
  PutU32(out, r.Low);
  PutU32(out, r.High);
}
void PutText(std::string& out, const std::string& s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  out += s;
  out += '\0';
}
void PutBlock(std::string& out, const ADEVRangeBlock& b) {
  for (const ADEVRange& p : b.Pairs) PutRange(out, p);
  PutU32(out, b.Count);
}

}  // namespace

bool DecodeDefFile(std::string_view bytes, std::vector<ADEVchipData>& entries,
                   std::string& error) {
  entries.clear();
  TDefReader in(bytes);
  const uint32_t signature = in.U32();
  const uint32_t count = in.U32();
  if (in.Failed()) {
    error = "not a device database file: " + in.Error();
    return false;
  }
  if (signature != kSignature) {
    error = "not a device database file: the first four bytes are not 00 00 00 01";
    return false;
  }
  // The count is taken as signed: ff ff ff ff shows as -1 in the message. Zero is refused too.
  if (count == 0 || count > 0x7FFFFFFF) {
    error = "a device database file with an entry count of " +
            std::to_string(static_cast<int32_t>(count)) + " (must be positive)";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    ADEVchipData e;
    if (!DecodeEntry(in, e)) {
      error = "entry " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " +
              in.Error();
      entries.clear();
      return false;
    }
    entries.push_back(std::move(e));
  }
  // Trailing bytes are refused; together with the checks above, this keeps decoding and encoding
  // exact inverses.
  if (in.Left() != 0) {
    error = std::to_string(in.Left()) + " bytes after the last of " + std::to_string(count) +
            " entries";
    entries.clear();
    return false;
  }
  return true;
}

bool EncodeDefFile(const std::vector<ADEVchipData>& entries, std::string& bytes,
                   std::string& error) {
  bytes.clear();
  if (entries.empty()) {
    error = "a device database file needs at least one entry";
    return false;
  }
  PutU32(bytes, kSignature);
  PutU32(bytes, static_cast<uint32_t>(entries.size()));
  for (const ADEVchipData& e : entries) {
    // An empty text would be encoded with a zero length, which DecodeDefFile refuses.
    if (e.Family.empty() || e.Name.empty()) {
      error = "an entry without a family text or a name";
      return false;
    }
    // All blocks of the entry are checked before any of its bytes are written.
    bool blocksFit = e.UnusedRegs.Count <= kMaxBlockRanges;
    for (const ADEVRangeBlock& b : e.MirrorRegs) blocksFit = blocksFit && b.Count <= kMaxBlockRanges;
    if (!blocksFit || e.MirrorRegs.size() > kMaxMirrorGroups) {
      error = e.Name + ": more than 128 ranges in a block or more than 128 mirror groups";
      return false;
    }
    PutText(bytes, e.Family);
    PutText(bytes, e.Name);
    for (uint32_t v : {e.idMask, e.id, e.idVal, e.NumHWBP, e.NumBanks}) PutU32(bytes, v);
    for (const ADEVRange& r : {e.pgmmem, e.cfgmem, e.eedata, e.XYmem}) PutRange(bytes, r);
    PutU16(bytes, e.UnusedBankMask);
    PutU16(bytes, e.AccessBankSplitOffset);
    PutU32(bytes, static_cast<uint32_t>(e.MirrorRegs.size()));
    for (const ADEVRangeBlock& b : e.MirrorRegs) PutBlock(bytes, b);
    PutBlock(bytes, e.UnusedRegs);
    PutU32(bytes, static_cast<uint32_t>(e.SFRRegs.size()));
    for (const ADEVSfr& r : e.SFRRegs) {
      bytes.append(reinterpret_cast<const char*>(r.RawName.data()), r.RawName.size());
      PutU32(bytes, r.Address);
    }
  }
  return true;
}

bool ReadDefFile(const std::string& path, std::vector<ADEVchipData>& entries, std::string& error) {
  std::string bytes;
  if (!ReadFileText(path, bytes)) {
    entries.clear();
    error = "cannot read " + path;
    return false;
  }
  if (!DecodeDefFile(bytes, entries, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool WriteDefFile(const std::string& path, const std::vector<ADEVchipData>& entries,
                  std::string& error) {
  std::string bytes;
  // Nothing is written to the path when the entries cannot be encoded.
  if (!EncodeDefFile(entries, bytes, error)) return false;
  if (!WriteFileText(path, bytes)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace dedavi
