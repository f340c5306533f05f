/*
 * Builds the unit's USB ids from settings, keeping each default where the stored value is
 * unusable.
 */
#include "icd/UsbIds.h"

#include "project/IniFile.h"

namespace dedavi {

TUsbIds UsbIdsFromSettings(const TIniFile& settings) {
  TUsbIds ids;
  auto read = [&](const char* key, uint16_t& id) {
    // The -1 default stands for a missing key, which the range test rejects.
    const int64_t v = settings.ReadInteger("TavraICD", key, -1);
    if (v >= 1 && v <= 0xFFFF) id = uint16_t(v);
  };
  read("UsbVendorId", ids.VendorId);
  read("UsbProductId", ids.ProductId);
  return ids;
}

}  // namespace dedavi
