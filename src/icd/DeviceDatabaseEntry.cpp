/*
 * Small helpers for entry data. Range blocks keep a base in Pairs[0] and the added ranges after
 * it, and register names are stored as a length byte plus up to 15 characters. The family name
 * test and the id derivation here are used by the importer.
 */
#include "icd/DeviceDatabaseEntry.h"

#include <algorithm>
#include <bit>

namespace dedavi {

bool ADEVRangeBlock::Add(ADEVRange range) {
  if (Count >= kMaxBlockRanges) return false;
  // Added ranges fill Pairs[1] to Pairs[kMaxBlockRanges]; once the block is full, Add returns
  // false and changes nothing.
  Pairs[++Count] = range;
  return true;
}

std::string ADEVSfr::Name() const {
  // The length byte is capped at 15, so a bad byte read from a file cannot run past the name.
  const size_t n = std::min<size_t>(RawName[0], 15);
  return std::string(reinterpret_cast<const char*>(RawName.data() + 1), n);
}

void ADEVSfr::SetName(std::string_view name) {
  // Zeroing first keeps the unused name bytes zero in the encoded file.
  RawName.fill(0);
  const size_t n = std::min<size_t>(name.size(), 15);
  RawName[0] = static_cast<uint8_t>(n);
  std::copy_n(name.begin(), n, RawName.begin() + 1);
}

bool PassesFamilyNameTest(int family, std::string_view name) {
  static const char* const kAllowed[kKnownFamilies] = {
      "0123456789ACFIP", "0123456789ACFIP", "0123456789ABCFGIJP", "0123456789CGHIJMP",
      "0123456789CDFGIJMPS", "0123456789CDFIPS", "0123456789CDFIPS", "0123456789CFIJP"};
  if (family < 0 || family >= kKnownFamilies || name.empty()) return false;
  // Example: "PIC18F4550" uses only characters from family 1's set, so it passes for family 1.
  if (name.find_first_not_of(kAllowed[family]) != std::string_view::npos) return false;
  // The three switch-mode power parts of the 30F line have a family of their own.
  const bool smps = name == "DSPIC30F1010" || name == "DSPIC30F2020" || name == "DSPIC30F2023";
  if (family == 5) return !smps;
  if (family == 6) return smps;
  if (family == 7) return name.find('J') != std::string_view::npos;
  return true;
}

// 0 gives 0 rather than 32.
int TrailingZeros(uint32_t value) { return value == 0 ? 0 : std::countr_zero(value); }

uint32_t DeriveDeviceId(int family, uint32_t idMask, uint32_t idVal) {
  if (idMask == 0) return 0;
  const int s = TrailingZeros(idMask);
  // Example: idMask 0x3FE0 with idVal 0x1220 shifts by 5. Families 0, 1 and 7 give 0x01FF0091, the
  // shifted mask above and the shifted masked value below; other families give 0x91.
  if (family == 0 || family == 1 || family == 7)
    return ((idMask >> s) << 16) | (((idMask & idVal) >> s) & 0xFFFF);
  return (idMask & idVal) >> s;
}

}  // namespace dedavi
