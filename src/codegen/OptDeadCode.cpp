// Dead-code removal from the roots.
#include <unordered_map>
#include <unordered_set>

#include "codegen/Optimizer.h"
#include "codegen/OptimizerObjects.h"

namespace dedavi {

using namespace opt;

namespace {

bool IsRootDestination(const TIntermObj* x, bool userAsm) {
  for (const TIntermObj* o = x; o; o = IsPartOf(o) ? o->Owner : nullptr) {
    if (o->Indirect || o->Role == roGlobal || o->Role == roParameter || o->Role == roResult || IsVolatile(o))
      return true;
    if (o->Role == roLocal && (o->EffectiveWidth == kAddressTakenWidth || userAsm)) return true;
  }
  return false;
}

}  // namespace

// Needs: nothing. Deletes every operation that no root needs: roots are the writes through
// pointers, to globals, parameters, results, volatiles and address-taken locals, every
// conditional jump and every call (a direct call is never deleted). A routine with a user
// assembler line keeps every write to a local, which the assembler may read by name. The
// destination of a deleted instruction keeps its type code in Value and gets -1000.
// Breaks: every index.
void Toptimizer::RemoveDeadCode() {
  const int32_t count = Program->Count();
  bool userAsm = false;
  for (int32_t i = 0; i < count; ++i) userAsm = userAsm || IsUserAsm(*(*Program)[i]);

  std::vector<char> live(static_cast<size_t>(count), 1);
  std::unordered_map<const TIntermObj*, std::vector<int32_t>> definers;
  for (int32_t i = 0; i < count; ++i) {
    const TinstMIR& ins = *(*Program)[i];
    if (ins.Kind != mkOperation) continue;
    const TIntermObj* x = ins.Dest;
    if (x == nullptr || IsRootDestination(x, userAsm)) continue;
    live[static_cast<size_t>(i)] = 0;
    definers[x].push_back(i);
    // A read of the whole variable, or of another access to the member, needs this write: it is
    // found through every object x is part of (an element of a member of a union reaches the union).
    for (const TIntermObj* o = x; o->Owner; o = o->Owner) {
      definers[o->Owner].push_back(i);
      if (!IsPartOf(o)) break;
    }
  }

  std::unordered_set<const TIntermObj*> needed;
  std::vector<int32_t> work;
  auto need = [&](const TIntermObj* o) {
    while (o) {
      if (!needed.insert(o).second) return;
      auto it = definers.find(o);
      if (it != definers.end())
        for (int32_t d : it->second)
          if (!live[static_cast<size_t>(d)]) {
            live[static_cast<size_t>(d)] = 1;
            work.push_back(d);
          }
      // An address constant needs the object it points into; a member needs its aggregate.
      o = o->Owner;
    }
  };
  auto needReads = [&](const TinstMIR& ins) {
    ForEachRead(ins, need);
    if (ins.Pointer) need(ins.Pointer->Indirect);
  };
  for (int32_t i = 0; i < count; ++i)
    if (live[static_cast<size_t>(i)]) needReads(*(*Program)[i]);
  while (!work.empty()) {
    const int32_t d = work.back();
    work.pop_back();
    needReads(*(*Program)[d]);
  }

  std::vector<char> doomed(static_cast<size_t>(count), 0);
  bool any = false;
  for (int32_t i = 0; i < count; ++i) {
    if (live[static_cast<size_t>(i)]) continue;
    TIntermObj* x = (*Program)[i]->Dest;
    if (x->TypeCode != tcUnresolved) {
      x->Value = x->TypeCode;
      x->TypeCode = tcUnresolved;
    }
    doomed[static_cast<size_t>(i)] = 1;
    any = true;
  }
  if (any) DeleteFlagged(doomed);
}

}  // namespace dedavi
