// Destination targeting: the operation that computes a temporary writes its final destination.
#include <unordered_set>

#include "codegen/Optimizer.h"
#include "codegen/OptimizerObjects.h"

namespace dedavi {

using namespace opt;

namespace {

// Also another access to the same bytes: each member access is an object of its own.
bool SameOrPart(const TIntermObj* a, const TIntermObj* b) {
  return a && b && (a->Owner == b || b->Owner == a || Overlaps(a, b));
}

// `reachable`: x may also be read through a pointer.
bool TouchesOrReads(const TinstMIR& ins, const TIntermObj* t, const TIntermObj* x, bool reachable) {
  if (WritesThroughPointer(ins)) return true;
  if (SameOrPart(ins.Dest, t) || SameOrPart(ins.Dest, x)) return true;
  if (reachable && ins.Kind == mkOperation && ins.Op == moDeref) return true;
  bool reads = false;
  ForEachRead(ins, [&](const TIntermObj* o) {
    reads = reads || SameOrPart(o, t) || SameOrPart(o, x) || (reachable && IsIndirect(o));
  });
  return reads;
}

// PIC16's four-byte add needs a four-byte variable operand beside its destination.
bool NeedsFourByteOperand(const TinstMIR& ins, const TIntermObj* x, bool isPic16) {
  if (!isPic16 || ins.Op != moAdd) return false;
  const int32_t cls = ClassOf(ins);
  if (cls != tcULong && cls != tcLong) return false;
  const TIntermObj* other = SameStorage(ins.Src1, x) ? ins.Src2 : SameStorage(ins.Src2, x) ? ins.Src1 : nullptr;
  return other && (IsLiteral(other) || other->Size < 4);
}

}  // namespace

// Needs: the def-use records, fresh for the first pass. For an operation q: x <- T (or x <- T op y)
// whose temporary T is computed by d, d writes x directly in T's width and every use of T reads x
// (with T as retype where x is wider), so an assign q becomes x <- x, which generates nothing.
// Repeated while a rewritten d reads a temporary itself. Rebuilds the def-use records before each
// further round.
// Breaks: the records of the temporaries it replaced.
void Toptimizer::TargetDestinations() {
  TMIRmachine& p = *Program;
  // Variables whose address is taken (marked by the front end, or used here as an array's
  // address).
  std::unordered_set<const TIntermObj*> addressTaken;
  for (int32_t i = 0; i < p.Count(); ++i)
    ForEachRead(*p[i], [&](const TIntermObj* o) {
      if (IsAddressConstant(o)) addressTaken.insert(StorageRoot(o->Owner));
      if (const TIntermObj* root = StorageRoot(o); root->EffectiveWidth == kAddressTakenWidth) addressTaken.insert(root);
    });
  for (int32_t i = 0; i < p.Count(); ++i)
    if (const TIntermObj* x = DirectDest(*p[i]))
      if (const TIntermObj* root = StorageRoot(x); root->EffectiveWidth == kAddressTakenWidth) addressTaken.insert(root);
  for (int32_t round = 0; round < p.Count(); ++round) {
    if (round > 0) BuildDefUses(false);
    bool again = false;
    for (int32_t qi = p.Count() - 2; qi > 0; --qi) {
      if (IsPendingDeletion(qi)) continue;
      TinstMIR& q = *p[qi];
      TIntermObj* x = q.Dest;
      TIntermObj* t = q.Src1;
      if (q.Kind != mkOperation || x == nullptr || x->Indirect || IsTempOrResult(x) || x->SpecByte5 != 0) continue;
      if (!IsTemp(t) || IsVolatile(t) || t == x || q.Op == moSetBit || q.Op == moDeref || q.Op == moAddr) continue;
      if (IsVolatile(x) && q.Op != moAssign) continue;
      if (IsBinaryOp(q.Op) && SameOrPart(q.Src2, x)) continue;
      if (NeedsFourByteOperand(q, x, IsPic16)) continue;
      // A conversion between an integer and the float reads its operand by its type: with x in
      // place of T it would read x's own type and convert nothing.
      if (IsFloatCode(x->TypeCode) != IsFloatCode(t->TypeCode)) continue;
      TDefUsesObjs* rec = FindRecord(t);
      if (rec == nullptr || rec->UseIndexes.empty() || rec->DefIndex >= qi) continue;
      const int32_t di = rec->DefIndex;
      TinstMIR& d = *p[di];
      if (d.Kind != mkOperation || d.Dest != t) continue;

      // 1. Width, 2. order.
      int32_t until = qi;
      if (x->Size < t->Size) {
        if (d.OpTyped || t->EffectiveWidth != x->Size) continue;
        bool narrowUses = true;
        for (const TinstMIR* use : rec->Uses) narrowUses = narrowUses && (use->Op == moAssign || !use->OpTyped);
        if (!narrowUses) continue;
        until = rec->LastUse();
      } else if (rec->LastUse() != qi) {
        continue;
      }
      // 3. Nothing between d and q touches T or x; a call or a read through a pointer between
      // them could read a global x or one whose address is taken.
      const TIntermObj* root = StorageRoot(x);
      const bool reachable = root->Role == roGlobal || x->Role == roGlobal || addressTaken.count(root) != 0;
      bool clash = false;
      for (int32_t k = di + 1; k < until && !clash; ++k) {
        const TinstMIR& between = *p[k];
        if ((between.Kind == mkOperation || between.Kind == mkIfGoto) && !IsPendingDeletion(k))
          clash = TouchesOrReads(between, t, x, reachable);
        if (between.Kind == mkCall && reachable) clash = true;
      }
      if (clash) continue;
      // 4. Operations that write their destination before reading every operand.
      const int32_t cls = ClassOf(d);
      const bool wide = cls == tcULong || cls == tcLong;
      const bool readsX = Overlaps(d.Src1, x) || (IsBinaryOp(d.Op) && Overlaps(d.Src2, x));
      // An operand that shares only some of x's bytes would be read after d began writing x.
      const bool readsPartOfX = (Overlaps(d.Src1, x) && !SameStorage(d.Src1, x)) ||
                                (IsBinaryOp(d.Op) && Overlaps(d.Src2, x) && !SameStorage(d.Src2, x));
      if (readsPartOfX) continue;
      if (d.Op == moSub && wide && Overlaps(d.Src2, x)) continue;
      if (IsComparisonOp(d.Op) && readsX) continue;
      if (IsPic16 && d.Op == moAdd && wide && readsX && NeedsFourByteOperand(d, x, true)) continue;
      if ((d.Op == moShl || d.Op == moShr) && IsVolatile(x)) continue;
      if (d.Op == moSub && IsUnionMember(d.Src2) && IsUnionMember(x) && d.Src2->Owner == x->Owner) continue;

      // 5. Rewrite.
      d.DestWidth = t->EffectiveWidth;
      d.Dest = x;
      // A use reads x as T where x is wider, or of the same width but another sign: a shift
      // or a widening of a signed T must not read an unsigned x.
      const bool retype = x->Size > t->Size || (x->Size == t->Size && IsIntegralCode(x->TypeCode) &&
                                                IsIntegralCode(t->TypeCode) && x->TypeCode != t->TypeCode);
      for (TinstMIR* use : rec->Uses) {
        if (use->Src1 == t) {
          use->Src1 = x;
          if (retype && use->Src1Retype == nullptr) use->Src1Retype = t;
        }
        if (IsBinaryOp(use->Op) && use->Src2 == t) {
          use->Src2 = x;
          if (retype && use->Src2Retype == nullptr) use->Src2Retype = t;
        }
      }
      RecordOf.erase(t);
      if (IsTemp(d.Src1)) again = true;
    }
    if (!again) break;
  }
}

}  // namespace dedavi
