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

void TP16CodeGen::AddByte(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj* a = ins.Src1;
  const TIntermObj* b = ins.Src2;
  if (IsZeroConstant(*a)) return CopyWidened(d, *b);
  if (IsZeroConstant(*b)) return CopyWidened(d, *a);
  if (IsOneConstant(*b)) std::swap(a, b);
  const bool wide = ins.OpTyped && OperandBytes(d) > 1;
  if (IsOneConstant(*a) && OperandBytes(d) == 1) {
    if (SameStorage(d, *b)) {
      Emit2(kPic16INCF, ByteText(d, 0), kF);
    } else {
      Emit2(kPic16INCF, ByteText(*b, 0), kW);
      Emit1(kPic16MOVWF, ByteText(d, 0));
    }
    return;
  }
  // The high byte of a wider result: both extensions before the low byte, which may overwrite
  // a sign bit in place, then the carry of the low byte.
  const std::string high = wide ? d.OffsetName(1) : std::string();
  if (wide) {
    if (IsPlainConstant(*a)) {
      Emit1(kPic16CLRF, high);
      if (a->Value < 0) Emit2(kPic16COMF, high, kF);
    } else if (IsSignedOperand(*a)) {
      ExtensionIntoW(*a);
      Emit1(kPic16MOVWF, high);
    } else {
      Emit1(kPic16CLRF, high);
    }
    if (IsNegativeConstant(*b)) {
      Emit2(kPic16DECF, high, kF);
    } else if (!b->IsConstant() && IsSignedOperand(*b)) {
      ExtensionIntoW(*b);
      Emit2(kPic16ADDWF, high, kF);
    }
  }
  if (SameStorage(d, *a)) {
    LoadW(*b, 0);
    Emit2(kPic16ADDWF, ByteText(*a, 0), kF);
  } else if (SameStorage(d, *b)) {
    LoadW(*a, 0);
    Emit2(kPic16ADDWF, ByteText(*b, 0), kF);
  } else {
    LoadW(*b, 0);
    EmitFileOrLiteral(kPic16ADDWF, ByteText(*a, 0), IsLiteralOperand(*a), kW);
    Emit1(kPic16MOVWF, ByteText(d, 0));
  }
  if (!wide) return;
  Emit2(kPic16BTFSC, "STATUS", "C");
  Emit2(kPic16INCF, high, kF);
}

void TP16CodeGen::AddWord(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj* a = ins.Src1;
  const TIntermObj* b = ins.Src2;
  if (IsZeroConstant(*a)) return CopyWidened(d, *b);
  if (IsZeroConstant(*b)) return CopyWidened(d, *a);
  if (SameStorage(d, *b)) std::swap(a, b);
  if (IsOneConstant(*b) && SameStorage(d, *a)) {
    Emit2(kPic16INCF, d.OffsetName(0), kF);
    if (OperandBytes(d) > 1) {
      Emit2(kPic16BTFSC, "STATUS", "Z");
      Emit2(kPic16INCF, d.OffsetName(1), kF);
    }
    return;
  }
  if (SameStorage(d, *a)) {
    if (OperandBytes(*a) < 2) Copy(d, *a, 2);
    LoadW(*b, 0);
    Emit2(kPic16ADDWF, d.OffsetName(0), kF);
    if (SourceBytes(*b) >= 2 && !(IsPlainConstant(*b) && b->ValueBytes[1] == 0)) {
      LoadW(*b, 1);
      Emit2(kPic16BTFSC, "STATUS", "C");
      Emit1(kPic16ADDLW, "1");
      Emit2(kPic16ADDWF, d.OffsetName(1), kF);
    } else if (!b->IsConstant() && IsSignedOperand(*b)) {
      ExtensionIntoW(*b);
      Emit2(kPic16BTFSC, "STATUS", "C");
      Emit1(kPic16ADDLW, "1");
      Emit2(kPic16ADDWF, d.OffsetName(1), kF);
    } else {
      Emit2(kPic16BTFSC, "STATUS", "C");
      Emit2(kPic16INCF, d.OffsetName(1), kF);
    }
    return;
  }
  LoadW(*b, 0);
  EmitFileOrLiteral(kPic16ADDWF, ByteText(*a, 0), IsLiteralOperand(*a), kW);
  Emit1(kPic16MOVWF, d.OffsetName(0));
  ByteOrExtensionIntoW(*a, 1);
  Emit2(kPic16BTFSC, "STATUS", "C");
  Emit1(kPic16ADDLW, "1");
  if (SourceBytes(*b) >= 2) {
    EmitFileOrLiteral(kPic16ADDWF, ByteText(*b, 1), IsLiteralOperand(*b), kW);
    Emit1(kPic16MOVWF, d.OffsetName(1));
  } else {
    Emit1(kPic16MOVWF, d.OffsetName(1));
    ExtensionIntoW(*b);
    Emit2(kPic16ADDWF, d.OffsetName(1), kF);
  }
}

