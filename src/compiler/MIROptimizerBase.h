#pragma once
// What the instruction list needs from the optimizer it owns: the routines it knows (the listing
// walks them) and an entry point that runs over the whole list. The rewriting optimizer derives
// from this class; the base itself only finds the routines and their blocks, so a list optimized
// by it stays exactly as the front end made it.

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/MIRRoutine.h"

namespace dedavi {

class TMIRmachine;

class TMIROptimizerBase {
 public:
  virtual ~TMIROptimizerBase() = default;

  std::vector<std::unique_ptr<TOptimRoutine>> Routines;
  bool IsPic16 = true;     // copied from the list before every run
  int32_t Iterations = 0;  // propagation rounds, from the optimisation level (used 0..5)
  bool IcdBuild = false;   // in-circuit-debugger build: one scratch byte fewer on PIC16

  void ClearRoutines() { Routines.clear(); }
  // Rebuilds Routines from the list and the blocks of each routine.
  void FindRoutinesAndBlocks(TMIRmachine& program);

  virtual void Optimize(TMIRmachine& program) { FindRoutinesAndBlocks(program); }
};

inline void TMIROptimizerBase::FindRoutinesAndBlocks(TMIRmachine& program) {
  Routines = FindRoutines(program);
  for (auto& routine : Routines) routine->BuildBlocks();
}

}  // namespace dedavi
