// Function starts, calls and the two interrupt routines of the PIC18 generator. The
// high-priority routine ("interrupt") returns with RETFIE FAST, which gives back W, STATUS and
// BSR from the shadow registers, so it saves only the pointer pairs; the low-priority one
// ("interrupt_low") may interrupt nothing but main-line code, yet the high-priority one may
// interrupt it and overwrite the shadows, so it saves everything itself and returns with
// RETFIE 0.

#include "codegen/P18CodeGen.h"
#include "compiler/MIRMachine.h"
#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "compiler/TVLWriter.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

struct TSavedRegister {
  const char* Register;
  const char* Save;
};

constexpr TSavedRegister kHighSaves[] = {
    {"FSR0L", "?saveFSR0"}, {"FSR0H", "?saveFSR0+1"}, {"FSR1L", "?saveFSR1"}, {"FSR1H", "?saveFSR1+1"}};

// W first: nothing before it may change it.
constexpr TSavedRegister kLowSaves[] = {
    {"WREG", "?Low_saveWERG"},     {"STATUS", "?Low_saveSTATUS"}, {"BSR", "?Low_saveBSR"},
    {"FSR0L", "?Low_saveFSR0"},    {"FSR0H", "?Low_saveFSR0+1"},  {"FSR1L", "?Low_saveFSR1"},
    {"FSR1H", "?Low_saveFSR1+1"}};

// The indirect call jumps to the code address held in STACK_0..STACK_2.
const char* const kIndirectCall = "_____DoIFC";

}  // namespace

bool TP18CodeGen::IsLowPriority(const TIntermObj& function) { return LowerCase(function.Ident) == "interrupt_low"; }

void TP18CodeGen::WriteFunctionLabel(const TIntermObj& function) {
  TTVLStructure* record = NewRecord(rkLabel);
  if (!record) return;
  record->Strs[0] = function.AsmName;
  if (!TTvlWriter::IsHidden(function)) record->Strs[2] = function.Ident;
}

bool TP18CodeGen::IsInterruptRoutine(const TIntermObj& function) const {
  return TP16CodeGen::IsInterruptRoutine(function) || IsLowPriority(function);
}

std::string TP18CodeGen::InterruptEndLabel(const TIntermObj& function) const {
  return IsLowPriority(function) ? "L_Low_Interrupt_end" : "L_Interrupt_end";
}

void TP18CodeGen::InterruptPrologue(TIntermObj* function) {
  // Without context saving the front end declares no save locals.
  if (NoContextSave || !function) return;
  if (IsLowPriority(*function)) {
    for (const TSavedRegister& s : kLowSaves) Emit2(kPic18MOVFF, s.Register, s.Save);
  } else {
    for (const TSavedRegister& s : kHighSaves) Emit2(kPic18MOVFF, s.Register, s.Save);
  }
}

void TP18CodeGen::InterruptEpilogue(TIntermObj* function) {
  const bool low = function && IsLowPriority(*function);
  EmitLabel(InterruptEndLabel(*function));
  if (!NoContextSave) {
    if (low) {
      for (const TSavedRegister& s : kLowSaves) Emit2(kPic18MOVFF, s.Save, s.Register);
    } else {
      for (const TSavedRegister& s : kHighSaves) Emit2(kPic18MOVFF, s.Save, s.Register);
    }
  }
  // No operand: the fast return that restores the shadow registers.
  Emit1(kPic18RETFIE, low ? "0" : "");
}

void TP18CodeGen::GenCall(TinstMIR& ins) {
  if (!ins.Src1 || !ins.Src1->Indirect) return TP16CodeGen::GenCall(ins);
  // A function pointer's code address is in bytes 0..2 (bytes 3 and 4 address the parameter
  // block, which the arguments were already written through).
  const TIntermObj& p = *ins.Src1->Indirect;
  for (int32_t k = 0; k < 3; ++k) Emit2(kPic18MOVFF, ByteText(p, k), "STACK_" + std::to_string(k));
  MarkScratch(0, 3);
  Emit1(kPic18CALL, kIndirectCall);
}

void TP18CodeGen::EmitGlobalInitialisation() {
  TP16CodeGen::EmitGlobalInitialisation();
  if (LastInitialisedLine <= 0 || !Program) return;
  // The function's end shows at the last variable initialised, where the debugger stops.
  for (int32_t i = CurIndex + 1; i < Program->Count(); ++i) {
    TinstMIR& end = *(*Program)[i];
    if (end.Kind != mkEnd) continue;
    end.FileIndex = LastInitialisedFile;
    end.Line = LastInitialisedLine;
    break;
  }
}

}  // namespace dedavi
