#include "codegen/SortedInsertList.h"

#include <algorithm>

#include "compiler/MIRMachine.h"

namespace dedavi {

void TSortedInsertList::Add(int32_t position, std::unique_ptr<TinstMIR> instruction) {
  auto at = std::upper_bound(Items.begin(), Items.end(), position,
                             [](int32_t p, const TInsertItem& item) { return p < item.Position; });
  Items.insert(at, TInsertItem{position, std::move(instruction)});
}

// Inserting one by one would move the tail of the list once per entry; taking the list apart and
// merging keeps a unit with many copies linear.
void TSortedInsertList::Apply(TMIRmachine& program) {
  if (Items.empty()) return;
  const int32_t count = program.Count();
  std::vector<std::unique_ptr<TinstMIR>> old(static_cast<size_t>(count));
  for (int32_t i = count - 1; i >= 0; --i) old[static_cast<size_t>(i)] = program.Extract(i);
  size_t next = 0;
  for (int32_t i = 0; i <= count; ++i) {
    while (next < Items.size() && Items[next].Position <= i) program.Append(std::move(Items[next++].Instruction));
    if (i < count) program.Append(std::move(old[static_cast<size_t>(i)]));
  }
  while (next < Items.size()) program.Append(std::move(Items[next++].Instruction));
  Items.clear();
}

}  // namespace dedavi
