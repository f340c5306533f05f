// Multiplication, division, modulo and floating add and sub of the PIC16 generator: run-time
// library routines with the first operand in STACK_0.. and the second in STACK_4.., the result
// left in STACK_0.. (the optimizer has put the destination there or copies it from there) and a
// division's remainder in STACK_8... Trivial operands and powers of two never reach a routine.

#include <cctype>
#include <memory>

#include "codegen/P16CodeGen.h"
#include "codegen/P16Operands.h"
#include "compiler/MIRMachine.h"
#include "compiler/Pic16InstructionSet.h"

namespace dedavi {

namespace {

const std::string kW = "0";

// By type class 0..7; the two floating classes share the 4-byte routines.
constexpr const char* kMulRoutines[] = {"_Mul_8X8_U",   "_Mul_16X16_U", "_mul_32x32_u",  "_Mul_8X8_S",
                                        "_Mul_16X16_S", "_mul_32x32_s", "_mul_32x32_fp", "_mul_32x32_fp"};
constexpr const char* kDivRoutines[] = {"_Div_8X8_U",   "_Div_16X16_U", "_div_32x32_u",  "_Div_8X8_S",
                                        "_div_16x16_s", "_div_32x32_s", "_div_32x32_fp", "_div_32x32_fp"};

constexpr int32_t kSecondOperand = 4;  // STACK_4..: the second operand and a shift count
constexpr int32_t kRemainder = 8;      // STACK_8..: a division's remainder

bool IsFloatClass(int32_t typeClass) { return typeClass == tcFloat24 || typeClass == tcFloat; }
bool IsScratchRegister(const TIntermObj& o) { return !o.IsConstant() && o.AsmName.starts_with("STACK_"); }
std::string StackName(int32_t n) { return "STACK_" + std::to_string(n); }

// Whether the scratch register operand o shares a byte with STACK_first .. STACK_(first+count-1).
bool ScratchOverlaps(const TIntermObj& o, int32_t first, int32_t count) {
  if (!IsScratchRegister(o)) return false;
  const TNameOffset split = SplitOffsetName(o.AsmName);
  int32_t n = 0;
  for (size_t i = 6; i < split.Name.size() && std::isdigit(static_cast<unsigned char>(split.Name[i])); ++i)
    n = n * 10 + (split.Name[i] - '0');
  n += split.Offset;
  const int32_t size = OperandBytes(o);
  return n < first + count && first < n + size;
}

}  // namespace

TIntermObj& TP16CodeGen::ScratchRegister(int32_t n, int32_t bytes) {
  HelperOperand->ResetValue();
  HelperOperand->AsmName = StackName(n);
  HelperOperand->Ident = HelperOperand->AsmName;
  HelperOperand->Size = bytes;
  HelperOperand->TypeCode = bytes == 1 ? tcUChar : bytes == 2 ? tcUInt : tcULong;
  return *HelperOperand;
}

void TP16CodeGen::MarkScratch(int32_t first, int32_t count) {
  if (!CurFunction) return;
  int64_t mask = CurFunction->EffectiveWidth;
  if (mask == TIntermObj().EffectiveWidth || mask < 0) mask = 0;  // never set by the optimizer
  for (int32_t n = first; n < first + count && n < 31; ++n) mask |= int64_t{1} << n;
  CurFunction->EffectiveWidth = static_cast<int32_t>(mask);
}

void TP16CodeGen::LoadRoutineOperands(const TIntermObj& a, const TIntermObj& b, int32_t bytes) {
  // A source that is itself a scratch register must be read before the other copy overwrites it;
  // when each copy would overwrite the other's source, the second operand waits in STACK_8.., the
  // remainder's place, which is free until the routine runs.
  const bool loadingAHitsB = ScratchOverlaps(b, 0, bytes);
  const bool loadingBHitsA = ScratchOverlaps(a, kSecondOperand, bytes);
  const TIntermObj* second = &b;
  if (loadingAHitsB && loadingBHitsA) {
    auto parked = std::make_unique<TIntermObj>();
    parked->CopyType(b);
    parked->Storage = skRam;
    parked->AsmName = parked->Ident = StackName(kRemainder);
    const int32_t parkedBytes = std::min(OperandBytes(b), 4);
    Copy(*parked, b, parkedBytes == 1 ? 1 : parkedBytes == 2 ? 2 : 4);
    MarkScratch(kRemainder, parkedBytes);
    Scratch.push_back(std::move(parked));
    second = Scratch.back().get();
  }
  auto loadA = [&] { Copy(ScratchRegister(0, bytes), a, bytes); };
  auto loadB = [&] { Copy(ScratchRegister(kSecondOperand, bytes), *second, bytes); };
  if (second != &b || loadingBHitsA || (IsScratchRegister(a) && !loadingAHitsB)) {
    loadA();
    loadB();
  } else {
    loadB();
    loadA();
  }
  MarkScratch(0, bytes);
  MarkScratch(kSecondOperand, bytes);
}

void TP16CodeGen::ShiftForPowerOfTwo(TinstMIR& ins, const TIntermObj& x, int32_t k, bool left, int32_t typeClass) {
  Emit1(Op.MOVLW, std::to_string(k));
  Emit1(Op.MOVWF, StackName(kSecondOperand));
  MarkScratch(kSecondOperand, 1);
  CountRegister.ResetValue();
  CountRegister.AsmName = StackName(kSecondOperand);
  CountRegister.Ident = CountRegister.AsmName;
  CountRegister.TypeCode = tcUChar;
  CountRegister.Size = 1;

  TinstMIR& shift = *ScratchMIR;
  shift = TinstMIR();
  shift.Kind = mkOperation;
  shift.Op = left ? moShl : moShr;
  shift.Dest = ins.Dest;
  shift.Src1 = const_cast<TIntermObj*>(&x);
  shift.Src2 = &CountRegister;
  shift.TypeClass = typeClass;
  shift.OpTyped = ins.OpTyped;
  shift.FileIndex = ins.FileIndex;
  shift.Line = ins.Line;
  if (left) GenShl(shift);
  else GenShr(shift);

  DropResultCopy(ins);
}

// The result is already in d: the copy from STACK_0 that follows it has nothing to do, unless
// it widens the result (a cast to long, or a read of it as a narrower type), which needs the
// extension it writes.
void TP16CodeGen::DropResultCopy(const TinstMIR& ins) {
  const TIntermObj* copied = Next && Next->Src1Retype ? Next->Src1Retype : Next ? Next->Src1 : nullptr;
  if (Next && Next->Kind == mkOperation && Next->Op == moAssign && Next->Src1 && Next->Dest &&
      Next->Src1->AsmName == StackName(0) && SameStorage(*Next->Dest, *ins.Dest) &&
      OperandBytes(*Next->Dest) <= OperandBytes(*copied)) {
    Next->Kind = mkConsumed;
    Next = nullptr;
  }
}

void TP16CodeGen::GenMul(TinstMIR& ins) { DispatchByClass(TClassTable::Mul, ins, OperationClass(ins)); }
void TP16CodeGen::GenDiv(TinstMIR& ins) { DispatchByClass(TClassTable::Div, ins, OperationClass(ins)); }
void TP16CodeGen::GenMod(TinstMIR& ins) { DispatchByClass(TClassTable::Mod, ins, OperationClass(ins)); }

void TP16CodeGen::MulByClass(TinstMIR& ins, int32_t typeClass) {
  if (!ins.Dest || !ins.Src1 || !ins.Src2) return;
  const TIntermObj& a = *ins.Src1;
  const TIntermObj& b = *ins.Src2;
  const int32_t bytes = IsFloatClass(typeClass) ? 4 : BytesOfClass(typeClass);
  // A byte product kept as an int has two bytes, as the routine leaves them: the shortcuts for
  // 0 and 1 fill both, not only the low one.
  const int32_t product = bytes == 1 && ins.OpTyped && OperandBytes(*ins.Dest) > 1 ? 2 : bytes;
  if (IsOneConstant(b)) return LoadFirstOperand(a, product);
  if (IsOneConstant(a)) return LoadFirstOperand(b, product);
  if (IsZeroConstant(a)) return LoadFirstOperand(a, product);
  if (IsZeroConstant(b)) return LoadFirstOperand(b, product);
  if (!IsFloatClass(typeClass)) {
    const TIntermObj* x = &a;
    auto k = PowerOfTwo(b);
    if (!k) {
      k = PowerOfTwo(a);
      x = &b;
    }
    if (k && !x->IsConstant()) {
      // A byte product kept in a wider destination is shifted at the destination's width, so
      // the bits shifted out of the low byte are not lost.
      int32_t shiftClass = typeClass;
      const int32_t width = OperandBytes(*ins.Dest);
      if (ins.OpTyped && width > BytesOfClass(typeClass))
        shiftClass = (width >= 4 ? tcULong : tcUInt) + (typeClass >= tcShort ? 3 : 0);
      return ShiftForPowerOfTwo(ins, *x, *k, true, shiftClass);
    }
  }
  LoadRoutineOperands(a, b, bytes);
  CallRoutine(kMulRoutines[typeClass]);
}

void TP16CodeGen::DivByClass(TinstMIR& ins, int32_t typeClass) {
  if (!ins.Dest || !ins.Src1 || !ins.Src2) return;
  const TIntermObj& a = *ins.Src1;
  const TIntermObj& b = *ins.Src2;
  const bool floating = IsFloatClass(typeClass);
  const int32_t bytes = floating ? 4 : BytesOfClass(typeClass);
  if (IsOneConstant(b) || IsZeroConstant(a)) return LoadFirstOperand(a, bytes);
  if (SameStorage(a, b)) {
    if (!floating) return LoadFirstOperand(*One, bytes);
    auto one = std::make_unique<TIntermObj>();
    one->Storage = skLiteral;
    one->Writable = false;
    one->TypeCode = tcFloat;
    one->Size = 4;
    one->Value = 1;
    one->SetFloatValue(1.0);
    Scratch.push_back(std::move(one));
    return LoadFirstOperand(*Scratch.back(), bytes);
  }
  if (typeClass <= tcULong && !a.IsConstant())
    if (const auto k = PowerOfTwo(b)) return ShiftForPowerOfTwo(ins, a, *k, false, typeClass);
  LoadRoutineOperands(a, b, bytes);
  CallRoutine(kDivRoutines[typeClass]);
}

void TP16CodeGen::ModByClass(TinstMIR& ins, int32_t typeClass) {
  if (!ins.Dest || !ins.Src1 || !ins.Src2) return;
  const TIntermObj& a = *ins.Src1;
  const TIntermObj& b = *ins.Src2;
  const int32_t bytes = BytesOfClass(typeClass);
  // x % 1 and x % x leave nothing over.
  if (IsOneConstant(b) || SameStorage(a, b)) return LoadFirstOperand(*Zero, bytes);
  if (IsZeroConstant(a)) return LoadFirstOperand(a, bytes);
  LoadRoutineOperands(a, b, bytes);
  CallRoutine(kDivRoutines[typeClass]);
  for (int32_t k = 0; k < bytes; ++k) {
    Emit2(Op.MOVF, StackName(kRemainder + k), kW);
    Emit1(Op.MOVWF, StackName(k));
  }
}

void TP16CodeGen::FloatArithmetic(TinstMIR& ins, const char* routine) {
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& a = *ins.Src1;
  const TIntermObj& b = *ins.Src2;
  const bool add = ins.Op == moAdd;
  const int32_t width = AssignBytes(ins, d);
  if (add && IsZeroConstant(a)) return Copy(d, b, width);
  if (IsZeroConstant(b)) return Copy(d, a, width);
  if (!add && SameStorage(a, b)) return Copy(d, *Zero, width);
  LoadRoutineOperands(a, b, 4);
  CallRoutine(routine);
  // Nothing else moves a floating sum out of STACK_0, so it goes into d here; from the top
  // byte down, so that a d overlapping STACK_1..3 reads each byte before writing over it.
  if (d.AsmName == StackName(0) && !IsIndirectOperand(d)) return;
  const TIntermObj& result = ScratchRegister(0, 4);
  const int32_t bytes = std::min(OperandBytes(d), 4);
  if (IsIndirectOperand(d)) {
    LoadPointerRegister(d);
    for (int32_t k = 0; k < bytes; ++k) {
      Emit2(Op.MOVF, result.OffsetName(k), kW);
      Emit1(Op.MOVWF, ByteText(d, k));
    }
    return;
  }
  for (int32_t k = bytes - 1; k >= 0; --k) {
    Emit2(Op.MOVF, result.OffsetName(k), kW);
    Emit1(Op.MOVWF, d.OffsetName(k));
  }
}

}  // namespace dedavi
