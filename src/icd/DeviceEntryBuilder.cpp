/*
 * Turns one gputils device's header and linker-script text into a device database entry, and
 * merges such entries into the 16F and 18F family files. BuildDeviceEntry picks the family, builds
 * the memory layout with the PIC18 or the 14-bit builder, then fills the memory regions, the PIC18
 * bank facts, the mirror groups, the unimplemented ranges and the register list.
 * WriteDeviceFamilies reads each named device's two files, builds its entry, and writes only the
 * family files that gained an entry. Ranges the format cannot hold are left out with a note
 * instead of failing the entry.
 */
#include "icd/DeviceEntryBuilder.h"

#include <algorithm>

#include "icd/DefFile.h"
#include "link/DeviceLayout.h"
#include "project/Paths.h"

namespace dedavi {
namespace {

// Gives the empty pair {0,0} for a negative start or a reversed range. A device without EEPROM
// (first -1) or with a program size of 0 (Region(0, -1)) therefore comes out empty.
ADEVRange Region(int32_t first, int32_t last) {
  if (first < 0 || last < first) return {};
  return {static_cast<uint32_t>(first), static_cast<uint32_t>(last)};
}

// Every group: a range of the lowest bank and where it reappears in the other banks.
std::vector<ADEVRangeBlock> MirrorGroups(const TDeviceLayout& layout, int32_t bankSize,
                                         std::vector<std::string>& notes) {
  std::vector<ADEVRangeBlock> groups;
  for (const TMappedMemory& m : layout.Mirrors) {
    const ADEVRange base{static_cast<uint32_t>(m.First), static_cast<uint32_t>(m.Last)};
    // Mirrors with the same base range share one group. A base not seen before opens a new group,
    // up to kMaxMirrorGroups; past that limit its mirrors are noted and skipped.
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const ADEVRangeBlock& g) { return g.Base() == base; });
    if (group == groups.end()) {
      if (groups.size() >= kMaxMirrorGroups) {
        notes.push_back("more than 128 mirror groups: " + Hex(m.First, 3) + " left out");
        continue;
      }
      groups.emplace_back().Base() = base;
      group = groups.end() - 1;
    }
    // Same offset within the mirror's bank: 0x81 of bank 1 shows at 0x181 in bank 3.
    const uint32_t size = static_cast<uint32_t>(bankSize);
    const uint32_t bankStart = static_cast<uint32_t>(m.Bank) * size;
    // Both ends are taken modulo the bank size on their own, so base 0x70..0x7F seen in bank 2 of
    // 128-byte banks becomes 0x170..0x17F.
    const ADEVRange mirror{bankStart + base.Low % size, bankStart + base.High % size};
    // A full group drops only this mirror. Mirrors of other groups are still placed.
    if (!group->Add(mirror))
      notes.push_back("more than 128 mirrors of " + Hex(m.First, 3) + ": bank " +
                      std::to_string(m.Bank) + " left out");
  }
  return groups;
}

}  // namespace

int DatabaseFamilyOf(const TGpasmProcessor& device) {
  if (device.Class == "PIC14") return 0;
  // The PIC18 J parts belong to a family of their own, with its own driver.
  if (device.Class == "PIC16E" && DatabaseName(device).find('J') == std::string::npos) return 1;
  return -1;
}

std::string DatabaseName(const TGpasmProcessor& device) { return "PIC" + device.ShortName(); }

