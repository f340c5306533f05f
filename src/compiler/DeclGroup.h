#pragma once
// TIntermObjList: the declaration-specifier group of the declaration being parsed, and
// TInitofObject: one node of an initializer tree.

#include <memory>
#include <vector>

#include "compiler/IntermObj.h"

namespace dedavi {

class TIntermObjList {
 public:
  std::vector<TIntermObj*> Objects;  // declared objects, in order
  uint8_t BaseType = btNone;
  uint8_t Signedness = sgUnspecified;
  uint8_t Qualifier = qlNone;
  uint8_t MemClass1 = 0;  // specifier bytes 4 and 5
  uint8_t MemClass2 = 0;
  uint8_t StorageClass = scNone;
  TIntermObj* TypeObject = nullptr;  // the struct, union, enum or typedef named in the specifiers

  void Add(TIntermObj* object) { Objects.push_back(object); }
  // The specifier bytes with the defaults filled in: no type is int, plain char is unsigned,
  // plain short, int and long are signed.
  void CompleteSpecifiers();
  // Gives one object the group's specifier bytes; const makes it read-only, volatile marks it.
  void ApplyTo(TIntermObj& object) const;
  // CompleteSpecifiers, then ApplyTo every declared object.
  void Complete();
};

struct TInitofObject {
  TIntermObj* Value = nullptr;
  std::vector<std::unique_ptr<TInitofObject>> Items;  // a brace-enclosed list

  TInitofObject* AddItem(TIntermObj* value = nullptr) {
    Items.push_back(std::make_unique<TInitofObject>());
    Items.back()->Value = value;
    return Items.back().get();
  }
};

}  // namespace dedavi
