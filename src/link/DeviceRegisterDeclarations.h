#pragma once
// The register part of a device definition, the same for both families: the special-function
// registers of gputils' header and the scratch registers of the generated code.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/DeviceNameTable.h"
#include "link/GputilsFacts.h"

namespace dedavi {

// Appends the declarations to `text`, claiming each name in `names`. False, with `error` set, when
// the header lacks one of `coreRegisters` or already declares a scratch register.
bool AppendRegisterDeclarations(const TDeviceHeader& h, std::span<const char* const> coreRegisters,
                                int64_t firstScratch, const std::string& scratchCaption,
                                TDeviceNameTable& names, std::string& text, std::vector<std::string>& notes,
                                std::string& error);

}  // namespace dedavi
