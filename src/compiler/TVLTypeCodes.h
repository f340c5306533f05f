#pragma once
// Type codes in unit records are a numbering of their own (TVLType in TVLRecordKinds.h). Each one
// stands for one type code of the intermediate objects, and a reader gives the symbol exactly
// that code back, so the writer and the readers share this one table.

#include <array>
#include <cstdint>

#include "compiler/IntermObj.h"
#include "compiler/TVLRecordKinds.h"

namespace dedavi {

struct TTVLTypeCodePair {
  int32_t RecordCode;
  int32_t TypeCode;  // TIntermObj::TypeCode
};

inline constexpr std::array<TTVLTypeCodePair, 14> TVLTypeCodeTable{{
    {TVLType::Void, tcVoid},
    {TVLType::UChar, tcUChar},
    {TVLType::Short, tcShort},
    {TVLType::UInt, tcUInt},
    {TVLType::Int, tcInt},
    {TVLType::Long, tcLong},
    {TVLType::Float, tcFloat},
    {TVLType::ULong, tcULong},
    {TVLType::Pointer, tcPointer},
    {TVLType::Struct, tcStruct},
    {TVLType::Union, tcUnion},
    {TVLType::BitGroup, tcBitGroup},
    {TVLType::VarArgs, tcVarArgs},
    {TVLType::Array, tcArray},
}};

// The record code of an intermediate object's type code; TVLType::Other for codes the table
// does not list (24-bit float, function, string literal, unresolved).
constexpr int32_t RecordTypeCode(int32_t typeCode) {
  for (const auto& p : TVLTypeCodeTable)
    if (p.TypeCode == typeCode) return p.RecordCode;
  return TVLType::Other;
}

// The type code a reader gives a record code; tcUnresolved for a code the table does not list.
constexpr int32_t TypeCodeOfRecord(int32_t recordCode) {
  for (const auto& p : TVLTypeCodeTable)
    if (p.RecordCode == recordCode) return p.TypeCode;
  return tcUnresolved;
}

}  // namespace dedavi
