#pragma once
// One variable the debugger can show: where it lives, how big it is and how to show it. Made
// from the linker's variable records when the debug information is loaded.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "project/TextUtil.h"

namespace dedavi {

class TAbstractDebuger;
class TIntermObj;

class TWatchClass {
 public:
  const TIntermObj* TypeInfo = nullptr;  // arrays, structures and unions only
  int32_t Address = -1;                  // -1: no fixed address (see LiveFrom, FrameOffset)
  int32_t RawAddress = -1;
  bool Signed = false;
  int32_t Kind = -1;                     // the front end's type kind
  int32_t Representation = 1;            // 0 dec, 1 hex, 2 bin, 3 float, 4 char
  int32_t Size = 0;
  int32_t LiveFrom = -1, LiveTo = -1;    // PC range in which a variable without address lives
  int32_t FrameOffset = 0;
  std::string Name;                      // C name
  std::string Key;                       // name in the generated code, unique
  std::string Function;                  // C name of the owning function; empty for globals
};

// Variables by key (compared without case); the list owns them.
using TVarStringList = std::map<std::string, std::unique_ptr<TWatchClass>, NoCaseLess>;

// The data address a watch reads now: its own, or for a variable without one the frame address
// (data address 14) plus its offset while PC is inside its live range. Nothing when it is not
// accessible at this PC.
std::optional<uint32_t> WatchAddressNow(TAbstractDebuger& debugger, const TWatchClass& watch);

// The watch's bytes read with GetRam, least significant first, kept to its size (at most 4).
uint32_t ReadWatchValue(TAbstractDebuger& debugger, const TWatchClass& watch, uint32_t address);

// Whether the type kind is one of the signed integers.
bool IsSignedKind(int32_t kind);

}  // namespace dedavi
