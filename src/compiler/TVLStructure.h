#pragma once
// One record of a compiled unit: a tag, seven integers and seven 8-bit strings. Ints[0] is the
// record kind (TVLRecordKinds.h); what the other fields mean depends on it, and a field a kind
// does not use stays 0 or empty.

#include <array>
#include <cstdint>
#include <string>

namespace dedavi {

struct TTVLStructure {
  // Written in front of the integers but read by nobody: records made in memory, and records
  // read back from a file, carry 0.
  int32_t Tag = 0;
  std::array<int32_t, 7> Ints{};
  std::array<std::string, 7> Strs;

  TTVLStructure() = default;
  explicit TTVLStructure(int32_t kind) { Ints[0] = kind; }

  int32_t Kind() const { return Ints[0]; }

  // Copies the contents of another record; the tag stays.
  void Assign(const TTVLStructure& other) {
    Ints = other.Ints;
    Strs = other.Strs;
  }

  bool SameContents(const TTVLStructure& other) const {
    return Ints == other.Ints && Strs == other.Strs;
  }
};

}  // namespace dedavi
