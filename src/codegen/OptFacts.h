#pragma once
// The facts of propagation inside one basic block: variable = constant, or variable = variable.
// Most blocks hold a few facts, kept in a plain list. A straight-line function is one block with
// a fact for nearly every variable it assigns, so past a few the facts are kept by key, with
// lists that find the facts a write ends without looking at the others. Those lists are only
// pruned when read: each entry is checked against the facts before it ends one.

#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "codegen/OptimizerObjects.h"

namespace dedavi::opt {

// Emptying a map costs its bucket count: after a big block, a fresh map keeps the many small
// blocks that follow cheap.
template <typename Map>
void ResetMap(Map& map) {
  if (map.bucket_count() > 64) Map().swap(map);
  else map.clear();
}

class TFacts {
 public:
  void Clear() {
    Items.clear();
    if (!Indexed) return;
    Indexed = false;
    ResetMap(Values);
    ResetMap(ByKeyOwner);
    ResetMap(ByValue);
    ResetMap(ByValueOwner);
  }
  TIntermObj* ValueOf(const TIntermObj* key) const {
    if (!Indexed) {
      for (const auto& [k, v] : Items)
        if (k == key) return v;
      return nullptr;
    }
    auto it = Values.find(key);
    return it == Values.end() ? nullptr : it->second;
  }
  void Record(TIntermObj* key, TIntermObj* value) {
    if (Indexed) return RecordIndexed(key, value);
    Items.emplace_back(key, value);
    if (Items.size() <= kFewFacts) return;
    Indexed = true;
    for (const auto& [k, v] : Items) RecordIndexed(k, v);
    Items.clear();
  }

  // A direct write to x: its own facts go, and so do those it changes through aggregates (the
  // owner of a byte member, the members of a struct or union, the other members of a union).
  // With `asValueToo` the facts whose value is x go as well.
  void KillWrite(const TIntermObj* x, bool asValueToo) {
    if (Indexed) return KillWriteIndexed(x, asValueToo);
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
  // Up to this many facts a plain list searched linearly is the fastest.
  static constexpr size_t kFewFacts = 16;
  using TKeyLists = std::unordered_map<const TIntermObj*, std::vector<const TIntermObj*>>;

  // Every write ends the facts of its key first, so a key holds one fact at a time; should one
  // come twice, the first stays, as in the plain list.
  void RecordIndexed(TIntermObj* key, TIntermObj* value) {
    if (!Values.emplace(key, value).second) return;
    if (key->Owner) ByKeyOwner[key->Owner].push_back(key);
    ByValue[value].push_back(key);
    if (value->Owner) ByValueOwner[value->Owner].push_back(key);
  }

  void KillWriteIndexed(const TIntermObj* x, bool asValueToo) {
    Values.erase(x);
    if (asValueToo) KillListed(ByValue, x, [x](const TIntermObj* value) { return value == x; });
    if (x->TypeCode == tcUChar && x->Owner) Values.erase(x->Owner);
    if (IsAggregate(x)) KillListed(ByKeyOwner, x, nullptr);
    if (IsUnionMember(x)) {
      KillListed(ByKeyOwner, x->Owner, nullptr);
      Values.erase(x->Owner);
    }
    if (asValueToo && IsAggregate(x))
      KillListed(ByValueOwner, x, [x](const TIntermObj* value) { return value->Owner == x; });
  }

  // Ends the facts of the keys listed under `at` whose value passes `stillHolds` (all of them
  // without a test) and drops the list: what it kept is ended now or was already stale.
  template <typename Test>
  void KillListed(TKeyLists& lists, const TIntermObj* at, Test stillHolds) {
    auto list = lists.find(at);
    if (list == lists.end()) return;
    for (const TIntermObj* key : list->second) {
      auto fact = Values.find(key);
      if (fact == Values.end()) continue;
      if constexpr (!std::is_same_v<Test, std::nullptr_t>)
        if (!stillHolds(fact->second)) continue;
      Values.erase(fact);
    }
    lists.erase(list);
  }

  std::vector<std::pair<TIntermObj*, TIntermObj*>> Items;  // while there are few
  bool Indexed = false;
  std::unordered_map<const TIntermObj*, TIntermObj*> Values;
  TKeyLists ByKeyOwner;    // keys by their owner
  TKeyLists ByValue;       // keys by the value they were given
  TKeyLists ByValueOwner;  // keys by the owner of that value
};

}  // namespace dedavi::opt
