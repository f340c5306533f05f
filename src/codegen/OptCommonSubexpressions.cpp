// Common subexpression reuse, local to a basic block.
#include "codegen/Optimizer.h"
#include "codegen/OptimizerObjects.h"

namespace dedavi {

using namespace opt;

namespace {

bool IsCommutative(uint8_t op) {
  return op == moAdd || op == moMul || op == moEq || op == moNe || op == moAnd || op == moOr || op == moXor;
}
bool IsOneOperand(uint8_t op) { return (op >= moNot && op <= moRead) || op == moSetBit; }

bool SameOperands(const TinstMIR& a, const TinstMIR& b) {
  if (a.Src1 == b.Src1 && a.Src1Retype == b.Src1Retype) {
    if (!IsBinaryOp(a.Op)) return true;
    if (a.Src2 == b.Src2 && a.Src2Retype == b.Src2Retype) return true;
  }
  return IsBinaryOp(a.Op) && IsCommutative(a.Op) && a.Src1 == b.Src2 && a.Src1Retype == b.Src2Retype &&
         a.Src2 == b.Src1 && a.Src2Retype == b.Src1Retype;
}

// The earlier result must hold everything the later one needs: the same class and at least its
// width.
bool Reusable(const TinstMIR& earlier, const TinstMIR& later) {
  if (earlier.Op != later.Op || !SameOperands(earlier, later)) return false;
  if (earlier.Dest->Size < later.Dest->Size) return false;
  if (earlier.OpTyped) return !later.OpTyped || earlier.TypeClass == later.TypeClass;
  return !later.OpTyped && earlier.Dest->EffectiveWidth >= later.Dest->EffectiveWidth;
}

bool ReadsObject(const TinstMIR& ins, const TIntermObj* x) {
  auto hits = [x](const TIntermObj* o) { return o && (o == x || (o->Owner && o->Owner == x) || (x->Owner && x->Owner == o)); };
  return hits(ins.Src1) || (IsBinaryOp(ins.Op) && hits(ins.Src2)) || hits(ins.Dest) ||
         (ins.Pointer && hits(ins.Pointer->Indirect));
}

}  // namespace

// Needs: nothing. An operation that repeats an available one in the same block becomes a copy of
// the earlier destination. Rebuilds nothing, breaks nothing.
void Toptimizer::ReuseCommonSubexpressions() {
  auto routine = WorkRoutine();
  std::vector<TinstMIR*> available;
  for (const auto& block : routine->Blocks) {
    available.clear();
    for (int32_t i = block->First; i <= block->Last; ++i) {
      TinstMIR& ins = *(*Program)[i];
      if (ins.Kind == mkCall || IsUserAsm(ins) || WritesThroughPointer(ins)) {
        available.clear();
        continue;
      }
      if (ins.Kind != mkOperation || ins.Dest == nullptr) continue;
      const bool candidate = IsBinaryOp(ins.Op) || IsOneOperand(ins.Op);
      TinstMIR* match = nullptr;
      if (candidate) {
        for (TinstMIR* earlier : available)
          if (Reusable(*earlier, ins)) {
            match = earlier;
            break;
          }
      }
      if (match) {
        ins.Op = moAssign;
        ins.Src1 = match->Dest;
        ins.Src2 = nullptr;
        ins.Src1Retype = ins.Src2Retype = nullptr;
      }
      // The write ends what it changes: instructions reading or writing x, and for a variable
      // every available dereference.
      TIntermObj* x = ins.Dest;
      std::erase_if(available, [&](const TinstMIR* a) {
        if (ReadsObject(*a, x)) return true;
        return (x->Role == roGlobal || x->Role == roLocal) && a->Op == moDeref;
      });
      if (!candidate || match) continue;
      if (ins.Op == moSetBit || IsVolatile(ins.Dest) || IsVolatile(ins.Src1) ||
          (IsBinaryOp(ins.Op) && IsVolatile(ins.Src2)))
        continue;
      // An instruction that overwrites its own operand cannot be reused.
      if (ins.Src1 == x || (IsBinaryOp(ins.Op) && ins.Src2 == x)) continue;
      available.push_back(&ins);
    }
  }
}

}  // namespace dedavi
