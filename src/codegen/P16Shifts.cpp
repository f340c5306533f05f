// Shifts of the PIC16 generator. A shift works in place on the destination after the source has
// been copied into it: one bit at a time through the carry (RLF/RRF, then the bit that came in
// from C is fixed), by whole bytes for multiples of 8, or in a loop counted down in W.

#include "codegen/P16CodeGen.h"
#include "codegen/P16Operands.h"
#include "compiler/MIRMachine.h"
#include "compiler/Pic16InstructionSet.h"

namespace dedavi {

namespace {

const std::string kW = "0";
const std::string kF = "1";

// A shift count the shift expands inline, so the assign of it to the count temporary can be
// dropped (by the width and type of the operand shifted).
bool ExpandedInline(const TIntermObj& shifted, int64_t n) {
  const int32_t size = OperandBytes(shifted);
  if (size == 1) return n <= (shifted.TypeCode == tcUChar ? 4 : 2) || n >= 8;
  if (size == 2) return n <= (shifted.TypeCode == tcUInt ? 4 : 2) || n == 8 || n >= 16;
  return n <= 2 || n == 8 || n == 16 || n == 24 || n >= 32;
}

bool IsSelfAssign(const TinstMIR* ins, const TIntermObj& d) {
  return ins && ins->Kind == mkOperation && ins->Op == moAssign && ins->Dest && ins->Src1 &&
         SameStorage(*ins->Dest, d) && SameStorage(*ins->Src1, d);
}

}  // namespace

int32_t TP16CodeGen::AssignBytes(const TinstMIR& ins, const TIntermObj& d) {
  const int32_t width = &d == ins.Dest ? DestWidthOf(ins) : d.EffectiveWidth;
  if (!ins.OpTyped && width >= 1 && width <= 4) return BytesOfClass(std::min(width - 1, 2));
  return BytesOfClass(WidthIndexOf(d));
}

bool TP16CodeGen::ForwardShiftCount(TinstMIR& ins) {
  if (!Next || Next->Kind != mkOperation || (Next->Op != moShl && Next->Op != moShr)) return false;
  if (!ins.Dest || !ins.Src1 || !Next->Src1 || Next->Src2 != ins.Dest || !IsPlainConstant(*ins.Src1)) return false;
  if (OperandBytes(*ins.Dest) != 1) return false;
  const int64_t n = ins.Src1->Value & 0xFF;  // what the one-byte count would hold
  if (!ExpandedInline(*Next->Src1, n)) return false;
  Next->Src2 = MakeConstant(n);
  Next->Src2Retype = nullptr;
  return true;
}

void TP16CodeGen::GenShl(TinstMIR& ins) {
  if (!ins.Dest || !ins.Src1 || !ins.Src2) return;
  int32_t typeClass = OperationClass(ins);
  const int32_t declared = typeClass;
  if (ins.OpTyped && typeClass > 2) typeClass -= 3;  // signed and unsigned shift left alike
  if (!IsPlainConstant(*ins.Src2)) {
    TIntermObj& d = *ins.Dest;
    const TIntermObj& s = *ins.Src1;
    if (OperandBytes(d) == 4 && declared != tcULong && declared != tcLong) {
      // Only the bytes of the source's (one step widened) type: the rest of d is not the result.
      int32_t code = s.TypeCode;
      if (code == tcUChar || code == tcShort) ++code;
      Copy(d, s, IsIntegralCode(code) ? BytesOfClass(code) : AssignBytes(ins, d));
    } else {
      Copy(d, s, AssignBytes(ins, d));
    }
  }
  DispatchByClass(TClassTable::Shl, ins, typeClass);
}

void TP16CodeGen::GenShr(TinstMIR& ins) {
  if (!ins.Dest || !ins.Src1 || !ins.Src2) return;
  if (!IsPlainConstant(*ins.Src2)) Copy(*ins.Dest, *ins.Src1, AssignBytes(ins, *ins.Dest));
  DispatchByClass(TClassTable::Shr, ins, ins.TypeClass);
}

void TP16CodeGen::ShiftStep(const TIntermObj& d, int32_t bytes, bool left, bool arithmetic) {
  const std::string top = d.OffsetName(bytes - 1);
  if (left) {
    for (int32_t k = 0; k < bytes; ++k) Emit2(Op.RLF, d.OffsetName(k), kF);
    Emit2(Op.BCF, d.OffsetName(0), "0");
    return;
  }
  for (int32_t k = bytes - 1; k >= 0; --k) Emit2(Op.RRF, d.OffsetName(k), kF);
  Emit2(Op.BCF, top, "7");
  if (arithmetic) {
    Emit2(Op.BTFSC, top, "6");
    Emit2(Op.BSF, top, "7");
  }
}

void TP16CodeGen::ShiftLoop(const TIntermObj& d, int32_t bytes, bool left, bool arithmetic) {
  const std::string again = NewLabel();
  const std::string done = NewLabel();
  EmitLabel(again);
  Emit2(Op.BTFSC, "STATUS", "Z");
  Emit1(Op.GOTO, done);
  ShiftStep(d, bytes, left, arithmetic);
  Emit1(Op.ADDLW, "255");
  Emit1(Op.GOTO, again);
  EmitLabel(done);
}

// A count held in a variable takes the loop; a count of 0 is a copy, and the copy of d to itself
// that may follow has nothing left to do. True when either applied.
bool TP16CodeGen::ShiftByVariableOrZero(TinstMIR& ins, int32_t bytes, bool left, bool arithmetic) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& count = *ins.Src2;
  if (!IsPlainConstant(count)) {
    LoadW(count, 0);
    ShiftLoop(d, bytes, left, arithmetic);
    return true;
  }
  if (count.Value != 0) return false;
  Copy(d, *ins.Src1, AssignBytes(ins, d));
  if (IsSelfAssign(Next, d)) {
    Next->Kind = mkConsumed;
    Next = nullptr;
  }
  return true;
}

