#pragma once
// The device database's family file (Defs/PIC-<family>.DEF): a little-endian header
// (00 00 00 01, entry count) and the entries in order. Decode and Encode are exact inverses: a
// file decoded and encoded again gives the same bytes.

#include <string>
#include <string_view>
#include <vector>

#include "icd/DeviceDatabaseEntry.h"

namespace dedavi {

// False with a message naming the fault and its offset for anything that is not a whole family
// file; `entries` is then empty.
bool DecodeDefFile(std::string_view bytes, std::vector<ADEVchipData>& entries, std::string& error);

// False with a message when an entry cannot be written in this format (no entries, an empty
// text, too many ranges or mirror groups).
bool EncodeDefFile(const std::vector<ADEVchipData>& entries, std::string& bytes,
                   std::string& error);

bool ReadDefFile(const std::string& path, std::vector<ADEVchipData>& entries, std::string& error);
bool WriteDefFile(const std::string& path, const std::vector<ADEVchipData>& entries,
                  std::string& error);

}  // namespace dedavi
