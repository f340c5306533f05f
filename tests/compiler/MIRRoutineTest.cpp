/*
 * Checks FindRoutines and BuildBlocks on a hand-built record list. FindRoutines pairs each
 * BeginRoutine with the EndRoutine that follows it, skips records outside any pair and drops a
 * begin that is never closed. BuildBlocks covers only the records between the two markers. It ends
 * a block after a jump and starts one at a label, and it makes no empty blocks.
 */
#include "compiler/MIRRoutine.h"

#include <gtest/gtest.h>

#include "compiler/MIRMachine.h"
#include "compiler/IntermObj.h"

namespace dedavi {
namespace {

// Reduces each block to its first and last record index, so the expected layout can be written as
// pairs.
std::vector<std::pair<int32_t, int32_t>> Spans(const TOptimRoutine& routine) {
  std::vector<std::pair<int32_t, int32_t>> spans;
  for (const auto& block : routine.Blocks) spans.emplace_back(block->First, block->Last);
  return spans;
}

TEST(MIRRoutine, RoutinesRunFromBeginToEndAndBlocksSplitAtLabelsAndJumps) {
  TIntermObj f, g, x, c;
  TMIRmachine mir;
  mir.BeginRoutine(&f);          // 0
  mir.Assign(&x, &c);            // 1
  mir.IfNotGoto(&x, "L1");       // 2  ends a block
  mir.Assign(&x, &c);            // 3
  mir.Goto("L2");                // 4  ends a block
  mir.Label("L1");               // 5  starts one (no empty block between 4 and 5)
  mir.Assign(&x, &c);            // 6
  mir.Label("L2");               // 7
  mir.Return(nullptr);           // 8  last of the body
  mir.EndRoutine(&f);            // 9
  mir.Assign(&x, &c);            // 10 outside every routine
  mir.BeginRoutine(&g);          // 11
  mir.EndRoutine(&g);            // 12 empty body
  mir.BeginRoutine(&g);          // 13 never closed

  auto routines = FindRoutines(mir);
  ASSERT_EQ(routines.size(), 2u);
  EXPECT_EQ(routines[0]->BeginIndex, 0);
  EXPECT_EQ(routines[0]->EndIndex, 9);
  EXPECT_EQ(routines[1]->BeginIndex, 11);
  EXPECT_EQ(routines[1]->EndIndex, 12);

  routines[0]->BuildBlocks();
  EXPECT_EQ(Spans(*routines[0]), (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
  routines[1]->BuildBlocks();
  EXPECT_TRUE(routines[1]->Blocks.empty());
}

}  // namespace
}  // namespace dedavi
