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
  if (IsAddressConstant(pointer)) {
    TIntermObj* target = pointer->TypeLink;
    const int32_t offset = SplitOffsetName(pointer->AsmName).Offset - SplitOffsetName(target->AsmName).Offset;
    int32_t rootOffset = offset;
    TIntermObj* root = RootOf(target, rootOffset);
    if (!IsAggregateCode(pointeeCode) && root->Storage == skReadOnly && !root->InitList.empty() &&
        (Layout.PointeeIsConst(pointee) || target->Storage == skReadOnly))
      return ReadConstantElement(root, rootOffset, pointee, position);
    return AliasOf(target, offset, pointee);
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

// The element of a constant object's initial values that starts at offset, as a constant.
TIntermObj* TDedavICompiler::ReadConstantElement(TIntermObj* root, int32_t offset, TIntermObj* type, int64_t position) {
  TIntermObj* element = nullptr;
  if (offset >= 0) {
    int32_t at = 0;
    for (TIntermObj* e : root->InitList) {
      if (at == offset) {
        element = e;
        break;
      }
      if (at > offset) break;
      at += std::max(Layout.SizeOf(e), 1);
    }
  }
  if (!element) {
    Messages.ReportError(4, position, "index out of bounds");
    return FakeObject();
  }
  const int32_t code = Layout.CodeOf(type);
  if (IsAddressConstant(element) || code == tcPointer) return element;
  if (type->BaseType == btBitField) {
    int64_t bitPosition = type->Value / 100;
    const int64_t width = type->Value % 100;
    if (bitPosition >= 8 && Layout.SizeOf(element) < 2) bitPosition -= 8;
    const int64_t bits = (element->Value >> bitPosition) & ((int64_t{1} << width) - 1);
    TIntermObj* temp = NewTemp(type);
    Mir().Assign(temp, ValueConstant(Layout.CodeOf(temp), bits, 0, false));
    return temp;
  }
  if (code == tcFloat || code == tcFloat24) {
    const int32_t elementCode = Layout.CodeOf(element);
    return FloatConstant(elementCode == tcFloat ? element->FloatValue() : static_cast<double>(element->Value));
  }
  return ValueConstant(code, TruncatedToCode(element->Value, code), 0, false);
}

}  // namespace dedavi
