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
  Emit1(kPic16MOVWF, InterruptWSave());
  Emit2(kPic16SWAPF, "STATUS", kW);
  Emit1(kPic16CLRF, "STATUS");
  Emit1(kPic16MOVWF, "?saveSTATUS");
  Emit2(kPic16MOVF, "FSR", kW);
  Emit1(kPic16MOVWF, "?saveFSR");
  Emit2(kPic16MOVF, "PCLATH", kW);
  Emit1(kPic16MOVWF, "?savePCLATH");
  Emit1(kPic16CLRF, "PCLATH");
}

void TP16CodeGen::InterruptEpilogue(TIntermObj*) {
  EmitLabel("L_Interrupt_end");
  if (!NoContextSave) {
    Emit2(kPic16MOVF, "?savePCLATH", kW);
    Emit1(kPic16MOVWF, "PCLATH");
    Emit2(kPic16MOVF, "?saveFSR", kW);
    Emit1(kPic16MOVWF, "FSR");
    Emit2(kPic16SWAPF, "?saveSTATUS", kW);
    Emit1(kPic16MOVWF, "STATUS");
    // Two swaps give W back without the Z change a MOVF would make.
    Emit2(kPic16SWAPF, InterruptWSave(), kF);
    Emit2(kPic16SWAPF, InterruptWSave(), kW);
  }
  Emit1(kPic16RETFIE, "");
}

}  // namespace dedavi
