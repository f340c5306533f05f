// What the linker adds to the debug information for the debuggers (allocated variables and the
// memory sizes), and the caller table beside the project.
#include <functional>
#include <string>

#include "compiler/TVLRecordKinds.h"
#include "compiler/TVLWriter.h"
#include "link/NewLinker.h"
#include "project/Paths.h"

namespace dedavi {

void TNewLinker::WriteVariableRecords() {
  TTvlWriter writer(Output);
  writer.AppendAtEnd();
  auto ownerName = [](const TIntermObj& o) { return o.Owner ? o.Owner->Ident : std::string(); };
  for (const std::string& name : UsedGlobals) {
    TIntermObj* g = Globals.Find(name);
    if (!g) continue;
    writer.WriteDebugVariable(*g, g->Address, g->FileName, ownerName(*g));
  }
  for (const TFunctionTree* tree : {&MainTree, &IntTree, &LowTree}) {
    for (const auto& entry : *tree) {
      TLinkerIntermediateObj* f = entry.Object;
      if (!f) continue;
      int32_t address = f->ArgBlock;
      for (TIntermObj* p : f->Params) {
        writer.WriteDebugVariable(*p, address, p->FileName, f->Ident);
        address += p->Size;
      }
      for (TIntermObj* l : f->Locals) {
        if (!IsRamSymbol(*l)) continue;
        if (l->Ident.empty() && l->AsmName.empty() && l->Address >= 0 && f->LocalBlock >= 0) {
          // The optimizer's spill area of temporaries has no name of its own; it goes by the
          // name its first byte has in the code.
          TIntermObj named(*l);
          named.AsmName = "FLOC_" + f->Ident + "+" + std::to_string(l->Address - f->LocalBlock);
          named.Ident = "?" + named.AsmName;
          writer.WriteDebugVariable(named, l->Address, l->FileName, f->Ident);
          continue;
        }
        writer.WriteDebugVariable(*l, l->Address, l->FileName, f->Ident);
      }
    }
  }
  writer.WriteMemorySizes(McuInfo->RamSize(), McuInfo->LastRomAddress() + 1);
}

void TNewLinker::WriteCallerTable() {
  if (Errors > 0 || !Project) return;
  std::string text;
  // Every path is listed: a function called from two places appears twice with its subtree.
  // Recursion was rejected before, but shared callees multiply the paths: a program whose table
  // would outgrow any reader gets a cut table rather than a hung build.
  constexpr size_t kMaxTableSize = size_t{64} << 20;
  std::function<void(const TLinkerIntermediateObj*, int)> visit = [&](const TLinkerIntermediateObj* f, int depth) {
    if (text.size() > kMaxTableSize) return;
    text += std::string(static_cast<size_t>(depth), '\t') + f->Ident + "\n";
    if (depth > 100) return;
    for (const auto& edge : f->CallEdges)
      if (const TLinkerIntermediateObj* callee = Functions.Find(edge.first)) visit(callee, depth + 1);
  };
  for (const char* root : {"interrupt", "interrupt_low", "main"})
    if (const TLinkerIntermediateObj* f = Functions.Find(root)) visit(f, 0);
  WriteFileText(CallerTablePath(), text);
}

}  // namespace dedavi
