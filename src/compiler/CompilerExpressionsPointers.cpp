// Dereference: "*" on a pointer, a constant address read as an element of its object, and
// reads of constant aggregates done at compile time from their initial values.

#include "compiler/DedavICompiler.h"
#include "compiler/ObjectKinds.h"

namespace dedavi {

// The declared object an element or member alias stands in, and the alias's offset in it.
TIntermObj* TDedavICompiler::RootOf(TIntermObj* object, int32_t& offset) {
  for (int guard = 0; guard < 100 && object && object->Owner && !object->Indirect && !object->AsmName.empty(); ++guard) {
    TIntermObj* owner = object->Owner;
    const TNameOffset self = SplitOffsetName(object->AsmName);
    const TNameOffset base = SplitOffsetName(owner->AsmName);
    if (owner->AsmName.empty() || self.Name != base.Name) break;
    offset += self.Offset - base.Offset;
    object = owner;
  }
  return object;
}

// How far into the object its TypeLink names an address constant points.
int32_t TDedavICompiler::AddressOffset(const TIntermObj* address) const {
  return SplitOffsetName(address->AsmName).Offset - SplitOffsetName(address->TypeLink->AsmName).Offset;
}

// A cast of an address: the same place, seen as `pointee`, so that dereferences and pointer
// steps use the cast's type and not the object's. Null when the pointee has no layout yet.
TIntermObj* TDedavICompiler::RetypedAddress(TIntermObj* address, TIntermObj* pointee) {
  TIntermObj* target = address->TypeLink;
  if (!pointee || target->IsFunction || Layout.CodeOf(target) == tcFunction) return address;
  const int32_t pointeeCode = Layout.CodeOf(pointee);
  if (pointeeCode == tcFunction) return address;
  // A struct or union not yet defined has no layout to view the bytes with.
  if (pointeeCode == tcStruct || pointeeCode == tcUnion) {
    const TIntermObj* tag = TTypeLayout::TagOf(TTypeLayout::TypeNode(pointee));
    if (!tag || tag->Members.empty()) return nullptr;
  }
  TIntermObj* current = PointeeOf(address);
  const int32_t currentCode = Layout.CodeOf(current);
  if (current && pointeeCode == currentCode && !IsAggregateCode(pointeeCode) &&
      Layout.SizeOf(pointee) == Layout.SizeOf(current) &&
      Layout.PointeeIsConst(pointee) == Layout.PointeeIsConst(current))
    return address;
  int32_t offset = AddressOffset(address);
  TIntermObj* root = RootOf(target, offset);
  TIntermObj* view = AliasOf(root, offset, pointee);
  CastViews.insert(view);
  return AddressConstant(view, 0);
}

// An integer used as a pointer ("(char *)0x20", "(void *)0"): a plain value of the pointer's
// size. It has no TypeLink (that would make it the address of a symbol to the code generator),
// so what it points to is kept aside.
TIntermObj* TDedavICompiler::PointerLiteral(TIntermObj* pointee, int32_t size, int64_t value,
                                            const std::string& ident) {
  TIntermObj* pointer = NewObject();
  MakeLiteralConstant(*pointer, tcPointer);
  pointer->Size = size;
  pointer->SetValue(value);
  pointer->Ident = ident;
  if (pointee) PointerLiteralPointees[pointer] = pointee;
  return pointer;
}

TIntermObj* TDedavICompiler::Dereference(TIntermObj* pointer, int64_t position) {
  if (!pointer) return FakeObject();
  pointer = Operand(pointer);
  if (Layout.CodeOf(pointer) != tcPointer) {
    Messages.ReportError(22, position);
    return FakeObject();
  }
  TIntermObj* pointee = PointeeOf(pointer);
  if (!pointee) return FakeObject();
  const int32_t pointeeCode = Layout.CodeOf(pointee);
  Layout.SizeOf(pointee);
  if (pointeeCode == tcFunction) return pointer;  // *f is f: it is called through the pointer
  if (IsAddressConstant(pointer) && pointeeCode != tcVoid) {  // *(void *)&x is refused as *vp is
    TIntermObj* target = pointer->TypeLink;
    const int32_t offset = AddressOffset(pointer);
    int32_t rootOffset = offset;
    TIntermObj* root = RootOf(target, rootOffset);
    // A constant scalar holds its value, unless it is defined in another unit.
    const bool hasValues =
        !root->InitList.empty() || (!IsAggregateCode(Layout.CodeOf(root)) && root->StorageClass != scExtern);
    if (!IsAggregateCode(pointeeCode) && root->Storage == skReadOnly && hasValues &&
        (Layout.PointeeIsConst(pointee) || target->Storage == skReadOnly))
      return ReadConstantElement(root, rootOffset, pointee, position);
    if (!CastViews.count(target)) return AliasOf(target, offset, pointee);
    // Through a cast the bytes belong to the object itself: a byte is one of its members, as
    // for a struct or an array; a wider part of a scalar goes through a pointer, so that what
    // is known of the scalar's value is forgotten when it is written.
    if (IsAggregateCode(Layout.CodeOf(root)) || pointeeCode == tcUChar) return AliasOf(root, rootOffset, pointee);
    TIntermObj* through = NewTemp(PointerTo(pointee));
    Mir().Assign(through, pointer);
    pointer = through;
  }
  TIntermObj* value = NewObject();
  value->CopyType(*pointee);
  if (pointee->BaseType == btBitField) value->Value = pointee->Value;
  value->Indirect = pointer;
  value->Storage = skRam;
  value->Writable = !Layout.PointeeIsConst(pointee);
  value->Ident = "*" + Name(pointer);
  return value;
}

// The value at offset of a constant object's initial values, as a constant. The result remembers
// the element it stands for, so that "&" still finds its address.
TIntermObj* TDedavICompiler::ReadConstantElement(TIntermObj* root, int32_t offset, TIntermObj* type, int64_t position) {
  TIntermObj* value = ConstantAt(root, offset, type);
  if (!value) {
    Messages.ReportError(4, position, "index out of bounds");
    return FakeObject();
  }
  if (value->Storage != skLiteral) return value;  // a bit-field, extracted into a temporary
  TIntermObj* read = NewObject();
  read->CopyType(*value);
  read->AsmName = value->AsmName;
  read->Ident = value->Ident;
  read->Owner = value->Owner;
  read->Role = value->Role;
  ConstantReads[read] = AliasOf(root, offset, type);
  return read;
}

TIntermObj* TDedavICompiler::ConstantAt(TIntermObj* root, int32_t offset, TIntermObj* type) {
  if (offset < 0) return nullptr;
  const int32_t code = Layout.CodeOf(type);
  const int32_t size = std::max(Layout.SizeOf(type), 1);
  // The element that starts at offset, and the bytes the read covers.
  TIntermObj* exact = nullptr;
  bool holdsAddress = false;
  std::vector<uint8_t> bytes;
  int32_t at = 0;
  // A constant scalar is its own single element.
  const std::vector<TIntermObj*> self{root};
  for (TIntermObj* e : root->InitList.empty() ? self : root->InitList) {
    const int32_t n = std::max(Layout.SizeOf(e), 1);
    if (at == offset) exact = e;
    if (at + n > offset && at < offset + size) {
      holdsAddress = holdsAddress || IsAddressConstant(e);
      for (int32_t k = 0; k < n; ++k)
        if (at + k >= offset && at + k < offset + size)
          bytes.push_back(k < 4 ? e->ValueBytes[static_cast<size_t>(k)] : 0);
    }
    at += n;
    if (at >= offset + size) break;
  }
  if (type->BaseType == btBitField) {
    if (!exact) return nullptr;
    int64_t bitPosition = type->Value / 100;
    const int64_t width = type->Value % 100;
    if (bitPosition >= 8 && Layout.SizeOf(exact) < 2) bitPosition -= 8;
    int64_t bits = (exact->Value >> bitPosition) & ((int64_t{1} << width) - 1);
    if (type->Signedness == sgSigned && width > 0 && ((bits >> (width - 1)) & 1)) bits -= int64_t{1} << width;
    TIntermObj* temp = type->Signedness == sgSigned ? NewTempOfCode(SignedBitFieldCode(type)) : NewTemp(type);
    Mir().Assign(temp, ValueConstant(Layout.CodeOf(temp), bits, 0, false));
    return temp;
  }
  if (exact && (IsAddressConstant(exact) || code == tcPointer)) return exact;
  if (exact && IsFloatCode(code) && Layout.SizeOf(exact) == size) {
    const int32_t elementCode = Layout.CodeOf(exact);
    return FloatConstant(elementCode == tcFloat ? exact->FloatValue() : static_cast<double>(exact->Value));
  }
  // Otherwise the bytes themselves, whatever elements hold them (a read through a cast pointer).
  if (holdsAddress || static_cast<int32_t>(bytes.size()) < size) return nullptr;
  if (code == tcFloat) {
    TIntermObj decoded;
    decoded.TypeCode = tcFloat;
    for (size_t k = 0; k < 4; ++k) decoded.ValueBytes[k] = bytes[k];
    return FloatConstant(decoded.FloatValue());
  }
  if (!IsIntegralCode(code)) return nullptr;
  uint64_t raw = 0;
  for (int32_t k = std::min(size, 8) - 1; k >= 0; --k) raw = (raw << 8) | bytes[static_cast<size_t>(k)];
  return ValueConstant(code, TruncatedToCode(static_cast<int64_t>(raw), code), 0, false);
}

}  // namespace dedavi
