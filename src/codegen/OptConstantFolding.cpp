// Constant propagation and folding with the algebraic identities, local to a basic block.
#include <cmath>

#include "codegen/OptFacts.h"
#include "codegen/Optimizer.h"

namespace dedavi {

using namespace opt;

namespace {

bool IsShift(uint8_t op) { return op == moShl || op == moShr; }
bool IsFloatConstant(const TIntermObj* c) { return IsFloatCode(c->TypeCode); }
double FloatOf(const TIntermObj* c) { return IsFloatConstant(c) ? c->FloatValue() : static_cast<double>(c->Value); }
bool ConstantIs(const TIntermObj* c, int64_t v) {
  if (!IsPlainConstant(c)) return false;
  return IsFloatConstant(c) ? c->FloatValue() == static_cast<double>(v) : c->Value == v;
}
// The exponent k when c is a plain integer constant 2^k, else -1.
int PowerOfTwo(const TIntermObj* c) {
  if (!IsPlainConstant(c) || IsFloatConstant(c) || c->Value <= 0) return -1;
  const uint64_t v = static_cast<uint64_t>(c->Value);
  if ((v & (v - 1)) != 0) return -1;
  int k = 0;
  while ((uint64_t{1} << k) != v) ++k;
  return k;
}

// Toward zero; out of the range of 64 bits it saturates, and what is not a number gives 0.
int64_t TruncateFloat(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int64_t>(std::trunc(std::fmax(std::fmin(value, 9.2e18), -9.2e18)));
}

// An integer constant's value in its own type: a copy retyped narrower may still carry more.
int64_t OwnValue(const TIntermObj* c) {
  return IsIntegralCode(c->TypeCode) ? TruncatedToCode(c->Value, c->TypeCode) : c->Value;
}

void BecomeCopy(TinstMIR& ins, TIntermObj* value, TIntermObj* retype) {
  ins.Op = moAssign;
  ins.Src1 = value;
  ins.Src1Retype = retype;
  ins.Src2 = nullptr;
  ins.Src2Retype = nullptr;
}

}  // namespace

class TConstantFolder {
 public:
  TConstantFolder(Toptimizer& o) : Opt(o) {}

  // The constant read with the type and size of `type`: an integer keeps only what fits it, as
  // the store into a variable of that type would.
  TIntermObj* Retyped(const TIntermObj& value, const TIntermObj& type) {
    TIntermObj* copy = Opt.MakeScratchCopy(value);
    copy->TypeCode = type.TypeCode;
    copy->Size = type.Size;
    if (IsIntegralCode(value.TypeCode) && IsIntegralCode(type.TypeCode))
      copy->SetValue(TruncatedToCode(value.Value, type.TypeCode));
    return copy;
  }

  // The value of a key, read with the operand's retype when it has one.
  bool Substitute(TIntermObj*& operand, TIntermObj*& retype) {
    TIntermObj* value = Facts.ValueOf(operand);
    if (value == nullptr) return false;
    if (retype) {
      value = Retyped(*value, *retype);
      retype = nullptr;
    }
    operand = value;
    return true;
  }

  void SubstituteOperands(TinstMIR& ins) {
    if (IsShift(ins.Op) || ins.Op == moAddr || ins.Op == moSetBit || ins.Op == moDeref) return;
    if (ins.Op == moAssign && ins.Kind == mkOperation && ins.Src1 == ins.Dest) return;
    const bool binary = IsBinaryOp(ins.Op);
    if (binary && (IsAddressConstant(ins.Src1) || IsAddressConstant(ins.Src2))) return;
    if (ins.Src1 && Substitute(ins.Src1, ins.Src1Retype) && ins.Op == moRead) ins.Op = moAssign;
    if (binary && ins.Src2) Substitute(ins.Src2, ins.Src2Retype);
  }

  void Fold(TinstMIR& ins) {
    const bool binary = IsBinaryOp(ins.Op);
    if (!IsPlainConstant(ins.Src1) || (binary && !IsPlainConstant(ins.Src2))) return;
    if (ins.Op == moCast) {
      if (TIntermObj* converted = FoldCast(ins)) BecomeCopy(ins, converted, nullptr);
      return;
    }
    TIntermObj* result = nullptr;
    if (IsFloatConstant(ins.Src1) || (binary && IsFloatConstant(ins.Src2)))
      result = FoldFloat(ins);
    else
      result = FoldInteger(ins);
    if (result == nullptr) return;
    if (ins.Kind == mkIfGoto) {
      ins.Op = moAssign;
      ins.Src1 = result;
      ins.Src2 = nullptr;
      ins.Src1Retype = ins.Src2Retype = nullptr;
    } else {
      BecomeCopy(ins, result, nullptr);
    }
  }

