#pragma once
// Memory a linked program occupies, counted from its debug information: the build's summary
// messages and the statistics window use the same counts.

#include <cstdint>
#include <string>

#include "compiler/TVLFile.h"

namespace dedavi {

// Program memory taken by code: one word per instruction record, two for a two-word
// instruction (its encoded text holds two words); in bytes on PIC18.
int64_t UsedRom(const TNewTVLFile& records, const std::string& deviceName);

// Distinct RAM addresses covered by the program's variables; registers the device definition
// declares (variables whose source file is the device's) are not counted.
int64_t UsedRam(const TNewTVLFile& records, const std::string& deviceName);

}  // namespace dedavi
