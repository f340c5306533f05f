#pragma once
// What kind of value an intermediate object is, as the front end's expression and initializer
// code asks it.

#include <cstdint>

#include "compiler/IntermObj.h"

namespace dedavi {

// The address of a symbol (plus an offset) as a constant: "&x", an array's or a function's name.
inline bool IsAddressConstant(const TIntermObj* v) {
  return v && v->Storage == skLiteral && v->NodeKind == nkPointer && v->TypeLink;
}

inline bool IsFloatCode(int32_t code) { return code == tcFloat || code == tcFloat24; }

inline bool IsAggregateCode(int32_t code) { return code == tcArray || code == tcStruct || code == tcUnion; }

// An integer value cut to an integral type's width and sign, as a cast of a constant does.
inline int64_t TruncatedToCode(int64_t value, int32_t code) {
  switch (code) {
    case tcUChar: return value & 0xFF;
    case tcShort: return static_cast<int8_t>(value & 0xFF);
    case tcUInt: return value & 0xFFFF;
    case tcInt: return static_cast<int16_t>(value & 0xFFFF);
    case tcULong: return value & 0xFFFFFFFFLL;
    case tcLong: return static_cast<int32_t>(value & 0xFFFFFFFFLL);
    default: return value;
  }
}

}  // namespace dedavi
