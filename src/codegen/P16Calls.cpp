// Calls. A direct call is a bare CALL: the arguments are already in the callee's parameter
// block and the result comes back in STACK_0... A call through a pointer goes through a library
// routine that jumps to the 16-bit code address in ___DoICPHiAddr:___DoICPLoAddr; it changes
// PCLATH, so the caller's PCLATH is kept in ___DoICPSavePCLATH and put back after the call.

#include "codegen/P16CodeGen.h"
#include "codegen/P16Operands.h"
#include "compiler/Pic16InstructionSet.h"

namespace dedavi {

namespace {

const std::string kW = "0";
const char* const kLoAddr = "___DoICPLoAddr";
const char* const kHiAddr = "___DoICPHiAddr";
const char* const kSavePclath = "___DoICPSavePCLATH";
// Jumps to the address (a call through a pointer).
const char* const kIndirectCall = "_____DoICF";

}  // namespace

void TP16CodeGen::LoadDispatcherAddress(const TIntermObj& p) {
  // The library declares them as C names one underscore shorter.
  for (const char* name : {kLoAddr, kHiAddr, kSavePclath}) ReferenceGlobal(name + 1, name);
  // The dispatcher selects no bank: the address bytes are written last, so the CALL that
  // follows is made in their bank, whichever bank holds the saved PCLATH.
  Emit2(Op.MOVF, "PCLATH", kW);
  Emit1(Op.MOVWF, kSavePclath);
  LoadW(p, 0);
  Emit1(Op.MOVWF, kLoAddr);
  LoadW(p, 1);
  Emit1(Op.MOVWF, kHiAddr);
}

void TP16CodeGen::GenCall(TinstMIR& ins) {
  if (!ins.Src1) return;
  const TIntermObj& callee = *ins.Src1;
  if (callee.Indirect) {
    // A function pointer holds the code address in bytes 0 and 1 (byte 2 addresses the
    // parameter block, which the arguments were already written through).
    LoadDispatcherAddress(*callee.Indirect);
    Emit1(Op.CALL, kIndirectCall);
    Emit2(Op.MOVF, kSavePclath, kW);
    Emit1(Op.MOVWF, "PCLATH");
    return;
  }
  if (OnReference) OnReference(CurFunction, callee.AsmName);
  Emit1(Op.CALL, callee.AsmName);
}

}  // namespace dedavi
