/*
 * Finds where a watch's bytes are now and reads them through GetRam.
 */
#include "debug/WatchClass.h"

#include "compiler/IntermObj.h"
#include "debug/AbstractDebugger.h"

namespace dedavi {

std::optional<uint32_t> WatchAddressNow(TAbstractDebuger& debugger, const TWatchClass& watch) {
  if (watch.Address != -1) return static_cast<uint32_t>(watch.Address);
  const auto pc = static_cast<int64_t>(debugger.PC);
  // The live range is inclusive at both ends.
  if (pc < watch.LiveFrom || pc > watch.LiveTo) return std::nullopt;
  // The offset may be negative; a sum below 0 gives nothing.
  const int64_t address = debugger.GetRam(14) + static_cast<int64_t>(watch.FrameOffset);
  if (address < 0) return std::nullopt;
  return static_cast<uint32_t>(address);
}

uint32_t ReadWatchValue(TAbstractDebuger& debugger, const TWatchClass& watch, uint32_t address) {
  // Size 4 reads four bytes; 2, 3 and above 4 read two; below 2 reads one.
  const int size = watch.Size == 4 ? 4 : watch.Size >= 2 ? 2 : 1;
  uint32_t value = 0;
  // Reading downward from the highest byte: 0x34 at address and 0x12 above give 0x1234.
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | (static_cast<uint32_t>(debugger.GetRam(address + static_cast<uint32_t>(i))) & 0xFF);
  return value;
}

bool IsSignedKind(int32_t kind) { return kind == tcShort || kind == tcInt || kind == tcLong; }

}  // namespace dedavi
