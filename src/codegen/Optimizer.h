#pragma once
// Toptimizer: rewrites the unit's instruction list before code generation, routine by routine.
// Its last step gives every temporary its place (a scratch register "STACK_n" or the function's
// local block "FLOC_" + name), and the code generators rely on those names and on the copies
// from STACK_0 it inserts. Whatever reaches it is valid; it never reports.
//
// Each routine is optimized in a list of its own (taken out of the unit's list and put back
// afterwards), so deleting or inserting in one routine never moves the instructions of the others.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "compiler/MIRMachine.h"
#include "compiler/MIROptimizerBase.h"

namespace dedavi {

class TIntermObj;

// Definition and uses of one temporary or result object inside the routine.
struct TDefUsesObjs {
  TIntermObj* Obj = nullptr;
  std::vector<TinstMIR*> Uses;
  std::vector<int32_t> UseIndexes;  // ascending, each instruction once
  int32_t DefIndex = -1;
  // Allocation state.
  bool NeedsCopy = false;       // a copy from STACK_0 goes directly after the definition
  bool FirstOperand = false;    // library operand A: its scratch offset is 0 or at least 4
  bool SecondOperand = false;   // library operand B: its scratch offset is at least 4
  bool NoSlotZero = false;
  int32_t Slot = -1;
  int32_t LocalSlot = -1;

  int32_t LastUse() const { return UseIndexes.empty() ? -1 : UseIndexes.back(); }
};

class Toptimizer : public TMIROptimizerBase {
 public:
  Toptimizer();
  ~Toptimizer() override;

  TIntermObj* CurFunction = nullptr;
  TMIRmachine* Program = nullptr;  // the routine being optimized, mkBegin at 0, mkEnd last
  std::vector<TIntermObj*> RedefinedTemps;
  std::unordered_set<const TIntermObj*> RedefinedSet;  // RedefinedTemps, for lookups
  std::vector<TIntermObj*> Aggregates;
  std::vector<int32_t> Deletions;
  std::vector<int32_t> CallBarriers;
  std::vector<std::pair<std::string, TIntermObj*>> ConstantCache;
  std::unordered_map<std::string, TIntermObj*> ConstantIndex;  // ConstantCache by text
  std::vector<std::unique_ptr<TIntermObj>> Scratch;

  // Lists the routine after each pass on stderr (also switched on by DEDAVI_DUMP_MIR=1).
  bool DumpPasses = false;
  // Runs the structural check after each pass and keeps its findings (on in debug builds).
  bool CheckPasses = false;
  std::vector<std::string> CheckFindings;

  void Optimize(TMIRmachine& program) override;

  // --- the steps, each in a file of its own (Opt*.cpp)
  void RemoveUnreachableBlocks(TOptimRoutine& routine);
  void RemoveJumpsToNext();
  void PropagateConstants();
  void PropagateCopies();
  void ReuseCommonSubexpressions();
  void RemoveDeadCode();
  void RewriteShortCircuitChains();
  // Rebuilds Records; with `apply` also the effects of the first build (library results, call
  // barriers, redefinitions, narrowing).
  void BuildDefUses(bool apply);
  void FuseConditions(TOptimRoutine& routine);
  void TargetDestinations();
  void MovePointerTemporaries();
  void AllocateTemporaries();

  // --- shared by the passes
  std::vector<std::unique_ptr<TDefUsesObjs>> Records;  // in order of definition
  std::unordered_map<const TIntermObj*, TDefUsesObjs*> RecordOf;
  TDefUsesObjs* FindRecord(const TIntermObj* obj) const;

  // A literal constant with the given value, typed by its value, shared through ConstantCache.
  TIntermObj* MakeConstant(int64_t value);
  TIntermObj* MakeFloatConstant(double value);
  bool IsRedefined(const TIntermObj* temp) const { return RedefinedSet.count(temp) != 0; }
  // A new object the optimizer owns, with the type of `from`.
  TIntermObj* MakeScratchCopy(const TIntermObj& from);
  // Deletes the instructions listed in Deletions (each once) and empties it.
  void ApplyDeletions();
  // Deletes every instruction whose flag is set, in one pass.
  void DeleteFlagged(const std::vector<char>& doomed);
  bool IsPendingDeletion(int32_t index) const;

 private:
  void OptimizeRoutine();
  void AfterPass(const char* name);
  std::unique_ptr<TOptimRoutine> WorkRoutine();
  // The blocks while the propagation rounds run: those passes move no block boundary, so one
  // build serves them all.
  std::unique_ptr<TOptimRoutine> RoundBlocks;
  // RoundBlocks, or the blocks built afresh into `own` outside the rounds.
  const TOptimRoutine& PropagationBlocks(std::unique_ptr<TOptimRoutine>& own);
  void RunPass(const char* name, void (Toptimizer::*pass)());
  // Deletions as a set, caught up with the list on every query.
  mutable std::unordered_set<int32_t> PendingDeletions;
  mutable size_t PendingSeen = 0;
};

}  // namespace dedavi
