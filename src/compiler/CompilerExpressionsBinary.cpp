// Binary operators: the levels from "|" to "*", the operand checks, the typing rules that give
// each result its type and each instruction its operation class, constant folding, pointer
// arithmetic, shifts and comparisons.

#include <cmath>

#include "compiler/DedavICompiler.h"
#include "compiler/ObjectKinds.h"

namespace dedavi {

namespace {

// Per the Levels table, the six comparison operators carry op numbers 10 to 15: "<" 10, ">" 11,
// ">=" 12, "<=" 13, "==" 14 and "!=" 15. Binary and FoldIntegers use this range to send them to
// the comparison path, which always yields an unsigned char 0 or 1.
bool IsComparison(int op) { return op >= 10 && op <= 15; }

// One operator of a precedence level. Text is matched against the current symbol token, Op is the
// number passed to Binary, and Frame is the frame kind, the same value FrameKindOf returns for
// that Op.
struct TLevelOp {
  const char* Text;
  int Op;
  int Frame;  // narrowing frame kind
};

// Binary levels from "|" (lowest) to "*" (highest).
const std::vector<std::vector<TLevelOp>>& Levels() {
  // Built once on first call. The index in the outer vector is the precedence level that
  // ParseBinaryLevel takes, so level 0 binds weakest and the last level binds tightest, just above
  // cast expressions.
  static const std::vector<std::vector<TLevelOp>> levels = {
      {{"|", 6, 6}},
      {{"^", 5, 7}},
      {{"&", 7, 8}},
      {{"==", 14, 9}, {"!=", 15, 9}},
      {{"<", 10, 9}, {">", 11, 9}, {"<=", 13, 9}, {">=", 12, 9}},
      {{"<<", 8, 11}, {">>", 9, 10}},
      {{"+", 3, 12}, {"-", 4, 12}},
      {{"*", 0, 15}, {"/", 1, 14}, {"%", 2, 14}},
  };
  return levels;
}

// Maps an op number to the same frame kind as the Frame column of Levels. Shift, FoldBinary and
// Binary use it where only the op number is at hand. Any op not listed, which covers the
// comparisons 10 to 15, gets 9.
int FrameKindOf(int op) {
  switch (op) {
    case 0: return 15;
    case 1:
    case 2: return 14;
    case 3:
    case 4: return 12;
    case 5: return 7;
    case 6: return 6;
    case 7: return 8;
    case 8: return 11;
    case 9: return 10;
    default: return 9;
  }
}

// Unsigned class of a pointer of the given size.
int32_t UnsignedClassOfSize(int32_t size) { return size <= 1 ? tcUChar : size == 2 ? tcUInt : tcULong; }

// A constant that fits the other operand's byte type counts as that type.
bool FitsByte(const TIntermObj* constant, int32_t otherCode) {
  // An address constant's Value is not a plain number, so it never counts as fitting. For tcUChar
  // the range is 0..255; for any other code it is -128..127.
  if (!constant->IsConstant() || IsAddressConstant(constant)) return false;
  return otherCode == tcUChar ? constant->Value >= 0 && constant->Value <= 255
                              : constant->Value >= -128 && constant->Value < 128;
}

// Result is the type of the temporary that holds the value. Class is stamped on the emitted
// instruction as its TypeClass. The two differ only in the byte cases.
struct TOperationType {
  int32_t Result = 0;  // the type of the value
  int32_t Class = 0;   // the class the operation is done in
};

// Arithmetic and bitwise operations on two integer operands: both bytes of one type (a constant
// that fits counts as the other's type) give a byte operation, else the larger operand decides.
TOperationType IntegerOperationType(int op, const TIntermObj* a, int32_t ca, int32_t sa, const TIntermObj* b,
                                    int32_t cb, int32_t sb) {
  constexpr int kMul = 0, kAdd = 3, kSub = 4, kXor = 5, kOr = 6, kAnd = 7;
  TOperationType t;
  // Both operands must be one byte and each must be tcUChar or tcShort. Sizes of 2 and 4 skip this
  // block and take the size rule below.
  if (sa == 1 && sb == 1 && (ca == tcUChar || ca == tcShort) && (cb == tcUChar || cb == tcShort)) {
    const bool same = ca == cb || FitsByte(a, cb) || FitsByte(b, ca);
    if (same) {
      // When a constant operand fits the other side's byte type, it takes that side's code. For
      // uchar & 0x0F, the constant fits 0..255, so the operation is done and typed in tcUChar.
      const int32_t byteCode = a->IsConstant() ? cb : ca;
      t.Class = byteCode;
      // "*", "+" and "-" of two like bytes are computed in the byte class but typed tcInt. Bitwise
      // and other results stay bytes.
      t.Result = (op == kMul || op == kAdd || op == kSub) ? tcInt : byteCode;
    } else {
      t.Result = tcInt;
      // Mixed bytes with no fitting constant: the result is int. Add, subtract and the bitwise
      // operations are done in tcShort; "*", "/" and "%" are done in tcInt.
      t.Class = (op == kAdd || op == kSub || op == kXor || op == kOr || op == kAnd) ? tcShort : tcInt;
    }
    return t;
  }
  // The larger operand decides; of equal sizes the lower code (unsigned beats signed), also
  // for a constant: 40000U or 0xFF00 makes an int operation unsigned, as C has it.
  if (sa != sb)
    t.Result = sa > sb ? ca : cb;
  else
    t.Result = std::min(ca, cb);
  t.Class = t.Result;
  return t;
}

// The class two integer operands are compared in.
int32_t IntegerComparisonClass(const TIntermObj* a, int32_t ca, int32_t sa, const TIntermObj* b, int32_t cb,
                               int32_t sb) {
  // A constant whose value the variable's type holds is compared in that type; 40000U against
  // an int is not, and takes the unsigned compare.
  auto holds = [](int32_t code, const TIntermObj* constant) {
    // Float and non-integral codes always hold the constant. An integral code holds it only if
    // truncating the value to that code leaves it unchanged.
    return IsFloatCode(code) || !IsIntegralCode(code) || TruncatedToCode(constant->Value, code) == constant->Value;
  };
  const bool aFits = a->IsConstant() && !b->IsConstant() && holds(cb, a);
  const bool bFits = b->IsConstant() && !a->IsConstant() && holds(ca, b);
  // A constant that fits is compared in the variable's type, but only when the constant is no
  // wider than the variable. Otherwise the wider-operand rule below applies.
  if (aFits && sa <= sb) return cb;
  if (bFits && sb <= sa) return ca;
  if (sa != sb) return sa > sb ? ca : cb;
  // A signed char makes the comparison signed; against an unsigned char it is done in int,
  // which holds both (a signed byte compare would read 200 as -56).
  if (ca == tcShort && cb == tcShort) return tcShort;
  if (ca == tcShort || cb == tcShort) return tcInt;
  return std::min(ca, cb);
}

// "<<" widens a byte by one step; otherwise a shift keeps its left operand's type.
int32_t ShiftResultCode(int op, int32_t ca) {
  // "<<" widens a byte one step: tcUChar becomes tcUInt and tcShort becomes tcInt. ">>" and
  // non-byte operands keep the left code, and the count's type never affects the result.
  constexpr int kShl = 8;
  if (op == kShl && ca == tcUChar) return tcUInt;
  if (op == kShl && ca == tcShort) return tcInt;
  return ca;
}

bool IsScalarConstant(TTypeLayout& layout, TIntermObj* v) {
  // A folding candidate is a numeric constant with a known value. Address constants,
  // non-arithmetic codes and constants with an initializer list are excluded, so they are emitted
  // instead of folded.
  return v->IsConstant() && !IsAddressConstant(v) && IsArithmeticCode(layout.CodeOf(v)) && v->InitList.empty();
}

}  // namespace

// binary(level) = binary(level + 1) (operator binary(level + 1))*
TIntermObj* TDedavICompiler::ParseBinaryLevel(int level) {
  const auto& levels = Levels();
  // Past the last level the operand is a cast expression, which ends the recursion.
  if (level >= static_cast<int>(levels.size())) return ParseCastExpression();
  // The loop below makes each level left-associative: a - b - c builds (a - b) - c, because each
  // new right operand is combined with the accumulated left.
  TIntermObj* left = ParseBinaryLevel(level + 1);
  for (;;) {
    if (Parser.Current.TokenKind != tkSymbol) return left;
    const TLevelOp* found = nullptr;
    // Operator texts within a level are distinct, so at most one entry matches the symbol.
    for (const TLevelOp& o : levels[static_cast<size_t>(level)])
      if (Parser.Current.Text == o.Text) found = &o;
    if (!found) return left;
    // The position is taken before Advance, so diagnostics from Binary point at the operator
    // rather than at the right operand.
    const int64_t position = Parser.Current.Position;
    Parser.Advance();
    TIntermObj* right = ParseBinaryLevel(level + 1);
    left = Binary(found->Op, left, right, position);
  }
}

void TDedavICompiler::SetEffectiveWidth(TIntermObj* result) {
  // Applies only while a narrowing destination is open and both the result and the destination are
  // integral. The result's EffectiveWidth then becomes the destination's byte size.
  TIntermObj* dest = NarrowingDestination();
  if (dest && IsIntegralCode(Layout.CodeOf(result)) && IsIntegralCode(Layout.CodeOf(dest)))
    result->EffectiveWidth = Layout.SizeOf(dest);
}

TinstMIR* TDedavICompiler::EmitBinary(int op, TIntermObj* dest, TIntermObj* a, TIntermObj* b, int32_t typeClass) {
  TMIRmachine& m = Mir();
  TinstMIR* ins = nullptr;
  switch (op) {
    case eoMul: ins = m.Mul(dest, a, b); break;
    case eoDiv: ins = m.Div(dest, a, b); break;
    case eoMod: ins = m.Mod(dest, a, b); break;
    case eoAdd: ins = m.Add(dest, a, b); break;
    case eoSub: ins = m.Sub(dest, a, b); break;
    case eoXor: ins = m.Xor(dest, a, b); break;
    case eoOr: ins = m.Or(dest, a, b); break;
    case eoAnd: ins = m.And(dest, a, b); break;
    case eoShl: ins = m.Shl(dest, a, b); break;
    case eoShr: ins = m.Shr(dest, a, b); break;
    case eoLt: ins = m.Lt(dest, a, b); break;
    case eoGt: ins = m.Gt(dest, a, b); break;
    case eoGe: ins = m.Ge(dest, a, b); break;
    case eoLe: ins = m.Le(dest, a, b); break;
    case eoEq: ins = m.Eq(dest, a, b); break;
    default: ins = m.Ne(dest, a, b); break;
  }
  // The type class is set on the last instruction the machine holds after the emit, not through
  // ins.
  if (TinstMIR* last = m.Last()) last->TypeClass = typeClass;
  return ins;
}

TIntermObj* TDedavICompiler::Binary(int op, TIntermObj* a, TIntermObj* b, int64_t position) {
  // A null operand comes from an earlier failed parse. It yields the fake object, so no second
  // error is reported.
  if (!a || !b) return FakeObject();
  a = Operand(a);
  b = Operand(b);
  // Marks where this operation's instructions begin, so the closing AddFrame also covers any
  // copies and float conversions emitted before the operation itself.
  const int32_t first = Mir().Count();
  const int32_t ca = Layout.CodeOf(a), cb = Layout.CodeOf(b);
  if (ca == tcVoid || cb == tcVoid) {
    Messages.ReportError(4, position, "void type in expression");
    return FakeObject();
  }
  // Comparisons and shifts have their own operand and class rules, so they leave before the code
  // ceiling check below.
  if (IsComparison(op)) return Compare(op, a, b, position);
  if (op == eoShl || op == eoShr) return Shift(op, a, b, position);
  // Each code above the ceiling is rejected. Ops ordered up to eoMod allow codes up to tcFloat,
  // the bitwise operations up to tcLong, and add and subtract up to tcPointer, so only those two
  // reach PointerArithmetic.
  const int32_t allowed = op <= eoMod ? tcFloat : (op == eoXor || op == eoOr || op == eoAnd) ? tcLong : tcPointer;
  if (ca > allowed || cb > allowed || ca < 0 || cb < 0) {
    Messages.ReportError(17, position);
    return FakeObject();
  }
  if (op == eoMod && (IsFloatCode(ca) || IsFloatCode(cb))) {
    Messages.ReportError(17, position);
    return FakeObject();
  }
  // Pointer operands are handled before folding, so an address constant plus a number becomes a
  // new address constant rather than a number.
  if (ca == tcPointer || cb == tcPointer) return PointerArithmetic(op, a, b, position);
  // When both operands are numeric constants, no instructions are emitted.
  if (IsScalarConstant(Layout, a) && IsScalarConstant(Layout, b)) return FoldBinary(op, a, b, position);

  int32_t resultCode = 0, typeClass = 0;
  const int32_t sa = Layout.SizeOf(a), sb = Layout.SizeOf(b);
  // If either side is float, both are converted and the operation is done in tcFloat, whatever the
  // integer operand's size.
  if (IsFloatCode(ca) || IsFloatCode(cb)) {
    a = ToFloat(a);
    b = ToFloat(b);
    resultCode = typeClass = tcFloat;
  } else {
    const TOperationType type = IntegerOperationType(op, a, ca, sa, b, cb, sb);
    resultCode = type.Result;
    typeClass = type.Class;
  }
  if (typeClass == tcULong || typeClass == tcLong) {
    // Four-byte additions and subtractions want a RAM variable where the other side is narrower.
    auto isRamVariable = [](TIntermObj* v) { return v->Storage == skRam; };
    // The copy is a volatile temporary of the result code, filled by an ordinary assignment, so it
    // carries the operand's value converted to four bytes.
    auto copy = [&](TIntermObj*& v) {
      TIntermObj* temp = NewTempOfCode(resultCode);
      temp->Qualifier = qlVolatile;
      AssignTo(temp, v, position);
      v = temp;
    };
    if (op == eoAdd) {
      // For addition: a four-byte a not in RAM, with a narrower b, is copied. Otherwise a narrower
      // a copies b when b is not in RAM.
      if (Layout.SizeOf(a) == 4 && !isRamVariable(a) && Layout.SizeOf(b) < 4)
        copy(a);
      else if (!isRamVariable(b) && Layout.SizeOf(a) < 4)
        copy(b);
    } else if (op == eoSub) {
      // For subtraction, the subtrahend is copied whenever it is a constant or narrower than four
      // bytes; the minuend is left as it is.
      if (b->IsConstant() || Layout.SizeOf(b) < 4) copy(b);
    }
  }
  TIntermObj* result = NewTempOfCode(resultCode);
  SetEffectiveWidth(result);
  EmitBinary(op, result, a, b, typeClass);
  AddFrame(FrameKindOf(op), first, Mir().Count());
  return result;
}

TIntermObj* TDedavICompiler::FoldBinary(int op, TIntermObj* a, TIntermObj* b, int64_t position) {
  const int32_t ca = Layout.CodeOf(a), cb = Layout.CodeOf(b);
  // A folded operation emits nothing, so its frame is recorded without an instruction range.
  AddFrame(FrameKindOf(op));
  if (IsFloatCode(ca) || IsFloatCode(cb)) {
    const double x = IsFloatCode(ca) ? a->FloatValue() : static_cast<double>(a->Value);
    const double y = IsFloatCode(cb) ? b->FloatValue() : static_cast<double>(b->Value);
    switch (op) {
      case eoMul: return FloatConstant(x * y);
      case eoDiv:
        if (y == 0) {
          Messages.ReportError(46, position);
          return FloatConstant(0);
        }
        return FloatConstant(x / y);
      case eoAdd: return FloatConstant(x + y);
      case eoSub: return FloatConstant(x - y);
      // Any float "%" folds to 0, though Binary already rejects float operands of "%" before
      // folding.
      case eoMod: return FloatConstant(0);
      case eoLt: return ValueConstant(tcUChar, x < y, 0, false);
      case eoGt: return ValueConstant(tcUChar, x > y, 0, false);
      case eoGe: return ValueConstant(tcUChar, x >= y, 0, false);
      case eoLe: return ValueConstant(tcUChar, x <= y, 0, false);
      case eoEq: return ValueConstant(tcUChar, x == y, 0, false);
      case eoNe: return ValueConstant(tcUChar, x != y, 0, false);
      default: return FloatConstant(0);
    }
  }
  // An integer divisor of zero is reported and folds to the constant 0. FoldIntegers therefore
  // never sees a zero divisor from here.
  if ((op == eoDiv || op == eoMod) && b->Value == 0) {
    Messages.ReportError(46, position);
    return Literals.ConstantOfValue(0);
  }
  return FoldIntegers(op, a, b);
}

// Two integer constants: the value is exact while it fits the 32 bits a constant can have on the
// target, and typed by its value. An operation on a four-byte operand cannot widen further: it is
// done in its type as at run time (the operands converted, the result cut to 32 bits), and its
// constant has that type, so that 1 * 10000L stays long. Needs a divisor other than 0.
TIntermObj* TDedavICompiler::FoldIntegers(int op, TIntermObj* a, TIntermObj* b) {
  const int32_t ca = Layout.CodeOf(a), cb = Layout.CodeOf(b);
  const int32_t sa = Layout.SizeOf(a), sb = Layout.SizeOf(b);
  const bool shift = op == eoShl || op == eoShr;
  int32_t code = 0;
  if (IsComparison(op))
    code = IntegerComparisonClass(a, ca, sa, b, cb, sb);
  else if (shift)
    code = ShiftResultCode(op, ca);
  else
    code = IntegerOperationType(op, a, ca, sa, b, cb, sb).Result;
  // The code decides the arithmetic width. Four-byte codes first cut both operands to 32 bits of
  // that code; narrower codes compute exactly in 64 bits, and FoldedConstant chooses the type from
  // the value.
  const bool wide = ScalarSizeOfCode(code) == 4;
  int64_t x = a->Value, y = b->Value;
  if (wide) {
    x = TruncatedToCode(x, code);
    // A shift count is not part of the operand type, so it is never truncated.
    if (!shift) y = TruncatedToCode(y, code);
  }
  // Multiply, add, subtract and left shift go through unsigned 64-bit values, so that wraparound
  // is defined instead of signed overflow.
  const uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
  int64_t r = 0;
  switch (op) {
    case eoMul: r = static_cast<int64_t>(ux * uy); break;
    // INT64_MIN / -1 would overflow, so it returns x unchanged. Division truncates toward zero: 7
    // / -2 gives -3.
    case eoDiv: r = y == 0 ? 0 : (x == INT64_MIN && y == -1) ? x : x / y; break;
    case eoMod: r = y == 0 || y == -1 ? 0 : x % y; break;
    case eoAdd: r = static_cast<int64_t>(ux + uy); break;
    case eoSub: r = static_cast<int64_t>(ux - uy); break;
    case eoXor: r = x ^ y; break;
    case eoOr: r = x | y; break;
    case eoAnd: r = x & y; break;
    // A count outside 0..63 shifts everything out: 1 << 70 gives 0 and -8 >> 70 gives -1, keeping
    // the sign as an arithmetic right shift does.
    case eoShl: r = (y < 0 || y > 63) ? 0 : static_cast<int64_t>(ux << y); break;
    case eoShr: r = (y < 0 || y > 63) ? (x < 0 ? -1 : 0) : x >> y; break;
    case eoLt: r = x < y; break;
    case eoGt: r = x > y; break;
    case eoGe: r = x >= y; break;
    case eoLe: r = x <= y; break;
    case eoEq: r = x == y; break;
    default: r = x != y; break;
  }
  if (IsComparison(op)) return ValueConstant(tcUChar, r, 0, false);
  return FoldedConstant(r, code);
}

// The constant an integer operation done in `code` folds to (see FoldIntegers).
TIntermObj* TDedavICompiler::FoldedConstant(int64_t value, int32_t code) {
  if (ScalarSizeOfCode(code) == 4) return ValueConstant(code, TruncatedToCode(value, code), 0, false);
  // Values outside INT32_MIN..UINT32_MAX are cut to 32 bits as tcLong. ConstantOfValue then types
  // the constant by its value.
  if (value < INT32_MIN || value > UINT32_MAX) value = TruncatedToCode(value, tcLong);
  return Literals.ConstantOfValue(value);
}

TIntermObj* TDedavICompiler::PointerArithmetic(int op, TIntermObj* a, TIntermObj* b, int64_t position) {
  const int32_t first = Mir().Count();
  const int32_t ca = Layout.CodeOf(a), cb = Layout.CodeOf(b);
  auto pointsToFunction = [&](TIntermObj* p) {
    return Layout.CodeOf(p) == tcPointer && Layout.CodeOf(PointeeOf(p)) == tcFunction;
  };
  if (op != eoAdd && op != eoSub) {
    Messages.ReportError(17, position);
    return FakeObject();
  }
  if (pointsToFunction(a) || pointsToFunction(b)) {
    Messages.ReportError(17, position, "+");
    return FakeObject();
  }
  // Addition needs exactly one pointer, and the other side must be integral: p + 2 and 2 + p pass,
  // but p + q fails because q is not integral.
  if (op == eoAdd && (!(ca == tcPointer ? IsIntegralCode(cb) : IsIntegralCode(ca)))) {
    Messages.ReportError(17, position, "+");
    return FakeObject();
  }
  // Subtraction needs the pointer on the left. The right side is an integer, giving a pointer, or
  // a pointer, giving a count.
  if (op == eoSub && (ca != tcPointer || (!IsIntegralCode(cb) && cb != tcPointer))) {
    Messages.ReportError(17, position, "-");
    return FakeObject();
  }
  TIntermObj* pointer = ca == tcPointer ? a : b;
  TIntermObj* index = ca == tcPointer ? b : a;
  int32_t element = Layout.SizeOf(PointeeOf(pointer));
  // A pointee size of 0 or less is treated as 1, so the scaling and the division by element never
  // use zero.
  if (element <= 0) element = 1;
  // Pointer arithmetic is done in the unsigned class of the pointer's size: tcUChar for 1 byte,
  // tcUInt for 2 and tcULong otherwise.
  const int32_t typeClass = UnsignedClassOfSize(Layout.SizeOf(pointer));

  if (op == eoSub && cb == tcPointer) {
    // The byte distance, then the number of elements between the two.
    if (IsAddressConstant(a) && IsAddressConstant(b)) {
      int32_t offsetA = AddressOffset(a), offsetB = AddressOffset(b);
      // Two addresses with the same root fold to an element count. With offsets 10 and 2 and
      // 2-byte elements, the result is (10 - 2) / 2 = 4.
      if (RootOf(a->TypeLink, offsetA) == RootOf(b->TypeLink, offsetB)) {
        AddFrame(12);
        return Literals.ConstantOfValue((offsetA - offsetB) / element);
      }
    }
    TIntermObj* distance = NewTempOfCode(typeClass);
    SetEffectiveWidth(distance);
    EmitBinary(eoSub, distance, a, b, typeClass);
    AddFrame(12, first, Mir().Count());
    if (element == 1) return distance;
    // The byte distance is divided through Binary, so a constant distance folds and a run-time one
    // emits a division.
    return Binary(eoDiv, distance, Literals.ConstantOfValue(element), position);
  }
  if (index->IsConstant() && !IsAddressConstant(index)) {
    // The constant index becomes a byte delta. p + 3 with 4-byte elements gives 12, and p - 3
    // gives -12.
    const int64_t delta = index->Value * element * (op == eoSub ? -1 : 1);
    if (IsAddressConstant(pointer)) {
      AddFrame(12);
      // An address constant moved by the delta stays an address constant; nothing is emitted.
      return AddressConstant(pointer->TypeLink, static_cast<int32_t>(AddressOffset(pointer) + delta));
    }
    if (pointer->Storage == skLiteral) {
      AddFrame(12);
      return PointerLiteral(PointeeOf(pointer), Layout.SizeOf(pointer), pointer->Value + delta,
                            std::to_string(pointer->Value + delta));
    }
  }
  TIntermObj* scaled = index;
  if (element != 1) {
    // A constant index is scaled at compile time. Any other index is multiplied through Binary,
    // whose instructions fall inside this operation's frame.
    if (index->IsConstant() && !IsAddressConstant(index))
      scaled = Literals.ConstantOfValue(index->Value * element);
    else
      scaled = Binary(eoMul, index, Literals.ConstantOfValue(element), position);
  }
  // The result keeps the pointer's type. An address constant has no pointer object of its own, so
  // a pointer to its pointee is built.
  TIntermObj* result = NewTemp(IsAddressConstant(pointer) ? PointerTo(PointeeOf(pointer)) : pointer);
  EmitBinary(op, result, pointer, scaled, typeClass);
  AddFrame(12, first, Mir().Count());
  return result;
}

TIntermObj* TDedavICompiler::Shift(int op, TIntermObj* a, TIntermObj* b, int64_t position) {
  const int32_t first = Mir().Count();
  const int32_t ca = Layout.CodeOf(a), cb = Layout.CodeOf(b);
  if (!IsIntegralCode(ca) || !IsIntegralCode(cb)) {
    Messages.ReportError(17, position, "<< or >>");
    return FakeObject();
  }
  // Folding waits until both operands are known to be integral.
  if (IsScalarConstant(Layout, a) && IsScalarConstant(Layout, b)) return FoldBinary(op, a, b, position);
  // The count always travels in a byte of its own.
  TIntermObj* count = NewTempOfCode(tcUChar);
  // The count is copied into this byte temporary before the shift is emitted, whatever b's own
  // type and size.
  count->Qualifier = qlVolatile;
  Mir().Assign(count, b);
  const int32_t resultCode = ShiftResultCode(op, ca);
  TIntermObj* result = NewTempOfCode(resultCode);
  SetEffectiveWidth(result);
  // The shift instruction's class is the result code, unlike Binary, where the class may differ
  // from the result.
  EmitBinary(op, result, a, count, resultCode);
  AddFrame(op == eoShl ? 11 : 10, first, Mir().Count());
  return result;
}

// 0: the same pointee, 1: merely different (a hint), 2: incompatible.
int TDedavICompiler::PointerCompatibility(TIntermObj* a, TIntermObj* b) {
  TIntermObj* pa = PointeeOf(a);
  TIntermObj* pb = PointeeOf(b);
  const int32_t ca = Layout.CodeOf(pa), cb = Layout.CodeOf(pb);
  // A void pointee matches any pointer.
  if (ca == tcVoid || cb == tcVoid) return 0;
  if (ca == cb) {
    if (ca == tcStruct || ca == tcUnion)
      return TTypeLayout::TagOf(TTypeLayout::TypeNode(pa)) == TTypeLayout::TagOf(TTypeLayout::TypeNode(pb)) ? 0 : 2;
    // For pointers to pointers, any difference one level down lowers the result to a hint, never
    // to an error.
    if (ca == tcPointer) return PointerCompatibility(pa, pb) == 0 ? 0 : 1;
    return 0;
  }
  // Different integral pointees, such as int and unsigned char, only produce a hint.
  if (IsIntegralCode(ca) && IsIntegralCode(cb)) return 1;
  if (ca == tcArray || cb == tcArray) return 1;
  return 2;
}

TIntermObj* TDedavICompiler::Compare(int op, TIntermObj* a, TIntermObj* b, int64_t position) {
  const int32_t first = Mir().Count();
  const int32_t ca = Layout.CodeOf(a), cb = Layout.CodeOf(b);
  if (ca == tcStruct || ca == tcUnion || cb == tcStruct || cb == tcUnion) {
    Messages.ReportError(17, position, "relation");
    return FakeObject();
  }
  // As in Binary, codes above tcPointer or below zero cannot be compared.
  if (ca > tcPointer || cb > tcPointer || ca < 0 || cb < 0) {
    Messages.ReportError(17, position);
    return FakeObject();
  }
  int32_t typeClass = 0;
  if (ca == tcPointer || cb == tcPointer) {
    auto pointsToFunction = [&](TIntermObj* p) {
      return Layout.CodeOf(p) == tcPointer && Layout.CodeOf(PointeeOf(p)) == tcFunction;
    };
    // Function pointers allow only "==" and "!="; ordering them is an error.
    if ((pointsToFunction(a) || pointsToFunction(b)) && op != eoEq && op != eoNe) {
      Messages.ReportError(17, position, "relation");
      return FakeObject();
    }
    if (ca == tcPointer && cb == tcPointer) {
      const int compatibility = PointerCompatibility(a, b);
      if (compatibility == 2) {
        Messages.ReportError(17, position);
        return FakeObject();
      }
      if (compatibility == 1) Messages.ReportHint(4, "suspicious pointer conversion");
    }
    // A pointer compared with a pointer or an integer is compared unsigned at the wider operand's
    // size, so a 1-byte side is compared in the class of a 2-byte one.
    typeClass = UnsignedClassOfSize(std::max(Layout.SizeOf(a), Layout.SizeOf(b)));
  } else if (IsScalarConstant(Layout, a) && IsScalarConstant(Layout, b)) {
    return FoldBinary(op, a, b, position);
  } else if (IsFloatCode(ca) || IsFloatCode(cb)) {
    a = ToFloat(a);
    b = ToFloat(b);
    typeClass = tcFloat;
  } else {
    typeClass = IntegerComparisonClass(a, ca, Layout.SizeOf(a), b, cb, Layout.SizeOf(b));
  }
  // Every comparison yields an unsigned char holding 0 or 1, like the folded comparisons.
  TIntermObj* result = NewTempOfCode(tcUChar);
  SetEffectiveWidth(result);
  EmitBinary(op, result, a, b, typeClass);
  AddFrame(9, first, Mir().Count());
  return result;
}

}  // namespace dedavi
