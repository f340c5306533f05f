#pragma once
// A readable listing of unit records, for diagnostics and test failure messages: one line per
// record with its index, its kind and the fields that are set.

#include <cstdio>
#include <string>

#include "compiler/TVLFile.h"
#include "compiler/TVLRecordKinds.h"

namespace dedavi {

// `text` quoted, with bytes outside printable ASCII as \xHH (upper-case hex).
inline std::string QuotedRecordText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out + "\"";
}

inline std::string DumpRecord(const TTVLStructure& r) {
  const std::string_view name = RecordKindName(r.Kind());
  std::string line = name.empty() ? "kind " + std::to_string(r.Kind()) : std::string(name);
  for (size_t i = 1; i < r.Ints.size(); ++i)
    if (r.Ints[i] != 0) line += " I" + std::to_string(i) + "=" + std::to_string(r.Ints[i]);
  for (size_t i = 0; i < r.Strs.size(); ++i)
    if (!r.Strs[i].empty()) line += " S" + std::to_string(i) + "=" + QuotedRecordText(r.Strs[i]);
  return line;
}

inline std::string DumpRecords(const TNewTVLFile& file) {
  std::string out;
  size_t index = 0;
  for (const TTVLStructure& r : file) out += std::to_string(index++) + " " + DumpRecord(r) + "\n";
  return out;
}

}  // namespace dedavi
