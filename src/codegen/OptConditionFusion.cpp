// Condition fusion: the conditional jump that ends a block tests what its temporary was made of.
#include <algorithm>

#include "codegen/Optimizer.h"
#include "codegen/OptimizerObjects.h"

namespace dedavi {

using namespace opt;

namespace {

uint8_t Negated(uint8_t op) {
  switch (op) {
    case moEq: return moNe;
    case moNe: return moEq;
    case moGt: return moLe;
    case moLe: return moGt;
    case moLt: return moGe;
    case moGe: return moLt;
    default: return op;
  }
}

bool IsFlagOperation(uint8_t op) {
  return op == moAdd || op == moSub || op == moAnd || op == moOr || op == moXor || op == moBitNot;
}

// n when c is the constant 2^n with n >= 1, else -1.
int BitOfMask(const TIntermObj* c) {
  if (!IsPlainConstant(c) || IsFloatCode(c->TypeCode) || c->Value <= 1) return -1;
  const uint64_t v = static_cast<uint64_t>(c->Value);
  if ((v & (v - 1)) != 0) return -1;
  int n = 0;
  while ((uint64_t{1} << n) != v) ++n;
  return n;
}

}  // namespace

// Needs: the blocks and the def-use records. Rewrites each block's final conditional jump;
// definitions it makes unnecessary go to Deletions and lose their records. A one-byte temporary
// computed directly before the jump gets size 0: the jump tests the flags of its computation.
// Breaks: nothing until the deletions are applied.
void Toptimizer::FuseConditions(TOptimRoutine& routine) {
  TMIRmachine& p = *Program;
  auto deleteDefinition = [&](TDefUsesObjs* rec) {
    Deletions.push_back(rec->DefIndex);
    RecordOf.erase(rec->Obj);
  };
  for (const auto& block : routine.Blocks) {
    const int32_t j = block->Last;
    if (IsPendingDeletion(j)) continue;
    TinstMIR& jump = *p[j];
    if (jump.Kind != mkIfGoto) continue;
    const bool onNot = jump.Op == moNot, onValue = jump.Op == moAssign;

    // if (c) goto L1; goto L2; L1:  ->  if (!c) goto L2; L1:
    if ((onNot || onValue) && j + 2 < p.Count() && p[j + 1]->Kind == mkGoto && p[j + 2]->Kind == mkLabel &&
        p[j + 2]->Text == jump.Text && !IsPendingDeletion(j + 1)) {
      jump.Op = onNot ? moAssign : moNot;
      jump.Text = p[j + 1]->Text;
      Deletions.push_back(j + 1);
    }
    if (jump.Op != moNot && jump.Op != moAssign) continue;
    if (IsIndirect(jump.Src1)) continue;

    auto foldConstant = [&] {
      if (!IsPlainConstant(jump.Src1)) return false;
      const bool zero = IsFloatCode(jump.Src1->TypeCode) ? jump.Src1->FloatValue() == 0.0 : jump.Src1->Value == 0;
      if ((jump.Op == moNot) == zero) {
        jump.Kind = mkGoto;
        jump.Op = moNone;
        jump.Src1 = jump.Src1Retype = nullptr;
      } else {
        jump.Kind = mkConsumed;
        Deletions.push_back(j);
      }
      return true;
    };
    if (foldConstant()) continue;

    TIntermObj* t = jump.Src1;
    if (!IsTemp(t) || IsRedefined(t)) continue;
    TDefUsesObjs* rec = FindRecord(t);
    if (rec == nullptr || rec->UseIndexes.size() != 1 || rec->UseIndexes[0] != j) continue;
    if (IsPendingDeletion(rec->DefIndex)) continue;
    TinstMIR& def = *p[rec->DefIndex];
    if (def.Kind != mkOperation || def.Dest != t) continue;
    const bool wasNot = jump.Op == moNot;

    if (IsComparisonOp(def.Op)) {
      jump.Op = wasNot ? Negated(def.Op) : def.Op;
      jump.Src1 = def.Src1;
      jump.Src2 = def.Src2;
      jump.Src1Retype = def.Src1Retype;
      jump.Src2Retype = def.Src2Retype;
      jump.TypeClass = ClassOf(def);
      jump.OpTyped = true;
      deleteDefinition(rec);
    } else if (def.Op == moNot) {
      jump.Op = wasNot ? moAssign : moNot;
      jump.Src1 = def.Src1;
      jump.Src1Retype = def.Src1Retype;
      // The operand's own record now has the jump as its use in place of the moNot.
      if (TDefUsesObjs* inner = FindRecord(def.Src1)) {
        for (size_t u = 0; u < inner->UseIndexes.size(); ++u)
          if (inner->UseIndexes[u] == rec->DefIndex) {
            inner->UseIndexes[u] = j;
            inner->Uses[u] = &jump;
          }
        std::sort(inner->UseIndexes.begin(), inner->UseIndexes.end());
      }
      deleteDefinition(rec);
      foldConstant();
    } else if (def.Op == moAnd && (BitOfMask(def.Src2) >= 0 || BitOfMask(def.Src1) >= 0)) {
      const bool maskSecond = BitOfMask(def.Src2) >= 0;
      TIntermObj* x = maskSecond ? def.Src1 : def.Src2;
      TIntermObj* mask = maskSecond ? def.Src2 : def.Src1;
      TIntermObj* retype = maskSecond ? def.Src1Retype : def.Src2Retype;
      const int32_t size = retype ? retype->Size : x->Size;
      if (IsLiteral(x) || BitOfMask(mask) >= 8 * size) continue;
      jump.Op = wasNot ? moXor : moAnd;
      jump.Src1 = x;
      jump.Src1Retype = retype;
      jump.Src2 = mask;
      jump.Src2Retype = nullptr;
      jump.TypeClass = ClassOf(def);
      deleteDefinition(rec);
    } else if (t->Size == 1 && rec->DefIndex == j - 1 && IsFlagOperation(def.Op)) {
      t->Size = 0;
    }
  }
}

}  // namespace dedavi
