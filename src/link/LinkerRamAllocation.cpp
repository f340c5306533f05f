// RAM allocation: fixed addresses, globals, static locals, then one parameter block and one
// local block per function. Frames are overlaid by call depth: the functions of one depth of
// one thread are never active together, so each is placed on the same snapshot of the free
// map, and the next depth starts above all of them. The threads are allocated one after the
// other, so their frames never meet.
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// The optimizer's spill area of temporaries: an unnamed array of scalars, reached directly.
bool IsSpillArea(const TIntermObj& o) { return o.Ident.empty() && o.AsmName.empty(); }

bool IsFrameLocal(const TIntermObj& local) {
  return IsRamSymbol(local) && local.Address < 0 && !IsStaticLocal(local);
}

bool LocalsNeedReach(const TPointerReach& reach, const TLinkerIntermediateObj& f) {
  if (reach.LocalsNeed(f)) return true;
  for (const TIntermObj* local : f.Locals)
    if (IsFrameLocal(*local) && reach.Needs(*local)) return true;
  return false;
}

bool ParamsNeedReach(const TPointerReach& reach, const TLinkerIntermediateObj& f) {
  if (reach.ParametersNeed(f)) return true;
  for (const TIntermObj* param : f.Params)
    if (reach.Needs(*param)) return true;
  return false;
}

struct TRamError {
  const TIntermObj* Object;
  const char* Part1;
};

// One try at placing every RAM symbol. On PIC16 the room below 0x100 belongs first to what
// pointers reach; a second try (`PlainHigh`) puts everything else above it where there is room,
// for programs whose plain scalars would otherwise crowd it out.
class TRamPlacement {
 public:
  TRamPlacement(TNewLinker& linker, const TPointerReach& reach, bool plainHigh)
      : Linker(linker), Map(*linker.McuInfo), Reach(reach), Pic16(!linker.IsPic18()), PlainHigh(plainHigh) {}

  std::vector<TRamError> Errors;
  std::vector<TIntermObj*> Placed;

  bool ReachFailed() const {
    for (const TRamError& e : Errors)
      if (e.Part1 == kBeyondPointerReach) return true;
    return false;
  }

  void Run() {
    // 1. The highest address a fixed symbol may have outside RAM.
    int32_t maxRam = -1;
    if (const TIntermObj* limit = Linker.Globals.Find("MaxRam")) maxRam = static_cast<int32_t>(limit->Value);

    // 2. Globals at fixed addresses.
    for (const std::string& name : Linker.UsedGlobals) {
      TIntermObj* global = Linker.Globals.Find(name);
      if (global && global->Address >= 0) AllocateFixed(*global, maxRam);
    }
    // 3. Locals at fixed addresses.
    for (const auto& entry : Linker.MainTree)
      if (entry.Object)
        for (TIntermObj* local : entry.Object->Locals)
          if (IsRamSymbol(*local) && local->Address >= 0) AllocateFixed(*local, maxRam);

    // 4. The other globals; on PIC16 those reached through a pointer first, so that they get
    // the low addresses the pointer register reaches. The call dispatcher reads both bytes of
    // its jump address without a bank switch, so they go into one bank together.
    if (Pic16) AllocateTogether("___DoICPLoAddr", "___DoICPHiAddr");
    for (const bool first : {true, false})
      for (const std::string& name : Linker.UsedGlobals) {
        TIntermObj* global = Linker.Globals.Find(name);
        if (global && global->Address == -1 && FirstPass(*global) == first) AllocateObject(*global);
      }

    // 5. Static locals keep their value between calls, so they are never overlaid.
    auto statics = [&](TLinkerIntermediateObj* function, bool first) {
      if (!function) return;
      for (TIntermObj* local : function->Locals)
        if (IsRamSymbol(*local) && local->Address == -1 && IsStaticLocal(*local) && FirstPass(*local) == first)
          AllocateObject(*local);
    };
    for (const bool first : {true, false}) {
      for (const TFunctionTree* tree : {&Linker.IntTree, &Linker.LowTree, &Linker.MainTree})
        for (const auto& entry : *tree) statics(entry.Object, first);
      for (const auto& entry : Linker.StaticIniCallees) statics(entry.Object, first);
    }

    // 6. Frames, one thread after the other.
    for (const TFunctionTree* tree : {&Linker.IntTree, &Linker.LowTree, &Linker.MainTree}) AllocateFrames(*tree);
    if (Pic16) CheckFrames();
  }

