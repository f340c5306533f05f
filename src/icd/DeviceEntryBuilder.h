#pragma once
// Device database entries for the devices we import from gputils' facts: the 14-bit core parts
// go to family 16F, the PIC18 parts to family 18F, with the same register list, banks, mirrors
// and unimplemented ranges as our definitions and memory maps.

#include <string>
#include <string_view>
#include <vector>

#include "icd/DeviceDatabaseEntry.h"
#include "link/DeviceImporter.h"
#include "link/GputilsFacts.h"

namespace dedavi {

// Hardware breakpoints we count on per family: the one every debug-capable part of the family
// has, so that the debugger never sets one the chip lacks.
inline constexpr uint32_t kHardwareBreakpoints16F = 1;
inline constexpr uint32_t kHardwareBreakpoints18F = 1;

// The database family of a gputils device: 0 for the 14-bit core, 1 for PIC18, -1 for the
// PIC18 J parts. Wider than the name tests of description files: every part we have
// definitions for (LF, HV and K parts too) can be looked up.
int DatabaseFamilyOf(const TGpasmProcessor& device);

// "PIC16F877A".
std::string DatabaseName(const TGpasmProcessor& device);

// One entry from the device's facts; false with a message when the facts give no layout. Choices
// made on the way (ranges the format cannot hold) are added to `notes`.
bool BuildDeviceEntry(const TGpasmProcessor& device, std::string_view headerText,
                      std::string_view linkerText, ADEVchipData& entry,
                      std::vector<std::string>& notes, std::string& error);

// Writes PIC-16F.DEF and PIC-18F.DEF into `folder` for the named devices. With `replace` the
// files hold just these devices, in the order given; otherwise the devices replace their
// namesakes in the existing files (or are added at the end), so importing one device keeps the
// others. Devices of no family are skipped; a device whose entry fails is reported in `problems`.
bool WriteDeviceFamilies(const TDeviceImporter& importer, const TGputilsLocation& where,
                         const std::vector<std::string>& devices, const std::string& folder,
                         bool replace, std::vector<std::string>& problems, std::string& error);

}  // namespace dedavi
