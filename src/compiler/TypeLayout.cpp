/*
 * Works out an intermediate object's type code and byte size by walking its TypeLink chain to the
 * node that decides the type. The result is cached in TypeCode and Size on both the starting
 * object and that node. SizeOf settles the code through CodeOf first, then recurses through array
 * elements and aggregate members. InProgress holds the tags being laid out, so an aggregate
 * reached again through its own members becomes a single byte.
 */
#include "compiler/TypeLayout.h"

#include <algorithm>

namespace dedavi {

namespace {

// Arrays, functions, pointers, tags, bit groups and bit fields carry their own type, so TypeNode
// stops at them instead of following TypeLink.
bool DecidesItself(const TIntermObj* node) {
  return node->IsArray || node->IsFunction || node->NodeKind == nkPointer || node->NodeKind == nkTag ||
         node->BaseType == btBitGroup || node->BaseType == btBitField;
}

// The value packs a position in the hundreds and a width below 100. For 305, position 3 and width
// 5 end by bit 8, giving unsigned char. For 410, position 4 and width 10 run past it, giving
// unsigned int. Any position above 7 also gives unsigned char.
int32_t BitFieldCode(int64_t value) {
  const int64_t position = value / 100;
  const int64_t width = value % 100;
  return (position + width <= 8 || position > 7) ? tcUChar : tcUInt;
}

}  // namespace

TIntermObj* TTypeLayout::TypeNode(TIntermObj* object) {
  // Chains are short; the bound keeps a corrupt (cyclic) chain from hanging the compiler.
  for (int guard = 0; guard < 1000 && object; ++guard) {
    if (DecidesItself(object)) return object;
    TIntermObj* next = object->TypeLink;
    if (!next) return object;
    // A struct, union or enum base node stops before its tag, so the base type is read from it;
    // only a typedef-name node passes on to what it links to.
    if (next->NodeKind == nkTag && object->BaseType != btTypedefName) return object;
    object = next;
  }
  return object;
}

TIntermObj* TTypeLayout::TagOf(TIntermObj* node) {
  if (!node) return nullptr;
  if (node->NodeKind == nkTag) return node;
  return node->TypeLink;
}

int32_t TTypeLayout::EnumCode(TIntermObj* node) {
  TIntermObj* tag = TagOf(node);
  if (!tag || tag->Enumerators.empty()) {
    Problem(4, "unresolved type");
    return tcInt;
  }
  // Only the first and last enumerator values are compared: 0..200 fits unsigned char, -1..100 a
  // short, anything else an int.
  const int64_t first = tag->Enumerators.front()->Value;
  const int64_t last = tag->Enumerators.back()->Value;
  if (last <= 255 && first >= 0) return tcUChar;
  if (first < 0 && last < 128) return tcShort;
  return tcInt;
}

int32_t TTypeLayout::CodeOf(TIntermObj* object) {
  if (!object) return tcVoid;
  if (object->TypeCode != tcUnresolved) return object->TypeCode;
  TIntermObj* node = TypeNode(object);
  int32_t code = tcInt;
  if (node != object && node->TypeCode != tcUnresolved) {
    code = node->TypeCode;
  } else if (node->IsArray) {
    code = tcArray;
  } else if (node->IsFunction) {
    code = tcFunction;
  } else if (node->NodeKind == nkPointer) {
    code = tcPointer;
  } else {
    switch (node->BaseType) {
      case btVoid: code = tcVoid; break;
      case btChar: code = node->Signedness == sgSigned ? tcShort : tcUChar; break;
      case btShort:
      case btInt:
      // The unsigned code is the base type's number less 3, so this arm relies on the two
      // numberings lining up.
      case btLong: code = node->BaseType - (node->Signedness == sgUnsigned ? 3 : 0); break;
      case 6: code = tcFloat24; break;
      case btDouble: code = tcFloat; break;
      case btStruct: code = tcStruct; break;
      case btUnion: code = tcUnion; break;
      case btEnum: code = EnumCode(node); break;
      // A typedef name takes the code of the object it links to; a missing or self link falls back
      // to int instead of recursing forever.
      case btTypedefName: code = node->TypeLink && node->TypeLink != node ? CodeOf(node->TypeLink) : tcInt; break;
      case btStringLiteral: code = tcString; break;
      case btBitGroup: code = tcBitGroup; break;
      case btBitField: code = BitFieldCode(node->Value); break;
      default: code = tcInt; break;
    }
  }
  node->TypeCode = code;
  object->TypeCode = code;
  return code;
}

bool TTypeLayout::PointeeIsConst(const TIntermObj* pointee) const {
  for (int guard = 0; guard < 1000 && pointee; ++guard) {
    if (pointee->Qualifier & qlConst) return true;
    if (pointee->NodeKind == nkPointer || pointee->NodeKind == nkTag) return false;
    pointee = pointee->TypeLink;
  }
  return false;
}

int32_t TTypeLayout::AggregateSize(TIntermObj* node, bool isUnion) {
  TIntermObj* tag = TagOf(node);
  if (!tag || tag->Members.empty()) {
    Problem(12, "Undefined struct");
    return 0;
  }
  if (tag->Size > 0) return tag->Size;
  if (!InProgress.insert(tag).second) {
    // The aggregate contains itself: lay it out as one unsigned char.
    Problem(4, "recusion in definition");
    tag->TypeCode = tcUChar;
    tag->Size = 1;
    return 1;
  }
  int32_t size = 0;
  for (TIntermObj* member : tag->Members) {
    const int32_t memberSize = SizeOf(member);
    // Members are laid out back to back with no padding: members of 1, 2 and 4 bytes give a struct
    // of 7 and a union of 4.
    size = isUnion ? std::max(size, memberSize) : size + memberSize;
  }
  InProgress.erase(tag);
  // The recursion arm may already have set Size to 1 while the members were laid out; that value
  // is kept.
  if (tag->Size == 0) tag->Size = size;
  return tag->Size;
}

int32_t TTypeLayout::SizeOf(TIntermObj* object) {
  if (!object) return 0;
  if (object->Size > 0) return object->Size;
  const int32_t code = CodeOf(object);
  TIntermObj* node = TypeNode(object);
  int32_t size = 0;
  if (node != object && node->Size > 0) {
    size = node->Size;
  } else {
    switch (code) {
      case tcArray: {
        // Only the first dimension is counted at this node: 10 elements of 2 bytes give 20.
        const int32_t count = node->Dims.empty() ? 0 : node->Dims[0];
        size = count * SizeOf(node->TypeLink);
        break;
      }
      case tcPointer: {
        TIntermObj* pointee = node->TypeLink;
        if (pointee && CodeOf(pointee) == tcFunction)
          size = FunctionPointerSize(Family);
        else if (PointeeIsConst(pointee))
          size = RomPointerSize(Family);
        else
          size = DataPointerSize(Family);
        break;
      }
      case tcStruct: size = AggregateSize(node, false); break;
      case tcUnion: size = AggregateSize(node, true); break;
      case tcBitGroup: size = node->Value > 8 ? 2 : 1; break;
      case tcString: size = node->Size; break;
      default: size = ScalarSizeOfCode(code); break;
    }
    // A recursive aggregate was turned into a byte while being laid out.
    if (node->NodeKind == nkTag && node->TypeCode == tcUChar) size = 1;
    if (node != object) node->Size = size;
  }
  object->Size = size;
  return size;
}

}  // namespace dedavi
