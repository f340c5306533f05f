/*
 * Group handling of TOpLst. The entries after the latest kGroupMark form the innermost group, and
 * each search walks back from the end, stopping at that mark.
 */
#include "compiler/NarrowingFrames.h"

namespace dedavi {

void TOpLst::CloseGroup() {
  size_t mark = Items.size();
  while (mark > 0 && Items[mark - 1] != kGroupMark) --mark;
  if (mark == 0) return;  // no open group
  // A mark at index 0 stays: [mark, 3, 4] closes to [mark].
  size_t keep = mark - 1;
  if (keep < 1) keep = 1;
  Items.resize(keep);
}

bool TOpLst::SeenInGroup(int32_t value) const {
  for (auto it = Items.rbegin(); it != Items.rend() && *it != kGroupMark; ++it)
    if (*it == value) return true;
  return false;
}

bool TOpLst::SeenBeforeGreater(int32_t value) const {
  // The walk stops at a larger value: in [2, 7, 5] the value 2 is not found.
  for (auto it = Items.rbegin(); it != Items.rend() && *it != kGroupMark && *it <= value; ++it)
    if (*it == value) return true;
  return false;
}

}  // namespace dedavi
