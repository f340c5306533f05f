#pragma once
// A routine of the instruction list (an mkBegin up to its mkEnd) and its basic blocks. The
// optimizer works routine by routine and block by block; the listing walks the same blocks.

#include <cstdint>
#include <memory>
#include <vector>

namespace dedavi {

class TMIRmachine;

struct TBasicBlock {
  int32_t First = 0;  // index of the first instruction
  int32_t Last = 0;   // index of the last instruction, inclusive
};

class TOptimRoutine {
 public:
  TMIRmachine* Program = nullptr;
  int32_t BeginIndex = 0;  // the mkBegin
  int32_t EndIndex = 0;    // the mkEnd
  std::vector<std::unique_ptr<TBasicBlock>> Blocks;

  // A block starts at the first instruction after mkBegin, at every label and after every jump,
  // return, consumed instruction and gosub; the last block ends before mkEnd. An empty body has
  // no blocks.
  void BuildBlocks();
};

// One scan of the list: each mkBegin opens a routine that the next mkEnd closes. An mkBegin
// without its mkEnd is left out.
std::vector<std::unique_ptr<TOptimRoutine>> FindRoutines(TMIRmachine& program);

}  // namespace dedavi
