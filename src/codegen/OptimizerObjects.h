#pragma once
// What the optimizer asks of an operand: its role, whether it is a literal, reached through a
// pointer, volatile, part of an aggregate. One place, so every pass answers alike.

#include <algorithm>

#include "compiler/MIRInstruction.h"
#include "compiler/IntermObj.h"

namespace dedavi::opt {

// The front end marks a local whose address is taken with this effective width.
inline constexpr int32_t kAddressTakenWidth = 10000001;

inline bool IsTemp(const TIntermObj* o) { return o && o->Role == roTemporary; }
inline bool IsTempOrResult(const TIntermObj* o) { return o && (o->Role == roTemporary || o->Role == roResult); }
inline bool IsVolatile(const TIntermObj* o) { return o && (o->Qualifier & qlVolatile) != 0; }
inline bool IsIndirect(const TIntermObj* o) { return o && o->Indirect != nullptr; }
inline bool IsLiteral(const TIntermObj* o) { return o && o->Storage == skLiteral; }
// The address of a symbol: a literal derived from the object it points into.
inline bool IsAddressConstant(const TIntermObj* o) { return IsLiteral(o) && o->Owner != nullptr; }
inline bool IsPointerConstant(const TIntermObj* o) { return IsLiteral(o) && o->TypeCode == tcPointer; }
inline bool IsPlainConstant(const TIntermObj* o) { return IsLiteral(o) && !IsAddressConstant(o) && !IsPointerConstant(o); }
inline bool IsFloatCode(int32_t code) { return code == tcFloat || code == tcFloat24; }
inline bool IsAggregate(const TIntermObj* o) { return o && (o->TypeCode == tcStruct || o->TypeCode == tcUnion); }
inline bool IsUnionMember(const TIntermObj* o) { return o && o->Owner && o->Owner->TypeCode == tcUnion; }
// A member, an element, a bit-field or a byte read through a constant address stands for part of
// the variable it was derived from (the owner of a local or a result is its function instead).
inline bool IsPartOf(const TIntermObj* o) {
  return o && o->Owner && !IsLiteral(o) && o->Owner->TypeCode != tcFunction && !o->Owner->IsFunction;
}
// The whole variable a part lies in; the object itself otherwise.
inline const TIntermObj* StorageRoot(const TIntermObj* o) {
  for (int depth = 0; depth < 64 && IsPartOf(o); ++depth) o = o->Owner;
  return o;
}

// Whether two objects share a byte. Every access to a member makes an object of its own, so two
// objects of one variable are compared by the bytes their names give ("_g+1", two bytes); when
// the names do not tell, they are taken to overlap.
inline bool Overlaps(const TIntermObj* a, const TIntermObj* b) {
  if (!a || !b || IsLiteral(a) || IsLiteral(b)) return false;
  if (a == b) return true;
  if (StorageRoot(a) != StorageRoot(b)) return false;
  const TNameOffset pa = SplitOffsetName(a->AsmName), pb = SplitOffsetName(b->AsmName);
  if (pa.Name.empty() || pa.Name != pb.Name) return true;
  return pa.Offset < pb.Offset + std::max(b->Size, 1) && pb.Offset < pa.Offset + std::max(a->Size, 1);
}
// Whether two objects are the same bytes: the same object, or two accesses to one member.
inline bool SameStorage(const TIntermObj* a, const TIntermObj* b) {
  if (!a || !b) return false;
  if (a == b) return true;
  if (IsLiteral(a) || IsLiteral(b) || a->AsmName.empty() || a->Size != b->Size) return false;
  return StorageRoot(a) == StorageRoot(b) && a->AsmName == b->AsmName;
}

// The class an instruction computes in: its own, or for a narrowed one its destination's.
inline int32_t ClassOf(const TinstMIR& ins) {
  if (!ins.OpTyped && ins.Dest && ins.Dest->TypeCode >= 0) return ins.Dest->TypeCode;
  return ins.TypeClass;
}

inline bool WritesThroughPointer(const TinstMIR& ins) {
  return ins.Kind == mkOperation && IsIndirect(ins.Dest);
}
// The object an operation or call writes directly, or none.
inline TIntermObj* DirectDest(const TinstMIR& ins) {
  if ((ins.Kind == mkOperation || ins.Kind == mkCall) && ins.Dest && !ins.Dest->Indirect) return ins.Dest;
  return nullptr;
}
inline bool IsUserAsm(const TinstMIR& ins) { return ins.Kind == mkAsm && ins.TypeClass == 1; }
inline bool HasSrc2(const TinstMIR& ins) {
  return (ins.Kind == mkOperation || ins.Kind == mkIfGoto) && IsBinaryOp(ins.Op);
}
// Multiplication, division, modulo, cast and read are computed by a library routine that leaves
// its result in STACK_0; on PIC18 an unsigned char multiplication uses the hardware multiplier.
inline bool IsLibraryOperation(const TinstMIR& ins, bool isPic16) {
  if (ins.Kind != mkOperation) return false;
  switch (ins.Op) {
    case moMul: return isPic16 || ClassOf(ins) != tcUChar;
    case moDiv:
    case moMod:
    case moCast:
    case moRead: return true;
    default: return false;
  }
}

// Calls f on every object the instruction reads (operands, pointers, returned value).
template <typename F>
void ForEachRead(const TinstMIR& ins, F&& f) {
  switch (ins.Kind) {
    case mkOperation:
      if (ins.Src1) f(ins.Src1);
      if (ins.Src2 && HasSrc2(ins)) f(ins.Src2);
      if (ins.Dest && ins.Dest->Indirect) f(ins.Dest->Indirect);
      break;
    case mkIfGoto:
      if (ins.Src1) f(ins.Src1);
      if (ins.Src2 && (IsBinaryOp(ins.Op))) f(ins.Src2);
      break;
    case mkCall:
      if (ins.Src1 && ins.Src1->Indirect) f(ins.Src1->Indirect);
      break;
    case mkReturn:
      if (ins.Dest) f(ins.Dest);
      break;
    default: break;
  }
}

inline bool Reads(const TinstMIR& ins, const TIntermObj* o) {
  bool found = false;
  ForEachRead(ins, [&](const TIntermObj* r) { found = found || r == o; });
  return found;
}

}  // namespace dedavi::opt
