/*
 * Maps type codes to sizes, pointer sizes and canonical specifier bytes, and implements
 * TIntermObj's value, type and naming helpers. Integer constants keep Value and the little-endian
 * ValueBytes in step. Float constants keep only ValueBytes, in device float format, and are read
 * back according to TypeCode. Operand names of the form "name+n" are split by SplitOffsetName so
 * that OffsetName can add to an existing offset. The free functions build the assembly names for
 * globals, locals, scopes, temporaries and function results.
 */
#include "compiler/IntermObj.h"

#include <algorithm>
#include <cstdio>

#include "compiler/FloatFormat.h"

namespace dedavi {

// Gives sizes in bytes. Function, void and varargs codes count as 1, and every code not listed
// gives 0.
int32_t ScalarSizeOfCode(int32_t code) {
  switch (code) {
    case tcUChar:
    case tcShort:
    case tcFunction:
    case tcVoid:
    case tcVarArgs:
      return 1;
    case tcUInt:
    case tcInt:
      return 2;
    case tcFloat24:
      return 3;
    case tcULong:
    case tcLong:
    case tcFloat:
      return 4;
    default:
      return 0;
  }
}

// PIC16 gives data, ROM and function pointer sizes of 1, 2 and 3; PIC18 gives 2, 3 and 5.
int32_t DataPointerSize(TFamily family) { return family == TFamily::Pic18 ? 2 : 1; }
int32_t RomPointerSize(TFamily family) { return DataPointerSize(family) + 1; }
int32_t FunctionPointerSize(TFamily family) { return 2 * DataPointerSize(family) + 1; }

// Both float codes map to btDouble with no signedness; non-arithmetic codes give btNone.
std::pair<uint8_t, uint8_t> CanonicalSpecifiers(int32_t code) {
  switch (code) {
    case tcUChar: return {btChar, sgUnsigned};
    case tcUInt: return {btInt, sgUnsigned};
    case tcULong: return {btLong, sgUnsigned};
    case tcShort: return {btShort, sgSigned};
    case tcInt: return {btInt, sgSigned};
    case tcLong: return {btLong, sgSigned};
    case tcFloat24:
    case tcFloat: return {btDouble, sgUnspecified};
    default: return {btNone, sgUnspecified};
  }
}

void TIntermObj::SetValue(int64_t value) {
  Value = value;
  const uint64_t bits = static_cast<uint64_t>(value);
  // Only the low 4 bytes reach ValueBytes. For example, -1 gives FF FF FF FF, and 0x123456789
  // gives 89 67 45 23 while Value keeps all 64 bits.
  for (int i = 0; i < 4; ++i) ValueBytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

void TIntermObj::SetFloatValue(double value) { ValueBytes = EncodeDeviceFloat(value); }

double TIntermObj::FloatValue() const {
  return TypeCode == tcFloat24 ? DecodeDeviceFloat24(ValueBytes) : DecodeDeviceFloat(ValueBytes);
}

// Names (AsmName, Ident), Indirect, Role, Params, Locals, Callees and references are not copied,
// so the target keeps its own identity.
void TIntermObj::CopyType(const TIntermObj& from) {
  Writable = from.Writable;
  Storage = from.Storage;
  Size = from.Size;
  Value = from.Value;
  ValueBytes = from.ValueBytes;
  TypeLink = from.TypeLink;
  Members = from.Members;
  IsArray = from.IsArray;
  IsFunction = from.IsFunction;
  BaseType = from.BaseType;
  Signedness = from.Signedness;
  Qualifier = from.Qualifier;
  SpecByte4 = from.SpecByte4;
  SpecByte5 = from.SpecByte5;
  StorageClass = from.StorageClass;
  Dims = from.Dims;
  NodeKind = from.NodeKind;
  TypeCode = from.TypeCode;
  UnitFlag = from.UnitFlag;
}

// Specifier bytes, Value and ValueBytes are left as they were; only storage, typing and the
// assembly name are cleared.
void TIntermObj::ResetValue() {
  Storage = skRam;
  Writable = true;
  Indirect = nullptr;
  EffectiveWidth = 1000000;
  Size = 0;
  TypeLink = nullptr;
  IsFunction = false;
  IsArray = false;
  NodeKind = nkObject;
  TypeCode = tcUnresolved;
  AsmName.clear();
}

// Only code 7 is formatted as a float, with 7 digits after the point. Other constants print their
// integer Value.
std::string TIntermObj::OperandText() const {
  if (!IsConstant()) return AsmName;
  if (TypeCode == tcFloat) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.7e", FloatValue());
    return buffer;
  }
  return std::to_string(Value);
}

// Keeps the text up to and including the first '+' and replaces the offset with the sum. For
// example, "x+2" with offset -2 gives "x+0", and any characters after the digits are dropped.
std::string TIntermObj::OffsetName(int32_t offset) const {
  if (offset == 0) return AsmName;
  const size_t plus = AsmName.find('+');
  if (plus == std::string::npos) return AsmName + "+" + std::to_string(offset);
  const TNameOffset split = SplitOffsetName(AsmName);
  return AsmName.substr(0, plus + 1) + std::to_string(split.Offset + offset);
}

void TIntermObj::AddCallee(const std::string& name) {
  // A linear search keeps each name once, in the order of its first addition.
  if (std::find(Callees.begin(), Callees.end(), name) == Callees.end()) Callees.push_back(name);
}

void TIntermObj::AddReference(const std::string& name, TIntermObj* object) {
  // Duplicates are found by object pointer, not by name, so a second name for the same object is
  // ignored.
  for (const auto& entry : References)
    if (entry.second == object) return;
  References.emplace_back(name, object);
}

TNameOffset SplitOffsetName(const std::string& text) {
  TNameOffset result;
  const size_t plus = text.find('+');
  if (plus == std::string::npos) {
    result.Name = text;
    return result;
  }
  result.Name = text.substr(0, plus);
  // At most 6 characters are read, and reading stops at the first non-digit. For example, "a+12b"
  // gives 12, and "a+" gives 0.
  const std::string digits = text.substr(plus + 1, 6);
  int32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  result.Offset = value;
  return result;
}

std::string GlobalAsmName(const std::string& ident) { return "_" + ident; }
std::string LocalAsmName(const std::string& prefix, const std::string& ident) { return prefix + "_" + ident; }
std::string ScopedAsmName(const std::string& asmName, int depth) { return asmName + "_L" + std::to_string(depth); }
std::string TempAsmName(int number) { return "T" + std::to_string(number); }
std::string TempIdent(int number) { return "?T" + std::to_string(number); }
std::string ResultAsmName(const std::string& functionAsmName) { return functionAsmName + "_local_result"; }

}  // namespace dedavi