void TP16CodeGen::ShlByWidth(TinstMIR& ins, int32_t bytes) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& s = *ins.Src1;
  const TIntermObj& count = *ins.Src2;
  if (ShiftByVariableOrZero(ins, bytes, true, false)) return;
  const int64_t n = count.Value;
  const int32_t width = AssignBytes(ins, d);
  if (n < 0 || n >= 8 * bytes) {
    Copy(d, *Zero, width);
    return;
  }
  if (n <= (bytes == 4 ? 2 : 4)) {
    Copy(d, s, width);
    for (int64_t i = 0; i < n; ++i) ShiftStep(d, bytes, true, false);
    return;
  }
  if (n % 8 == 0) {
    // Whole bytes, from the top down so that a source in d is read before it is overwritten.
    const auto moved = static_cast<int32_t>(n / 8);
    for (int32_t k = bytes - 1; k >= moved; --k) {
      ByteOrExtensionIntoW(s, k - moved);
      Emit1(Op.MOVWF, d.OffsetName(k));
    }
    for (int32_t k = moved - 1; k >= 0; --k) Emit1(Op.CLRF, d.OffsetName(k));
    return;
  }
  // Any other constant count takes the loop; Z must say the count is not zero.
  Copy(d, s, width);
  Emit1(Op.MOVLW, std::to_string(n));
  Emit2(Op.BCF, "STATUS", "Z");
  ShiftLoop(d, bytes, true, false);
}

void TP16CodeGen::ShrByClass(TinstMIR& ins, int32_t typeClass) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& s = *ins.Src1;
  const TIntermObj& count = *ins.Src2;
  const int32_t bytes = BytesOfClass(typeClass);
  const bool arithmetic = typeClass >= tcShort;
  // The sign of the shifted value: bit 7 of its top byte at the shift's width.
  auto signIntoW = [&] {
    if (!s.IsConstant() && IsSignedOperand(s) && OperandBytes(s) > bytes) {
      Emit1(Op.MOVLW, "0");
      Emit2(Op.BTFSC, s.OffsetName(bytes - 1), "7");
      Emit1(Op.MOVLW, "255");
    } else {
      ExtensionIntoW(s);
    }
  };
  if (ShiftByVariableOrZero(ins, bytes, false, arithmetic)) return;
  const int64_t n = count.Value;
  const int32_t width = AssignBytes(ins, d);
  // Every bit of the source shifted out: what is left is its sign.
  const bool shiftedOut = n < 0 || n >= 8 * bytes || (!s.IsConstant() && n >= 8 * OperandBytes(s));
  if (shiftedOut) {
    if (!arithmetic) {
      Copy(d, *Zero, width);
    } else {
      signIntoW();
      StoreWInAll(d, width);
    }
    return;
  }
  if (n <= (arithmetic || bytes == 4 ? 2 : 4)) {
    Copy(d, s, width);
    for (int64_t i = 0; i < n; ++i) ShiftStep(d, bytes, false, arithmetic);
    return;
  }
  if (n % 8 == 0) {
    // Whole bytes, from the bottom up; the vacated top bytes take the source's extension.
    const auto moved = static_cast<int32_t>(n / 8);
    for (int32_t k = 0; k + moved < bytes; ++k) {
      ByteOrExtensionIntoW(s, k + moved);
      Emit1(Op.MOVWF, d.OffsetName(k));
    }
    if (arithmetic) {
      signIntoW();
      for (int32_t k = bytes - moved; k < bytes; ++k) Emit1(Op.MOVWF, d.OffsetName(k));
    } else {
      for (int32_t k = bytes - moved; k < bytes; ++k) Emit1(Op.CLRF, d.OffsetName(k));
    }
    return;
  }
  Copy(d, s, width);
  Emit1(Op.MOVLW, std::to_string(n));
  Emit2(Op.BCF, "STATUS", "Z");
  ShiftLoop(d, bytes, false, arithmetic);
}

}  // namespace dedavi
