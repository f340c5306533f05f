#pragma once
// How the PIC16 generator sees an operand: its kind (constant, address constant, variable,
// indirect variable), its sign and the special constant values the translations look for.

#include <cstdint>
#include <optional>
#include <string>

#include "compiler/IntermObj.h"

namespace dedavi {

// An address constant: a literal standing for the address of its TypeLink.
inline bool IsAddressConstant(const TIntermObj& o) { return o.Storage == skLiteral && o.TypeLink; }
// A constant whose bytes are its value (ValueBytes).
inline bool IsPlainConstant(const TIntermObj& o) { return o.IsConstant() && !IsAddressConstant(o); }
// Loaded with the literal form of an instruction (MOVLW rather than MOVF).
inline bool IsLiteralOperand(const TIntermObj& o) { return o.IsConstant(); }
inline bool IsIndirectOperand(const TIntermObj& o) { return o.Indirect != nullptr && !o.IsConstant(); }
inline bool IsFunctionObject(const TIntermObj& o) { return o.IsFunction || o.TypeCode == tcFunction; }
inline bool IsSignedOperand(const TIntermObj& o) { return o.TypeCode == tcShort || o.TypeCode == tcInt || o.TypeCode == tcLong; }

// Zero and one also in the floating format.
bool IsZeroConstant(const TIntermObj& o);
bool IsOneConstant(const TIntermObj& o);
// k when the constant's value is exactly 2^k, 0 <= k <= 31.
std::optional<int32_t> PowerOfTwo(const TIntermObj& o);
// A plain constant whose value is negative.
bool IsNegativeConstant(const TIntermObj& o);

// Two operands naming the same direct storage.
bool SameStorage(const TIntermObj& a, const TIntermObj& b);

// Bytes an operand occupies, at least 1.
int32_t OperandBytes(const TIntermObj& o);

// The constant maker: smallest fitting type for a value (0..127 signed char, 128..255 unsigned
// char, up to 32767 int, up to 65535 unsigned int, then long; 2^31..2^32-1 unsigned long;
// -128..-1 signed char, -32768..-129 int, below that long).
void TypeConstant(TIntermObj& constant, int64_t value);

}  // namespace dedavi
