#pragma once
// The record container of compiled units, library units and the linked debug information, and
// its file encoding:
//
//   "TVX"                                    three bytes, no version, no record count
//   per record: Tag, Ints[0..6]              little-endian 32-bit two's complement
//               Strs[0..6]                   each a 32-bit length n, then n bytes
//   -1                                       terminator
//
// The code generators fill the container and the front end adds its symbol records; the linker,
// the output writers and the debuggers read it. It lives with the code generators, the lowest
// library that writes it, and is header-only.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "compiler/TVLStructure.h"
#include "project/Paths.h"

namespace dedavi {

class TNewTVLFile {
  using Storage = std::vector<std::unique_ptr<TTVLStructure>>;

  template <typename Base, typename Record>
  class Iter {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = TTVLStructure;
    using difference_type = std::ptrdiff_t;
    using pointer = Record*;
    using reference = Record&;
    Iter() = default;
    explicit Iter(Base it) : It(it) {}
    reference operator*() const { return **It; }
    pointer operator->() const { return It->get(); }
    Iter& operator++() { ++It; return *this; }
    Iter operator++(int) { Iter r = *this; ++It; return r; }
    Iter& operator--() { --It; return *this; }
    difference_type operator-(const Iter& o) const { return It - o.It; }
    bool operator==(const Iter& o) const { return It == o.It; }

   private:
    Base It{};
  };

 public:
  using iterator = Iter<Storage::iterator, TTVLStructure>;
  using const_iterator = Iter<Storage::const_iterator, const TTVLStructure>;
  static constexpr size_t npos = static_cast<size_t>(-1);

  // The path the list was noted to come from; the linker compares it to skip reloading a unit.
  std::string FileName;

  TNewTVLFile() = default;
  TNewTVLFile(const TNewTVLFile&) = delete;
  TNewTVLFile& operator=(const TNewTVLFile&) = delete;
  TNewTVLFile(TNewTVLFile&&) = default;
  TNewTVLFile& operator=(TNewTVLFile&&) = default;
  ~TNewTVLFile() { Clear(); }

  size_t Count() const { return Records.size(); }
  bool Empty() const { return Records.empty(); }
  TTVLStructure& operator[](size_t index) { return *Records.at(index); }
  const TTVLStructure& operator[](size_t index) const { return *Records.at(index); }
  TTVLStructure& Last() { return *Records.back(); }
  const TTVLStructure& Last() const { return *Records.back(); }

  iterator begin() { return iterator(Records.begin()); }
  iterator end() { return iterator(Records.end()); }
  const_iterator begin() const { return const_iterator(Records.begin()); }
  const_iterator end() const { return const_iterator(Records.end()); }

  // Appends a new record of the given kind and returns it; the list owns it.
  TTVLStructure& Add(int32_t kind) { return Add(std::make_unique<TTVLStructure>(kind)); }
  TTVLStructure& Add(std::unique_ptr<TTVLStructure> record) {
    Records.push_back(std::move(record));
    return *Records.back();
  }
  TTVLStructure& Insert(size_t index, int32_t kind) {
    return Insert(index, std::make_unique<TTVLStructure>(kind));
  }
  TTVLStructure& Insert(size_t index, std::unique_ptr<TTVLStructure> record) {
    if (index > Records.size()) index = Records.size();
    return **Records.insert(Records.begin() + static_cast<std::ptrdiff_t>(index), std::move(record));
  }
  // Moves every record of other to the end of this list, keeping their order; other is left empty.
  void AppendRecordsOf(TNewTVLFile& other) {
    if (&other == this) return;
    Records.reserve(Records.size() + other.Records.size());
    for (auto& record : other.Records) Records.push_back(std::move(record));
    other.Records.clear();
  }
  // Takes a record out of the list; the caller now owns it.
  std::unique_ptr<TTVLStructure> Extract(size_t index) {
    auto record = std::move(Records.at(index));
    Records.erase(Records.begin() + static_cast<std::ptrdiff_t>(index));
    return record;
  }
  void Delete(size_t index) { Extract(index); }

  // Frees every record, last to first.
  void Clear() {
    while (!Records.empty()) Records.pop_back();
  }

  // Moves records [first, first + count) to the front, keeping their order.
  void MoveToFront(size_t first, size_t count) {
    if (first >= Records.size() || count == 0) return;
    if (count > Records.size() - first) count = Records.size() - first;
    auto b = Records.begin();
    std::rotate(b, b + static_cast<std::ptrdiff_t>(first), b + static_cast<std::ptrdiff_t>(first + count));
  }

