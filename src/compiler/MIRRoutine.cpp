/*
 * Cuts the instruction list into routines and each routine into basic blocks. FindRoutines makes
 * routine records that point back at the list by index, and BuildBlocks must then run on each
 * record to fill Blocks. The stored indexes go stale if the list changes after either step.
 */
#include "compiler/MIRRoutine.h"

#include "compiler/MIRMachine.h"

namespace dedavi {

namespace {

bool EndsBlock(uint8_t kind) {
  return kind == mkGoto || kind == mkIfGoto || kind == mkReturn || kind == mkConsumed || kind == mkGosub;
}

}  // namespace

void TOptimRoutine::BuildBlocks() {
  Blocks.clear();
  if (Program == nullptr) return;
  const int32_t first = BeginIndex + 1;
  // The body lies strictly between mkBegin and mkEnd, clipped to the list length: Begin 10 and End
  // 20 give 11..19.
  const int32_t last = std::min<int32_t>(EndIndex, Program->Count()) - 1;
  if (first > last) return;
  int32_t start = first;
  for (int32_t i = first; i <= last; ++i) {
    const TinstMIR& ins = *(*Program)[i];
    // i > start keeps a label that already opens a block, as one right after a goto does, from
    // closing an empty block.
    if (ins.Kind == mkLabel && i > start) {
      Blocks.push_back(std::make_unique<TBasicBlock>(TBasicBlock{start, i - 1}));
      start = i;
    }
    // i < last: a terminator on the last body instruction is closed by the final push instead, so
    // no empty block follows it.
    if (EndsBlock(ins.Kind) && i < last) {
      Blocks.push_back(std::make_unique<TBasicBlock>(TBasicBlock{start, i}));
      start = i + 1;
    }
  }
  Blocks.push_back(std::make_unique<TBasicBlock>(TBasicBlock{start, last}));
}

std::vector<std::unique_ptr<TOptimRoutine>> FindRoutines(TMIRmachine& program) {
  std::vector<std::unique_ptr<TOptimRoutine>> routines;
  int32_t begin = -1;
  for (int32_t i = 0; i < program.Count(); ++i) {
    const uint8_t kind = program[i]->Kind;
    if (kind == mkBegin) {
      // A second mkBegin before any mkEnd restarts the routine there; an mkEnd with no open
      // mkBegin is skipped.
      begin = i;
    } else if (kind == mkEnd && begin >= 0) {
      auto routine = std::make_unique<TOptimRoutine>();
      routine->Program = &program;
      routine->BeginIndex = begin;
      routine->EndIndex = i;
      routines.push_back(std::move(routine));
      begin = -1;
    }
  }
  return routines;
}

}  // namespace dedavi