  // A cast converts between an integer type and the floating type; the constant it reads has
  // the width of its own type, as the run-time routine would load it.
  TIntermObj* FoldCast(const TinstMIR& ins) {
    if (ins.Kind != mkOperation || ins.Dest == nullptr || ins.Src1Retype) return nullptr;
    const int32_t to = ins.Dest->TypeCode, from = ins.Src1->TypeCode;
    if (to == tcFloat && IsIntegralCode(from))
      return Opt.MakeFloatConstant(static_cast<double>(TruncatedToCode(ins.Src1->Value, from)));
    if (IsIntegralCode(to) && from == tcFloat)
      return Opt.MakeConstant(TruncatedToCode(TruncateFloat(ins.Src1->FloatValue()), to));
    return nullptr;
  }

  TIntermObj* FoldFloat(const TinstMIR& ins) {
    const double a = FloatOf(ins.Src1);
    const double b = IsBinaryOp(ins.Op) ? FloatOf(ins.Src2) : 0.0;
    switch (ins.Op) {
      case moAdd: return Opt.MakeFloatConstant(a + b);
      case moSub: return Opt.MakeFloatConstant(a - b);
      case moMul: return Opt.MakeFloatConstant(a * b);
      case moDiv: return b == 0.0 ? nullptr : Opt.MakeFloatConstant(a / b);
      case moEq: return Opt.MakeConstant(a == b);
      case moNe: return Opt.MakeConstant(a != b);
      case moGt: return Opt.MakeConstant(a > b);
      case moLt: return Opt.MakeConstant(a < b);
      case moGe: return Opt.MakeConstant(a >= b);
      case moLe: return Opt.MakeConstant(a <= b);
      case moNot: return Opt.MakeConstant(a == 0.0);
      default: return nullptr;
    }
  }

  // In the instruction's class, as the generated code computes it: a class of two bytes or more
  // converts the operands to it and cuts the result to its width; a byte class gives the exact
  // value, since the generator forms a wider result from bytes. A comparison compares in its class.
  TIntermObj* FoldInteger(const TinstMIR& ins) {
    const bool binary = IsBinaryOp(ins.Op) && ins.Src2;
    const bool shift = IsShift(ins.Op);
    const int32_t cls = ClassOf(ins);
    const bool inClass = IsIntegralCode(cls) && (IsComparisonOp(ins.Op) || ScalarSizeOfCode(cls) >= 2);
    int64_t a = OwnValue(ins.Src1);
    int64_t b = binary ? OwnValue(ins.Src2) : 0;
    if (inClass) {
      a = TruncatedToCode(a, cls);
      if (!shift) b = TruncatedToCode(b, cls);
    }
    const uint64_t ua = static_cast<uint64_t>(a);
    int64_t r = 0;
    switch (ins.Op) {
      case moAdd: r = static_cast<int64_t>(ua + static_cast<uint64_t>(b)); break;
      case moSub: r = static_cast<int64_t>(ua - static_cast<uint64_t>(b)); break;
      case moMul: r = static_cast<int64_t>(ua * static_cast<uint64_t>(b)); break;
      // Division by zero stays for the run time to do.
      case moDiv:
        if (b == 0 || (b == -1 && a == INT64_MIN)) return nullptr;
        r = a / b;
        break;
      case moMod:
        if (b == 0 || b == -1) return nullptr;
        r = a % b;
        break;
      case moEq: return Opt.MakeConstant(a == b);
      case moNe: return Opt.MakeConstant(a != b);
      case moGt: return Opt.MakeConstant(a > b);
      case moLt: return Opt.MakeConstant(a < b);
      case moGe: return Opt.MakeConstant(a >= b);
      case moLe: return Opt.MakeConstant(a <= b);
      case moShl: r = b < 0 || b >= 64 ? 0 : static_cast<int64_t>(ua << b); break;
      // Arithmetic for a negative (signed) value, logical otherwise.
      case moShr: r = b < 0 || b >= 64 ? (a < 0 ? -1 : 0) : a >> b; break;
      case moAnd: r = a & b; break;
      case moOr: r = a | b; break;
      case moXor: r = a ^ b; break;
      case moNot: return ins.Kind == mkOperation ? Opt.MakeConstant(a == 0) : nullptr;
      case moBitNot:
        switch (cls) {
          case tcUChar: r = ~a & 0xFF; break;
          case tcUInt: r = ~a & 0xFFFF; break;
          case tcULong: r = ~a & 0xFFFFFFFFLL; break;
          default: r = ~a; break;
        }
        break;
      default: return nullptr;
    }
    return Opt.MakeConstant(inClass ? TruncatedToCode(r, cls) : r);
  }

