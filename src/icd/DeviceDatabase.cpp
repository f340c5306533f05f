/*
 * Holds the loaded family tables and the device chosen by FindDevice. Load fills the tables in
 * family order, and falls back to importing description files when a family file gives nothing.
 * FindDevice copies the matching family's table into currentTable_ and records the entry's index.
 * Every size and count getter reads that entry through Entry() and returns a default when no
 * device is current.
 */
#include "icd/DeviceDatabase.h"

#include "icd/DefFile.h"
#include "icd/DevFileImporter.h"
#include "project/Paths.h"

namespace dedavi {
namespace {

// Inclusive size, so 0x0000-0x7FFF gives 0x8000. A region whose Low is equal to or above its High
// counts as empty.
uint32_t RegionSize(const ADEVRange& r) { return r.Low < r.High ? r.High - r.Low + 1 : 0; }

}  // namespace

bool TDeviceDatabase::Load(const std::string& defsFolder, const std::string& devFolder,
                           const std::string& listFolder, const TProgress& progress) {
  for (auto& t : tables_) t.clear();
  problems_.clear();
  ClearCurrent();
  loaded_ = 0;
  for (int family = 0; family < kKnownFamilies; ++family) {
    const TDeviceFamily& f = kDeviceFamilies[family];
    const std::string path = IncludeTrailingSlash(defsFolder) + f.File;
    std::vector<ADEVchipData> entries;
    std::string error;
    if (FileExists(path)) {
      if (!ReadDefFile(path, entries, error)) problems_.push_back(error);
      else if (progress) progress(f.Text, entries.size());
    }
    // A missing file, a file that fails to decode and an empty file all lead to the import.
    if (entries.empty()) {
      TDevImportResult imported = ImportDevFamily(family, devFolder, defsFolder, listFolder);
      for (std::string& p : imported.Problems) problems_.push_back(std::move(p));
      entries = std::move(imported.Entries);
    }
    // Stopping at the first empty family keeps the loaded families contiguous from 0, which
    // LoadedFamilies() relies on.
    if (entries.empty()) break;
    tables_[family] = std::move(entries);
    loaded_ = family + 1;
  }
  if (progress) progress(std::string(), 0);
  return loaded_ > 0;
}

int TDeviceDatabase::FindDevice(const std::string& name) {
  for (int family = 0; family < loaded_; ++family) {
    const std::vector<ADEVchipData>& table = tables_[family];
    for (size_t i = 0; i < table.size(); ++i) {
      std::string_view entryName = table[i].Name;
      // An entry named DSPIC30F2010 thus matches PIC30F2010.
      if (entryName.starts_with("DS")) entryName.remove_prefix(2);
      if (entryName != name) continue;
      currentFamily_ = family;
      // A copy, so the pointer from Entry() points into currentTable_, not into tables_.
      currentTable_ = table;
      currentEntry_ = static_cast<int>(i);
      return family;
    }
  }
  currentEntry_ = -1;
  return -1;
}

void TDeviceDatabase::ClearCurrent() { currentEntry_ = -1; }

const ADEVchipData* TDeviceDatabase::Entry() const {
  return currentEntry_ < 0 ? nullptr : &currentTable_[currentEntry_];
}

uint32_t TDeviceDatabase::RamSize() const {
  const ADEVchipData* e = Entry();
  if (!e) return 0;
  if (currentFamily_ == 0) return 512;
  // Families 1 and 7 use the bank count less the trailing zeros of the unused-bank mask, at 256
  // bytes per bank. NumBanks 16 with mask 0x0030 gives (16-4)*256 = 3072.
  if (currentFamily_ == 1 || currentFamily_ == 7) {
    // A mask with more trailing zeros than banks would give a size below zero.
    const int64_t banks = int64_t(e->NumBanks) - TrailingZeros(e->UnusedBankMask);
    return banks > 0 ? static_cast<uint32_t>(banks * 256) : 0;
  }
  return RegionSize(e->XYmem);
}

uint32_t TDeviceDatabase::ProgramSize() const { return Entry() ? RegionSize(Entry()->pgmmem) : 0; }
uint32_t TDeviceDatabase::EepromSize() const { return Entry() ? RegionSize(Entry()->eedata) : 0; }
uint32_t TDeviceDatabase::NumBanks() const { return Entry() ? Entry()->NumBanks : 0; }
uint32_t TDeviceDatabase::NumHWBP() const { return Entry() ? Entry()->NumHWBP : 0; }
uint32_t TDeviceDatabase::AccessSplit() const {
  // 128 when no device is current.
  return Entry() ? Entry()->AccessBankSplitOffset : 128;
}
int TDeviceDatabase::UnusedBankMaskTrailingZeros() const {
  return Entry() ? TrailingZeros(Entry()->UnusedBankMask) : 0;
}
uint32_t TDeviceDatabase::XYmemLow() const { return Entry() ? Entry()->XYmem.Low : 0; }
uint32_t TDeviceDatabase::XYmemSize() const { return Entry() ? RegionSize(Entry()->XYmem) : 0; }

}  // namespace dedavi
