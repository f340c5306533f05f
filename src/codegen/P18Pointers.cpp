// Pointers of the PIC18 generator. A RAM pointer has two bytes, copied into a pointer pair:
// FSR0 for what is read, FSR1 for what is written, so that a copy through two pointers needs
// no reload between bytes (POSTINC steps the pair itself). Program memory is read through the
// table pointer, one TBLRD*+ per byte.

#include "codegen/P18CodeGen.h"
#include "codegen/P16Operands.h"
#include "compiler/Pic18InstructionSet.h"
#include "project/TextUtil.h"

namespace dedavi {

void TP18CodeGen::LoadPointerPair(const TIntermObj& pointer, const std::string& pair) {
  if (SameText(ByteText(pointer, 0), pair + "L")) return;  // the optimizer kept it there
  Emit2(kPic18MOVFF, ByteText(pointer, 0), pair + "L");
  Emit2(kPic18MOVFF, ByteText(pointer, 1), pair + "H");
}

void TP18CodeGen::LoadPointerRegister(const TIntermObj& indirect) {
  if (!indirect.Indirect) return;
  LoadPointerPair(*indirect.Indirect, &indirect == WriteTarget ? "FSR1" : "FSR0");
}

void TP18CodeGen::AssignByWidth(TinstMIR& ins, int32_t bytes) {
  // The front end stores a value read through a global pointer without a dereference first, so
  // the read pair is loaded here; the assignment a dereference composes has it loaded already.
  if (ins.Src1 && IsIndirectOperand(*ins.Src1) && &ins != ScratchMIR.get()) LoadPointerRegister(*ins.Src1);
  TP16CodeGen::AssignByWidth(ins, bytes);
}

void TP18CodeGen::ReadProgramMemory(const TIntermObj& d, const TIntermObj& p, int32_t bytes) {
  // A register pointer moves with MOVFF (the load and store fuse), a constant one with MOVLW.
  const char* const tablePointer[] = {"TBLPTRL", "TBLPTRH", "TBLPTRU"};
  for (int32_t k = 0; k < 3; ++k) {
    LoadW(p, k);
    Emit1(kPic18MOVWF, tablePointer[k]);
  }
  if (IsIndirectOperand(d)) LoadPointerRegister(d);
  for (int32_t k = 0; k < bytes && k < 4; ++k) {
    Emit1(kPic18TBLRDPostInc, "");
    Emit2(kPic18MOVFF, "TABLAT", ByteText(d, k));
  }
}

std::string TP18CodeGen::BitTargetThroughPointer(const TIntermObj& member) {
  // The bit store reads and writes the same byte: INDF1 leaves FSR1 where it is.
  if (member.Indirect) {
    Emit2(kPic18MOVFF, ByteText(*member.Indirect, 0), "FSR1L");
    Emit2(kPic18MOVFF, ByteText(*member.Indirect, 1), "FSR1H");
  }
  return "INDF1";
}

}  // namespace dedavi
