#pragma once
// One device of the in-circuit debugger's device database, in the layout of the family files
// (Defs/PIC-<family>.DEF): the facts a debugger needs that our definitions do not carry in this
// form (hardware breakpoints, regions, unimplemented and mirrored data addresses).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dedavi {

// The most ranges one range block holds, and the most mirror groups one device has.
inline constexpr int kMaxBlockRanges = 128;
inline constexpr int kMaxMirrorGroups = 128;

struct ADEVRange {
  uint32_t Low = 0;
  uint32_t High = 0;
  bool operator==(const ADEVRange&) const = default;
};

// Pair 0 is the base range, pairs 1..Count the ranges in use. Pairs past Count are kept as read,
// so that a file written by anyone goes back out byte for byte.
struct ADEVRangeBlock {
  std::array<ADEVRange, kMaxBlockRanges + 1> Pairs{};
  uint32_t Count = 0;

  ADEVRange& Base() { return Pairs[0]; }
  const ADEVRange& Base() const { return Pairs[0]; }
  // False when the block is full.
  bool Add(ADEVRange range);
  bool operator==(const ADEVRangeBlock&) const = default;
};

// A special-function register: the name as a length byte and up to 15 characters, the bytes
// after the name kept as read.
struct ADEVSfr {
  std::array<uint8_t, 16> RawName{};
  uint32_t Address = 0;

  std::string Name() const;
  // Cuts the name to 15 characters and zeroes the rest.
  void SetName(std::string_view name);
  bool operator==(const ADEVSfr&) const = default;
};

struct ADEVchipData {
  std::string Family;
  std::string Name;
  uint32_t idMask = 0;
  uint32_t id = 0;
  uint32_t idVal = 0;
  uint32_t NumHWBP = 0;
  uint32_t NumBanks = 0;
  ADEVRange pgmmem, cfgmem, eedata, XYmem;
  uint16_t UnusedBankMask = 0xFFFF;
  uint16_t AccessBankSplitOffset = 0x80;
  std::vector<ADEVRangeBlock> MirrorRegs;
  ADEVRangeBlock UnusedRegs;
  std::vector<ADEVSfr> SFRRegs;

  bool operator==(const ADEVchipData&) const = default;
};

// The family tables: index, family text, file name and the pattern of description files that
// rebuild it.
struct TDeviceFamily {
  int Index;
  const char* Text;
  const char* File;
  const char* ImportPattern;
};
inline constexpr int kFamilyTables = 16;
inline constexpr int kKnownFamilies = 8;
inline constexpr TDeviceFamily kDeviceFamilies[kKnownFamilies] = {
    {0, "16F", "PIC-16F.DEF", "*16F*.DEV"},       {1, "18F", "PIC-18F.DEF", "*18F*.DEV"},
    {2, "24FJ", "PIC-24FJ.DEF", "*24FJ*.DEV"},    {3, "24HJ", "PIC-24HJ.DEF", "*24HJ*.DEV"},
    {4, "33FJ", "PIC-33FJ.DEF", "*33FJ*.DEV"},    {5, "30F", "PIC-30F.DEF", "*30F*.DEV"},
    {6, "30F-SMPS", "PIC-30F-SMPS.DEF", "*30F*.DEV"}, {7, "18FJ", "PIC-18FJ.DEF", "*18F*.DEV"},
};

// Whether a device name (upper case, no extension) belongs to the family of that index.
bool PassesFamilyNameTest(int family, std::string_view name);

// Number of trailing zero bits; 0 for 0.
int TrailingZeros(uint32_t value);

// The identification word a family compares against, from idMask and idVal.
uint32_t DeriveDeviceId(int family, uint32_t idMask, uint32_t idVal);

}  // namespace dedavi
