// Pointer temporaries that can live in the pointer register itself.
#include "codegen/Optimizer.h"
#include "codegen/OptimizerObjects.h"

namespace dedavi {

using namespace opt;

namespace {

bool IsRomPointer(const TIntermObj* o, bool isPic16) {
  return o->TypeCode == tcPointer && o->Size == (isPic16 ? 2 : 3);
}

bool IsDirectOperation(const TinstMIR& ins) { return ins.Kind == mkOperation && ins.Dest && !ins.Dest->Indirect; }

void NamePointerRegister(TIntermObj* t, const char* name) {
  t->AsmName = name;
  t->Ident = name;
  t->Role = roGlobal;
}

}  // namespace

// Needs: fresh def-use records. A temporary used only to reach memory right after it is computed,
// with nothing between that could need the pointer register, is named after that register
// ("FSR" on PIC16, "FSR0L" on PIC18; "FSR1L" on PIC18 for the pointer of an indirect store) and is
// no longer allocated. Breaks: the records of the renamed temporaries (their role is no longer 4).
void Toptimizer::MovePointerTemporaries() {
  TMIRmachine& p = *Program;
  for (const auto& rec : Records) {
    TIntermObj* t = rec->Obj;
    if (!IsTemp(t) || rec->UseIndexes.empty() || IsRomPointer(t, IsPic16)) continue;
    const TinstMIR& def = *p[rec->DefIndex];
    if (!IsPic16 && rec->UseIndexes.size() == 1) {
      const int32_t u = rec->UseIndexes[0];
      const TinstMIR& use = *p[u];
      bool store = use.Kind == mkOperation && use.Op == moAssign && use.Dest && use.Dest->Indirect == t &&
                   use.Src1 != t;
      for (int32_t k = rec->DefIndex + 1; k < u && store; ++k) store = IsDirectOperation(*p[k]);
      if (store) {
        NamePointerRegister(t, "FSR1L");
        continue;
      }
    }
    const int32_t last = rec->LastUse();
    const TinstMIR& lastUse = *p[last];
    if (lastUse.Kind != mkOperation || lastUse.Op != moDeref || lastUse.Src1 != t) continue;
    if (def.Kind == mkOperation && def.Op == moDeref) continue;
    bool clear = true;
    for (int32_t k = rec->DefIndex + 1; k <= last && clear; ++k) {
      const TinstMIR& ins = *p[k];
      clear = IsDirectOperation(ins) && (ins.Op != moDeref || k == last);
    }
    if (clear) NamePointerRegister(t, IsPic16 ? "FSR" : "FSR0L");
  }
}

}  // namespace dedavi
