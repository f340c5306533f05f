#pragma once
// Builds intermediate objects for the unit-record tests the way the front end leaves them after
// type layout: every node of a chain resolved, with its type code and size.

#include <string>
#include <vector>

#include "compiler/IntermObj.h"
#include "compiler/TVLFile.h"

namespace dedavi {

// Builds type chains the way the front end leaves them after layout: every node resolved.
class TestObjects {
 public:
  TIntermObj* Base(int32_t code) {
    TIntermObj* o = Owner.Create();
    o->TypeCode = code;
    o->Size = ScalarSizeOfCode(code);
    auto [base, sign] = CanonicalSpecifiers(code);
    o->BaseType = code == tcVoid ? uint8_t{btVoid} : base;
    o->Signedness = sign;
    return o;
  }
  TIntermObj* Array(TIntermObj* element, int32_t count) {
    TIntermObj* o = Owner.Create();
    o->IsArray = true;
    o->Dims = {count};
    o->TypeLink = element;
    o->TypeCode = tcArray;
    o->Size = count * element->Size;
    return o;
  }
  TIntermObj* Pointer(TIntermObj* target, int32_t size = 1) {
    TIntermObj* o = Owner.Create();
    o->NodeKind = nkPointer;
    o->TypeLink = target;
    o->TypeCode = tcPointer;
    o->Size = size;
    return o;
  }
  TIntermObj* Function(TIntermObj* result, std::vector<TIntermObj*> params) {
    TIntermObj* o = Owner.Create();
    o->IsFunction = true;
    o->TypeLink = result;
    o->Params = std::move(params);
    o->TypeCode = tcFunction;
    o->Size = 1;
    return o;
  }
  // A struct tag with its members, and the base node that refers to it.
  TIntermObj* Struct(const std::string& tagName, std::vector<TIntermObj*> members) {
    TIntermObj* tag = Owner.Create();
    tag->NodeKind = nkTag;
    tag->Ident = tagName;
    tag->AsmName = "_" + tagName;
    tag->Members = std::move(members);
    tag->TypeCode = tcStruct;
    for (TIntermObj* m : tag->Members) tag->Size += m->Size;
    return StructNode(tag);
  }
  TIntermObj* StructNode(TIntermObj* tag) {
    TIntermObj* base = Owner.Create();
    base->BaseType = btStruct;
    base->TypeLink = tag;
    base->TypeCode = tcStruct;
    base->Size = tag->Size;
    return base;
  }
  // A declared object of the given type.
  TIntermObj* Named(const std::string& name, TIntermObj* type, uint8_t role = roGlobal) {
    TIntermObj* o = Owner.Create();
    o->Ident = name;
    o->AsmName = "_" + name;
    o->TypeLink = type;
    o->TypeCode = type->TypeCode;
    o->Size = type->Size;
    o->Role = role;
    o->Line = 7;
    o->FileName = "main.c";
    return o;
  }

 private:
  TIntermObjOwner Owner;
};

inline std::vector<int32_t> Kinds(const TNewTVLFile& f) {
  std::vector<int32_t> kinds;
  for (const TTVLStructure& r : f) kinds.push_back(r.Kind());
  return kinds;
}

}  // namespace dedavi
