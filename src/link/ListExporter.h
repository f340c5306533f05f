#pragma once
// Writes the assembly file (.asm) with its code-address line map (.dlt) and the listing (.lst)
// from the completed debug information.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "project/ProjectInfo.h"

namespace dedavi {

class TListExporter {
 public:
  std::string DbgPath;
  const TProjectInfo* Project = nullptr;  // finds the source files; may be null
  bool AsmEnabled = true;
  bool ListingEnabled = true;
  bool SourceLines = false;
  std::vector<std::pair<int32_t, int32_t>> AddressMap;  // code address, zero-based .asm line
  // The time stamp of the header; the current local time when empty.
  std::string DateTimeText;

  // Writes the files beside `listingPath` (the project's .lst path). 0 on success, 1 when the
  // .dbg file is missing or unreadable or a file cannot be written.
  int Export(const std::string& listingPath);

  // The .asm text as the last Export built it, one entry per line.
  const std::vector<std::string>& AsmLines() const { return Asm; }

  static constexpr const char* kInfoPage = "https://dedavi.org";

 private:
  std::vector<std::string> Asm;
};

// The .dlt image of an address map: little-endian 32-bit pairs; an empty map is eight zero bytes.
std::string EncodeAddressMap(const std::vector<std::pair<int32_t, int32_t>>& map);
// The map back from a .dlt image; false when its length is not a whole number of pairs.
bool DecodeAddressMap(std::string_view data, std::vector<std::pair<int32_t, int32_t>>& map);

}  // namespace dedavi
