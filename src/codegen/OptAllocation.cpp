// Interference, call barriers and the allocation of temporaries to scratch registers and to the
// function's local block.
#include <algorithm>
#include <set>

#include "codegen/Optimizer.h"
#include "codegen/OptimizerObjects.h"
#include "codegen/SortedInsertList.h"

namespace dedavi {

using namespace opt;

namespace {

using TGroup = std::vector<TDefUsesObjs*>;

constexpr int32_t kScratchBytes = 16;

bool IsAllocated(const TIntermObj* o) {
  return o->Role == roTemporary || o->Role == roResult || o->Role == roLocal || o->Role == 6;
}

bool IsWideClass(int32_t cls) { return cls == tcULong || cls == tcLong; }

// An instruction that writes its destination before it has read every operand: its destination
// may not share a place with an operand whose last use it is.
bool WritesBeforeReading(const TinstMIR& ins, bool isPic16) {
  if (ins.Kind != mkOperation) return false;
  const int32_t cls = ClassOf(ins);
  if (cls == tcFloat || IsLibraryOperation(ins, isPic16)) return false;
  if (IsComparisonOp(ins.Op)) return IsTempOrResult(ins.Src1) || IsTempOrResult(ins.Src2);
  if (ins.Op == moShl || ins.Op == moShr) return IsTempOrResult(ins.Src2);
  if (ins.Op == moSub && IsWideClass(cls)) return IsTempOrResult(ins.Src2);
  if (isPic16 && ins.Op == moAdd && IsWideClass(cls) && ins.Src1 && ins.Src2) {
    if (ins.Src2->Size != 4) return IsTempOrResult(ins.Src1);
    if (IsTempOrResult(ins.Src2)) return ins.Src1->Size < 4 || IsLiteral(ins.Src1);
    return IsLiteral(ins.Src2);
  }
  if (ins.Op == moAddr) return IsTempOrResult(ins.Src1) && IsAggregate(ins.Src1);
  return false;
}

// Each group member without a slot takes the first slot free in its group, searching on from the
// slot the previous such member took.
void AssignSlots(std::vector<TGroup>& groups, bool (*takesPart)(const TDefUsesObjs*),
                 int32_t TDefUsesObjs::*slot, bool honourNoSlotZero) {
  std::set<int32_t> taken;
  for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
    taken.clear();
    for (const TDefUsesObjs* m : *g)
      if (takesPart(m) && m->*slot >= 0) taken.insert(m->*slot);
    int32_t previous = -1;
    for (TDefUsesObjs* m : *g) {
      if (!takesPart(m) || m->*slot >= 0) continue;
      int32_t s = previous + 1;
      if (honourNoSlotZero && m->NoSlotZero) s = std::max(s, 1);
      while (taken.count(s)) ++s;
      m->*slot = s;
      taken.insert(s);
      previous = s;
    }
  }
}

// Slot widths: the largest member of each slot.
std::vector<int32_t> SlotWidths(const std::vector<TDefUsesObjs*>& records, bool (*takesPart)(const TDefUsesObjs*),
                                int32_t TDefUsesObjs::*slot) {
  std::vector<int32_t> widths;
  for (const TDefUsesObjs* rec : records) {
    if (!takesPart(rec) || rec->*slot < 0) continue;
    const size_t s = static_cast<size_t>(rec->*slot);
    if (widths.size() <= s) widths.resize(s + 1, 0);
    widths[s] = std::max(widths[s], rec->Obj->Size);
  }
  return widths;
}

bool InScratch(const TDefUsesObjs* r) { return r->Obj->Role != roLocal && r->Obj->Role != 6 && !IsAggregate(r->Obj); }
bool InLocalBlock(const TDefUsesObjs* r) { return r->Obj->Role == roLocal || r->Obj->Role == 6; }

}  // namespace

