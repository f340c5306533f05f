// Copy propagation, local to a basic block: after x <- y, reads of x read y.
#include "codegen/OptFacts.h"
#include "codegen/Optimizer.h"

namespace dedavi {

using namespace opt;

namespace {

// A pointer to program memory is one byte wider than a data pointer.
bool IsRomPointer(const TIntermObj* o, bool isPic16) {
  return o->TypeCode == tcPointer && o->Size == (isPic16 ? 2 : 3);
}

}  // namespace

// Needs: nothing. Replaces operands (and the pointer of an indirect destination) by the
// variables they were copied from, keeping the copied variable's type as a retype where the types
// differ. Rebuilds nothing, breaks nothing.
void Toptimizer::PropagateCopies() {
  std::unique_ptr<TOptimRoutine> own;
  const TOptimRoutine& routine = PropagationBlocks(own);
  TFacts facts;
  auto substitute = [&](TIntermObj*& operand, TIntermObj*& retype) {
    if (operand == nullptr) return false;
    TIntermObj* value = facts.ValueOf(operand);
    if (value == nullptr) return false;
    if (value->TypeCode != operand->TypeCode && retype == nullptr) retype = operand;
    operand = value;
    return true;
  };
  for (const auto& block : routine.Blocks) {
    facts.Clear();
    for (int32_t i = block->First; i <= block->Last; ++i) {
      TinstMIR& ins = *(*Program)[i];
      if (ins.Kind == mkOperation || ins.Kind == mkIfGoto) {
        const bool selfAssign = ins.Kind == mkOperation && ins.Op == moAssign && ins.Src1 == ins.Dest;
        if (!selfAssign && ins.Op != moAddr) {
          if (ins.Op == moDeref) {
            TIntermObj* pointer = facts.ValueOf(ins.Src1);
            if (pointer && ins.Pointer) {
              TIntermObj* indirect = MakeScratchCopy(*ins.Pointer);
              indirect->Indirect = pointer;
              ins.Pointer = indirect;
              ins.Src1 = pointer;
            }
          } else if (substitute(ins.Src1, ins.Src1Retype) && ins.Op == moRead) {
            ins.Op = moAssign;
          }
          if (IsBinaryOp(ins.Op)) substitute(ins.Src2, ins.Src2Retype);
        }
        if (ins.Kind == mkOperation && ins.Dest && ins.Dest->Indirect) {
          if (TIntermObj* pointer = facts.ValueOf(ins.Dest->Indirect)) {
            TIntermObj* dest = MakeScratchCopy(*ins.Dest);
            dest->Indirect = pointer;
            ins.Dest = dest;
          }
        }
      }
      if (TFacts::KillsAll(ins)) {
        facts.Clear();
        continue;
      }
      TIntermObj* x = DirectDest(ins);
      if (x == nullptr) continue;
      facts.KillWrite(x, true);
      if (ins.Kind != mkOperation || ins.Op != moAssign) continue;
      TIntermObj* y = ins.Src1;
      if (y == nullptr || y == x || IsLiteral(y) || IsVolatile(x) || IsVolatile(y) || IsRomPointer(x, IsPic16)) continue;
      if (IsAggregate(x) || IsAggregate(y) || IsIndirect(y)) continue;
      // A write to part of y changes y itself.
      if (Overlaps(x, y)) continue;
      const bool widened = (y->TypeCode != x->TypeCode && y->Size < x->Size) ||
                           (ins.Src1Retype && ins.Src1Retype->Size < x->Size);
      if (widened) continue;
      facts.Record(x, y);
    }
  }
}

}  // namespace dedavi
