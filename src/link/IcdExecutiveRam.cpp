/*
 * Chooses the size of the debug executive's context from the device name, then places it at the
 * top of the highest RAM range below the special-function registers that can hold it.
 */
#include "link/IcdExecutiveRam.h"

#include <cctype>
#include <string>

namespace dedavi {

int32_t IcdExecutiveRamBytes(std::string_view deviceName) {
  std::string upper;
  for (char c : deviceName) upper += char(std::toupper(static_cast<unsigned char>(c)));
  if (upper.find("P18") == std::string::npos) return kIcdExecutiveRam16;
  return upper.find('J') != std::string::npos ? kIcdExecutiveRam18J : kIcdExecutiveRam18;
}

TRange IcdExecutiveRam(const std::vector<TRange>& ram, int32_t bytes, bool pic18) {
  const int32_t sfr = pic18 ? 0xF00 : 0x200;
  int32_t top = -1;
  // For a range 0x20–0x7F and 13 bytes, top becomes 0x7F and the result is 0x73–0x7F.
  for (const TRange& r : ram)
    if (r.First >= 0 && r.Last < sfr && r.Last - r.First + 1 >= bytes && r.Last > top) top = r.Last;
  if (top < 0) return {-1, -1};
  return {top + 1 - bytes, top};
}

}  // namespace dedavi
