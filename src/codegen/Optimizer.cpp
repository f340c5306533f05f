/*
 * Splits the unit's instruction list into routines, each a mkBegin followed by instructions up to
 * the next mkEnd. Each routine is optimized in a list of its own, and instructions outside a
 * complete routine pass through unchanged. OptimizeRoutine clears the per-routine state and runs
 * the steps in a fixed order, calling AfterPass after each to list the routine or check it.
 * Constants the steps make are owned by Scratch and shared by their text key for the whole
 * Optimize call. Queued deletions are indexes into the routine's list and are applied together by
 * one rebuild.
 */
#include "codegen/Optimizer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/MIRChecker.h"
#include "compiler/MIRListing.h"
#include "codegen/OptimizerObjects.h"
#include "compiler/IntermObj.h"

namespace dedavi {

Toptimizer::Toptimizer() {
  const char* dump = std::getenv("DEDAVI_DUMP_MIR");
  // Listing is on only when the variable is exactly "1"; any other text leaves it off.
  DumpPasses = dump != nullptr && std::strcmp(dump, "1") == 0;
#ifndef NDEBUG
  CheckPasses = true;
#endif
}

Toptimizer::~Toptimizer() = default;

TDefUsesObjs* Toptimizer::FindRecord(const TIntermObj* obj) const {
  auto it = RecordOf.find(obj);
  // Null for an object without a record, such as one read before BuildDefUses or after the
  // routine's records are cleared.
  return it == RecordOf.end() ? nullptr : it->second;
}

// Typed by value the way the code generator types its own constants.
TIntermObj* Toptimizer::MakeConstant(int64_t value) {
  // The key is the decimal text, so each value gets one object per Optimize call, and routines
  // share it.
  const std::string key = std::to_string(value);
  if (auto known = ConstantIndex.find(key); known != ConstantIndex.end()) return known->second;
  auto obj = std::make_unique<TIntermObj>();
  obj->Storage = skLiteral;
  obj->Writable = false;
  obj->SetValue(value);
  // For example, 200 lies in 128..255 and becomes tcUChar, and -200 lies in -32768..-129 and
  // becomes tcInt. A value above 4294967295 or below -2147483648 stays tcUnresolved and gets no
  // size or specifiers.
  int32_t code = tcUnresolved;
  if (value >= 0 && value <= 127) code = tcShort;
  else if (value >= 128 && value <= 255) code = tcUChar;
  else if (value >= 256 && value <= 32767) code = tcInt;
  else if (value >= 32768 && value <= 65535) code = tcUInt;
  else if (value >= 65536 && value <= 2147483647LL) code = tcLong;
  else if (value >= 2147483648LL && value <= 4294967295LL) code = tcULong;
  else if (value >= -128 && value < 0) code = tcShort;
  else if (value >= -32768 && value < -128) code = tcInt;
  else if (value >= -2147483648LL && value < -32768) code = tcLong;
  obj->TypeCode = code;
  if (code != tcUnresolved) {
    obj->Size = ScalarSizeOfCode(code);
    auto [base, sign] = CanonicalSpecifiers(code);
    obj->BaseType = base;
    obj->Signedness = sign;
  }
  TIntermObj* made = obj.get();
  Scratch.push_back(std::move(obj));
  ConstantCache.emplace_back(key, made);
  ConstantIndex.emplace(key, made);
  return made;
}

TIntermObj* Toptimizer::MakeFloatConstant(double value) {
  char buffer[64];
  // Values that print alike to nine significant digits share one object. The "f" prefix keeps a
  // float key apart from an integer one.
  std::snprintf(buffer, sizeof buffer, "%.9g", value);
  const std::string key = std::string("f") + buffer;
  if (auto known = ConstantIndex.find(key); known != ConstantIndex.end()) return known->second;
  auto obj = std::make_unique<TIntermObj>();
  obj->Storage = skLiteral;
  obj->Writable = false;
  obj->TypeCode = tcFloat;
  obj->Size = 4;
  obj->BaseType = btDouble;
  obj->SetFloatValue(value);
  TIntermObj* made = obj.get();
  Scratch.push_back(std::move(obj));
  ConstantCache.emplace_back(key, made);
  ConstantIndex.emplace(key, made);
  return made;
}

TIntermObj* Toptimizer::MakeScratchCopy(const TIntermObj& from) {
  auto obj = std::make_unique<TIntermObj>(from);
  // The copy keeps type and storage but drops the callee and reference lists of `from`.
  obj->Callees.clear();
  obj->References.clear();
  TIntermObj* made = obj.get();
  Scratch.push_back(std::move(obj));
  return made;
}

void Toptimizer::DeleteFlagged(const std::vector<char>& doomed) {
  const int32_t count = Program->Count();
  std::vector<std::unique_ptr<TinstMIR>> old(static_cast<size_t>(count));
  // Extracting from the end leaves every earlier index pointing at its instruction. The survivors
  // are then appended in their original order.
  for (int32_t i = count - 1; i >= 0; --i) old[static_cast<size_t>(i)] = Program->Extract(i);
  // Indexes past the end of `doomed` are kept.
  for (int32_t i = 0; i < count; ++i)
    if (static_cast<size_t>(i) >= doomed.size() || !doomed[static_cast<size_t>(i)])
      Program->Append(std::move(old[static_cast<size_t>(i)]));
}

void Toptimizer::ApplyDeletions() {
  if (Deletions.empty()) return;
  std::vector<char> doomed(static_cast<size_t>(Program->Count()), 0);
  for (int32_t index : Deletions)
    if (index > 0 && index < Program->Count() - 1) doomed[static_cast<size_t>(index)] = 1;
  Deletions.clear();
  // The pending set is dropped because its indexes refer to the list before the deletions.
  PendingDeletions.clear();
  PendingSeen = 0;
  DeleteFlagged(doomed);
}

bool Toptimizer::IsPendingDeletion(int32_t index) const {
  // If Deletions has shrunk below what the set has absorbed, the set is rebuilt from the start.
  if (PendingSeen > Deletions.size()) {
    PendingDeletions.clear();
    PendingSeen = 0;
  }
  // Only entries added since the last query are inserted, so repeated queries do not rescan the
  // list.
  for (; PendingSeen < Deletions.size(); ++PendingSeen) PendingDeletions.insert(Deletions[PendingSeen]);
  return PendingDeletions.count(index) != 0;
}

std::unique_ptr<TOptimRoutine> Toptimizer::WorkRoutine() {
  auto routine = std::make_unique<TOptimRoutine>();
  routine->Program = Program;
  routine->BeginIndex = 0;
  routine->EndIndex = Program->Count() - 1;
  routine->BuildBlocks();
  return routine;
}

const TOptimRoutine& Toptimizer::PropagationBlocks(std::unique_ptr<TOptimRoutine>& own) {
  // Inside the rounds the shared build is returned. Otherwise `own` holds the fresh build and must
  // outlive the returned reference.
  if (RoundBlocks) return *RoundBlocks;
  own = WorkRoutine();
  return *own;
}

void Toptimizer::AfterPass(const char* name) {
  if (DumpPasses) {
    std::string text = std::string("--- after ") + name + "\n" + MIRListingText(*Program);
    std::fputs(text.c_str(), stderr);
  }
  if (CheckPasses) {
    // Findings are prefixed with the step's name and only collected, never printed.
    for (std::string& finding : CheckMIR(*Program)) CheckFindings.push_back(std::string(name) + ": " + finding);
  }
}

void Toptimizer::RunPass(const char* name, void (Toptimizer::*pass)()) {
  (this->*pass)();
  AfterPass(name);
}

// The driver: the order of the steps is the contract the code generators rely on.
void Toptimizer::OptimizeRoutine() {
  // The mkBegin instruction's Src1 is the routine's function.
  CurFunction = (*Program)[0]->Src1;
  RedefinedTemps.clear();
  RedefinedSet.clear();
  Aggregates.clear();
  Deletions.clear();
  PendingDeletions.clear();
  PendingSeen = 0;
  CallBarriers.clear();
  Records.clear();
  RecordOf.clear();

  RemoveUnreachableBlocks(*WorkRoutine());
  AfterPass("unreachable blocks");

  // For example, an Iterations of 8 gives 5 rounds. Zero or a negative value gives none and builds
  // no RoundBlocks.
  const int32_t rounds = std::clamp<int32_t>(Iterations, 0, 5);
  if (rounds > 0) RoundBlocks = WorkRoutine();
  for (int32_t round = 0; round < rounds; ++round) {
    RunPass("constant propagation", &Toptimizer::PropagateConstants);
    RunPass("copy propagation", &Toptimizer::PropagateCopies);
    RunPass("common subexpressions", &Toptimizer::ReuseCommonSubexpressions);
  }
  RoundBlocks.reset();
  RunPass("dead code", &Toptimizer::RemoveDeadCode);
  RewriteShortCircuitChains();
  // Deletions queued by the steps so far are applied here, so the def-use records are built over
  // final indexes.
  ApplyDeletions();
  AfterPass("short-circuit chains");
  // Only this first build applies its effects. The later builds only refresh Records after
  // instructions moved.
  BuildDefUses(true);
  AfterPass("def-use records");
  {
    auto routine = WorkRoutine();
    // Both calls share one block build; it is not rebuilt between them.
    FuseConditions(*routine);
    FuseConditions(*routine);
  }
  AfterPass("condition fusion");
  RunPass("destination targeting", &Toptimizer::TargetDestinations);
  ApplyDeletions();
  // Targeting's deletions shift indexes, so the records are rebuilt.
  BuildDefUses(false);
  RunPass("pointer temporaries", &Toptimizer::MovePointerTemporaries);
  BuildDefUses(false);
  RunPass("allocation", &Toptimizer::AllocateTemporaries);

  // Allocation may leave blocks unreachable, and their removal can in turn create jumps to the
  // next instruction.
  RemoveUnreachableBlocks(*WorkRoutine());
  RunPass("jumps to the next instruction", &Toptimizer::RemoveJumpsToNext);
  // The records point into this routine's list and must not outlive it.
  Records.clear();
  RecordOf.clear();
}

void Toptimizer::Optimize(TMIRmachine& program) {
  Scratch.clear();
  ConstantCache.clear();
  ConstantIndex.clear();
  CheckFindings.clear();
  CurFunction = nullptr;
  // ConstantCache and Scratch are emptied only here, so the constants survive from one routine to
  // the next.
  Routines.clear();

  const int32_t count = program.Count();
  std::vector<std::unique_ptr<TinstMIR>> all(static_cast<size_t>(count));
  for (int32_t i = count - 1; i >= 0; --i) all[static_cast<size_t>(i)] = program.Extract(i);

  size_t i = 0;
  while (i < all.size()) {
    size_t end = i;
    if (all[i]->Kind == mkBegin) {
      end = i + 1;
      while (end < all.size() && all[end]->Kind != mkEnd && all[end]->Kind != mkBegin) ++end;
    }
    // A mkBegin without a matching mkEnd passes through alone, and scanning resumes right after
    // it. For example, with Begin, x, Begin, y, End, the first Begin and x are copied unchanged
    // and the second routine is optimized.
    if (all[i]->Kind != mkBegin || end >= all.size() || all[end]->Kind != mkEnd) {
      program.Append(std::move(all[i]));
      ++i;
      continue;
    }
    TMIRmachine work;
    work.SourceFiles = program.SourceFiles;
    work.IsPic16 = IsPic16;
    for (size_t k = i; k <= end; ++k) work.Append(std::move(all[k]));
    Program = &work;
    OptimizeRoutine();
    // Program pointed at a local list and is cleared before that list goes away.
    Program = nullptr;
    const int32_t made = work.Count();
    std::vector<std::unique_ptr<TinstMIR>> back(static_cast<size_t>(made));
    for (int32_t k = made - 1; k >= 0; --k) back[static_cast<size_t>(k)] = work.Extract(k);
    for (auto& ins : back) program.Append(std::move(ins));
    i = end + 1;
  }
  CurFunction = nullptr;
  // Runs once every routine is back in the unit's list.
  FindRoutinesAndBlocks(program);
}

}  // namespace dedavi
