/*
 * Classifies intermediate operands as special constants, powers of two or shared storage, and
 * gives a literal the smallest type that holds its value; `TypeConstant` sets value, type code,
 * size and specifiers together, so they stay consistent.
 */
#include "codegen/P16Operands.h"

namespace dedavi {

bool IsZeroConstant(const TIntermObj& o) {
  if (!IsPlainConstant(o)) return false;
  if (o.TypeCode == tcFloat || o.TypeCode == tcFloat24) return o.FloatValue() == 0.0;
  return o.Value == 0;
}

bool IsOneConstant(const TIntermObj& o) {
  if (!IsPlainConstant(o)) return false;
  if (o.TypeCode == tcFloat || o.TypeCode == tcFloat24) return o.FloatValue() == 1.0;
  return o.Value == 1;
}

std::optional<int32_t> PowerOfTwo(const TIntermObj& o) {
  // Values above 2^31 are rejected, which keeps k within 0..31.
  if (!IsPlainConstant(o) || o.Value <= 0 || o.Value > (int64_t{1} << 31)) return std::nullopt;
  const auto v = static_cast<uint64_t>(o.Value);
  // Clearing the lowest set bit leaves zero only for a single set bit, e.g. 8 & 7 = 0 but 12 & 11
  // = 8.
  if ((v & (v - 1)) != 0) return std::nullopt;
  int32_t k = 0;
  while ((uint64_t{1} << k) != v) ++k;
  return k;
}

bool IsNegativeConstant(const TIntermObj& o) { return IsPlainConstant(o) && o.Value < 0; }

bool SameStorage(const TIntermObj& a, const TIntermObj& b) {
  // The same object matches itself even when constant or indirect.
  if (&a == &b) return true;
  return !a.IsConstant() && !b.IsConstant() && !a.Indirect && !b.Indirect && !a.AsmName.empty() &&
         a.AsmName == b.AsmName;
}

// A size of 0 still counts as one byte.
int32_t OperandBytes(const TIntermObj& o) { return o.Size > 0 ? o.Size : 1; }

void TypeConstant(TIntermObj& constant, int64_t value) {
  constant.Storage = skLiteral;
  constant.Writable = false;
  constant.SetValue(value);
  int32_t code = tcUnresolved;
  if (value >= 0 && value <= 127) code = tcShort;
  else if (value >= 128 && value <= 255) code = tcUChar;
  else if (value >= 256 && value <= 32767) code = tcInt;
  else if (value >= 32768 && value <= 65535) code = tcUInt;
  else if (value >= 65536 && value <= 0x7FFFFFFF) code = tcLong;
  else if (value >= 0x80000000LL && value <= 0xFFFFFFFFLL) code = tcULong;
  else if (value >= -128 && value <= -1) code = tcShort;
  else if (value >= -32768 && value <= -129) code = tcInt;
  else if (value >= INT32_MIN && value < -32768) code = tcLong;
  // A value beyond 32 bits keeps no type.
  constant.TypeCode = code;
  // An untyped value gets size 0 and keeps its earlier BaseType and Signedness.
  constant.Size = code == tcUnresolved ? 0 : ScalarSizeOfCode(code);
  if (code != tcUnresolved) {
    const auto [base, sign] = CanonicalSpecifiers(code);
    constant.BaseType = base;
    constant.Signedness = sign;
  }
  constant.AsmName.clear();
}

}  // namespace dedavi
