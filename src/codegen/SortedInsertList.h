#pragma once
// Instructions waiting to be inserted into the instruction list, kept in ascending order of
// position. Entries for one position keep the order they were added in. Applying the list inserts
// every entry before the instruction that stood at its position when the entry was made, so the
// positions of all entries refer to the list as it was before any insertion.

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/MIRInstruction.h"

namespace dedavi {

class TMIRmachine;

struct TInsertItem {
  int32_t Position = 0;
  std::unique_ptr<TinstMIR> Instruction;
};

class TSortedInsertList {
 public:
  // Goes before the first entry with a greater position, after those with an equal one.
  void Add(int32_t position, std::unique_ptr<TinstMIR> instruction);
  size_t Count() const { return Items.size(); }
  const TInsertItem& operator[](size_t i) const { return Items[i]; }
  // Inserts every entry in one pass over the list and empties this one.
  void Apply(TMIRmachine& program);

 private:
  std::vector<TInsertItem> Items;
};

}  // namespace dedavi
