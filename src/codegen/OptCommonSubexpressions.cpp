// Common subexpression reuse, local to a basic block.
#include <functional>
#include <unordered_map>
#include <vector>

#include "codegen/OptFacts.h"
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
  return !later.OpTyped && DestWidthOf(earlier) >= DestWidthOf(later);
}

bool ReadsObject(const TinstMIR& ins, const TIntermObj* x) {
  auto hits = [x](const TIntermObj* o) {
    return o && ((o->Owner && o->Owner == x) || (x->Owner && x->Owner == o) || Overlaps(o, x));
  };
  return hits(ins.Src1) || (IsBinaryOp(ins.Op) && hits(ins.Src2)) || hits(ins.Dest) ||
         (ins.Pointer && hits(ins.Pointer->Indirect));
}

// What a pointer may point at: a parameter's address can be taken as a local's can.
bool IsVariable(const TIntermObj* x) { return x->Role == roGlobal || x->Role == roLocal || x->Role == roParameter; }

// The expressions available in a block, in the order they became available. Most blocks have a
// few, kept in a plain list. A straight-line function is one long block, so past a few an
// expression is found through its operation and operands, and the expressions a write ends
// through the objects they name; entries ended are only marked, and dropped from a list when that
// list is next read.
class TAvailable {
 public:
  void Clear() {
    Few.clear();
    if (!Indexed) return;
    Indexed = false;
    Entries.clear();
    ResetMap(BySignature);
    ResetMap(ByObject);
    ResetMap(ByOwner);
    ResetMap(ByRoot);
    Derefs.clear();
  }

  // The earliest available expression `ins` may reuse.
  TinstMIR* FindReusable(const TinstMIR& ins) {
    if (!Indexed) {
      for (TinstMIR* earlier : Few)
        if (Reusable(*earlier, ins)) return earlier;
      return nullptr;
    }
    auto list = BySignature.find(SignatureOf(ins));
    if (list == BySignature.end()) return nullptr;
    TinstMIR* found = nullptr;
    std::erase_if(list->second, [&](int32_t e) {
      const TEntry& entry = Entries[static_cast<size_t>(e)];
      if (!entry.Alive) return true;
      if (found == nullptr && Reusable(*entry.Ins, ins)) found = entry.Ins;
      return false;
    });
    return found;
  }

  void Add(TinstMIR& ins) {
    if (Indexed) return AddIndexed(ins);
    Few.push_back(&ins);
    if (Few.size() <= kFewExpressions) return;
    Indexed = true;
    for (TinstMIR* earlier : Few) AddIndexed(*earlier);
    Few.clear();
  }

  // A write to x ends the expressions that read or write x, an object x is part of or one that is
  // part of x, and for a variable every dereference.
  void KillWrite(const TIntermObj* x) {
    if (!Indexed) {
      std::erase_if(Few, [&](const TinstMIR* a) { return ReadsObject(*a, x) || (IsVariable(x) && a->Op == moDeref); });
      return;
    }
    KillListed(ByObject, x);
    KillListed(ByOwner, x);
    if (x->Owner) KillListed(ByObject, x->Owner);
    KillOverlapping(x);
    if (IsVariable(x)) {
      for (int32_t e : Derefs) Entries[static_cast<size_t>(e)].Alive = false;
      Derefs.clear();
    }
  }

 private:
  // Up to this many expressions a plain list searched linearly is the fastest.
  static constexpr size_t kFewExpressions = 16;

  struct TEntry {
    TinstMIR* Ins;
    bool Alive;
  };
  // Operation and operands; a commutative operation's operands in a fixed order, so the swapped
  // form lands in the same list.
  struct TSignature {
    uint8_t Op;
    const TIntermObj* A;
    const TIntermObj* B;
    bool operator==(const TSignature&) const = default;
  };
  struct TSignatureHash {
    size_t operator()(const TSignature& s) const {
      const std::hash<const void*> h;
      return h(s.A) * 31 + h(s.B) * 7 + s.Op;
    }
  };
  using TLists = std::unordered_map<const TIntermObj*, std::vector<int32_t>>;

  static TSignature SignatureOf(const TinstMIR& ins) {
    if (!IsBinaryOp(ins.Op)) return {ins.Op, ins.Src1, nullptr};
    if (IsCommutative(ins.Op) && std::less<const TIntermObj*>()(ins.Src2, ins.Src1)) return {ins.Op, ins.Src2, ins.Src1};
    return {ins.Op, ins.Src1, ins.Src2};
  }