 private:
  TNewLinker& Linker;
  TMcuInfo& Map;
  const TPointerReach& Reach;
  const bool Pic16;
  const bool PlainHigh;

  void Fail(const TIntermObj& object, const char* part1) { Errors.push_back({&object, part1}); }

  bool FirstPass(const TIntermObj& o) const { return !Pic16 || Reach.Needs(o); }

  // A block somewhere, above the pointer's reach when asked and there is room there.
  int32_t Place(int32_t size, int32_t mode, bool high) {
    if (high) {
      const int32_t a = Map.FindFreeBlock(size, mode, kPic16PointerReach);
      int32_t address = a;
      const bool fits = a >= 0 && (Map.GprRamEnd <= 0 || a + size - 1 <= Map.GprRamEnd);
      if (fits && Map.Allocate(address, size, mode) == arOk) return address;
    }
    int32_t address = -1;
    return Map.Allocate(address, size, mode) == arOk ? address : -1;
  }

  void AllocateFixed(TIntermObj& object, int32_t maxRam) {
    int32_t address = object.Address;
    const int32_t result = Map.Allocate(address, object.Size, amAnywhere);
    if (result == arOk) return;
    // Special-function registers lie above the general-purpose RAM, up to the device's top.
    if (result == arBeyondRam && object.Address + object.Size - 1 <= maxRam) return;
    Fail(object, "Bad absolute address ");
  }

  void AllocateObject(TIntermObj& object) {
    const bool reached = Pic16 && Reach.Needs(object);
    const int32_t address = Place(object.Size, AllocationMode(Linker, object), PlainHigh && !reached);
    if (address < 0) {
      Fail(object, kNotEnoughRam);
      return;
    }
    object.Address = address;
    Placed.push_back(&object);
    if (reached && BeyondPointerReach(object.Address, object.Size)) Fail(object, kBeyondPointerReach);
  }

  // Two one-byte globals as one block inside one bank, the first at the lower address.
  void AllocateTogether(const char* low, const char* high) {
    TIntermObj* a = nullptr;
    TIntermObj* b = nullptr;
    for (const std::string& name : Linker.UsedGlobals) {
      TIntermObj* global = Linker.Globals.Find(name);
      if (!global) continue;
      if (SameText(global->AsmName, low)) a = global;
      if (SameText(global->AsmName, high)) b = global;
    }
    if (!a || !b || a->Address != -1 || b->Address != -1 || a->Size != 1 || b->Size != 1) return;
    const int32_t address = Place(2, amOneBank, PlainHigh);
    if (address < 0) return;  // left to the ordinary placement, which reports the lack of room
    a->Address = address;
    b->Address = address + 1;
    Placed.push_back(a);
    Placed.push_back(b);
  }

  void AllocateFrame(TLinkerIntermediateObj& function) {
    Map.SaveFreeMap();

    // The call-graph walk may already have raised ArgSize to what an edge carried.
    const TIntermObj* firstParam = nullptr;
    int32_t argMode = Linker.IsPic18() ? amOneAccessBank : amOneBank;
    for (const TIntermObj* param : function.Params) {
      if (!IsRamSymbol(*param) || param->Address >= 0) continue;
      if (!firstParam) firstParam = param;
      function.ArgSize += param->Size;
      argMode = AllocationMode(Linker, *param);
    }
    if (function.ArgSize > 0) {
      const bool high = PlainHigh && !(Pic16 && ParamsNeedReach(Reach, function));
      function.ArgBlock = Place(function.ArgSize, argMode, high);
      if (function.ArgBlock < 0) Fail(firstParam ? *firstParam : function, kNotEnoughRam);
    }

    // Scalars in the block (the spill area holds scalars too) keep it inside one bank, as a
    // multi-byte value must not change banks between its bytes; a block of arrays alone, or
    // one larger than a bank, may cross.
    const TIntermObj* firstLocal = nullptr;
    bool scalars = false;
    function.LocalSize = 0;
    for (const TIntermObj* local : function.Locals) {
      if (!IsFrameLocal(*local)) continue;
      if (!firstLocal) firstLocal = local;
      function.LocalSize += local->Size;
      if (IsSpillArea(*local) || AllocationMode(Linker, *local) != amAnywhere) scalars = true;
    }
    if (function.LocalSize > 0) {
      const bool high = PlainHigh && !(Pic16 && LocalsNeedReach(Reach, function));
      const int32_t oneBank = Linker.IsPic18() ? amOneAccessBank : amOneBank;
      function.LocalBlock = scalars ? Place(function.LocalSize, oneBank, high) : -1;
      if (function.LocalBlock < 0) function.LocalBlock = Place(function.LocalSize, amAnywhere, high);
      if (function.LocalBlock < 0) Fail(*firstLocal, kNotEnoughRam);
    }

    Map.RestoreFreeMap();
  }

