// Def-use records of the routine's temporaries and result objects, and their narrowing.
#include <algorithm>
#include <unordered_set>

#include "codegen/Optimizer.h"
#include "codegen/OptimizerObjects.h"

namespace dedavi {

using namespace opt;

namespace {

// jumpsBefore[k]: the jumps at indexes below k.
std::vector<int32_t> CountJumps(const TMIRmachine& p) {
  std::vector<int32_t> jumpsBefore(static_cast<size_t>(p.Count()) + 1, 0);
  for (int32_t k = 0; k < p.Count(); ++k)
    jumpsBefore[static_cast<size_t>(k) + 1] =
        jumpsBefore[static_cast<size_t>(k)] + (p[k]->Kind == mkGoto || p[k]->Kind == mkIfGoto ? 1 : 0);
  return jumpsBefore;
}

bool JumpBetween(const std::vector<int32_t>& jumpsBefore, int32_t from, int32_t to) {
  return to > from + 1 && jumpsBefore[static_cast<size_t>(to)] > jumpsBefore[static_cast<size_t>(from) + 1];
}

int32_t CodeOfWidth(int32_t width) { return width == 1 ? tcUChar : width == 2 ? tcUInt : tcULong; }

}  // namespace

// Needs: nothing; skips the instructions already listed in Deletions. Rebuilds Records (in order
// of definition) with their uses, and CallBarriers. With `apply`, the first build of the routine
// also: makes the destination of every library operation a result object (it lives where the
// routine leaves it, in STACK_0), lists an unused earlier definition of a redefined temporary in
// Deletions (or the temporary in RedefinedTemps) and shrinks narrowed temporaries to their
// effective width. Breaks nothing.
void Toptimizer::BuildDefUses(bool apply) {
  Records.clear();
  RecordOf.clear();
  CallBarriers.clear();
  if (apply) {
    RedefinedTemps.clear();
    RedefinedSet.clear();
  }
  TMIRmachine& p = *Program;
  const std::vector<int32_t> jumpsBefore = apply ? CountJumps(p) : std::vector<int32_t>();
  const std::unordered_set<int32_t> pending(Deletions.begin(), Deletions.end());
  for (int32_t i = 1; i + 1 < p.Count(); ++i) {
    if (pending.count(i)) continue;
    TinstMIR& ins = *p[i];
    ForEachRead(ins, [&](TIntermObj* o) {
      TDefUsesObjs* rec = FindRecord(o);
      if (rec == nullptr || (!rec->UseIndexes.empty() && rec->UseIndexes.back() == i)) return;
      rec->Uses.push_back(&ins);
      rec->UseIndexes.push_back(i);
    });
    if (ins.Pointer && ins.Pointer->Indirect && ins.Pointer->Indirect != ins.Src1) {
      if (TDefUsesObjs* rec = FindRecord(ins.Pointer->Indirect))
        if (rec->UseIndexes.empty() || rec->UseIndexes.back() != i) {
          rec->Uses.push_back(&ins);
          rec->UseIndexes.push_back(i);
        }
    }
    const bool library = IsLibraryOperation(ins, IsPic16);
    if (ins.Kind == mkCall || library) CallBarriers.push_back(i);
    TIntermObj* x = DirectDest(ins);
    if (x == nullptr) continue;
    if (apply && library && IsTemp(x)) x->Role = roResult;
    if (!IsTempOrResult(x)) continue;
    TDefUsesObjs* rec = FindRecord(x);
    if (rec == nullptr) {
      auto made = std::make_unique<TDefUsesObjs>();
      made->Obj = x;
      made->DefIndex = i;
      RecordOf[x] = made.get();
      Records.push_back(std::move(made));
      continue;
    }
    const bool replaceable = apply && rec->Uses.empty() && p[i - 1]->Kind != mkLabel && !Reads(ins, x) &&
                             !JumpBetween(jumpsBefore, rec->DefIndex, i);
    if (replaceable) {
      Deletions.push_back(rec->DefIndex);
      rec->DefIndex = i;
    } else if (apply && RedefinedSet.insert(x).second) {
      RedefinedTemps.push_back(x);
    }
  }
  // A record that moved to a later definition may now be out of order.
  std::stable_sort(Records.begin(), Records.end(),
                   [](const auto& a, const auto& b) { return a->DefIndex < b->DefIndex; });
  if (!apply) return;
  for (const auto& rec : Records) {
    TIntermObj* t = rec->Obj;
    const TinstMIR& def = *p[rec->DefIndex];
    const int32_t width = t->EffectiveWidth;
    if (t->Role == roTemporary && def.Kind == mkOperation && !def.OpTyped && width < t->Size &&
        (width == 1 || width == 2 || width == 4)) {
      t->Size = width;
      t->TypeCode = CodeOfWidth(width);
    }
  }
}

}  // namespace dedavi