  // The objects ReadsObject looks at.
  template <typename F>
  static void ForEachNamed(const TinstMIR& ins, F&& f) {
    if (ins.Src1) f(ins.Src1);
    if (IsBinaryOp(ins.Op) && ins.Src2) f(ins.Src2);
    if (ins.Dest) f(ins.Dest);
    if (ins.Pointer && ins.Pointer->Indirect) f(ins.Pointer->Indirect);
  }

  void AddIndexed(TinstMIR& ins) {
    const int32_t e = static_cast<int32_t>(Entries.size());
    Entries.push_back({&ins, true});
    BySignature[SignatureOf(ins)].push_back(e);
    ForEachNamed(ins, [&](const TIntermObj* o) {
      ByObject[o].push_back(e);
      if (o->Owner) ByOwner[o->Owner].push_back(e);
      if (IsPartOf(o)) ByRoot[StorageRoot(o)].push_back(e);
    });
    if (ins.Op == moDeref) Derefs.push_back(e);
  }

  // Every entry listed under `at` is ended: the list goes.
  void KillListed(TLists& lists, const TIntermObj* at) {
    auto list = lists.find(at);
    if (list == lists.end()) return;
    for (int32_t e : list->second) Entries[static_cast<size_t>(e)].Alive = false;
    lists.erase(list);
  }

  // The entries listed under x's variable that name an object sharing a byte with x (another
  // access to the same member, a member of the same union) are ended; the list keeps the rest.
  void KillOverlapping(const TIntermObj* x) {
    auto list = ByRoot.find(StorageRoot(x));
    if (list == ByRoot.end()) return;
    std::erase_if(list->second, [&](int32_t e) {
      TEntry& entry = Entries[static_cast<size_t>(e)];
      if (!entry.Alive) return true;
      bool hit = false;
      ForEachNamed(*entry.Ins, [&](const TIntermObj* o) { hit = hit || Overlaps(o, x); });
      if (hit) entry.Alive = false;
      return hit;
    });
  }

  std::vector<TinstMIR*> Few;  // while there are few
  bool Indexed = false;
  std::vector<TEntry> Entries;
  std::unordered_map<TSignature, std::vector<int32_t>, TSignatureHash> BySignature;
  TLists ByObject;
  TLists ByOwner;
  TLists ByRoot;  // entries naming a member or element, by the variable it lies in
  std::vector<int32_t> Derefs;
};

}  // namespace

// Needs: nothing. An operation that repeats an available one in the same block becomes a copy of
// the earlier destination. Rebuilds nothing, breaks nothing.
void Toptimizer::ReuseCommonSubexpressions() {
  std::unique_ptr<TOptimRoutine> own;
  TAvailable available;
  for (const auto& block : PropagationBlocks(own).Blocks) {
    available.Clear();
    for (int32_t i = block->First; i <= block->Last; ++i) {
      TinstMIR& ins = *(*Program)[i];
      if (ins.Kind == mkCall || IsUserAsm(ins) || WritesThroughPointer(ins)) {
        available.Clear();
        continue;
      }
      if (ins.Kind != mkOperation || ins.Dest == nullptr) continue;
      const bool candidate = IsBinaryOp(ins.Op) || IsOneOperand(ins.Op);
      TinstMIR* match = candidate ? available.FindReusable(ins) : nullptr;
      if (match) {
        ins.Op = moAssign;
        ins.Src1 = match->Dest;
        ins.Src2 = nullptr;
        ins.Src1Retype = ins.Src2Retype = nullptr;
      }
      TIntermObj* x = ins.Dest;
      available.KillWrite(x);
      if (!candidate || match) continue;
      if (ins.Op == moSetBit || IsVolatile(ins.Dest) || IsVolatile(ins.Src1) ||
          (IsBinaryOp(ins.Op) && IsVolatile(ins.Src2)))
        continue;
      // An instruction that overwrites its own operand cannot be reused.
      if (Overlaps(ins.Src1, x) || (IsBinaryOp(ins.Op) && Overlaps(ins.Src2, x))) continue;
      available.Add(ins);
    }
  }
}

}  // namespace dedavi
