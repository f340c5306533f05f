// Arithmetic where the PIC18 differs from the PIC16: carries and borrows chain through ADDWFC
// and SUBWFB, a byte product comes from the hardware multiplier, INFSNZ counts a word up, the
// zero test of a byte moves it onto itself, and the shift loop branches on Z.

#include <utility>

#include "codegen/P18CodeGen.h"
#include "codegen/P16Operands.h"
#include "compiler/Pic18InstructionSet.h"

namespace dedavi {

namespace {
const std::string kW = "0";
const std::string kF = "1";
}  // namespace

void TP18CodeGen::AddByteCarry(const TIntermObj& d, const TIntermObj& a, const TIntermObj& b) {
  const std::string high = d.OffsetName(1);
  // The high byte: a's extension, then b's high byte (or extension) added with the low byte's
  // carry.
  if (IsNegativeConstant(a)) {
    Emit1(kPic18SETF, high);
  } else if (!a.IsConstant() && IsSignedOperand(a)) {
    ExtensionIntoW(a);
    Emit1(kPic18MOVWF, high);
  } else {
    Emit1(kPic18CLRF, high);
  }
  ByteOrExtensionIntoW(b, 1);
  Emit2(kPic18ADDWFC, high, kF);
}

void TP18CodeGen::AddWord(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj* a = ins.Src1;
  const TIntermObj* b = ins.Src2;
  if (AddsZero(d, *a, *b)) return;
  // ADDWFC has no literal form: a constant stays in b's place, loaded into W.
  if (SameStorage(d, *b) || a->IsConstant()) std::swap(a, b);
  if (SameStorage(d, *a)) {
    if (OperandBytes(*a) < 2) Copy(d, *a, 2);
    if (IsOneConstant(*b)) {
      Emit2(kPic18INFSNZ, d.OffsetName(0), kF);
      Emit2(kPic18INCF, d.OffsetName(1), kF);
      return;
    }
    LoadW(*b, 0);
    Emit2(kPic18ADDWF, d.OffsetName(0), kF);
    const bool noHighByte = IsPlainConstant(*b) ? b->ValueBytes[1] == 0 : OperandBytes(*b) < 2 && !IsSignedOperand(*b);
    if (noHighByte) {
      Emit2(kPic18BTFSC, "STATUS", "C");
      Emit2(kPic18INCF, d.OffsetName(1), kF);
      return;
    }
    ByteOrExtensionIntoW(*b, 1);
    Emit2(kPic18ADDWFC, d.OffsetName(1), kF);
    return;
  }
  LoadW(*b, 0);
  Emit2(kPic18ADDWF, ByteText(*a, 0), kW);
  Emit1(kPic18MOVWF, d.OffsetName(0));
  if (OperandBytes(*a) >= 2) {
    ByteOrExtensionIntoW(*b, 1);
    Emit2(kPic18ADDWFC, a->OffsetName(1), kW);
    Emit1(kPic18MOVWF, d.OffsetName(1));
    return;
  }
  // A one-byte a: its extension byte in d's high byte takes b's with the carry.
  AddByteCarry(d, *a, *b);
}

void TP18CodeGen::AddLong(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj* a = ins.Src1;
  const TIntermObj* b = ins.Src2;
  if (AddsZero(d, *a, *b)) return;
  if (SameStorage(d, *b) || a->IsConstant()) std::swap(a, b);
  if (!SameStorage(d, *a) || OperandBytes(*a) < 4) Copy(d, *a, 4);
  for (int32_t k = 0; k < 4; ++k) {
    ByteOrExtensionIntoW(*b, k);
    Emit2(k == 0 ? kPic18ADDWF : kPic18ADDWFC, d.OffsetName(k), kF);
  }
}

void TP18CodeGen::SubWordHighByte(const TIntermObj& d, const TIntermObj& a, const TIntermObj& b, bool inPlace,
                                  bool bHighInD) {
  if (inPlace) {
    SubtrahendHighIntoW(d, b, bHighInD);
    Emit2(kPic18SUBWFB, d.OffsetName(1), kF);
    return;
  }
  if (!a.IsConstant() && OperandBytes(a) >= 2) {
    SubtrahendHighIntoW(d, b, bHighInD);
    Emit2(kPic18SUBWFB, a.OffsetName(1), kW);
    Emit1(kPic18MOVWF, d.OffsetName(1));
    return;
  }
  // No register holds a's high byte: d+1 takes b's, and W = a's high byte minus it, borrow
  // included (SUBFWB). Nothing on the way changes C.
  SubtrahendHighIntoW(d, b, bHighInD);
  Emit1(kPic18MOVWF, d.OffsetName(1));
  if (a.IsConstant()) {
    Emit1(kPic18MOVLW, ByteText(a, 1));
  } else {
    Emit1(kPic18CLRF, "WREG");
    if (IsSignedOperand(a)) {
      Emit2(kPic18BTFSC, a.OffsetName(0), "7");
      Emit2(kPic18COMF, "WREG", kF);
    }
  }
  Emit2(kPic18SUBFWB, d.OffsetName(1), kF);
}

void TP18CodeGen::SubLong(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& a = *ins.Src1;
  const TIntermObj& b = *ins.Src2;
  if (SubtractsNothingOrItself(d, a, b)) return;
  if (!SameStorage(d, a) || OperandBytes(a) < 4) Copy(d, a, 4);
  for (int32_t k = 0; k < 4; ++k) {
    ByteOrExtensionIntoW(b, k);
    Emit2(k == 0 ? kPic18SUBWF : kPic18SUBWFB, d.OffsetName(k), kF);
  }
}

void TP18CodeGen::MulByClass(TinstMIR& ins, int32_t typeClass) {
  if (typeClass != tcUChar || !ins.Dest || !ins.Src1 || !ins.Src2) return TP16CodeGen::MulByClass(ins, typeClass);
  const TIntermObj& d = *ins.Dest;
  const TIntermObj* a = ins.Src1;
  const TIntermObj* b = ins.Src2;
  // W takes the constant, if any; the multiplier reads the other from its register.
  if (b->IsConstant()) std::swap(a, b);
  LoadW(*a, 0);
  if (b->IsConstant()) Emit1(kPic18MULLW, ByteText(*b, 0));
  else Emit1(kPic18MULWF, ByteText(*b, 0));
  if (IsIndirectOperand(d)) LoadPointerRegister(d);
  Emit2(kPic18MOVFF, "PRODL", ByteText(d, 0));
  const bool wide = DestWidthOf(ins) > 1 && DestWidthOf(ins) != TIntermObj().EffectiveWidth;
  if (OperandBytes(d) > 1 && (ins.OpTyped || wide)) Emit2(kPic18MOVFF, "PRODH", ByteText(d, 1));
  DropResultCopy(ins);
}

void TP18CodeGen::EmitTestZero(const TIntermObj& o, int32_t bytes) {
  if (bytes == 1 && !IsLiteralOperand(o)) {
    Emit2(kPic18MOVF, ByteText(o, 0), kF);
    return;
  }
  const bool literal = IsLiteralOperand(o);
  EmitFileOrLiteral(kPic18MOVF, ByteText(o, 0), literal, kW);
  if (bytes == 1) return;
  const int32_t size = OperandBytes(o);
  const int32_t last = bytes == 2 ? 2 : size >= 5 ? 5 : size >= 4 ? 4 : 3;
  for (int32_t k = 1; k < last; ++k) EmitFileOrLiteral(kPic18IORWF, ByteText(o, k), literal, kW);
}

void TP18CodeGen::ExtractBit(const TIntermObj& t, const TIntermObj& x, int32_t n) {
  if (SameStorage(t, x)) return TP16CodeGen::ExtractBit(t, x, n);
  Emit1(kPic18CLRF, ByteText(t, 0));
  Emit2(kPic18BTFSC, ByteText(x, 0), std::to_string(n));
  Emit2(kPic18INCF, ByteText(t, 0), kF);
}

void TP18CodeGen::ShiftLoop(const TIntermObj& d, int32_t bytes, bool left, bool arithmetic) {
  const std::string again = NewLabel();
  const std::string done = NewLabel();
  EmitLabel(again);
  Emit1(kPic18BZ, done);
  ShiftStep(d, bytes, left, arithmetic);
  Emit1(kPic18ADDLW, "255");
  Emit1(kPic18GOTO, again);
  EmitLabel(done);
}

}  // namespace dedavi
