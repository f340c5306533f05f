#pragma once
// The facts of propagation inside one basic block: variable = constant, or variable = variable.
// Most blocks hold a few facts, kept in a plain list. A straight-line function is one block with
// a fact for nearly every variable it assigns, so past a few the facts are kept by key, with
// lists that find the facts a write ends without looking at the others. Those lists are only
// pruned when read: each entry is checked against the facts before it ends one.

#include <cstddef>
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
    ResetMap(ByKeyRoot);
    ResetMap(ByValue);
    ResetMap(ByValueRoot);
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

  // A direct write to x: the facts of every key that shares a byte with x go (the whole variable
  // of a member, the members of a struct or union, the other members of a union, another access
  // to the same member), and so does the fact of the owner of a byte. With `asValueToo` the facts
  // whose value shares a byte with x go as well.
  void KillWrite(const TIntermObj* x, bool asValueToo) {
    if (Indexed) return KillWriteIndexed(x, asValueToo);
    std::erase_if(Items, [&](const std::pair<TIntermObj*, TIntermObj*>& fact) {
      const TIntermObj* k = fact.first;
      if (Overlaps(k, x) || (asValueToo && Overlaps(fact.second, x))) return true;
      if (x->TypeCode == tcUChar && x->Owner && k == x->Owner) return true;
      if (IsUnionMember(x) && (k->Owner == x->Owner || k == x->Owner)) return true;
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
    if (IsPartOf(key)) ByKeyRoot[StorageRoot(key)].push_back(key);
    ByValue[value].push_back(key);
    if (IsPartOf(value)) ByValueRoot[StorageRoot(value)].push_back(key);
  }

  void KillWriteIndexed(const TIntermObj* x, bool asValueToo) {
    const TIntermObj* root = StorageRoot(x);
    Values.erase(x);
    if (root != x) Values.erase(root);
    KillListed(ByKeyRoot, root, [x](const TIntermObj* key, const TIntermObj*) { return Overlaps(key, x); });
    if (x->TypeCode == tcUChar && x->Owner) Values.erase(x->Owner);
    if (IsUnionMember(x))
      KillListed(ByKeyRoot, StorageRoot(x->Owner), [x](const TIntermObj* key, const TIntermObj*) {
        return key->Owner == x->Owner || key == x->Owner;
      });
    if (asValueToo) {
      KillListed(ByValue, x, [x](const TIntermObj*, const TIntermObj* value) { return value == x; });
      if (root != x) KillListed(ByValue, root, [root](const TIntermObj*, const TIntermObj* value) { return value == root; });
      KillListed(ByValueRoot, root, [x](const TIntermObj*, const TIntermObj* value) { return Overlaps(value, x); });
    }
  }

  // Ends the facts of the keys listed under `at` that `kills` picks; the list keeps the others
  // and forgets the entries whose fact has already gone.
  template <typename Test>
  void KillListed(TKeyLists& lists, const TIntermObj* at, Test kills) {
    auto list = lists.find(at);
    if (list == lists.end()) return;
    std::erase_if(list->second, [&](const TIntermObj* key) {
      auto fact = Values.find(key);
      if (fact == Values.end()) return true;
      if (!kills(key, fact->second)) return false;
      Values.erase(fact);
      return true;
    });
    if (list->second.empty()) lists.erase(list);
  }

  std::vector<std::pair<TIntermObj*, TIntermObj*>> Items;  // while there are few
  bool Indexed = false;
  std::unordered_map<const TIntermObj*, TIntermObj*> Values;
  TKeyLists ByKeyRoot;    // keys that are parts, by the variable they lie in
  TKeyLists ByValue;      // keys by the value they were given
  TKeyLists ByValueRoot;  // keys whose value is a part, by the variable it lies in
};

}  // namespace dedavi::opt
