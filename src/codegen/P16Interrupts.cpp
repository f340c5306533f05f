// Context save of the interrupt routine. W goes to a scratch register first, before anything
// can change it; STATUS is saved nibble-swapped because SWAPF is the only way to read it
// without touching Z; clearing STATUS and PCLATH then puts the saves in bank 0 and the
// routine's jumps in page 0.

#include "codegen/P16CodeGen.h"
#include "compiler/Pic16InstructionSet.h"

namespace dedavi {

namespace {

const std::string kW = "0";
const std::string kF = "1";

}  // namespace

// The in-circuit debugger keeps STACK_15 for itself.
std::string TP16CodeGen::InterruptWSave() const { return IcdBuild ? "STACK_14" : "STACK_15"; }

void TP16CodeGen::InterruptPrologue(TIntermObj*) {
  if (NoContextSave) return;
  Emit1(Op.MOVWF, InterruptWSave());
  Emit2(Op.SWAPF, "STATUS", kW);
  Emit1(Op.CLRF, "STATUS");
  Emit1(Op.MOVWF, "?saveSTATUS");
  Emit2(Op.MOVF, "FSR", kW);
  Emit1(Op.MOVWF, "?saveFSR");
  Emit2(Op.MOVF, "PCLATH", kW);
  Emit1(Op.MOVWF, "?savePCLATH");
  Emit1(Op.CLRF, "PCLATH");
}

void TP16CodeGen::InterruptEpilogue(TIntermObj*) {
  EmitLabel("L_Interrupt_end");
  if (!NoContextSave) {
    Emit2(Op.MOVF, "?savePCLATH", kW);
    Emit1(Op.MOVWF, "PCLATH");
    Emit2(Op.MOVF, "?saveFSR", kW);
    Emit1(Op.MOVWF, "FSR");
    Emit2(Op.SWAPF, "?saveSTATUS", kW);
    Emit1(Op.MOVWF, "STATUS");
    // Two swaps give W back without the Z change a MOVF would make.
    Emit2(Op.SWAPF, InterruptWSave(), kF);
    Emit2(Op.SWAPF, InterruptWSave(), kW);
  }
  Emit1(Op.RETFIE, "");
}

}  // namespace dedavi