// Needs: fresh def-use records and CallBarriers. Names every allocated temporary "STACK_" + offset
// or "FLOC_" + function + "+" + offset, sets the function's size (locals plus the temporaries kept
// in its local block) and its scratch mask (EffectiveWidth), and inserts a copy from STACK_0
// after the definition of every result that must survive a call.
// Breaks: every index after an inserted copy, and the records.
void Toptimizer::AllocateTemporaries() {
  TMIRmachine& p = *Program;
  std::vector<TDefUsesObjs*> recs;
  for (const auto& rec : Records)
    if (RecordOf.count(rec->Obj) && IsAllocated(rec->Obj)) recs.push_back(rec.get());

  // Interference: each record heads a group of itself and the later records live at its end.
  std::vector<TGroup> groups;
  groups.reserve(recs.size());
  TGroup others;
  for (size_t h = 0; h < recs.size(); ++h) {
    TDefUsesObjs* head = recs[h];
    const int32_t lastUse = head->LastUse();
    // The result objects come first, after the head.
    TGroup group{head};
    others.clear();
    for (size_t j = h + 1; j < recs.size() && recs[j]->DefIndex <= lastUse; ++j) {
      TDefUsesObjs* r = recs[j];
      // A definition nothing reads still writes its place, so it shares none with a live head.
      if (r->DefIndex < 0) continue;
      if (r->DefIndex == lastUse && !WritesBeforeReading(*p[lastUse], IsPic16)) continue;
      (r->Obj->Role == roResult ? group : others).push_back(r);
    }
    group.insert(group.end(), others.begin(), others.end());
    groups.push_back(std::move(group));
  }

  // Barriers: scratch registers do not survive a call or a library routine.
  for (TDefUsesObjs* r : recs) {
    auto b = std::upper_bound(CallBarriers.begin(), CallBarriers.end(), r->DefIndex);
    if (b != CallBarriers.end() && *b < r->LastUse()) {
      if (r->Obj->Role == roResult) r->NeedsCopy = true;
      r->Obj->Role = roLocal;
    }
  }
  for (int32_t b : CallBarriers) {
    const TinstMIR& ins = *p[b];
    if (ins.Kind != mkOperation) continue;
    if ((ins.Op == moDiv || ins.Op == moMod) && IsTemp(ins.Src1)) {
      if (TDefUsesObjs* second = FindRecord(ins.Src2)) {
        if (second->Obj->Role == roResult) {
          second->Obj->Role = roLocal;
          second->NeedsCopy = true;
        }
      }
    }
    if ((ins.Op == moDiv || ins.Op == moMod) && IsTemp(ins.Src2))
      if (TDefUsesObjs* second = FindRecord(ins.Src2)) second->SecondOperand = true;
    if (ins.Op == moMul && IsTemp(ins.Src1)) {
      if (TDefUsesObjs* first = FindRecord(ins.Src1)) first->FirstOperand = true;
      if (TDefUsesObjs* other = FindRecord(ins.Src2)) other->FirstOperand = true;
    }
  }

  // 1. The declared locals that live in the function's RAM block. A local whose writes were all
  // dead (its type code parked) still has its bytes there: the linker lays out every one.
  int32_t functionSize = 0;
  for (const TIntermObj* local : CurFunction->Locals)
    if (local->Storage == skRam && local->Address < 0 && local->StorageClass != scStatic &&
        local->StorageClass != scExtern)
      functionSize += local->Size;
  CurFunction->Size = functionSize;

  // 2. Scratch registers; a result object sits at offset 0.
  for (const TGroup& g : groups) {
    if (g[0]->Obj->Role != roResult || !InScratch(g[0])) continue;
    g[0]->Slot = 0;
    for (size_t k = 1; k < g.size(); ++k)
      if (g[k]->Slot < 0) g[k]->NoSlotZero = true;
  }
  AssignSlots(groups, InScratch, &TDefUsesObjs::Slot, true);
  std::vector<int32_t> widths = SlotWidths(recs, InScratch, &TDefUsesObjs::Slot);
  std::vector<int32_t> starts(widths.size(), 0);
  std::vector<char> secondMarks(widths.size(), 0), firstMarks(widths.size(), 0);
  for (TDefUsesObjs* r : recs)
    if (InScratch(r) && r->Slot >= 0) {
      secondMarks[static_cast<size_t>(r->Slot)] |= r->SecondOperand;
      firstMarks[static_cast<size_t>(r->Slot)] |= r->FirstOperand;
    }
  int32_t start = 0;
  for (size_t s = 0; s < widths.size(); ++s) {
    starts[s] = start;
    const bool second = secondMarks[s], first = firstMarks[s];
    if ((second && start < 4) || (first && start > 0 && start < 4)) widths[s] += 4 - start;
    start += widths[s];
  }
  const int32_t limit = (IsPic16 && IcdBuild) ? kScratchBytes - 1 : kScratchBytes;
  int32_t used = 0;
  for (TDefUsesObjs* r : recs) {
    TIntermObj* t = r->Obj;
    if (IsAggregate(t) && !InLocalBlock(r)) {
      t->Role = 6;
      continue;
    }
    if (!InScratch(r)) continue;
    int32_t offset = starts[static_cast<size_t>(r->Slot)];
    if ((r->SecondOperand && offset < 4) || (r->FirstOperand && offset > 0 && offset < 4)) offset = 4;
    if (offset + t->Size > limit) {
      t->Role = 6;
      continue;
    }
    t->AsmName = t->Ident = "STACK_" + std::to_string(offset);
    used = std::max(used, offset + t->Size);
  }
  CurFunction->EffectiveWidth = static_cast<int32_t>((int64_t{1} << used) - 1);

  // 3. The local block, after the declared locals.
  AssignSlots(groups, InLocalBlock, &TDefUsesObjs::LocalSlot, false);
  const std::vector<int32_t> localWidths = SlotWidths(recs, InLocalBlock, &TDefUsesObjs::LocalSlot);
  std::vector<int32_t> localStarts(localWidths.size(), 0);
  int32_t localBytes = 0;
  for (size_t s = 0; s < localWidths.size(); ++s) {
    localStarts[s] = localBytes;
    localBytes += localWidths[s];
  }
  const std::string& f = FrameOwnerName(*CurFunction);
  for (TDefUsesObjs* r : recs) {
    if (!InLocalBlock(r) || r->LocalSlot < 0) continue;
    const int32_t offset = localStarts[static_cast<size_t>(r->LocalSlot)];
    r->Obj->AsmName = "FLOC_" + f + "+" + std::to_string(offset + functionSize);
    r->Obj->Ident = "?FLOC_" + f + "+" + std::to_string(offset);
  }

  // 4. Copies out of STACK_0; the floating comparisons answer in the flags.
  TSortedInsertList copies;
  for (TDefUsesObjs* r : recs) {
    if (!r->NeedsCopy) continue;
    const TinstMIR& def = *p[r->DefIndex];
    if (def.Kind == mkOperation && IsComparisonOp(def.Op) && ClassOf(def) == tcFloat) continue;
    TIntermObj* stack0 = MakeScratchCopy(*r->Obj);
    stack0->AsmName = stack0->Ident = "STACK_0";
    stack0->Role = roNone;
    stack0->Owner = nullptr;
    stack0->Indirect = nullptr;
    stack0->EffectiveWidth = 1000000;
    auto copy = std::make_unique<TinstMIR>();
    copy->Kind = mkOperation;
    copy->Op = moAssign;
    copy->Dest = r->Obj;
    copy->Src1 = stack0;
    copy->FileIndex = def.FileIndex;
    copy->Line = def.Line;
    copy->TypeClass = r->Obj->TypeCode >= 0 ? r->Obj->TypeCode : 0;
    copies.Add(r->DefIndex + 1, std::move(copy));
  }

  // 5. The local block grows by the temporaries kept in it.
  if (localBytes > 0) {
    CurFunction->Size = functionSize + localBytes;
    auto block = std::make_unique<TIntermObj>();
    block->TypeCode = tcArray;
    block->IsArray = true;
    block->Size = localBytes;
    block->Dims = {localBytes};
    block->BaseType = btChar;
    block->Signedness = sgUnsigned;
    block->Role = roLocal;
    block->Owner = CurFunction;
    CurFunction->Locals.push_back(block.get());
    Scratch.push_back(std::move(block));
  }

  // 6.
  copies.Apply(p);
}

}  // namespace dedavi
