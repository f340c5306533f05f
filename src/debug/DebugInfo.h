#pragma once
// The linked debug information (.dbg) as a debugger uses it: instruction records normalised so
// that the record index is the program counter (gaps filled, second code words given a record
// of their own), the source-file table, the watchable variables with their types, and the
// source lines that carry code.

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "debug/CodeRecord.h"
#include "debug/WatchClass.h"

namespace dedavi {

class TNewTVLFile;
class TIntermObjOwner;

struct TCodeLine {
  std::string File;
  int Line = 0;
  auto operator<=>(const TCodeLine&) const = default;
};

struct TDebugInfo {
  bool IcdBuild = false;
  std::string DeviceName;
  std::vector<std::string> FileNames;  // in file-index order
  std::vector<TCodeRecord> Records;    // index = program counter
  std::vector<TCodeLine> CodeLines;    // sorted, each once
  TVarStringList Variables;            // by key
  // What was left out because it does not fit a program (an address out of range, a variable
  // whose key is already taken), for logs; empty for a sound file.
  std::vector<std::string> Problems;
};

// Highest program-counter value a debugger accepts (the largest program memory of the families);
// records at addresses beyond it are left out rather than filled up to.
inline constexpr int32_t kMaxCodeIndex = 0x100000 - 1;

// Normalises the records of a linked file. `byteAddressedCode`: record index = address / 2
// (PIC18) instead of the address (PIC16). Type objects of the variables go to `types`.
TDebugInfo NormaliseDebugInfo(const TNewTVLFile& file, bool byteAddressedCode, TIntermObjOwner& types);

// A filler record for a program address without code: a data word "0000" in file 1.
TCodeRecord FillerRecord(int32_t address);

}  // namespace dedavi
