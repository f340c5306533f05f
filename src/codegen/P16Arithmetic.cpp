// Integer addition and subtraction of the PIC16 generator. The carry of ADDWF is set on a carry
// out, the carry of SUBWF is clear on a borrow; both are threaded byte by byte from the lowest.

#include <utility>

#include "codegen/P16CodeGen.h"
#include "codegen/P16Operands.h"
#include "compiler/Pic16InstructionSet.h"

namespace dedavi {

namespace {
const std::string kW = "0";
const std::string kF = "1";
}  // namespace

int32_t TP16CodeGen::SourceBytes(const TIntermObj& o) { return o.IsConstant() ? 4 : OperandBytes(o); }

void TP16CodeGen::CopyWidened(const TIntermObj& d, const TIntermObj& s) {
  const int32_t bytes = OperandBytes(d);
  Copy(d, s, bytes <= 2 ? bytes : 4);
}

void TP16CodeGen::GenAdd(TinstMIR& ins) {
  int32_t typeClass = OperationClass(ins);
  if (typeClass == tcPointer) typeClass = 8;
  DispatchByClass(TClassTable::Add, ins, typeClass);
}

void TP16CodeGen::GenSub(TinstMIR& ins) { DispatchByClass(TClassTable::Sub, ins, OperationClass(ins)); }

void TP16CodeGen::AddByClass(TinstMIR& ins, int32_t typeClass) {
  if (!ins.Dest || !ins.Src1 || !ins.Src2) return;
  switch (typeClass) {
    case tcUChar:
    case tcShort: AddByte(ins); break;
    case tcUInt:
    case tcInt: AddWord(ins); break;
    case tcULong:
    case tcLong: AddLong(ins); break;
    case tcFloat24:
    case tcFloat: FloatArithmetic(ins, "_add_32x32_fp"); break;
    default: AddByPointerWidth(ins); break;  // class 8: a pointer, added at its own width
  }
}

void TP16CodeGen::SubByClass(TinstMIR& ins, int32_t typeClass) {
  if (!ins.Dest || !ins.Src1 || !ins.Src2) return;
  switch (typeClass) {
    case tcUChar:
    case tcShort: SubByte(ins); break;
    case tcUInt:
    case tcInt: SubWord(ins); break;
    case tcULong:
    case tcLong: SubLong(ins); break;
    case tcFloat24:
    case tcFloat: FloatArithmetic(ins, "_sub_32x32_fp"); break;
    default: SubByPointerWidth(ins); break;
  }
}

void TP16CodeGen::AddByPointerWidth(const TinstMIR& ins) {
  switch (OperandBytes(*ins.Dest)) {
    case 1: AddByte(ins); break;
    case 2: AddWord(ins); break;
    default: AddLong(ins); break;
  }
}

void TP16CodeGen::SubByPointerWidth(const TinstMIR& ins) {
  switch (OperandBytes(*ins.Dest)) {
    case 1: SubByte(ins); break;
    case 2: SubWord(ins); break;
    default: SubLong(ins); break;
  }
}

// --- add

bool TP16CodeGen::AddsZero(const TIntermObj& d, const TIntermObj& a, const TIntermObj& b) {
  if (IsZeroConstant(a)) CopyWidened(d, b);
  else if (IsZeroConstant(b)) CopyWidened(d, a);
  else return false;
  return true;
}

void TP16CodeGen::AddByte(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj* a = ins.Src1;
  const TIntermObj* b = ins.Src2;
  if (AddsZero(d, *a, *b)) return;
  if (IsOneConstant(*b)) std::swap(a, b);
  const bool wide = ins.OpTyped && OperandBytes(d) > 1;
  if (IsOneConstant(*a) && OperandBytes(d) == 1) {
    if (SameStorage(d, *b)) {
      Emit2(Op.INCF, ByteText(d, 0), kF);
    } else {
      Emit2(Op.INCF, ByteText(*b, 0), kW);
      Emit1(Op.MOVWF, ByteText(d, 0));
    }
    return;
  }
  if (wide) AddByteExtensions(d, *a, *b);
  if (SameStorage(d, *a)) {
    LoadW(*b, 0);
    Emit2(Op.ADDWF, ByteText(*a, 0), kF);
  } else if (SameStorage(d, *b)) {
    LoadW(*a, 0);
    Emit2(Op.ADDWF, ByteText(*b, 0), kF);
  } else {
    LoadW(*b, 0);
    EmitFileOrLiteral(Op.ADDWF, ByteText(*a, 0), IsLiteralOperand(*a), kW);
    Emit1(Op.MOVWF, ByteText(d, 0));
  }
  if (wide) AddByteCarry(d, *a, *b);
}

// The high byte of a wider result takes both extensions before the low byte is written, which
// may overwrite a sign bit in place.
void TP16CodeGen::AddByteExtensions(const TIntermObj& d, const TIntermObj& a, const TIntermObj& b) {
  const std::string high = d.OffsetName(1);
  if (IsPlainConstant(a)) {
    Emit1(Op.CLRF, high);
    if (a.Value < 0) Emit2(Op.COMF, high, kF);
  } else if (IsSignedOperand(a)) {
    ExtensionIntoW(a);
    Emit1(Op.MOVWF, high);
  } else {
    Emit1(Op.CLRF, high);
  }
  if (IsNegativeConstant(b)) {
    Emit2(Op.DECF, high, kF);
  } else if (!b.IsConstant() && IsSignedOperand(b)) {
    ExtensionIntoW(b);
    Emit2(Op.ADDWF, high, kF);
  }
}

void TP16CodeGen::AddByteCarry(const TIntermObj& d, const TIntermObj&, const TIntermObj&) {
  Emit2(Op.BTFSC, "STATUS", "C");
  Emit2(Op.INCF, d.OffsetName(1), kF);
}

void TP16CodeGen::AddWord(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj* a = ins.Src1;
  const TIntermObj* b = ins.Src2;
  if (AddsZero(d, *a, *b)) return;
  if (SameStorage(d, *b)) std::swap(a, b);
  if (IsOneConstant(*b) && SameStorage(d, *a)) {
    Emit2(Op.INCF, d.OffsetName(0), kF);
    if (OperandBytes(d) > 1) {
      Emit2(Op.BTFSC, "STATUS", "Z");
      Emit2(Op.INCF, d.OffsetName(1), kF);
    }
    return;
  }
  if (SameStorage(d, *a)) {
    if (OperandBytes(*a) < 2) Copy(d, *a, 2);
    LoadW(*b, 0);
    Emit2(Op.ADDWF, d.OffsetName(0), kF);
    if (SourceBytes(*b) >= 2 && !(IsPlainConstant(*b) && b->ValueBytes[1] == 0)) {
      LoadW(*b, 1);
      Emit2(Op.BTFSC, "STATUS", "C");
      Emit1(Op.ADDLW, "1");
      Emit2(Op.ADDWF, d.OffsetName(1), kF);
    } else if (!b->IsConstant() && IsSignedOperand(*b)) {
      ExtensionIntoW(*b);
      Emit2(Op.BTFSC, "STATUS", "C");
      Emit1(Op.ADDLW, "1");
      Emit2(Op.ADDWF, d.OffsetName(1), kF);
    } else {
      Emit2(Op.BTFSC, "STATUS", "C");
      Emit2(Op.INCF, d.OffsetName(1), kF);
    }
    return;
  }
  LoadW(*b, 0);
  EmitFileOrLiteral(Op.ADDWF, ByteText(*a, 0), IsLiteralOperand(*a), kW);
  Emit1(Op.MOVWF, d.OffsetName(0));
  ByteOrExtensionIntoW(*a, 1);
  Emit2(Op.BTFSC, "STATUS", "C");
  Emit1(Op.ADDLW, "1");
  if (SourceBytes(*b) >= 2) {
    EmitFileOrLiteral(Op.ADDWF, ByteText(*b, 1), IsLiteralOperand(*b), kW);
    Emit1(Op.MOVWF, d.OffsetName(1));
  } else {
    Emit1(Op.MOVWF, d.OffsetName(1));
    ExtensionIntoW(*b);
    Emit2(Op.ADDWF, d.OffsetName(1), kF);
  }
}

void TP16CodeGen::AddLong(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj* a = ins.Src1;
  const TIntermObj* b = ins.Src2;
  if (AddsZero(d, *a, *b)) return;
  if (IsOneConstant(*a)) std::swap(a, b);
  if (IsOneConstant(*b)) {
    if (!SameStorage(d, *a) || OperandBytes(*a) < 4) Copy(d, *a, 4);
    Emit2(Op.INCF, d.OffsetName(0), kF);
    for (int32_t k = 1; k < 4; ++k) {
      Emit2(Op.BTFSC, "STATUS", "Z");
      Emit2(Op.INCF, d.OffsetName(k), kF);
    }
    return;
  }
  if (SameStorage(d, *b)) std::swap(a, b);
  // INCFSZ needs a register, so b must be a four-byte variable.
  auto wideVariable = [](const TIntermObj& o) { return !o.IsConstant() && OperandBytes(o) >= 4; };
  if (!wideVariable(*b)) {
    if (!wideVariable(*a) || SameStorage(d, *a)) {
      // No four-byte register to take b's place (or it is d itself, which b must not
      // overwrite): a goes into d and b's bytes are added as literals or its extension.
      if (!SameStorage(d, *a) || OperandBytes(*a) < 4) Copy(d, *a, 4);
      AddNarrowLong(d, *b);
      return;
    }
    Copy(d, *b, 4);
    b = a;
  } else if (!SameStorage(d, *a) || OperandBytes(*a) < 4) {
    // In place, a narrower a (d read with a temporary's type) is widened by its own sign.
    Copy(d, *a, 4);
  }
  Emit2(Op.MOVF, b->OffsetName(0), kW);
  Emit2(Op.ADDWF, d.OffsetName(0), kF);
  for (int32_t k = 1; k < 4; ++k) {
    Emit2(Op.MOVF, b->OffsetName(k), kW);
    AddWWithCarry(d.OffsetName(k));
  }
}

// d += W + C, leaving the carry out in C. W + C is formed in W, so that nothing but STATUS is
// read between the skip and the ADDWF and the linker can select d's bank ahead of the skip: with
// W = 255 and C set the sum is W = 0 with C set, and adding it is skipped.
void TP16CodeGen::AddWWithCarry(const std::string& dest) {
  Emit2(Op.BTFSC, "STATUS", "C");
  Emit1(Op.ADDLW, "1");
  Emit2(Op.BTFSS, "STATUS", "C");
  Emit2(Op.ADDWF, dest, kF);
}

void TP16CodeGen::AddNarrowLong(const TIntermObj& d, const TIntermObj& b) {
  // W = the byte plus the carry in, exactly: a 255 with a carry adds nothing and keeps C set.
  auto addLiteral = [&](int32_t k, unsigned byte) {
    if (byte == 255) {
      Emit1(Op.MOVLW, "255");
      Emit2(Op.BTFSS, "STATUS", "C");
    } else {
      Emit1(Op.MOVLW, std::to_string(byte));
      Emit2(Op.BTFSC, "STATUS", "C");
      Emit1(Op.MOVLW, std::to_string(byte + 1));
    }
    Emit2(Op.ADDWF, d.OffsetName(k), kF);
  };
  LoadW(b, 0);
  Emit2(Op.ADDWF, d.OffsetName(0), kF);
  for (int32_t k = 1; k < 4; ++k) {
    if (b.IsConstant()) {
      addLiteral(k, IsAddressConstant(b) ? 0 : b.ValueBytes[static_cast<size_t>(k)]);
    } else if (k < OperandBytes(b)) {
      Emit2(Op.MOVF, b.OffsetName(k), kW);
      AddWWithCarry(d.OffsetName(k));
    } else if (!IsSignedOperand(b)) {
      addLiteral(k, 0);
    } else {
      // The extension is 0 or 255: one chain for each, chosen by b's sign bit.
      const std::string negative = NewLabel();
      const std::string done = NewLabel();
      Emit2(Op.BTFSC, b.OffsetName(OperandBytes(b) - 1), "7");
      Emit1(Op.GOTO, negative);
      for (int32_t j = k; j < 4; ++j) addLiteral(j, 0);
      Emit1(Op.GOTO, done);
      EmitLabel(negative);
      for (int32_t j = k; j < 4; ++j) addLiteral(j, 255);
      EmitLabel(done);
      return;
    }
  }
}

// --- sub

bool TP16CodeGen::SubtractsNothingOrItself(const TIntermObj& d, const TIntermObj& a, const TIntermObj& b) {
  if (IsZeroConstant(b)) {
    CopyWidened(d, a);
    return true;
  }
  if (!SameStorage(a, b)) return false;
  Emit1(Op.MOVLW, "0");
  StoreWInAll(d, OperandBytes(d));
  return true;
}

void TP16CodeGen::SubByte(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& a = *ins.Src1;
  const TIntermObj& b = *ins.Src2;
  if (SubtractsNothingOrItself(d, a, b)) return;
  const bool wide = ins.OpTyped && OperandBytes(d) > 1;
  if (IsOneConstant(b) && OperandBytes(d) == 1) {
    if (SameStorage(d, a)) {
      Emit2(Op.DECF, ByteText(d, 0), kF);
    } else {
      Emit2(Op.DECF, ByteText(a, 0), kW);
      Emit1(Op.MOVWF, ByteText(d, 0));
    }
    return;
  }
  // The high byte of a wider result: both extensions before the low byte, which may overwrite
  // a sign bit in place, then the borrow of the low byte. Subtracting b's extension of 255 adds 1.
  const std::string high = wide ? d.OffsetName(1) : std::string();
  if (wide) {
    Emit1(Op.CLRF, high);
    if (IsNegativeConstant(a)) {
      Emit2(Op.DECF, high, kF);
    } else if (!a.IsConstant() && IsSignedOperand(a)) {
      ExtensionIntoW(a);
      Emit2(Op.ADDWF, high, kF);
    }
    if (IsNegativeConstant(b)) {
      Emit2(Op.INCF, high, kF);
    } else if (!b.IsConstant() && IsSignedOperand(b)) {
      ExtensionIntoW(b);
      Emit2(Op.SUBWF, high, kF);
    }
  }
  LoadW(b, 0);
  if (SameStorage(d, a)) {
    Emit2(Op.SUBWF, d.OffsetName(0), kF);
  } else {
    EmitFileOrLiteral(Op.SUBWF, ByteText(a, 0), IsLiteralOperand(a), kW);
    Emit1(Op.MOVWF, ByteText(d, 0));
  }
  if (!wide) return;
  Emit2(Op.BTFSS, "STATUS", "C");
  Emit2(Op.DECF, high, kF);
}

void TP16CodeGen::SubWord(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& a = *ins.Src1;
  const TIntermObj& b = *ins.Src2;
  if (SubtractsNothingOrItself(d, a, b)) return;
  const bool inPlace = SameStorage(d, a);
  if (inPlace && OperandBytes(a) < 2) Copy(d, a, 2);
  // A one-byte b in d's place loses its sign bit to the low byte of the difference, so its
  // extension goes into d's high byte first.
  const bool narrowBInD = !inPlace && SameStorage(d, b) && SourceBytes(b) < 2;
  if (narrowBInD) {
    ExtensionIntoW(b);
    Emit1(Op.MOVWF, d.OffsetName(1));
  }
  LoadW(b, 0);
  if (inPlace) {
    Emit2(Op.SUBWF, d.OffsetName(0), kF);
  } else {
    EmitFileOrLiteral(Op.SUBWF, ByteText(a, 0), IsLiteralOperand(a), kW);
    Emit1(Op.MOVWF, d.OffsetName(0));
  }
  SubWordHighByte(d, a, b, inPlace, narrowBInD);
}

// b's high byte or extension, already in d's high byte when b sat in d's place.
void TP16CodeGen::SubtrahendHighIntoW(const TIntermObj& d, const TIntermObj& b, bool bHighInD) {
  if (bHighInD) Emit2(Op.MOVF, d.OffsetName(1), kW);
  else ByteOrExtensionIntoW(b, 1);
}

void TP16CodeGen::SubWordHighByte(const TIntermObj& d, const TIntermObj& a, const TIntermObj& b, bool inPlace,
                                  bool bHighInD) {
  // b's high byte plus the borrow, taken from the high byte of a.
  SubtrahendHighIntoW(d, b, bHighInD);
  Emit2(Op.BTFSS, "STATUS", "C");
  Emit1(Op.ADDLW, "1");
  if (inPlace) {
    Emit2(Op.SUBWF, d.OffsetName(1), kF);
  } else if (SourceBytes(a) >= 2) {
    EmitFileOrLiteral(Op.SUBWF, ByteText(a, 1), IsLiteralOperand(a), kW);
    Emit1(Op.MOVWF, d.OffsetName(1));
  } else {
    Emit1(Op.CLRF, d.OffsetName(1));
    Emit2(Op.SUBWF, d.OffsetName(1), kF);
    if (IsSignedOperand(a)) {
      ExtensionIntoW(a);
      Emit2(Op.ADDWF, d.OffsetName(1), kF);
    }
  }
}

void TP16CodeGen::SubLong(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& a = *ins.Src1;
  const TIntermObj& b = *ins.Src2;
  if (SubtractsNothingOrItself(d, a, b)) return;
  if (!SameStorage(d, a) || OperandBytes(a) < 4) Copy(d, a, 4);
  if (IsOneConstant(b)) {
    Emit1(Op.MOVLW, "1");
    Emit2(Op.SUBWF, d.OffsetName(0), kF);
    for (int32_t k = 1; k < 4; ++k) {
      Emit2(Op.BTFSS, "STATUS", "C");
      Emit2(Op.SUBWF, d.OffsetName(k), kF);
    }
    return;
  }
  Emit2(Op.MOVF, b.OffsetName(0), kW);
  Emit2(Op.SUBWF, d.OffsetName(0), kF);
  // The upper bytes add the complement: d - b - borrow = d + ~b + C, and the carry out of that
  // sum is the SUBWF carry (set when nothing is borrowed).
  for (int32_t k = 1; k < 4; ++k) {
    Emit2(Op.COMF, b.OffsetName(k), Op.ComplementToW);
    AddWWithCarry(d.OffsetName(k));
  }
}

}  // namespace dedavi