  // The tree is ordered by depth; each run of equal depth is one group.
  void AllocateFrames(const TFunctionTree& tree) {
    size_t groupStart = 0;
    while (groupStart < tree.Count()) {
      size_t groupEnd = groupStart;
      while (groupEnd < tree.Count() && tree[groupEnd].Depth == tree[groupStart].Depth) ++groupEnd;

      for (size_t i = groupStart; i < groupEnd; ++i)
        if (tree[i].Object) AllocateFrame(*tree[i].Object);

      // Deeper functions may be active together with any of this depth: keep them all.
      for (size_t i = groupStart; i < groupEnd; ++i) {
        const TLinkerIntermediateObj* f = tree[i].Object;
        if (!f) continue;
        if (f->LocalBlock >= 0)
          for (int32_t b = 0; b < f->LocalSize; ++b) Map.MarkUsed(f->LocalBlock + b);
        if (f->ArgBlock >= 0)
          for (int32_t b = 0; b < f->ArgSize; ++b) Map.MarkUsed(f->ArgBlock + b);
      }
      groupStart = groupEnd;
    }
  }

  // Frames a one-byte pointer cannot reach while the code reaches into them: placing them there
  // would corrupt other RAM.
  void CheckFrames() {
    for (const TFunctionTree* tree : {&Linker.IntTree, &Linker.LowTree, &Linker.MainTree})
      for (const auto& entry : *tree) {
        const TLinkerIntermediateObj* f = entry.Object;
        if (!f) continue;
        if ((LocalsNeedReach(Reach, *f) && BeyondPointerReach(f->LocalBlock, f->LocalSize)) ||
            (ParamsNeedReach(Reach, *f) && BeyondPointerReach(f->ArgBlock, f->ArgSize)))
          Fail(*f, kBeyondPointerReach);
      }
  }
};

// What a try changes, so that a second try starts from the same state.
struct TRamState {
  TMcuInfo Map;
  std::vector<std::pair<TLinkerIntermediateObj*, int32_t>> ArgSizes;

  explicit TRamState(TNewLinker& linker) : Map(*linker.McuInfo) {
    for (const TFunctionTree* tree : {&linker.IntTree, &linker.LowTree, &linker.MainTree})
      for (const auto& entry : *tree)
        if (entry.Object) ArgSizes.emplace_back(entry.Object, entry.Object->ArgSize);
  }

  void Restore(TNewLinker& linker, const TRamPlacement& done) const {
    *linker.McuInfo = Map;
    for (TIntermObj* o : done.Placed) o->Address = -1;
    for (const auto& [f, argSize] : ArgSizes) {
      f->ArgSize = argSize;
      f->LocalSize = 0;
      f->ArgBlock = f->LocalBlock = -1;
    }
  }
};

bool HasRamAbove(const TMcuInfo& map, int32_t address) {
  for (const TRamRange& r : map.RamRanges)
    if (r.Last >= address) return true;
  return false;
}

}  // namespace

void TNewLinker::ClearRamPasses() {
  AddressTable.clear();
  StaticRam.clear();
  MainUsesTblptr = IntUsesTblptr = LowUsesTblptr = false;
  MainScratch = IntScratch = LowScratch = 0;
}

void TNewLinker::AllocateRam() {
  if (!McuInfo) return;

  const TPointerReach reach(Output);
  const TRamState before(*this);
  auto placement = std::make_unique<TRamPlacement>(*this, reach, false);
  placement->Run();
  if (!IsPic18() && placement->ReachFailed() && HasRamAbove(*McuInfo, kPic16PointerReach)) {
    before.Restore(*this, *placement);
    placement = std::make_unique<TRamPlacement>(*this, reach, true);
    placement->Run();
  }
  for (const TRamError& e : placement->Errors) ReportSymbolError(*this, *e.Object, e.Part1, e.Object->Ident);
  StaticRam.clear();
  for (const TIntermObj* o : placement->Placed)
    for (int32_t b = 0; b < o->Size; ++b) StaticRam.push_back(o->Address + b);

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
