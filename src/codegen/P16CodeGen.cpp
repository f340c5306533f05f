/*
 * Lowers the byte-level MIR operations to PIC16 sequences: assignment, and/or/xor, complement,
 * logical not, zero tests and the conditional jumps on them. ByteText gives the operand text for
 * byte k, and LoadW and ExtensionIntoW bring that byte or its sign or zero fill into W. Copy
 * performs every width-changing move and is reused by the bitwise and complement code. Generators
 * pick a width or class index and hand it to DispatchByClass, which calls the matching ...ByWidth
 * or ...ByClass method. TestDone and BitInstructionAt carry state between MIR instructions, so a
 * jump can reuse the Z flag that the previous operation left.
 */
#include "codegen/P16CodeGen.h"

#include <algorithm>
#include <utility>

#include "compiler/MIRMachine.h"
#include "codegen/P16Operands.h"
#include "compiler/Pic16InstructionSet.h"

namespace dedavi {

namespace {

// The destination operand of a file instruction: kW puts the result in W and kF writes it back to
// the register.
const std::string kW = "0";
const std::string kF = "1";

// Any operation other than moAnd and moOr maps to XORWF.
int BitwiseOpcode(const TCoreOpcodes& Op, uint8_t op) {
  switch (op) {
    case moAnd: return Op.ANDWF;
    case moOr: return Op.IORWF;
    default: return Op.XORWF;
  }
}

}  // namespace

TP16CodeGen::TP16CodeGen() : TP16CodeGen(TFamily::Pic16, kPic16Opcodes) {}

TP16CodeGen::TP16CodeGen(TFamily family, const TCoreOpcodes& opcodes) : TNewVirtualMachine(family), Op(opcodes) {
  // Called from this constructor, MakeConstants resolves to this class's version even when a
  // derived generator is being built.
  MakeConstants();
}

// The constant is owned by Scratch, so the returned pointer stays valid as long as Scratch keeps
// the element.
TIntermObj* TP16CodeGen::MakeConstant(int64_t value) {
  auto constant = std::make_unique<TIntermObj>();
  TypeConstant(*constant, value);
  Scratch.push_back(std::move(constant));
  return Scratch.back().get();
}

void TP16CodeGen::MakeConstants() {
  Zero = MakeConstant(0);
  One = MakeConstant(1);
  MinusOne = MakeConstant(-1);
}

// The class modulo 3 selects 1, 2 or 4 bytes; for example, class 4 gives 4 % 3 = 1, which is two
// bytes.
int32_t TP16CodeGen::BytesOfClass(int32_t typeClass) {
  switch (typeClass % 3) {
    case 0: return 1;
    case 1: return 2;
    default: return 4;
  }
}

// Width index 0, 1 or 2 stands for 1, 2 or 4 bytes, so a three-byte pointer falls into index 2
// with the four-byte values.
int32_t TP16CodeGen::WidthIndexOf(const TIntermObj& o) {
  if (o.TypeCode == tcPointer) return o.Size <= 1 ? 0 : o.Size == 2 ? 1 : 2;
  if (o.TypeCode == tcFloat || o.TypeCode == tcFloat24) return 2;
  if (IsIntegralCode(o.TypeCode)) return o.TypeCode % 3;
  return o.Size <= 1 ? 0 : o.Size == 2 ? 1 : 2;
}

std::string TP16CodeGen::ByteText(const TIntermObj& o, int32_t k) {
  // Address constant: byte 3 is the literal value byte, and bytes 0..2 are the name with k '@'
  // characters in front. A function's byte 2 is its parameter block, or "0" when it has no
  // parameters, and program-memory targets also carry '#'.
  if (IsAddressConstant(o)) {
    if (k >= 3) return std::to_string(o.ValueBytes[3]);
    const TIntermObj& target = *o.TypeLink;
    // The constant's own name carries the offset into its target ("_buf+8").
    const std::string& name = o.AsmName.empty() ? target.AsmName : o.AsmName;
    if (target.Storage == skRam && !IsFunctionObject(target)) return std::string(static_cast<size_t>(k), '@') + name;
    if (k == 2 && IsFunctionObject(target)) return target.Params.empty() ? "0" : "FARG_" + FrameOwnerName(target);
    ReferenceProgramMemoryTable(target);
    return std::string(static_cast<size_t>(k), '@') + "#" + name;
  }
  if (o.IsConstant()) {
    if (k < 4) return std::to_string(o.ValueBytes[static_cast<size_t>(k)]);
    // Bytes past the four stored value bytes repeat the sign: "255" for a negative value,
    // otherwise "0".
    return o.Value < 0 ? "255" : "0";
  }
  if (IsIndirectOperand(o)) {
    // Each request for k >= 1 advances FSR by one, which is why bytes must be asked for once each
    // and in order.
    if (k >= 1) Emit2(Op.INCF, "FSR", kF);
    return IndirectRegister;
  }
  return o.OffsetName(k);
}

void TP16CodeGen::ReferenceProgramMemoryTable(const TIntermObj& target) {
  if (OnReference && !IsFunctionObject(target) && target.Storage != skRam)
    OnReference(CurFunction, "table__" + SplitOffsetName(target.AsmName).Name);  // an element's table is its object's
}

void TP16CodeGen::LoadW(const TIntermObj& o, int32_t k) {
  const std::string text = ByteText(o, k);
  EmitFileOrLiteral(Op.MOVF, text, IsLiteralOperand(o), kW);
}

void TP16CodeGen::ExtensionIntoW(const TIntermObj& o) {
  if (IsPlainConstant(o)) {
    Emit1(Op.MOVLW, o.Value < 0 ? "255" : "0");
    return;
  }
  Emit1(Op.MOVLW, "0");
  // Unsigned operands, and constants that are not plain, always extend with 0. For a signed
  // variable, W becomes 255 only when bit 7 of its top byte is set.
  if (o.IsConstant() || !IsSignedOperand(o)) return;
  const std::string top = IsIndirectOperand(o) ? IndirectRegister : o.OffsetName(OperandBytes(o) - 1);
  Emit2(Op.BTFSC, top, "7");
  Emit1(Op.MOVLW, "255");
}

void TP16CodeGen::ByteOrExtensionIntoW(const TIntermObj& o, int32_t k) {
  if (k < OperandBytes(o)) LoadW(o, k);
  else ExtensionIntoW(o);
}

void TP16CodeGen::StoreWInAll(const TIntermObj& d, int32_t bytes) {
  for (int32_t k = 0; k < bytes; ++k) Emit1(Op.MOVWF, ByteText(d, k));
}

void TP16CodeGen::Copy(const TIntermObj& d, const TIntermObj& s, int32_t bytes) {
  if (bytes == 1) {
    if (IsZeroConstant(s)) {
      // A one-byte zero store still clears every byte that d has.
      for (int32_t k = 0; k < OperandBytes(d); ++k) Emit1(Op.CLRF, ByteText(d, k));
    } else if (!SameStorage(d, s)) {
      LoadW(s, 0);
      Emit1(Op.MOVWF, ByteText(d, 0));
    }
    return;
  }
  // The 3-4 byte assign writes byte 3 only into a four-byte destination.
  // A five-byte function pointer takes its parameter-block address too.
  const int32_t n = bytes == 2 ? 2 : (d.Size == 3 || d.Size == 5 ? d.Size : 4);
  // An address constant has a byte text for every byte of the pointer it is stored in.
  const int32_t sourceBytes = IsAddressConstant(s) ? n : OperandBytes(s);
  // n is the number of destination bytes written: 2 for a two-byte assign, otherwise 3 or 5 when d
  // has that size, else 4.
  if (IsZeroConstant(s)) {
    for (int32_t k = 0; k < n; ++k) Emit1(Op.CLRF, ByteText(d, k));
    return;
  }
  // Same storage: the low bytes are already in place, so only the missing upper bytes get the
  // extension.
  if (SameStorage(d, s)) {
    if (sourceBytes < n) {
      ExtensionIntoW(s);
      for (int32_t k = sourceBytes; k < n; ++k) Emit1(Op.MOVWF, d.OffsetName(k));
    }
    return;
  }
  // Example: a signed char copied into a four-byte long gives copied = 1. Byte 0 is moved, and
  // bytes 1..3 then receive 0 or 255 according to bit 7.
  const int32_t copied = std::min(sourceBytes, n);
  for (int32_t k = 0; k < copied; ++k) {
    LoadW(s, k);
    Emit1(Op.MOVWF, ByteText(d, k));
  }
  if (copied == n) return;
  // The upper bytes: the source's sign, read from its top byte (already in d when d is direct).
  const bool signedVariable = !s.IsConstant() && IsSignedOperand(s);
  // An indirect d has moved FSR past its top byte, so the sign is read from the source instead.
  const std::string top = IsIndirectOperand(d) ? ByteText(s, copied - 1) : d.OffsetName(copied - 1);
  // A signed plain constant stored in two bytes takes its high byte straight from ValueBytes[1].
  if (n == 2 && IsPlainConstant(s) && IsSignedOperand(s)) {
    Emit1(Op.MOVLW, std::to_string(s.ValueBytes[1]));
    Emit1(Op.MOVWF, ByteText(d, 1));
  } else if (signedVariable) {
    Emit1(Op.MOVLW, "0");
    Emit2(Op.BTFSC, top, "7");
    Emit1(Op.MOVLW, "255");
    for (int32_t k = copied; k < n; ++k) Emit1(Op.MOVWF, ByteText(d, k));
  } else if (IsNegativeConstant(s)) {
    Emit1(Op.MOVLW, "255");
    for (int32_t k = copied; k < n; ++k) Emit1(Op.MOVWF, ByteText(d, k));
  } else {
    for (int32_t k = copied; k < n; ++k) Emit1(Op.CLRF, ByteText(d, k));
  }
}

// --- assignment

void TP16CodeGen::GenAssign(TinstMIR& ins) {
  if (!ins.Dest || !ins.Src1) return;
  // The next shift takes the count, so this assign emits nothing.
  if (ForwardShiftCount(ins)) return;
  const TIntermObj& d = *ins.Dest;
  int32_t index;
  const int32_t width = DestWidthOf(ins);
  // An untyped assign of width 1, 2, 3 or 4 maps to index 0, 1, 2 or 2.
  if (!ins.OpTyped && width >= 1 && width <= 4) index = std::min(width - 1, 2);
  else index = WidthIndexOf(d);
  DispatchByClass(TClassTable::Assign, ins, index);
}

void TP16CodeGen::AssignByWidth(TinstMIR& ins, int32_t bytes) {
  const TIntermObj& d = *ins.Dest;
  // FSR must point at byte 0 before Copy, because ByteText steps it forward byte by byte.
  if (IsIndirectOperand(d)) LoadPointerRegister(d);  // the pointer may be a number: "*(char *)0x20 = x"
  Copy(d, *ins.Src1, bytes);
}

// --- and, or, xor, complement

void TP16CodeGen::GenAnd(TinstMIR& ins) {
  const int32_t typeClass = OperationClass(ins);
  // t <- x & 2^n; c <- n; t <- t >> c: the bit itself as 0 or 1.
  TinstMIR* shift = Program && CurIndex + 2 < Program->Count() ? (*Program)[CurIndex + 2] : nullptr;
  const auto n = ins.Src2 ? PowerOfTwo(*ins.Src2) : std::nullopt;
  // Example: t = x & 8; c = 3; t = t >> c becomes MOVLW 0, BTFSC x,3, MOVLW 1, MOVWF t. The assign
  // and the shift are marked consumed, and Next is cleared.
  if (typeClass == tcUChar && n && *n >= 1 && *n <= 7 && ins.Src2->Storage == skLiteral && ins.Src1 && ins.Dest &&
      Next && shift && Next->Kind == mkOperation && Next->Op == moAssign && Next->Src1 &&
      IsPlainConstant(*Next->Src1) && Next->Src1->Value == *n && shift->Kind == mkOperation && shift->Op == moShr &&
      shift->Src2 == Next->Dest && shift->Dest && shift->Src1 && SameStorage(*shift->Dest, *ins.Dest) &&
      SameStorage(*shift->Src1, *ins.Dest)) {
    ExtractBit(*ins.Dest, *ins.Src1, *n);
    Next->Kind = mkConsumed;
    shift->Kind = mkConsumed;
    Next = nullptr;
    return;
  }
  DispatchByClass(TClassTable::And, ins, typeClass);
}

// The bit is built in W and stored last, so t may share storage with x.
void TP16CodeGen::ExtractBit(const TIntermObj& t, const TIntermObj& x, int32_t n) {
  Emit1(Op.MOVLW, "0");
  Emit2(Op.BTFSC, ByteText(x, 0), std::to_string(n));
  Emit1(Op.MOVLW, "1");
  Emit1(Op.MOVWF, ByteText(t, 0));
}

void TP16CodeGen::GenOr(TinstMIR& ins) { DispatchByClass(TClassTable::Or, ins, OperationClass(ins)); }
void TP16CodeGen::GenXor(TinstMIR& ins) { DispatchByClass(TClassTable::Xor, ins, OperationClass(ins)); }

void TP16CodeGen::BitwiseByClass(TinstMIR& ins, uint8_t op, int32_t typeClass) {
  if (!ins.Dest || !ins.Src1 || !ins.Src2) return;
  const TIntermObj* a = ins.Src1;
  const TIntermObj* b = ins.Src2;
  const TIntermObj& d = *ins.Dest;
  // A constant operand ends up as b, and an operand that shares d's storage ends up as a, which is
  // the in-place case.
  if (a->IsConstant()) std::swap(a, b);
  if (SameStorage(*b, d)) std::swap(a, b);
  const int opcode = BitwiseOpcode(Op, op);
  const int32_t bytes = BytesOfClass(typeClass);
  const bool inPlace = SameStorage(*a, d);
  // In place, the bytes of d beyond a narrower a (d read with a temporary's type) are not a's:
  // they take a's extension first.
  if (inPlace && OperandBytes(*a) < bytes) Copy(d, *a, bytes);

  // A one-byte result kept wider: the second byte from both operands' extensions, taken before
  // an in-place operation overwrites the sign bit of a.
  const auto WidenByteResult = [&] {
    if (bytes != 1 || !ins.OpTyped || OperandBytes(d) <= 1) return;
    ExtensionIntoW(*a);
    Emit1(Op.MOVWF, d.OffsetName(1));
    ExtensionIntoW(*b);
    Emit2(opcode, d.OffsetName(1), kF);
  };
  if (inPlace) WidenByteResult();

  // Example: x |= 0x10 on a one-byte x becomes a single BSF on bit 4. An and mask qualifies only
  // when ~Value is a power of two, such as -5 for bit 2.
  if (inPlace && IsPlainConstant(*b)) {
    // A single bit set, cleared or toggled; the and mask must be the complement of one bit over
    // 64 bits.
    std::optional<int32_t> bit;
    if (op == moOr || (op == moXor && Op.BTG)) bit = PowerOfTwo(*b);
    if (op == moAnd) {
      TIntermObj inverse;
      inverse.Storage = skLiteral;
      inverse.Value = ~b->Value;
      bit = PowerOfTwo(inverse);
    }
    // The bit must lie inside d; otherwise the general byte loop runs.
    if (bit && *bit < 8 * OperandBytes(d)) {
      const int bitOpcode = op == moOr ? Op.BSF : op == moAnd ? Op.BCF : Op.BTG;
      Emit2(bitOpcode, d.OffsetName(*bit / 8), std::to_string(*bit % 8));
      // BSF, BCF and BTG leave Z unchanged, so FlagsDescribe must not trust Z after this
      // instruction.
      BitInstructionAt = CurIndex;
      return;
    }
  }

  for (int32_t k = 0; k < bytes; ++k) {
    if (inPlace) {
      ByteOrExtensionIntoW(*b, k);
      Emit2(opcode, ByteText(d, k), kF);
      continue;
    }
    ByteOrExtensionIntoW(*b, k);
    // When a is a narrower variable, b's byte is stored first and then combined in place with a's
    // extension.
    if (k < OperandBytes(*a) || a->IsConstant()) {
      EmitFileOrLiteral(opcode, ByteText(*a, k), IsLiteralOperand(*a), kW);
      Emit1(Op.MOVWF, ByteText(d, k));
    } else {
      Emit1(Op.MOVWF, ByteText(d, k));
      ExtensionIntoW(*a);
      Emit2(opcode, ByteText(d, k), kF);
    }
  }
  // When the operation is not in place, a is unchanged, so its extension can still be read after
  // the loop.
  if (!inPlace) WidenByteResult();
}

void TP16CodeGen::GenBitNot(TinstMIR& ins) { DispatchByClass(TClassTable::Complement, ins, OperationClass(ins)); }

void TP16CodeGen::ComplementByClass(TinstMIR& ins, int32_t typeClass) {
  if (!ins.Dest || !ins.Src1) return;
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& a = *ins.Src1;
  const int32_t bytes = BytesOfClass(typeClass);
  bool inPlace = SameStorage(a, d);
  // A narrower variable is first widened into d and then complemented in place.
  if (!a.IsConstant() && OperandBytes(a) < bytes) {
    Copy(d, a, bytes);
    inPlace = true;
  }
  for (int32_t k = 0; k < bytes; ++k) {
    if (inPlace) {
      Emit2(Op.COMF, ByteText(d, k), Op.ComplementToF);
    } else {
      Emit2(Op.COMF, ByteText(a, k), Op.ComplementToW);
      Emit1(Op.MOVWF, ByteText(d, k));
    }
  }
}

// --- tests for zero and the jumps on them

void TP16CodeGen::EmitTestZero(const TIntermObj& o, int32_t bytes) {
  const bool literal = IsLiteralOperand(o);
  EmitFileOrLiteral(Op.MOVF, ByteText(o, 0), literal, kW);
  if (bytes == 1) return;
  // MOVF, then IORWF over the remaining bytes, leaves Z set only when every byte is zero. Beyond
  // two bytes, the operand's own size decides whether 3 or 4 bytes are tested.
  const int32_t last = bytes == 2 ? 2 : (OperandBytes(o) >= 4 ? 4 : 3);
  for (int32_t k = 1; k < last; ++k) EmitFileOrLiteral(Op.IORWF, ByteText(o, k), literal, kW);
}

void TP16CodeGen::TestZero(TinstMIR& ins, int32_t bytes) {
  if (ins.Src1) EmitTestZero(*ins.Src1, bytes);
}

void TP16CodeGen::GenCheck(TinstMIR& ins) {
  if (ins.Src1) {
    const TIntermObj& o = *ins.Src1;
    const int32_t index = IsIntegralCode(o.TypeCode) ? o.TypeCode : WidthIndexOf(o);
    DispatchByClass(TClassTable::TestZero, ins, index);
  }
  // Cleared so that a later jump does not rely on flags set earlier.
  TestDone = false;
}

void TP16CodeGen::GenNot(TinstMIR& ins) {
  if (!ins.Src1 || !ins.Dest) return;
  if (ins.Src1->BaseType == btBitField) return NotOfBit(ins);
  DispatchByClass(TClassTable::Not, ins, WidthIndexOf(*ins.Src1));
}

void TP16CodeGen::NotByWidth(TinstMIR& ins, int32_t bytes) {
  EmitTestZero(*ins.Src1, bytes);
  Emit1(Op.MOVLW, "1");
  // W is 1 when Z is set (the value was zero) and 0 otherwise, and that W is stored into each byte
  // of Dest.
  Emit2(Op.BTFSS, "STATUS", "Z");
  Emit1(Op.MOVLW, "0");
  StoreWInAll(*ins.Dest, OperandBytes(*ins.Dest));
}

bool TP16CodeGen::FlagsDescribe(const TIntermObj& operand) const {
  // Size 0 marks a temporary the optimizer left unstored.
  if (operand.Size > 1 || !Program || CurIndex < 1 || !LastStoreSetsZ()) return false;
  const TinstMIR& previous = *(*Program)[CurIndex - 1];
  if (previous.Kind != mkOperation || !previous.Dest || previous.Dest->Size > 1) return false;
  if (previous.Dest->AsmName != operand.AsmName || operand.AsmName.empty()) return false;
  switch (previous.Op) {
    case moAdd:
    case moSub:
    case moAnd:
    case moOr:
    case moXor:
    case moBitNot: return BitInstructionAt != CurIndex - 1;
    default: return false;
  }
}

void TP16CodeGen::GenIfGoto(TinstMIR& ins) {
  if (!ins.Src1) return;
  if (IsComparisonOp(ins.Op)) {
    GenOperation(ins);  // the comparison's jump form
    TestDone = false;
    return;
  }
  if ((ins.Op == moAnd || ins.Op == moXor) && ins.Src2) {
    const TIntermObj* x = ins.Src1;
    // Either operand may be the power of two. Example: x & 0x400 gives bit 10, tested as bit 2 of
    // byte 1; and jumps when the bit is set, xor when it is clear.
    auto n = PowerOfTwo(*ins.Src2);
    if (!n) {
      n = PowerOfTwo(*ins.Src1);
      x = ins.Src2;
    }
    if (n) {
      Emit2(ins.Op == moAnd ? Op.BTFSC : Op.BTFSS, x->OffsetName(*n / 8), std::to_string(*n % 8));
      Emit1(Op.GOTO, ins.Text);
      TestDone = false;
      return;
    }
  }
  if (ins.Op == moNot || ins.Op == moAssign) {
    if (ins.Src1->BaseType == btBitField) {
      JumpOnBit(ins);
    } else {
      // When Z already describes the operand, the zero test is skipped.
      if (!TestDone && FlagsDescribe(*ins.Src1)) TestDone = true;
      if (!TestDone) EmitTestZero(*ins.Src1, BytesOfClass(WidthIndexOf(*ins.Src1)));
      // moNot jumps when the value is zero (Z set); a plain assign jumps when it is nonzero.
      Emit2(ins.Op == moNot ? Op.BTFSC : Op.BTFSS, "STATUS", "Z");
      Emit1(Op.GOTO, ins.Text);
    }
  }
  TestDone = false;
}

}  // namespace dedavi