  void ApplyIdentities(TinstMIR& ins, TinstMIR* previous) {
    if (ins.Kind != mkOperation || !IsBinaryOp(ins.Op) || ins.Src2 == nullptr) return;
    const int32_t cls = ClassOf(ins);
    const bool floating = IsFloatCode(cls);
    TIntermObj* a = ins.Src1;
    TIntermObj* b = ins.Src2;
    if (a == b && !IsLiteral(a) && ins.Src1Retype == ins.Src2Retype) {
      if (ins.Op == moSub) return BecomeCopy(ins, floating ? Opt.MakeFloatConstant(0.0) : Opt.MakeConstant(0), nullptr);
      if (ins.Op == moDiv) return BecomeCopy(ins, floating ? Opt.MakeFloatConstant(1.0) : Opt.MakeConstant(1), nullptr);
    }
    if (cls == tcFloat) return;
    const bool isUnsigned = cls >= tcUChar && cls <= tcULong;
    auto copyOfSrc1 = [&] { BecomeCopy(ins, a, ins.Src1Retype); };
    auto copyOfSrc2 = [&] { BecomeCopy(ins, b, ins.Src2Retype); };
    auto zero = [&] { BecomeCopy(ins, Opt.MakeConstant(0), nullptr); };
    auto byteShift = [](const TIntermObj* c) -> int {
      if (ConstantIs(c, 256)) return 8;
      if (ConstantIs(c, 65536)) return 16;
      if (ConstantIs(c, 16777216)) return 24;
      return -1;
    };
    switch (ins.Op) {
      case moMul:
        if (!IsLiteral(a) && byteShift(b) > 0) {
          ins.Op = moShl;
          ins.Src2 = Opt.MakeConstant(byteShift(b));
          ins.Src2Retype = nullptr;
        } else if (!IsLiteral(b) && byteShift(a) > 0) {
          ins.Op = moShl;
          const int shift = byteShift(a);
          ins.Src1 = b;
          ins.Src1Retype = ins.Src2Retype;
          ins.Src2 = Opt.MakeConstant(shift);
          ins.Src2Retype = nullptr;
        } else if (ConstantIs(b, 0) || ConstantIs(a, 0)) {
          zero();
        } else if (ConstantIs(b, 1)) {
          copyOfSrc1();
        } else if (ConstantIs(a, 1)) {
          copyOfSrc2();
        }
        break;
      case moDiv:
        if (isUnsigned && !IsLiteral(a) && byteShift(b) > 0) {
          ins.Op = moShr;
          ins.Src2 = Opt.MakeConstant(byteShift(b));
          ins.Src2Retype = nullptr;
        } else if (ConstantIs(a, 0)) {
          zero();
        } else if (ConstantIs(b, 1)) {
          copyOfSrc1();
        }
        break;
      case moMod:
        if (isUnsigned && PowerOfTwo(b) >= 1) {
          ins.Op = moAnd;
          ins.Src2 = Opt.MakeConstant(b->Value - 1);
          ins.Src2Retype = nullptr;
        }
        break;
      case moAdd:
        if (ConstantIs(b, 0)) copyOfSrc1();
        else if (ConstantIs(a, 0)) copyOfSrc2();
        break;
      case moOr:
      case moXor:
      case moSub:
        if (ConstantIs(b, 0)) copyOfSrc1();
        break;
      case moShl:
        // A count the previous instruction set: shifting every bit out gives 0.
        if (previous && previous->Kind == mkOperation && previous->Op == moAssign && previous->Dest == b &&
            IsPlainConstant(previous->Src1) && ins.Dest) {
          // The narrowed width counts only when the shift was narrowed: a "/" after it, say,
          // needs every bit, though the temporary's width says one byte.
          const int64_t bytes =
              ins.OpTyped ? ins.Dest->Size : std::min<int64_t>(ins.Dest->Size, DestWidthOf(ins));
          const int64_t limit = 8 * bytes;
          if (previous->Src1->Value >= limit) {
            zero();
            previous->Kind = mkEmpty;
          }
        }
        break;
      default: break;
    }
  }

  void KillAndRecord(const TinstMIR& ins) {
    if (TFacts::KillsAll(ins)) {
      Facts.Clear();
      return;
    }
    TIntermObj* x = DirectDest(ins);
    if (x == nullptr) return;
    Facts.KillWrite(x, false);
    if (ins.Kind == mkOperation && ins.Op == moAssign && IsPlainConstant(ins.Src1) && !IsVolatile(x)) {
      TIntermObj* value = ins.Src1;
      // A variable not laid out yet (no size) would make a constant of no bytes.
      if (x->TypeCode >= 0 && x->Size > 0 && (value->TypeCode != x->TypeCode || value->Size != x->Size))
        value = Retyped(*value, *x);
      Facts.Record(x, value);
    }
  }

  void Run(const TOptimRoutine& routine) {
    TMIRmachine& program = *Opt.Program;
    for (const auto& block : routine.Blocks) {
      Facts.Clear();
      for (int32_t i = block->First; i <= block->Last; ++i) {
        TinstMIR& ins = *program[i];
        if (ins.Kind == mkOperation || ins.Kind == mkIfGoto) {
          SubstituteOperands(ins);
          Fold(ins);
          ApplyIdentities(ins, i > block->First ? program[i - 1] : nullptr);
        }
        KillAndRecord(ins);
      }
    }
  }

 private:
  Toptimizer& Opt;
  TFacts Facts;
};

// Needs: the blocks. Rewrites operands and operations in place; the only kind it changes is the
// count assign of a shift that goes out of range (to mkEmpty). Rebuilds nothing, breaks nothing.
void Toptimizer::PropagateConstants() {
  std::unique_ptr<TOptimRoutine> own;
  TConstantFolder folder(*this);
  folder.Run(PropagationBlocks(own));
}

}  // namespace dedavi