void TP16CodeGen::AddLong(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj* a = ins.Src1;
  const TIntermObj* b = ins.Src2;
  if (IsZeroConstant(*a)) return CopyWidened(d, *b);
  if (IsZeroConstant(*b)) return CopyWidened(d, *a);
  if (IsOneConstant(*a)) std::swap(a, b);
  if (IsOneConstant(*b)) {
    if (!SameStorage(d, *a) || OperandBytes(*a) < 4) Copy(d, *a, 4);
    Emit2(kPic16INCF, d.OffsetName(0), kF);
    for (int32_t k = 1; k < 4; ++k) {
      Emit2(kPic16BTFSC, "STATUS", "Z");
      Emit2(kPic16INCF, d.OffsetName(k), kF);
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
  Emit2(kPic16MOVF, b->OffsetName(0), kW);
  Emit2(kPic16ADDWF, d.OffsetName(0), kF);
  for (int32_t k = 1; k < 4; ++k) {
    Emit2(kPic16MOVF, b->OffsetName(k), kW);
    AddWWithCarry(d.OffsetName(k));
  }
}

// d += W + C, leaving the carry out in C. W + C is formed in W, so that nothing but STATUS is
// read between the skip and the ADDWF and the linker can select d's bank ahead of the skip: with
// W = 255 and C set the sum is W = 0 with C set, and adding it is skipped.
void TP16CodeGen::AddWWithCarry(const std::string& dest) {
  Emit2(kPic16BTFSC, "STATUS", "C");
  Emit1(kPic16ADDLW, "1");
  Emit2(kPic16BTFSS, "STATUS", "C");
  Emit2(kPic16ADDWF, dest, kF);
}

void TP16CodeGen::AddNarrowLong(const TIntermObj& d, const TIntermObj& b) {
  // W = the byte plus the carry in, exactly: a 255 with a carry adds nothing and keeps C set.
  auto addLiteral = [&](int32_t k, unsigned byte) {
    if (byte == 255) {
      Emit1(kPic16MOVLW, "255");
      Emit2(kPic16BTFSS, "STATUS", "C");
    } else {
      Emit1(kPic16MOVLW, std::to_string(byte));
      Emit2(kPic16BTFSC, "STATUS", "C");
      Emit1(kPic16MOVLW, std::to_string(byte + 1));
    }
    Emit2(kPic16ADDWF, d.OffsetName(k), kF);
  };
  LoadW(b, 0);
  Emit2(kPic16ADDWF, d.OffsetName(0), kF);
  for (int32_t k = 1; k < 4; ++k) {
    if (b.IsConstant()) {
      addLiteral(k, IsAddressConstant(b) ? 0 : b.ValueBytes[static_cast<size_t>(k)]);
    } else if (k < OperandBytes(b)) {
      Emit2(kPic16MOVF, b.OffsetName(k), kW);
      AddWWithCarry(d.OffsetName(k));
    } else if (!IsSignedOperand(b)) {
      addLiteral(k, 0);
    } else {
      // The extension is 0 or 255: one chain for each, chosen by b's sign bit.
      const std::string negative = NewLabel();
      const std::string done = NewLabel();
      Emit2(kPic16BTFSC, b.OffsetName(OperandBytes(b) - 1), "7");
      Emit1(kPic16GOTO, negative);
      for (int32_t j = k; j < 4; ++j) addLiteral(j, 0);
      Emit1(kPic16GOTO, done);
      EmitLabel(negative);
      for (int32_t j = k; j < 4; ++j) addLiteral(j, 255);
      EmitLabel(done);
      return;
    }
  }
}

// --- sub

void TP16CodeGen::SubByte(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& a = *ins.Src1;
  const TIntermObj& b = *ins.Src2;
  if (IsZeroConstant(b)) return CopyWidened(d, a);
  if (SameStorage(a, b)) {
    Emit1(kPic16MOVLW, "0");
    StoreWInAll(d, OperandBytes(d));
    return;
  }
  const bool wide = ins.OpTyped && OperandBytes(d) > 1;
  if (IsOneConstant(b) && OperandBytes(d) == 1) {
    if (SameStorage(d, a)) {
      Emit2(kPic16DECF, ByteText(d, 0), kF);
    } else {
      Emit2(kPic16DECF, ByteText(a, 0), kW);
      Emit1(kPic16MOVWF, ByteText(d, 0));
    }
    return;
  }
  // The high byte of a wider result: both extensions before the low byte, which may overwrite
  // a sign bit in place, then the borrow of the low byte. Subtracting b's extension of 255 adds 1.
  const std::string high = wide ? d.OffsetName(1) : std::string();
  if (wide) {
    Emit1(kPic16CLRF, high);
    if (IsNegativeConstant(a)) {
      Emit2(kPic16DECF, high, kF);
    } else if (!a.IsConstant() && IsSignedOperand(a)) {
      ExtensionIntoW(a);
      Emit2(kPic16ADDWF, high, kF);
    }
    if (IsNegativeConstant(b)) {
      Emit2(kPic16INCF, high, kF);
    } else if (!b.IsConstant() && IsSignedOperand(b)) {
      ExtensionIntoW(b);
      Emit2(kPic16SUBWF, high, kF);
    }
  }
  LoadW(b, 0);
  if (SameStorage(d, a)) {
    Emit2(kPic16SUBWF, d.OffsetName(0), kF);
  } else {
    EmitFileOrLiteral(kPic16SUBWF, ByteText(a, 0), IsLiteralOperand(a), kW);
    Emit1(kPic16MOVWF, ByteText(d, 0));
  }
  if (!wide) return;
  Emit2(kPic16BTFSS, "STATUS", "C");
  Emit2(kPic16DECF, high, kF);
}

void TP16CodeGen::SubWord(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& a = *ins.Src1;
  const TIntermObj& b = *ins.Src2;
  if (IsZeroConstant(b)) return CopyWidened(d, a);
  if (SameStorage(a, b)) {
    Emit1(kPic16MOVLW, "0");
    StoreWInAll(d, OperandBytes(d));
    return;
  }
  const bool inPlace = SameStorage(d, a);
  if (inPlace && OperandBytes(a) < 2) Copy(d, a, 2);
  // A one-byte b in d's place loses its sign bit to the low byte of the difference, so its
  // extension goes into d's high byte first.
  const bool narrowBInD = !inPlace && SameStorage(d, b) && SourceBytes(b) < 2;
  if (narrowBInD) {
    ExtensionIntoW(b);
    Emit1(kPic16MOVWF, d.OffsetName(1));
  }
  LoadW(b, 0);
  if (inPlace) {
    Emit2(kPic16SUBWF, d.OffsetName(0), kF);
  } else {
    EmitFileOrLiteral(kPic16SUBWF, ByteText(a, 0), IsLiteralOperand(a), kW);
    Emit1(kPic16MOVWF, d.OffsetName(0));
  }
  // b's high byte plus the borrow, taken from the high byte of a.
  if (narrowBInD) Emit2(kPic16MOVF, d.OffsetName(1), kW);
  else ByteOrExtensionIntoW(b, 1);
  Emit2(kPic16BTFSS, "STATUS", "C");
  Emit1(kPic16ADDLW, "1");
  if (inPlace) {
    Emit2(kPic16SUBWF, d.OffsetName(1), kF);
  } else if (SourceBytes(a) >= 2) {
    EmitFileOrLiteral(kPic16SUBWF, ByteText(a, 1), IsLiteralOperand(a), kW);
    Emit1(kPic16MOVWF, d.OffsetName(1));
  } else {
    Emit1(kPic16CLRF, d.OffsetName(1));
    Emit2(kPic16SUBWF, d.OffsetName(1), kF);
    if (IsSignedOperand(a)) {
      ExtensionIntoW(a);
      Emit2(kPic16ADDWF, d.OffsetName(1), kF);
    }
  }
}

void TP16CodeGen::SubLong(const TinstMIR& ins) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& a = *ins.Src1;
  const TIntermObj& b = *ins.Src2;
  if (IsZeroConstant(b)) return CopyWidened(d, a);
  if (SameStorage(a, b)) {
    Emit1(kPic16MOVLW, "0");
    StoreWInAll(d, OperandBytes(d));
    return;
  }
  if (!SameStorage(d, a) || OperandBytes(a) < 4) Copy(d, a, 4);
  if (IsOneConstant(b)) {
    Emit1(kPic16MOVLW, "1");
    Emit2(kPic16SUBWF, d.OffsetName(0), kF);
    for (int32_t k = 1; k < 4; ++k) {
      Emit2(kPic16BTFSS, "STATUS", "C");
      Emit2(kPic16SUBWF, d.OffsetName(k), kF);
    }
    return;
  }
  Emit2(kPic16MOVF, b.OffsetName(0), kW);
  Emit2(kPic16SUBWF, d.OffsetName(0), kF);
  // The upper bytes add the complement: d - b - borrow = d + ~b + C, and the carry out of that
  // sum is the SUBWF carry (set when nothing is borrowed).
  for (int32_t k = 1; k < 4; ++k) {
    Emit2(kPic16COMF, b.OffsetName(k), "W");
    AddWWithCarry(d.OffsetName(k));
  }
}

}  // namespace dedavi
