#pragma once
// The linker's name tables: ordered lists of (name, object) looked up without regard to case.
// Order matters to the passes (first match wins, trees are walked in order), so these are
// vectors with a case-insensitive index beside them.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/IntermObj.h"
#include "project/TextUtil.h"

namespace dedavi {

class TLinkerIntermediateObj;

// C name to object, first entry of a name wins on lookup; insertion at the front is possible.
template <typename Obj>
class TLinkerNameList {
 public:
  struct Entry {
    std::string Name;
    Obj* Object = nullptr;
  };

  Obj* Find(const std::string& name) const {
    auto it = Index.find(name);
    return it == Index.end() ? nullptr : Items[it->second].Object;
  }
  bool Contains(const std::string& name) const { return Index.count(name) != 0; }
  void Append(const std::string& name, Obj* object) {
    Items.push_back({name, object});
    Index.emplace(name, Items.size() - 1);
  }
  void Prepend(const std::string& name, Obj* object) {
    Items.insert(Items.begin(), Entry{name, object});
    Reindex();
  }
  void Clear() {
    Items.clear();
    Index.clear();
  }
  size_t Count() const { return Items.size(); }
  bool Empty() const { return Items.empty(); }
  const Entry& operator[](size_t i) const { return Items[i]; }
  const std::vector<Entry>& Entries() const { return Items; }
  auto begin() const { return Items.begin(); }
  auto end() const { return Items.end(); }

 private:
  void Reindex() {
    Index.clear();
    for (size_t i = 0; i < Items.size(); ++i) Index.emplace(Items[i].Name, i);  // first stays
  }
  std::vector<Entry> Items;
  std::unordered_map<std::string, size_t, NoCaseHash, NoCaseEqual> Index;
};

// A thread's call tree: the functions reachable from its root in walk order, each with the
// depth of its longest call path from the root. Membership is indexed; positions are found by
// a scan only for names that are present.
class TFunctionTree {
 public:
  struct Entry {
    std::string Name;
    TLinkerIntermediateObj* Object = nullptr;
    int32_t Depth = 0;
  };

  // Position of a name, -1 when absent.
  int32_t IndexOf(const std::string& name) const {
    if (!Contains(name)) return -1;
    for (size_t i = 0; i < Items.size(); ++i)
      if (SameText(Items[i].Name, name)) return static_cast<int32_t>(i);
    return -1;
  }
  bool Contains(const std::string& name) const { return Present.count(name) != 0; }
  TLinkerIntermediateObj* Find(const std::string& name) const {
    const int32_t i = IndexOf(name);
    return i < 0 ? nullptr : Items[static_cast<size_t>(i)].Object;
  }
  void Append(const std::string& name, TLinkerIntermediateObj* object, int32_t depth) {
    Items.push_back({name, object, depth});
    ++Present[name];
  }
  void Insert(size_t position, const std::string& name, TLinkerIntermediateObj* object, int32_t depth) {
    if (position > Items.size()) position = Items.size();
    Items.insert(Items.begin() + static_cast<std::ptrdiff_t>(position), Entry{name, object, depth});
    ++Present[name];
  }
  void Remove(size_t position) {
    auto it = Present.find(Items[position].Name);
    if (it != Present.end() && --it->second == 0) Present.erase(it);
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(position));
  }
  void Clear() {
    Items.clear();
    Present.clear();
  }
  // The largest depth in the tree; 0 when empty.
  int32_t Depth() const {
    int32_t d = 0;
    for (const Entry& e : Items) d = e.Depth > d ? e.Depth : d;
    return d;
  }
  size_t Count() const { return Items.size(); }
  bool Empty() const { return Items.empty(); }
  // Entries may be changed in place, but not renamed.
  Entry& operator[](size_t i) { return Items[i]; }
  const Entry& operator[](size_t i) const { return Items[i]; }
  auto begin() { return Items.begin(); }
  auto end() { return Items.end(); }
  auto begin() const { return Items.begin(); }
  auto end() const { return Items.end(); }

 private:
  std::vector<Entry> Items;
  std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> Present;
};

// A unit of the link: its path and the number of source-file entries the program had before it
// was loaded (-1 while it has not been loaded).
struct TLoadedUnit {
  std::string Path;
  int32_t FileOffset = -1;
};

// Names kept once each (compared without regard to case), in the order they were added.
class TLinkerNameSet {
 public:
  bool Contains(const std::string& name) const { return Present.count(name) != 0; }
  // False when the name was there already.
  bool AddBack(const std::string& name) {
    if (!Present.emplace(name, 0).second) return false;
    Items.push_back(name);
    return true;
  }
  bool AddFront(const std::string& name) {
    if (!Present.emplace(name, 0).second) return false;
    Items.insert(Items.begin(), name);
    return true;
  }
  void Clear() {
    Items.clear();
    Present.clear();
  }
  size_t Count() const { return Items.size(); }
  const std::string& operator[](size_t i) const { return Items[i]; }
  const std::vector<std::string>& Names() const { return Items; }
  auto begin() const { return Items.begin(); }
  auto end() const { return Items.end(); }

 private:
  std::vector<std::string> Items;
  std::unordered_map<std::string, int, NoCaseHash, NoCaseEqual> Present;
};

}  // namespace dedavi
