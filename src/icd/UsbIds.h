#pragma once
// The USB vendor and product ids that identify a TavraICD unit, with the settings that override
// them (section "TavraICD", keys "UsbVendorId" and "UsbProductId", decimal or "0x" hexadecimal).

#include <cstdint>

namespace dedavi {

class TIniFile;

struct TUsbIds {
  uint16_t VendorId = 0x1209;
  uint16_t ProductId = 0x7D1C;
};

// A missing key, or a value that is not a number in 1..0xFFFF, keeps the default.
TUsbIds UsbIdsFromSettings(const TIniFile& settings);

}  // namespace dedavi