  // Index of the first record of `kind` at or after `from`; npos when there is none.
  size_t Find(int32_t kind, size_t from = 0) const {
    for (size_t i = from; i < Records.size(); ++i)
      if (Records[i]->Kind() == kind) return i;
    return npos;
  }

  // Why the last LoadFromFile or Decode failed; empty after a success.
  const std::string& LastError() const { return Error; }

  // The file image of the list.
  std::string Encode() const {
    std::string out = "TVX";
    for (const auto& r : Records) {
      PutInt(out, r->Tag);
      for (int32_t v : r->Ints) PutInt(out, v);
      for (const std::string& s : r->Strs) {
        PutInt(out, static_cast<int32_t>(s.size()));
        out += s;
      }
    }
    PutInt(out, -1);
    return out;
  }

  // Replaces the contents with the records of a file image. A well-formed image is the magic,
  // whole records and the terminator, and nothing after it. Anything else fails with a reason in
  // LastError; the records decoded before the fault stay in the list. Never reads outside `data`.
  bool Decode(std::string_view data) {
    Clear();
    Error.clear();
    if (data.size() < 3 || data.substr(0, 3) != "TVX") return Fail("not a compiled unit (no \"TVX\" at the start)");
    Reader in{data, 3};
    for (;;) {
      const size_t recordStart = in.Pos;
      int32_t tag = 0;
      if (!in.Int(tag)) return Fail(in.AtEnd() ? "the terminator is missing" : "a record is cut off", recordStart);
      if (tag == -1 && in.AtEnd()) return true;
      auto record = std::make_unique<TTVLStructure>();
      for (int32_t& v : record->Ints)
        if (!in.Int(v)) return Fail("a record is cut off", recordStart);
      for (std::string& s : record->Strs) {
        int32_t length = 0;
        if (!in.Int(length)) return Fail("a record is cut off", recordStart);
        if (length < 0) return Fail("a string has a negative length", recordStart);
        if (!in.Bytes(static_cast<size_t>(length), s)) return Fail("a string runs past the end of the file", recordStart);
      }
      Records.push_back(std::move(record));
    }
  }

  // 0 on success, 1 on failure. A missing file leaves the list as it was; any other failure
  // leaves the records read before the fault, and LastError says what was wrong.
  int LoadFromFile(std::string_view path) {
    Error.clear();
    if (!FileExists(path)) {
      Error = "file not found";
      return 1;
    }
    Clear();
    std::string data;
    if (!ReadFileText(path, data)) {
      Error = "the file cannot be read";
      return 1;
    }
    return Decode(data) ? 0 : 1;
  }

  // 0 on success, 1 on failure. The image is written beside the target and then renamed over it,
  // so a failed save leaves the previous file intact. An existing file (or folder) whose name
  // differs only in case is used.
  int SaveToFile(std::string_view path) const {
    for (const auto& r : Records)
      for (const std::string& s : r->Strs)
        if (s.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return 1;
    std::string target = ResolvePath(path);
    if (target.empty()) {  // a new file: its folder may still be spelt in another case
      const std::string local = ToLocalPath(path);
      const std::string dir = ExtractFileDir(local);
      const std::string resolvedDir = dir.empty() ? std::string() : ResolvePath(dir);
      target = resolvedDir.empty() ? local : IncludeTrailingSlash(resolvedDir) + ExtractFileName(local);
    }
    const std::string temp = PrivateTempName(target);
    if (!WriteFileText(temp, Encode())) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return 1;
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
      std::filesystem::remove(temp, ec);
      return 1;
    }
    return 0;
  }

 private:
  struct Reader {
    std::string_view Data;
    size_t Pos;
    bool AtEnd() const { return Pos == Data.size(); }
    bool Int(int32_t& v) {
      if (Data.size() - Pos < 4) return false;
      uint32_t u = 0;
      for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<uint8_t>(Data[Pos + static_cast<size_t>(i)]);
      v = static_cast<int32_t>(u);
      Pos += 4;
      return true;
    }
    bool Bytes(size_t n, std::string& s) {
      if (Data.size() - Pos < n) return false;
      s.assign(Data.substr(Pos, n));
      Pos += n;
      return true;
    }
  };

  static void PutInt(std::string& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
  }

  bool Fail(std::string reason, size_t offset = npos) {
    Error = std::move(reason);
    if (offset != npos) Error += " (record " + std::to_string(Records.size()) + " at byte " + std::to_string(offset) + ")";
    return false;
  }

  Storage Records;
  std::string Error;
};

}  // namespace dedavi
