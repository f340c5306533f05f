/*
 * Turns a device map's low access range into the access-bank split; otherwise the default 0x80
 * stays.
 */
#include "debug/Pic18MemoryLayout.h"

#include "link/McuInfo.h"

namespace dedavi {

TPic18MemoryLayout Pic18MemoryLayoutOf(const TMcuInfo& mcu) {
  TPic18MemoryLayout layout;
  if (mcu.HasAccessSplit() && mcu.AccessLow.Last < 0x100) layout.AccessSplit = static_cast<std::uint32_t>(mcu.AccessLow.Last + 1);
  return layout;
}

}  // namespace dedavi
