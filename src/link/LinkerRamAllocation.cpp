// RAM allocation: fixed addresses, globals, static locals, then one parameter block and one
// local block per function. Frames are overlaid by call depth: the functions of one depth of
// one thread are never active together, so each is placed on the same snapshot of the free
// map, and the next depth starts above all of them. The threads are allocated one after the
// other, so their frames never meet.
#include <string>

#include "link/LinkerPointerReach.h"
#include "link/LinkerRamObjects.h"
#include "link/NewLinker.h"

namespace dedavi {

namespace {

// Arrays may cross banks (they are reached through the pointer register); everything else is
// reached directly and must sit inside one bank.
int32_t AllocationMode(const TNewLinker& linker, const TIntermObj& object) {
  if (object.TypeCode == tcArray || object.IsArray) return amAnywhere;
  return linker.IsPic18() ? amOneAccessBank : amOneBank;
}

void AllocateFixed(TNewLinker& linker, TIntermObj& object, int32_t maxRam) {
  int32_t address = object.Address;
  const int32_t result = linker.McuInfo->Allocate(address, object.Size, amAnywhere);
  if (result == arOk) return;
  // Special-function registers lie above the general-purpose RAM, up to the device's top.
  if (result == arBeyondRam && object.Address + object.Size - 1 <= maxRam) return;
  ReportSymbolError(linker, object, "Bad absolute address ", object.Ident);
}

void AllocateAnywhere(TNewLinker& linker, TIntermObj& object) {
  int32_t address = -1;
  if (linker.McuInfo->Allocate(address, object.Size, AllocationMode(linker, object)) != arOk) {
    ReportSymbolError(linker, object, kNotEnoughRam, object.Ident);
    return;
  }
  object.Address = address;
}

void AllocateFrame(TNewLinker& linker, TLinkerIntermediateObj& function) {
  TMcuInfo& map = *linker.McuInfo;
  map.SaveFreeMap();

  // The call-graph walk may already have raised ArgSize to what an edge carried.
  const TIntermObj* firstParam = nullptr;
  int32_t argMode = linker.IsPic18() ? amOneAccessBank : amOneBank;
  for (const TIntermObj* param : function.Params) {
    if (!IsRamSymbol(*param) || param->Address >= 0) continue;
    if (!firstParam) firstParam = param;
    function.ArgSize += param->Size;
    argMode = AllocationMode(linker, *param);
  }
  if (function.ArgSize > 0) {
    int32_t address = -1;
    if (map.Allocate(address, function.ArgSize, argMode) == arOk) {
      function.ArgBlock = address;
    } else {
      const TIntermObj& culprit = firstParam ? *firstParam : function;
      ReportSymbolError(linker, culprit, kNotEnoughRam, culprit.Ident);
    }
  }

  const TIntermObj* firstLocal = nullptr;
  int32_t localMode = amAnywhere;
  function.LocalSize = 0;
  for (const TIntermObj* local : function.Locals) {
    if (!IsRamSymbol(*local) || local->Address >= 0 || IsStaticLocal(*local)) continue;
    if (!firstLocal) firstLocal = local;
    function.LocalSize += local->Size;
    localMode = AllocationMode(linker, *local);
  }
  if (function.LocalSize > 0) {
    int32_t address = -1;
    if (map.Allocate(address, function.LocalSize, localMode) == arOk)
      function.LocalBlock = address;
    else
      ReportSymbolError(linker, *firstLocal, kNotEnoughRam, firstLocal->Ident);
  }

  map.RestoreFreeMap();
}

// The tree is ordered by depth; each run of equal depth is one group.
void AllocateFrames(TNewLinker& linker, const TFunctionTree& tree) {
  size_t groupStart = 0;
  while (groupStart < tree.Count()) {
    size_t groupEnd = groupStart;
    while (groupEnd < tree.Count() && tree[groupEnd].Depth == tree[groupStart].Depth) ++groupEnd;

    for (size_t i = groupStart; i < groupEnd; ++i)
      if (tree[i].Object) AllocateFrame(linker, *tree[i].Object);

    // Deeper functions may be active together with any of this depth: keep them all.
    for (size_t i = groupStart; i < groupEnd; ++i) {
      const TLinkerIntermediateObj* f = tree[i].Object;
      if (!f) continue;
      if (f->LocalBlock >= 0)
        for (int32_t b = 0; b < f->LocalSize; ++b) linker.McuInfo->MarkUsed(f->LocalBlock + b);
      if (f->ArgBlock >= 0)
        for (int32_t b = 0; b < f->ArgSize; ++b) linker.McuInfo->MarkUsed(f->ArgBlock + b);
    }
    groupStart = groupEnd;
  }
}

}  // namespace

// Reports frames a one-byte pointer cannot reach when the code reaches into them; placing them
// there would corrupt other RAM.
void TNewLinker::CheckPointerReach(const TPointerReach& reach) {
  for (const TFunctionTree* tree : {&IntTree, &LowTree, &MainTree})
    for (const auto& entry : *tree) {
      const TLinkerIntermediateObj* f = entry.Object;
      if (!f) continue;
      bool localsNeed = false;
      for (const TIntermObj* local : f->Locals)
        if (IsRamSymbol(*local) && !IsStaticLocal(*local) && local->Address < 0 && reach.Needs(*local)) localsNeed = true;
      bool paramsNeed = reach.ParametersNeed(*f);
      for (const TIntermObj* param : f->Params) paramsNeed = paramsNeed || reach.Needs(*param);
      if ((localsNeed && BeyondPointerReach(f->LocalBlock, f->LocalSize)) ||
          (paramsNeed && BeyondPointerReach(f->ArgBlock, f->ArgSize)))
        ReportSymbolError(*this, *f, kBeyondPointerReach, f->Ident);
    }
}

void TNewLinker::ClearRamPasses() {
  AddressTable.clear();
  MainUsesTblptr = IntUsesTblptr = LowUsesTblptr = false;
  MainScratch = IntScratch = LowScratch = 0;
}

void TNewLinker::AllocateRam() {
  if (!McuInfo) return;

  // 1. The highest address a fixed symbol may have outside RAM.
  int32_t maxRam = -1;
  if (const TIntermObj* limit = Globals.Find("MaxRam")) maxRam = static_cast<int32_t>(limit->Value);

  // 2. Globals at fixed addresses.
  for (const std::string& name : UsedGlobals) {
    TIntermObj* global = Globals.Find(name);
    if (global && global->Address >= 0) AllocateFixed(*this, *global, maxRam);
  }
  // 3. Locals at fixed addresses.
  for (const auto& entry : MainTree)
    if (entry.Object)
      for (TIntermObj* local : entry.Object->Locals)
        if (IsRamSymbol(*local) && local->Address >= 0) AllocateFixed(*this, *local, maxRam);

  // 4. The other globals; on PIC16 those reached through a pointer first, so that they get the
  // low addresses the pointer register reaches.
  const bool pic16 = !IsPic18();
  const TPointerReach reach(Output);
  auto firstPass = [&](const TIntermObj& o) { return !pic16 || reach.Needs(o); };
  auto allocate = [&](TIntermObj& o) {
    AllocateAnywhere(*this, o);
    if (pic16 && reach.Needs(o) && BeyondPointerReach(o.Address, o.Size))
      ReportSymbolError(*this, o, kBeyondPointerReach, o.Ident);
  };
  for (const bool first : {true, false})
    for (const std::string& name : UsedGlobals) {
      TIntermObj* global = Globals.Find(name);
      if (global && global->Address == -1 && firstPass(*global) == first) allocate(*global);
    }

  // 5. Static locals keep their value between calls, so they are never overlaid.
  auto allocateStatics = [&](TLinkerIntermediateObj* function, bool first) {
    if (!function) return;
    for (TIntermObj* local : function->Locals)
      if (IsRamSymbol(*local) && local->Address == -1 && IsStaticLocal(*local) && firstPass(*local) == first)
        allocate(*local);
  };
  for (const bool first : {true, false}) {
    for (const TFunctionTree* tree : {&IntTree, &LowTree, &MainTree})
      for (const auto& entry : *tree) allocateStatics(entry.Object, first);
    for (const auto& entry : StaticIniCallees) allocateStatics(entry.Object, first);
  }

  // 6. Frames, one thread after the other.
  for (const TFunctionTree* tree : {&IntTree, &LowTree, &MainTree}) AllocateFrames(*this, *tree);
  if (pic16) CheckPointerReach(reach);

  // 7. The scratch registers the device reserves.
  for (int32_t n = 0; n <= 1000; ++n) {
    const int32_t address = McuInfo->AllocStackByte();
    if (address < 0) break;
    TIntermObj* scratch = NewRamByte(*this, "STACK_" + std::to_string(n), address);
    Globals.Append(scratch->Ident, scratch);
    UsedGlobals.AddBack(scratch->Ident);
  }
}

}  // namespace dedavi
