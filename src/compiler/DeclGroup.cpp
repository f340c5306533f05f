/*
 * Completes a declaration group's specifier bytes with their defaults and copies them onto each
 * declared object; an object added after Complete keeps its own bytes.
 */
#include "compiler/DeclGroup.h"

namespace dedavi {

void TIntermObjList::CompleteSpecifiers() {
  if (BaseType == btNone) BaseType = btInt;
  if (Signedness == sgUnspecified) {
    if (BaseType == btChar)
      Signedness = sgUnsigned;
    else if (BaseType == btShort || BaseType == btInt || BaseType == btLong)
      Signedness = sgSigned;
  }
}

void TIntermObjList::ApplyTo(TIntermObj& object) const {
  object.BaseType = BaseType;
  object.Signedness = Signedness;
  object.Qualifier = Qualifier;
  object.SpecByte4 = MemClass1;
  object.SpecByte5 = MemClass2;
  object.StorageClass = StorageClass;
  // Only const changes storage: the object becomes read-only and is no longer writable.
  if (Qualifier & qlConst) {
    object.Storage = skReadOnly;
    object.Writable = false;
  }
}

void TIntermObjList::Complete() {
  CompleteSpecifiers();
  for (TIntermObj* object : Objects) ApplyTo(*object);
}

}  // namespace dedavi