bool BuildDeviceEntry(const TGpasmProcessor& device, std::string_view headerText,
                      std::string_view linkerText, ADEVchipData& entry,
                      std::vector<std::string>& notes, std::string& error) {
  const int family = DatabaseFamilyOf(device);
  if (family < 0) {
    error = DatabaseName(device) + " belongs to no family of the device database";
    return false;
  }
  const bool pic18 = family == 1;
  TDeviceHeader header = ParseDeviceHeader(headerText);
  TDeviceLayout layout;
  const std::vector<TLinkerBlock> blocks = ParseLinkerScript(linkerText);
  if (!(pic18 ? BuildDeviceLayout18(device, header, blocks, layout, notes, error)
              : BuildDeviceLayout(device, header, blocks, layout, notes, error))) {
    // The layout builder's message gets the device name in front, so a caller handling many
    // devices can tell which one failed.
    error = DatabaseName(device) + ": " + error;
    return false;
  }

  // Starting from a default entry keeps UnusedBankMask at 0xFFFF and AccessBankSplitOffset at 0x80
  // unless the PIC18 branch sets them.
  entry = ADEVchipData();
  entry.Family = kDeviceFamilies[family].Text;
  entry.Name = DatabaseName(device);
  // gputils knows where the device-identification word lies but not its value, so the entry
  // carries no id and the debugger cannot mistake a chip for this one.
  entry.NumHWBP = pic18 ? kHardwareBreakpoints18F : kHardwareBreakpoints16F;
  entry.NumBanks = static_cast<uint32_t>(layout.Banks.size());
  entry.pgmmem = Region(0, device.ProgramSize - 1);
  int32_t configFirst = device.ConfigFirst, configLast = device.ConfigLast;
  // When the device gives no configuration range, the range runs from the lowest to the highest
  // configuration word address. With no words, configFirst stays negative and Region returns an
  // empty range.
  if (configFirst < 0)
    for (const TGpasmConfigWord& w : device.ConfigWords) {
      configFirst = configFirst < 0 ? w.Address : std::min(configFirst, w.Address);
      configLast = std::max(configLast, w.Address);
    }
  entry.cfgmem = Region(configFirst, configLast);
  entry.eedata = Region(device.EepromFirst, device.EepromLast);

  if (pic18) {
    entry.AccessBankSplitOffset = static_cast<uint16_t>(layout.AccessLow.Last + 1);
    // The RAM size the debugger works out is (banks - trailing zeros of the mask) * 256: the
    // mask's zeros stand for the banks above the last one with general-purpose RAM.
    int32_t lastRam = -1;
    for (const TRange& r : layout.Ram) lastRam = std::max(lastRam, r.Last);
    // Example: 16 banks with the last RAM at 0x5FF gives 0x5FF/256 + 1 = 6 used banks and 10
    // unused. The mask becomes 0xFC00, and the debugger gets (16 - 10) * 256 = 0x600 bytes.
    const int unused = static_cast<int>(entry.NumBanks) - (lastRam / 256 + 1);
    // Outside 1..15 the mask stays 0xFFFF, because either no bank is unused or the shift would
    // clear the whole 16-bit mask.
    if (unused > 0 && unused < 16) entry.UnusedBankMask = static_cast<uint16_t>(0xFFFF << unused);
  }

  const int32_t bankSize = device.BankSize > 0 ? device.BankSize : (pic18 ? 256 : 128);
  entry.MirrorRegs = MirrorGroups(layout, bankSize, notes);
  // Ranges are added in layout order. The first one that does not fit ends the loop, so a single
  // note covers it and every range after it.
  for (const TRange& r : layout.BadRam)
    if (!entry.UnusedRegs.Add(Region(r.First, r.Last))) {
      notes.push_back("more than 128 unimplemented ranges: " + Hex(r.First, 3) + " left out");
      break;
    }
  // Each header register becomes one entry, in header order, and SetName cuts longer names to 15
  // characters.
  for (const THeaderSymbol& r : header.Registers) {
    ADEVSfr sfr;
    sfr.SetName(r.Name);
    sfr.Address = static_cast<uint32_t>(r.Value);
    entry.SFRRegs.push_back(sfr);
  }
  return true;
}

bool WriteDeviceFamilies(const TDeviceImporter& importer, const TGputilsLocation& where,
                         const std::vector<std::string>& devices, const std::string& folder,
                         bool replace, std::vector<std::string>& problems, std::string& error) {
  // Indexed by DatabaseFamilyOf, which can only be 0 or 1 once the skip below has run.
  std::vector<ADEVchipData> tables[2];
  bool touched[2] = {false, false};
  for (const std::string& name : devices) {
    const TGpasmProcessor* device = importer.Find(name);
    if (!device || DatabaseFamilyOf(*device) < 0) continue;
    std::string headerText, linkerText, why;
    const std::string headerPath = IncludeTrailingSlash(where.HeaderDir) + device->HeaderFile;
    const std::string linkerPath = IncludeTrailingSlash(where.LinkerDir) + device->LinkerScript;
    if (!ReadFileText(headerPath, headerText) || !ReadFileText(linkerPath, linkerText)) {
      problems.push_back("cannot read the facts of " + name + " for the device database");
      continue;
    }
    ADEVchipData entry;
    std::vector<std::string> notes;
    if (!BuildDeviceEntry(*device, headerText, linkerText, entry, notes, why)) {
      problems.push_back(why);
      continue;
    }
    const int family = DatabaseFamilyOf(*device);
    touched[family] = true;
    tables[family].push_back(std::move(entry));
  }
  // Family 0 is written before family 1, so a failure on the 18F file leaves an already written
  // 16F file in place.
  for (int family = 0; family < 2; ++family) {
    if (!touched[family]) continue;
    const std::string path = IncludeTrailingSlash(folder) + kDeviceFamilies[family].File;
    std::vector<ADEVchipData> entries;
    // Merging needs an existing file and no replace. Otherwise, including when the file is
    // missing, the fresh entries become the whole file.
    if (!replace && FileExists(path)) {
      if (!ReadDefFile(path, entries, error)) return false;  // never overwrite what we cannot read
      for (ADEVchipData& fresh : tables[family]) {
        auto old = std::find_if(entries.begin(), entries.end(),
                                [&](const ADEVchipData& e) { return e.Name == fresh.Name; });
        // A namesake is overwritten in place, which keeps the file's order; new names go to the
        // end.
        if (old != entries.end()) *old = std::move(fresh);
        else entries.push_back(std::move(fresh));
      }
    } else {
      entries = std::move(tables[family]);
    }
    if (!WriteDefFile(path, entries, error)) return false;
  }
  return true;
}

}  // namespace dedavi
