// Unreachable blocks and jumps to the next instruction.
#include <deque>
#include <unordered_map>

#include "codegen/Optimizer.h"
#include "codegen/OptimizerObjects.h"
#include "project/TextUtil.h"

namespace dedavi {

// Needs: the routine's blocks. Deletes every block that no path from the first block reaches
// (by falling through, or by a goto, conditional goto or gosub to the label that begins it;
// label names compared case-sensitively). Breaks: the blocks and every index.
void Toptimizer::RemoveUnreachableBlocks(TOptimRoutine& routine) {
  const auto& blocks = routine.Blocks;
  if (blocks.empty()) return;
  std::unordered_map<std::string, size_t> blockOfLabel;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const TinstMIR& first = *(*Program)[blocks[b]->First];
    if (first.Kind == mkLabel) blockOfLabel.emplace(first.Text, b);
  }
  std::vector<char> reached(blocks.size(), 0);
  std::deque<size_t> work{0};
  reached[0] = 1;
  auto reach = [&](size_t b) {
    if (!reached[b]) {
      reached[b] = 1;
      work.push_back(b);
    }
  };
  while (!work.empty()) {
    const size_t b = work.front();
    work.pop_front();
    for (int32_t i = blocks[b]->First; i <= blocks[b]->Last; ++i) {
      const TinstMIR& ins = *(*Program)[i];
      if (ins.Kind == mkGoto || ins.Kind == mkIfGoto || ins.Kind == mkGosub) {
        auto it = blockOfLabel.find(ins.Text);
        if (it != blockOfLabel.end()) reach(it->second);
      }
    }
    const uint8_t lastKind = (*Program)[blocks[b]->Last]->Kind;
    if (b + 1 < blocks.size() && lastKind != mkGoto && lastKind != mkReturn) reach(b + 1);
  }
  std::vector<char> doomed(static_cast<size_t>(Program->Count()), 0);
  bool any = false;
  for (size_t b = 0; b < blocks.size(); ++b) {
    if (reached[b]) continue;
    any = true;
    for (int32_t i = blocks[b]->First; i <= blocks[b]->Last; ++i) doomed[static_cast<size_t>(i)] = 1;
  }
  if (any) DeleteFlagged(doomed);
}

// Needs: nothing. Deletes a goto directly followed by the label it names (case-insensitive).
// Breaks: every index.
void Toptimizer::RemoveJumpsToNext() {
  std::vector<char> doomed(static_cast<size_t>(Program->Count()), 0);
  bool any = false;
  for (int32_t i = 0; i + 1 < Program->Count(); ++i) {
    const TinstMIR& ins = *(*Program)[i];
    const TinstMIR& next = *(*Program)[i + 1];
    if (ins.Kind == mkGoto && next.Kind == mkLabel && SameText(ins.Text, next.Text)) {
      doomed[static_cast<size_t>(i)] = 1;
      any = true;
    }
  }
  if (any) DeleteFlagged(doomed);
}

}  // namespace dedavi
