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

}  // namespace dedavi
