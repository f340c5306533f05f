#pragma once
// The data memory the in-circuit debug executive keeps for the registers it saves on every halt.
// The memory maps reserve it for in-circuit builds, and the emulated unit puts its context there.

#include <string_view>
#include <vector>

#include "link/McuInfo.h"

namespace dedavi {

// Bytes of the executive's context: PIC16, PIC18F, PIC18 J kind.
constexpr int32_t kIcdExecutiveRam16 = 13, kIcdExecutiveRam18 = 16, kIcdExecutiveRam18J = 24;

// By our device name ("P16F877A", "P18F452", "P18F26J50").
int32_t IcdExecutiveRamBytes(std::string_view deviceName);

// The top `bytes` of the highest general-purpose range that holds them and lies below the
// special-function registers (0x200 PIC16, 0xF00 PIC18); {-1, -1} when none does. The top is
// the last RAM the linker hands out, so reserving it costs a program the least.
TRange IcdExecutiveRam(const std::vector<TRange>& ram, int32_t bytes, bool pic18);

}  // namespace dedavi
