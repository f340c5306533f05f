#pragma once
// Helpers shared by the linker's RAM passes (allocation, address table, context save).

#include <cstdint>
#include <string>

#include "link/NewLinker.h"

namespace dedavi {

// A one-byte RAM variable the linker makes itself: C name "?" + assembly name.
inline TIntermObj* NewRamByte(TNewLinker& linker, const std::string& asmName, int32_t address) {
  TLinkerIntermediateObj* o = linker.NewObject();
  o->TypeCode = tcUChar;
  o->Size = 1;
  o->Storage = skRam;
  o->AsmName = asmName;
  o->Ident = "?" + asmName;
  o->Address = address;
  return o;
}

// Errors about a symbol carry its line (1 when it has none) and its file.
inline void ReportSymbolError(TNewLinker& linker, const TIntermObj& object, const std::string& part1,
                              const std::string& part2) {
  linker.ReportError(0, object.Line > 0 ? object.Line : 1, object.FileName, part1, part2);
}

// Static locals keep a place of their own. The optimizer's spill area for temporaries comes
// without any name, and so as hidden, but it belongs at the end of the local block, where the
// temporaries' "FLOC_f+n" names point.
inline bool IsStaticLocal(const TIntermObj& o) { return HasHiddenName(o) && !(o.Ident.empty() && o.AsmName.empty()); }

inline constexpr const char* kNotEnoughRam = "Not enough RAM ";

}  // namespace dedavi
