#pragma once
// The in-circuit debugger's device database in memory: one table per family, loaded from the
// family files in Defs (or rebuilt from description files), a device lookup that makes its
// family current, and the sizes and counts the debugger asks of the current device.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "icd/DeviceDatabaseEntry.h"

namespace dedavi {

class TDeviceDatabase {
 public:
  // Told the family being read and how many entries it has (0 when done).
  using TProgress = std::function<void(const std::string& family, size_t entries)>;

  // Empties every table and reads the families in order from `defsFolder`; a family whose file
  // gives nothing is rebuilt from `devFolder` (when given), and the first family that yields no
  // entry ends the loading. True when at least one family is loaded. A file that cannot be used
  // is reported through Problems() and treated as missing.
  bool Load(const std::string& defsFolder, const std::string& devFolder = {},
            const std::string& listFolder = {}, const TProgress& progress = {});
  // Families 0..LoadedFamilies()-1 are loaded.
  int LoadedFamilies() const { return loaded_; }
  const std::vector<ADEVchipData>& Table(int family) const { return tables_.at(family); }
  const std::vector<std::string>& Problems() const { return problems_; }

  // Family index of the first entry named `name` (a leading "DS" of the entry's name ignored),
  // or -1. Makes that family current; no match clears the current entry.
  int FindDevice(const std::string& name);
  void ClearCurrent();

  const ADEVchipData* Entry() const;
  uint32_t RamSize() const;
  uint32_t ProgramSize() const;
  uint32_t EepromSize() const;
  uint32_t NumBanks() const;
  uint32_t NumHWBP() const;
  uint32_t AccessSplit() const;
  int UnusedBankMaskTrailingZeros() const;
  uint32_t XYmemLow() const;
  uint32_t XYmemSize() const;

 private:
  std::array<std::vector<ADEVchipData>, kFamilyTables> tables_;
  int loaded_ = 0;
  int currentFamily_ = -1;
  std::vector<ADEVchipData> currentTable_;
  int currentEntry_ = -1;
  std::vector<std::string> problems_;
};

}  // namespace dedavi
