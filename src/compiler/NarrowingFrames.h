#pragma once
// Bookkeeping of expression compilation: TOpLst, a stack of integers in groups, and the
// narrowing frames (TCodeFrame, TOptimiztionLst) that decide which operations of an
// expression statement may be computed in the width of their destination.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dedavi {

class TOpLst {
 public:
  static constexpr int32_t kGroupMark = -10;

  void Append(int32_t value) { Items.push_back(value); }
  void OpenGroup() { Items.push_back(kGroupMark); }
  // Drops the innermost group with its mark; at least one entry stays.
  void CloseGroup();
  void DropLast() {
    if (!Items.empty()) Items.pop_back();
  }
  size_t Count() const { return Items.size(); }
  int32_t At(size_t index) const { return Items[index]; }
  // Whether value occurs in the innermost group (walking back to its mark).
  bool SeenInGroup(int32_t value) const;
  // Whether value occurs walking back until the group mark or a value greater than it.
  bool SeenBeforeGreater(int32_t value) const;
  void Clear() { Items.clear(); }

 private:
  std::vector<int32_t> Items;
};

struct TCodeFrame {
  static constexpr int32_t kOpenGroup = -10;
  static constexpr int32_t kCloseGroup = -100;
  int32_t Kind = -1;
  int32_t First = 0;   // range of machine instructions
  int32_t Last = -1;
  bool Narrowing = true;
};

// The frames of the expression statement being compiled.
class TOptimiztionLst {
 public:
  TCodeFrame& Add(int32_t kind, int32_t first = 0, int32_t last = -1) {
    Frames.push_back({kind, first, last, true});
    return Frames.back();
  }
  size_t Count() const { return Frames.size(); }
  TCodeFrame& operator[](size_t index) { return Frames[index]; }
  const TCodeFrame& operator[](size_t index) const { return Frames[index]; }
  void Clear() { Frames.clear(); }

 private:
  std::vector<TCodeFrame> Frames;
};

}  // namespace dedavi
