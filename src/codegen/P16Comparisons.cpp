// Comparisons of the PIC16 generator. An ordering compare leaves a >= b in the carry (SUBWF
// clears C on a borrow), an equality compare leaves a == b in Z; the entry points turn the flag
// into a 0/1 value or into the jump of a conditional goto. Multi-byte compares go from the most
// significant byte down and stop at the first byte that differs.

#include "codegen/P16CodeGen.h"
#include "codegen/P16Operands.h"
#include "compiler/Pic16InstructionSet.h"

namespace dedavi {

namespace {

const std::string kW = "0";
const std::string kFloatCompare = "_compare_double";
const std::string kFloatEquals = "_equals_double";

// Pointer comparisons have a class of their own, 8.
int32_t CompareClass(int32_t typeClass) { return typeClass == tcPointer ? 8 : typeClass; }

bool IsFloatClass(int32_t typeClass) { return typeClass == tcFloat24 || typeClass == tcFloat; }

// An operand that has a byte k of its own (a constant has all four of its value).
bool HasByte(const TIntermObj& o, int32_t k) { return o.IsConstant() || k < OperandBytes(o); }

// Text of the most significant byte of a variable: where its sign bit lives.
std::string TopByte(const TIntermObj& o) { return o.OffsetName(OperandBytes(o) - 1); }

// The sign of an operand's byte k: known for constants and unsigned extensions, else a bit.
struct TSign {
  bool Known = true;
  bool Negative = false;
  std::string Register;  // when not known: bit 7 of this register
};

TSign SignOf(const TIntermObj& o, int32_t k) {
  if (o.IsConstant()) {
    if (IsAddressConstant(o)) return {};
    const uint8_t byte = k < 4 ? o.ValueBytes[static_cast<size_t>(k)] : (o.Value < 0 ? 0xFF : 0);
    return {true, (byte & 0x80) != 0, {}};
  }
  if (k >= OperandBytes(o) && !IsSignedOperand(o)) return {};
  return {false, false, k < OperandBytes(o) ? o.OffsetName(k) : TopByte(o)};
}

}  // namespace

// --- entry points

void TP16CodeGen::GenEq(TinstMIR& ins) { DispatchByClass(TClassTable::Eq, ins, CompareClass(OperationClass(ins))); }
void TP16CodeGen::GenNe(TinstMIR& ins) { DispatchByClass(TClassTable::Ne, ins, CompareClass(OperationClass(ins))); }
void TP16CodeGen::GenGt(TinstMIR& ins) { DispatchByClass(TClassTable::Gt, ins, CompareClass(OperationClass(ins))); }
void TP16CodeGen::GenLt(TinstMIR& ins) { DispatchByClass(TClassTable::Lt, ins, CompareClass(OperationClass(ins))); }
void TP16CodeGen::GenGe(TinstMIR& ins) { DispatchByClass(TClassTable::Ge, ins, CompareClass(OperationClass(ins))); }
void TP16CodeGen::GenLe(TinstMIR& ins) { DispatchByClass(TClassTable::Le, ins, CompareClass(OperationClass(ins))); }

void TP16CodeGen::CompareByClass(TinstMIR& ins, uint8_t op, int32_t typeClass) {
  if (!ins.Src1 || !ins.Src2) return;
  if (ins.Kind == mkOperation && !ins.Dest) return;
  const bool equality = op == moEq || op == moNe;
  if (typeClass == 8 && !equality) return;  // pointers are only tested for equality
  // Greater and less-or-equal are the other two with the operands swapped.
  const bool swap = op == moGt || op == moLe;
  const TIntermObj& a = swap ? *ins.Src2 : *ins.Src1;
  const TIntermObj& b = swap ? *ins.Src1 : *ins.Src2;
  // The destination may serve as a scratch byte when it is written only after both operands
  // are read; a jump has none, and its sequences do without.
  const TIntermObj* scratch = nullptr;
  if (ins.Kind == mkOperation && !IsIndirectOperand(*ins.Dest) && ins.Dest->Size > 0 &&
      !SameStorage(*ins.Dest, a) && !SameStorage(*ins.Dest, b))
    scratch = ins.Dest;

  if (IsFloatClass(typeClass)) {
    LoadRoutineOperands(a, b, 4);
    CallRoutine(equality ? kFloatEquals : kFloatCompare);
  } else if (typeClass == 8) {
    const int32_t bytes = std::min(3, std::max(OperandBytes(a), OperandBytes(b)));
    CompareEqual(a, b, bytes, scratch);
  } else if (equality) {
    CompareEqual(a, b, BytesOfClass(typeClass), scratch);
  } else {
    CompareOrder(a, b, typeClass, scratch);
  }

  switch (op) {
    case moEq: ComparisonResult(ins, "Z", true); break;
    case moNe: ComparisonResult(ins, "Z", false); break;
    case moGe:
    case moLe: ComparisonResult(ins, "C", true); break;
    default: ComparisonResult(ins, "C", false); break;  // lt, gt
  }
}

void TP16CodeGen::ComparisonResult(TinstMIR& ins, const std::string& flag, bool trueWhenSet) {
  if (ins.Kind == mkIfGoto) {
    Emit2(trueWhenSet ? Op.BTFSC : Op.BTFSS, "STATUS", flag);
    Emit1(Op.GOTO, ins.Text);
    return;
  }
  const TIntermObj& d = *ins.Dest;
  Emit1(Op.MOVLW, "1");
  Emit2(trueWhenSet ? Op.BTFSS : Op.BTFSC, "STATUS", flag);
  Emit1(Op.MOVLW, "0");
  if (IsIndirectOperand(d)) LoadPointerRegister(d);
  StoreWInAll(d, OperandBytes(d));
}

// --- ordering

void TP16CodeGen::CompareOrder(const TIntermObj& a, const TIntermObj& b, int32_t typeClass,
                               const TIntermObj* scratch) {
  const int32_t bytes = BytesOfClass(typeClass);
  const bool isSigned = typeClass >= tcShort;
  const std::string end = bytes > 1 ? NewLabel() : std::string();

  // W <- b's byte k, then W <- a's byte k - W with C clear on a borrow.
  auto subtractByte = [&](int32_t k) {
    if (HasByte(a, k)) {
      ByteOrExtensionIntoW(b, k);
      EmitFileOrLiteral(Op.SUBWF, a.IsConstant() ? ByteText(a, k) : a.OffsetName(k), IsLiteralOperand(a), kW);
    } else if (!IsSignedOperand(a)) {
      ByteOrExtensionIntoW(b, k);
      Emit1(Op.SUBLW, "0");
    } else if (scratch) {
      ExtensionIntoW(a);
      Emit1(Op.MOVWF, scratch->OffsetName(0));
      ByteOrExtensionIntoW(b, k);
      Emit2(Op.SUBWF, scratch->OffsetName(0), kW);
    } else {
      // a's extension is 0 or 255: subtract from the one its sign bit selects.
      ByteOrExtensionIntoW(b, k);
      Emit2(Op.BTFSS, TopByte(a), "7");
      Emit1(Op.SUBLW, "0");
      Emit2(Op.BTFSC, TopByte(a), "7");
      Emit1(Op.SUBLW, "255");
    }
  };

  // The sign byte of a signed operand, biased by 128 so that an unsigned compare orders it.
  auto biasedIntoW = [&](const TIntermObj& o, int32_t k) {
    if (HasByte(o, k)) {
      Emit1(Op.MOVLW, "128");
      EmitFileOrLiteral(Op.XORWF, o.IsConstant() ? ByteText(o, k) : o.OffsetName(k), IsLiteralOperand(o), kW);
    } else {
      Emit1(Op.MOVLW, "128");
      if (IsSignedOperand(o)) {
        Emit2(Op.BTFSC, TopByte(o), "7");
        Emit1(Op.MOVLW, "127");
      }
    }
  };

  // Without a scratch byte: the unsigned compare of the sign bytes is right when the signs
  // agree; when they differ the non-negative side is the greater, whatever the bytes say.
  auto fixSigns = [&](int32_t k) {
    const TSign sa = SignOf(a, k);
    const TSign sb = SignOf(b, k);
    if (sa.Known && sb.Known) {
      if (sa.Negative != sb.Negative) Emit2(sa.Negative ? Op.BCF : Op.BSF, "STATUS", "C");
    } else if (sa.Known) {
      Emit2(sa.Negative ? Op.BTFSS : Op.BTFSC, sb.Register, "7");
      Emit2(sa.Negative ? Op.BCF : Op.BSF, "STATUS", "C");
    } else if (sb.Known) {
      Emit2(sb.Negative ? Op.BTFSS : Op.BTFSC, sa.Register, "7");
      Emit2(sb.Negative ? Op.BSF : Op.BCF, "STATUS", "C");
    } else {
      const std::string negative = NewLabel();
      const std::string done = NewLabel();
      Emit2(Op.BTFSC, sa.Register, "7");
      Emit1(Op.GOTO, negative);
      Emit2(Op.BTFSC, sb.Register, "7");
      Emit2(Op.BSF, "STATUS", "C");
      Emit1(Op.GOTO, done);
      EmitLabel(negative);
      Emit2(Op.BTFSS, sb.Register, "7");
      Emit2(Op.BCF, "STATUS", "C");
      EmitLabel(done);
    }
  };

  for (int32_t k = bytes - 1; k >= 0; --k) {
    if (isSigned && k == bytes - 1) {
      if (scratch) {
        biasedIntoW(a, k);
        Emit1(Op.MOVWF, scratch->OffsetName(0));
        biasedIntoW(b, k);
        Emit2(Op.SUBWF, scratch->OffsetName(0), kW);
      } else {
        subtractByte(k);
        fixSigns(k);
      }
    } else {
      subtractByte(k);
    }
    if (k > 0) {
      Emit2(Op.BTFSS, "STATUS", "Z");
      Emit1(Op.GOTO, end);
    }
  }
  if (!end.empty()) EmitLabel(end);
}

// --- equality

void TP16CodeGen::CompareEqual(const TIntermObj& a, const TIntermObj& b, int32_t bytes, const TIntermObj* scratch) {
  const std::string end = bytes > 1 ? NewLabel() : std::string();
  for (int32_t k = bytes - 1; k >= 0; --k) {
    const bool aHas = HasByte(a, k);
    const bool bHas = HasByte(b, k);
    if (aHas && bHas) {
      LoadW(a, k);
      EmitFileOrLiteral(Op.XORWF, b.IsConstant() ? ByteText(b, k) : b.OffsetName(k), IsLiteralOperand(b), kW);
    } else if (aHas || bHas) {
      // The narrower side contributes its extension byte.
      const TIntermObj& wide = aHas ? a : b;
      ExtensionIntoW(aHas ? b : a);
      EmitFileOrLiteral(Op.XORWF, wide.IsConstant() ? ByteText(wide, k) : wide.OffsetName(k),
                        IsLiteralOperand(wide), kW);
    } else if (scratch) {
      // Both extensions: a's is kept in the destination for the compare.
      ExtensionIntoW(a);
      Emit1(Op.MOVWF, scratch->OffsetName(0));
      ExtensionIntoW(b);
      Emit2(Op.XORWF, scratch->OffsetName(0), kW);
    } else {
      ExtensionIntoW(b);
      if (IsSignedOperand(a)) {
        Emit2(Op.BTFSC, TopByte(a), "7");
        Emit1(Op.XORLW, "255");
      }
      Emit1(Op.IORLW, "0");  // Z from W, whichever way the skip went
    }
    if (k > 0) {
      Emit2(Op.BTFSS, "STATUS", "Z");
      Emit1(Op.GOTO, end);
    }
  }
  if (!end.empty()) EmitLabel(end);
}

}  // namespace dedavi
