#pragma once
// The facts of propagation inside one basic block: variable = constant, or variable = variable.
// Kept in a plain list searched linearly: a block holds few facts.

#include <utility>
#include <vector>

#include "codegen/OptimizerObjects.h"

namespace dedavi::opt {

class TFacts {
 public:
  void Clear() { Items.clear(); }
  TIntermObj* ValueOf(const TIntermObj* key) const {
    for (const auto& [k, v] : Items)
      if (k == key) return v;
    return nullptr;
  }
  void Record(TIntermObj* key, TIntermObj* value) { Items.emplace_back(key, value); }

  // A direct write to x: its own facts go, and so do those it changes through aggregates (the
  // owner of a byte member, the members of a struct or union, the other members of a union).
  // With `asValueToo` the facts whose value is x go as well.
  void KillWrite(const TIntermObj* x, bool asValueToo) {
    std::erase_if(Items, [&](const std::pair<TIntermObj*, TIntermObj*>& fact) {
      const TIntermObj* k = fact.first;
      if (k == x || (asValueToo && fact.second == x)) return true;
      if (x->TypeCode == tcUChar && x->Owner && k == x->Owner) return true;
      if (IsAggregate(x) && k->Owner == x) return true;
      if (IsUnionMember(x) && (k->Owner == x->Owner || k == x->Owner)) return true;
      if (asValueToo && IsAggregate(x) && fact.second->Owner == x) return true;
      return false;
    });
  }

  // Pointer writes, calls, user assembler lines and the end of a block end every fact.
  static bool KillsAll(const TinstMIR& ins) {
    return WritesThroughPointer(ins) || ins.Kind == mkCall || IsUserAsm(ins);
  }

 private:
  std::vector<std::pair<TIntermObj*, TIntermObj*>> Items;
};

}  // namespace dedavi::opt
