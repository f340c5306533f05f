// Function exit and returns. The PIC16 has no data stack: a call is a bare CALL, results already
// sit in STACK_0.. where the optimizer put them, so leaving a function is one instruction (or
// the interrupt epilogue).

#include "codegen/P16CodeGen.h"
#include "compiler/Pic16InstructionSet.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

// C names compare without regard to case.
bool IsMain(const TIntermObj& function) { return SameText(function.Ident, "main"); }

}  // namespace

void TP16CodeGen::FunctionEnd(TIntermObj* function) {
  EndingFunction = true;
  TNewVirtualMachine::FunctionEnd(function);
  EndingFunction = false;
}

std::string TP16CodeGen::InterruptEndLabel(const TIntermObj&) const { return "L_Interrupt_end"; }

void TP16CodeGen::EmitReturn(TIntermObj* function) {
  const bool interrupt = function && IsInterruptRoutine(*function);
  if (!EndingFunction) {
    // A return inside the interrupt routine must still run the epilogue at its end.
    if (interrupt) Emit1(Op.GOTO, InterruptEndLabel(*function));
    else Emit1(Op.RETURN, "");
    return;
  }
  if (interrupt) {
    InterruptEpilogue(function);
  } else if (function && IsMain(*function)) {
    // Nothing called main: the program ends in a one-instruction loop.
    Emit1(Op.GOTO, "$");
  } else {
    Emit1(Op.RETURN, "");
  }
}

}  // namespace dedavi
