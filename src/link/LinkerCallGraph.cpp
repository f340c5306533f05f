// The call-graph walk from the program's entry points, the checks between its threads, the
// call-stack depth and the unit initialisation functions.
#include <algorithm>

#include "link/NewLinker.h"
#include "project/Paths.h"

namespace dedavi {

namespace {

// Deeper than this the walk takes a cycle through other functions for granted.
constexpr int32_t kMaxCallDepth = 100;

int32_t LineOf(const TIntermObj* o) { return o && o->Line > 0 ? o->Line : 1; }
std::string FileOf(const TIntermObj* o) { return o ? o->FileName : std::string(); }
bool HasFrame(const TIntermObj* o) { return !o->Params.empty() || !o->Locals.empty(); }

}  // namespace

void TNewLinker::WalkCallGraph() {
  TLinkerIntermediateObj* interrupt = Functions.Find("interrupt");
  TLinkerIntermediateObj* low = IsPic18() ? Functions.Find("interrupt_low") : nullptr;
  if (interrupt && !low && !McuInfo->Pages.empty()) interrupt->RomAddress = McuInfo->Pages[0].First;
  if (low) {
    // The low-priority vector then holds the routine itself; the high one jumps to interrupt.
    if (!McuInfo->Pages.empty()) McuInfo->Pages[0].First = 12;
    low->RomAddress = 24;
    FunctionOrgs["interrupt_low"] = 24;
  }
  TLinkerIntermediateObj* main = Functions.Find("main");
  if (!main) {
    ReportError(0, 1, "", "Function main not defined", "");
    return;
  }
  if (interrupt) WalkTree(IntTree, "interrupt");
  if (low) WalkTree(LowTree, "interrupt_low");
  WalkTree(MainTree, "main");
}

void TNewLinker::WalkTree(TFunctionTree& tree, const std::string& root) {
  TLinkerIntermediateObj* rootObject = Functions.Find(root);
  tree.Clear();
  tree.Append(rootObject->Ident, rootObject, 0);
  for (size_t position = 0; position < tree.Count(); ++position) {
    TLinkerIntermediateObj* caller = tree[position].Object;
    const int32_t depth = tree[position].Depth;
    std::vector<std::pair<std::string, int32_t>> edges = caller->CallEdges;
    if (auto foreign = ForeignCallEdges.find(caller->Ident); foreign != ForeignCallEdges.end())
      edges.insert(edges.end(), foreign->second.begin(), foreign->second.end());
    for (const auto& [name, number] : edges) {
      TLinkerIntermediateObj* callee = Functions.Find(name);
      if (!callee) {
        ReportError(0, LineOf(caller), FileOf(caller), "Routine " + name, "not defined");
        return;
      }
      if (SameText(name, "interrupt")) {
        ReportError(0, LineOf(caller), FileOf(caller), "calls of interrupt", "not allowed");
        return;
      }
      if (number > callee->ArgSize) callee->ArgSize = number;
      if (callee == caller) {
        ReportError(0, LineOf(callee), FileOf(callee), "Recursion of ", callee->Ident);
        return;
      }
      // A function sits at the depth of its longest path: met again deeper, it moves down.
      const int32_t old = tree.IndexOf(callee->Ident);
      if (old >= 0) {
        tree.Remove(static_cast<size_t>(old));
        if (static_cast<size_t>(old) < position) --position;
      }
      tree.Append(callee->Ident, callee, depth + 1);
      if (depth + 1 > kMaxCallDepth) {
        ReportError(0, LineOf(callee), FileOf(callee), "Recursion or cross-calling of ", callee->Ident);
        return;
      }
    }
  }
}

void TNewLinker::CheckThreads() {
  TLinkerIntermediateObj* interrupt = Functions.Find("interrupt");
  TLinkerIntermediateObj* low = Functions.Find("interrupt_low");
  TLinkerIntermediateObj* main = Functions.Find("main");

  // A function without a frame may run in two threads; its scratch registers then count for
  // the thread it is left in.
  auto share = [&](TFunctionTree& keep, TFunctionTree& drop, TLinkerIntermediateObj* dropRoot,
                   const std::string& threads, bool doIcp) {
    for (size_t i = 0; i < keep.Count(); ++i) {
      TLinkerIntermediateObj* f = keep[i].Object;
      const int32_t other = drop.IndexOf(f->Ident);
      if (other < 0) continue;
      // Both dispatchers work through the same three variables, which the interrupt must then
      // keep for the code it interrupted.
      const bool dispatcher = SameText(f->Ident, "____doicp") || SameText(f->Ident, "____doicf");
      const bool saved = interrupt && std::any_of(interrupt->Locals.begin(), interrupt->Locals.end(),
                                                  [](const TIntermObj* l) { return l->Ident == "?int_sdicp3"; });
      if (doIcp && !IsPic18() && interrupt && dispatcher && !saved) {
        for (const char* name : {"int_sdicp1", "int_sdicp2", "int_sdicp3"}) {
          TLinkerIntermediateObj* v = NewObject();
          v->TypeCode = tcUChar;
          v->Size = 1;
          v->Storage = skRam;
          v->Role = roLocal;
          v->Ident = std::string("?") + name;
          v->AsmName = name;
          v->Owner = interrupt;
          v->FileName = interrupt->FileName;
          v->Line = interrupt->Line;
          interrupt->Locals.push_back(v);
        }
      }
      if (HasFrame(f)) {
        ReportError(0, LineOf(f), FileOf(f), "Reentrancy not allowed: function [" + f->Ident + "]" + threads, "");
        continue;
      }
      drop.Remove(static_cast<size_t>(other));
      if (dropRoot) dropRoot->ScratchMask |= f->ScratchMask;
    }
  };
  share(IntTree, LowTree, low, " called in both interrupts threads ", false);
  share(LowTree, MainTree, main, " called in both main and interrupt threads ", false);
  share(IntTree, MainTree, main, " called in both main and interrupt threads ", true);

  const bool icd = McuInfo->IsIcdBuild();
  const int32_t limit = IsPic18() ? (icd ? 30 : 31) : (icd ? 7 : 8);
  int32_t depth = MainTree.Depth();
  if (!IntTree.Empty()) depth += IntTree.Depth() + LowTree.Depth();
  if (depth > limit) ReportError(0, 1, "", "Call stack overflow", "");
}

void TNewLinker::CollectUnitInitialisers() {
  auto inAnyTree = [&](const std::string& name) {
    return MainTree.Contains(name) || IntTree.Contains(name) || LowTree.Contains(name);
  };
  for (size_t u = 0; u < LoadedUnits.size(); ++u) {
    const std::string base = ChangeFileExt(ExtractFileName(LoadedUnits[u].Path), "");
    if (TLinkerIntermediateObj* ini = Functions.Find("GlobalIni" + base)) {
      if (!MainTree.Contains(ini->Ident)) MainTree.Insert(1, ini->Ident, ini, 1);
      // What the initialiser calls runs in main's thread too, with its whole subtree.
      std::vector<std::pair<TLinkerIntermediateObj*, int32_t>> pending{{ini, 1}};
      for (size_t next = 0; next < pending.size(); ++next) {
        auto [caller, depth] = pending[next];
        for (const auto& [name, number] : caller->CallEdges) {
          TLinkerIntermediateObj* callee = Functions.Find(name);
          if (!callee || inAnyTree(callee->Ident)) continue;
          if (number > callee->ArgSize) callee->ArgSize = number;
          MainTree.Append(callee->Ident, callee, depth + 1);
          pending.emplace_back(callee, depth + 1);
        }
      }
      GlobalIniNames.push_back(ini->Ident);
    }
    if (TLinkerIntermediateObj* ini = Functions.Find("Static?Ini" + base)) {
      for (const auto& edge : ini->CallEdges) {
        TLinkerIntermediateObj* callee = Functions.Find(edge.first);
        if (!callee || inAnyTree(callee->Ident) || StaticIniCallees.Contains(callee->Ident)) continue;
        StaticIniCallees.Append(callee->Ident, callee);
        ReportWarning(11, LineOf(callee), FileOf(callee), "function " + callee->Ident,
                      "has not been used but contains initialization of static vars that will be allocated");
      }
    }
  }
}

// The dispatcher reaches every function whose address is taken, so one that is never called
// through a pointer (nor directly) is in no tree, while the code that takes its address still
// names its code and its parameter block. It never runs, so it joins the tree of that code
// after the thread and depth checks, with what it calls that no tree holds yet.
void TNewLinker::LinkAddressedFunctions() {
  auto inAnyTree = [&](const std::string& name) {
    return MainTree.Contains(name) || IntTree.Contains(name) || LowTree.Contains(name);
  };
  auto byAssemblyName = [&](const std::string& name) -> TLinkerIntermediateObj* {
    for (const auto& entry : Functions)
      if (entry.Object && SameText(entry.Object->AsmName, name)) return entry.Object;
    return nullptr;
  };
  for (TFunctionTree* tree : {&MainTree, &IntTree, &LowTree}) {
    const size_t walked = tree->Count();
    for (size_t position = 0; position < tree->Count(); ++position) {
      TLinkerIntermediateObj* f = (*tree)[position].Object;
      const int32_t depth = (*tree)[position].Depth;
      if (!f) continue;
      auto add = [&](TLinkerIntermediateObj* callee, int32_t number) {
        if (!callee || inAnyTree(callee->Ident)) return;
        if (number > callee->ArgSize) callee->ArgSize = number;
        tree->Append(callee->Ident, callee, depth + 1);
      };
      for (const std::string& name : f->AddressedFunctions) add(byAssemblyName(name), 0);
      if (position < walked) continue;  // the walk has taken the calls of these
      std::vector<std::pair<std::string, int32_t>> edges = f->CallEdges;
      if (auto foreign = ForeignCallEdges.find(f->Ident); foreign != ForeignCallEdges.end())
        edges.insert(edges.end(), foreign->second.begin(), foreign->second.end());
      for (const auto& [name, number] : edges) add(Functions.Find(name), number);
    }
  }
}

void TNewLinker::CheckRomSize() {
  if (ComputeSizes() != 0) return;
  int32_t highest = -1;
  for (const auto& entry : MainTree)
    if (entry.Object && entry.Object->RomAddress >= 0 && entry.Object->RomAddress + entry.Object->LastOffset > highest)
      highest = entry.Object->RomAddress + entry.Object->LastOffset;
  if (highest >= 0 && highest >= McuInfo->LastRomAddress()) ReportError(0, 1, "", "NOT ENOUGH ROM", "");
}

}  // namespace dedavi
