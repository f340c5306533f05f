/*
 * Produces a C program, fixed by a seed, for the AVR oracle and dedavic to run and compare. Run
 * writes the prelude, the declarations, the bit-field result globals and sink, then functions of
 * heights 1 to 3, and finally done() and main(). Every choice draws from one mt19937_64 in output
 * order, so any added, removed or reordered draw changes every later choice for a seed.
 * Declarations records each object it declares, and the expression and statement builders pick
 * only among recorded objects; Compared collects what done() dumps. The builders keep divisors
 * away from 0 and -1, keep shift counts below the width, and place calls only as a whole right
 * side.
 */
#include "difftest/ProgramGenerator.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace dedavi::difftest {
namespace {

struct TIntType {
  int Size;
  bool Signed;
};

constexpr TIntType kU8{1, false}, kS8{1, true}, kU16{2, false}, kS16{2, true}, kU32{4, false}, kS32{4, true};

// Rows are chosen by signedness and columns by size; any size other than 1 or 2 names the 4-byte
// type.
std::string TypeName(TIntType t) {
  const char* names[2][3] = {{"u8", "u16", "u32"}, {"s8", "s16", "s32"}};
  return names[t.Signed][t.Size == 1 ? 0 : t.Size == 2 ? 1 : 2];
}

// The program prelude: the widths by name, the oracle's report channel (the simulated UART),
// and done(), where our simulator stops and the oracle reports.
const char kPrelude[] =
    "typedef unsigned char u8;\n"
    "typedef signed char s8;\n"
    "typedef unsigned int u16;\n"
    "typedef int s16;\n"
    "typedef unsigned long u32;\n"
    "typedef long s32;\n"
    "#ifdef __AVR__\n"
    "#include <avr/io.h>\n"
    "#include <avr/interrupt.h>\n"
    "#include <avr/sleep.h>\n"
    "static void put(u8 ch) { while (!(UCSR0A & (1 << UDRE0))) {} UDR0 = ch; }\n"
    "static void dump(const char *name, const void *at, u8 size)\n"
    "{\n"
    "  const u8 *b = (const u8 *)at;\n"
    "  put('='); while (*name) put(*name++); put(' ');\n"
    "  while (size--) { put(\"0123456789ABCDEF\"[*b >> 4]); put(\"0123456789ABCDEF\"[*b & 15]); b++; }\n"
    "  put('\\n');\n"
    "}\n"
    "#define DUMP(v, n) dump(#v, &v, n)\n"
    "#define FINISH() do { put('.'); put('\\n'); cli(); sleep_cpu(); } while (0)\n"
    "#else\n"
    "#define DUMP(v, n)\n"
    "#define FINISH()\n"
    "#endif\n\n";

struct TScalar {
  std::string Name;
  TIntType Type;
  bool Writable = true;
  bool Volatile = false;
};

// Count being a power of two lets Index keep a computed index in range with the mask Count - 1.
struct TArray {
  std::string Name;
  TIntType Type;
  int Count;  // a power of two
};

struct TStructType {
  std::string Tag;
  std::vector<TScalar> Members;  // Name is the member name
  // Gives the byte count done() dumps for a variable of this type: the plain sum of member sizes,
  // with no padding added.
  int Size() const {
    int s = 0;
    for (const TScalar& m : Members) s += m.Type.Size;
    return s;
  }
};

struct TStructVar {
  std::string Name;
  int TypeIndex;
};

struct TBitMember {
  std::string Name;
  int Width;
};

struct TBitStruct {
  std::string Tag, Name;
  std::vector<TBitMember> Members;
};

struct TPointer {
  std::string Name;
  TIntType Type;
  int Count;  // elements reachable from it: 1 for a scalar
};

// Leaves have height 1, and a function of height h calls only functions of lower height.
struct TFunction {
  std::string Name;
  TIntType Result;
  std::vector<TScalar> Params;
  int Height;  // call levels it uses, itself included
};

// Constant marks a literal or a cast of one. NonConstant redraws until it gets an expression
// without that mark.
struct TExpr {
  std::string Text;
  TIntType Type;
  bool Constant = false;
};

class TGenerator {
 public:
  // For example, 1536 bytes of RAM and 16384 words of ROM give ArrayShifts 4, MoreGlobals 2 and
  // MoreFunctions 1; smaller limits give 2, 0 and 0.
  TGenerator(uint64_t seed, const TGeneratorFeatures& f, const TProgramLimits& limits)
      : Rng(seed), F(f),
        // Each step keeps the default device's draws, so its programs stay what they were.
        ArrayShifts(limits.RamBytes >= 1024 ? 4 : 2),
        MoreGlobals(limits.RamBytes >= 1024 ? 2 : 0),
        MoreFunctions(limits.RomWords >= 16384 ? 1 : 0) {}

  TGeneratedProgram Run();

 private:
  std::mt19937_64 Rng;
  TGeneratorFeatures F;
  int ArrayShifts;    // arrays hold 2 << Pick(ArrayShifts) elements
  int MoreGlobals;    // added to the draw of the global scalars and arrays
  int MoreFunctions;  // added to the draw of the functions of each height
  int NextName = 0;
  std::ostringstream Out;
  std::vector<TComparedObject> Compared;

  std::vector<TScalar> Inputs, Globals;
  std::vector<TArray> GlobalArrays;
  std::vector<TStructType> StructTypes;
  std::vector<TStructVar> GlobalStructs;
  std::vector<TBitStruct> BitStructs;
  std::vector<std::string> Unions;
  std::vector<TPointer> GlobalPointers;
  std::vector<TFunction> Functions;
  std::vector<std::string> PointerTargets;  // functions reachable through the function pointer
  bool HaveFunctionPointer = false;

  // The function being written.
  std::vector<TScalar> Locals;
  std::vector<TArray> LocalArrays;
  std::vector<TStructVar> LocalStructs;
  std::vector<std::string> LocalUnions;
  std::vector<TPointer> LocalPointers;
  int CallBudget = 0;        // height of the functions the current one may call
  bool MayCallPointer = false;
  bool InArguments = false;
  int LoopDepth = 0;
  int StatementBudget = 0;

  // n must be positive, because the draw is reduced modulo n.
  int Pick(int n) { return static_cast<int>(Rng() % static_cast<uint64_t>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }
  // One counter serves every prefix, so no two generated names clash even across kinds: in1, gv2,
  // ga3.
  std::string Fresh(const char* prefix) { return prefix + std::to_string(++NextName); }

  TIntType AnyType() {
    static const TIntType all[] = {kU8, kS8, kU16, kS16, kU32, kS32};
    // Without LongTypes only the first four entries are drawn, which are the 1- and 2-byte types.
    return all[Pick(F.LongTypes ? 6 : 4)];
  }
  TIntType WideType() {
    static const TIntType wide[] = {kU16, kS16, kU32, kS32};
    // Without LongTypes only the 2-byte types are drawn.
    return wide[Pick(F.LongTypes ? 4 : 2)];
  }

  int64_t Value(TIntType t);
  TExpr Literal(TIntType t, int64_t v);
  TExpr Constant(TIntType t) { return Literal(t, Value(t)); }
  std::string Index(int count, int depth);
  TExpr Leaf(int depth);
  TExpr Expression(int depth);
  TExpr NonConstant(int depth);
  TExpr Call(int depth);
  std::string Divisor(int depth);
  std::string Cast(TIntType t, const TExpr& e) { return "(" + TypeName(t) + ")(" + e.Text + ")"; }
  std::string Condition(int depth);
  bool LValue(std::string& text, TIntType& type, bool& isBitField);
  void Statement(int depth, const std::string& indent);
  void Block(int count, int depth, const std::string& indent);
  void Declarations();
  void Function(int height);
  void Main();
};

// Draws one of six cases: a small value (-1 to 1 when signed, 0 to 2 when not), the maximum, the
// minimum, 0 to 15, or any value in the range. The last case takes two of the six chances.
int64_t TGenerator::Value(TIntType t) {
  const int bits = t.Size * 8;
  // For s16 the range is -32767 to 32767, so the magnitude of a signed value always fits one of
  // the literal forms below.
  const int64_t lo = t.Signed ? -(int64_t{1} << (bits - 1)) + 1 : 0;  // never the most negative
  const int64_t hi = t.Signed ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
  switch (Pick(6)) {
    case 0: return Pick(3) - (t.Signed ? 1 : 0);
    case 1: return hi;
    case 2: return lo;
    case 3: return Pick(16);
    default: {
      // hi - lo + 1 counts the values in the range: 255 for s8, 2^32 for u32.
      const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
      return lo + static_cast<int64_t>(Rng() % span);
    }
  }
}

// A literal both compilers type alike: see the header.
TExpr TGenerator::Literal(TIntType t, int64_t v) {
  std::string text;
  const int64_t magnitude = v < 0 ? -v : v;
  if (magnitude <= 32767) text = std::to_string(magnitude);
  else if (magnitude <= 65535) text = std::to_string(magnitude) + (v < 0 ? "L" : "U");
  else if (magnitude <= 2147483647) text = std::to_string(magnitude) + "L";
  else text = std::to_string(magnitude) + "UL";
  if (v < 0) text = "(-" + text + ")";
  return {text, t, true};
}

std::string TGenerator::Index(int count, int depth) {
  // A constant index is drawn below count. A computed one is masked with count - 1, so for 8
  // elements it ends in "& 7".
  if (Chance(40)) return std::to_string(Pick(count));
  return "(" + NonConstant(depth + 1).Text + ") & " + std::to_string(count - 1);
}

// Redraws until the chosen kind has an object. The constant and input cases always succeed,
// because Declarations declares at least two inputs before any expression is built.
TExpr TGenerator::Leaf(int depth) {
  for (;;) {
    switch (Pick(11)) {
      case 0:
      case 1: return Constant(AnyType());
      case 2:
      case 3: {
        const TScalar& v = Inputs[Pick(static_cast<int>(Inputs.size()))];
        return {v.Name, v.Type};
      }
      case 4:
        if (!Globals.empty()) {
          const TScalar& v = Globals[Pick(static_cast<int>(Globals.size()))];
          return {v.Name, v.Type};
        }
        break;
      case 5:
        if (!Locals.empty()) {
          const TScalar& v = Locals[Pick(static_cast<int>(Locals.size()))];
          return {v.Name, v.Type};
        }
        break;
      case 6: {
        std::vector<const TArray*> arrays;
        for (const TArray& a : GlobalArrays) arrays.push_back(&a);
        for (const TArray& a : LocalArrays) arrays.push_back(&a);
        if (arrays.empty()) break;
        const TArray& a = *arrays[Pick(static_cast<int>(arrays.size()))];
        return {a.Name + "[" + Index(a.Count, depth) + "]", a.Type};
      }
      case 7: {
        std::vector<const TStructVar*> vars;
        for (const TStructVar& s : GlobalStructs) vars.push_back(&s);
        for (const TStructVar& s : LocalStructs) vars.push_back(&s);
        if (vars.empty()) break;
        const TStructVar& s = *vars[Pick(static_cast<int>(vars.size()))];
        const TScalar& m = StructTypes[s.TypeIndex].Members[Pick(static_cast<int>(StructTypes[s.TypeIndex].Members.size()))];
        return {s.Name + "." + m.Name, m.Type};
      }
      case 8: {
        if (BitStructs.empty()) break;
        const TBitStruct& b = BitStructs[Pick(static_cast<int>(BitStructs.size()))];
        const TBitMember& m = b.Members[Pick(static_cast<int>(b.Members.size()))];
        // A bit-field is read through a cast to u8 for widths up to 8 and to u16 otherwise, so the
        // recorded type is the cast's type.
        const TIntType t = m.Width <= 8 ? kU8 : kU16;
        return {"((" + TypeName(t) + ")" + b.Name + "." + m.Name + ")", t};
      }
      case 9: {
        std::vector<std::string> unions = Unions;
        unions.insert(unions.end(), LocalUnions.begin(), LocalUnions.end());
        if (unions.empty()) break;
        const std::string& u = unions[Pick(static_cast<int>(unions.size()))];
        switch (Pick(3)) {
          case 0: return {u + ".w", kU32};
          case 1: return {u + ".h[" + Index(2, depth) + "]", kU16};
          default: return {u + ".b[" + Index(4, depth) + "]", kU8};
        }
      }
      case 10: {
        std::vector<const TPointer*> pointers;
        for (const TPointer& p : GlobalPointers) pointers.push_back(&p);
        for (const TPointer& p : LocalPointers) pointers.push_back(&p);
        if (pointers.empty()) break;
        const TPointer& p = *pointers[Pick(static_cast<int>(pointers.size()))];
        // A scalar's pointer is always dereferenced. An array's pointer is dereferenced 30% of the
        // time and otherwise indexed within Count.
        if (p.Count == 1 || Chance(30)) return {"(*" + p.Name + ")", p.Type};
        return {p.Name + "[" + Index(p.Count, depth) + "]", p.Type};
      }
    }
  }
}

// A call, or an empty text when none may be made here. A call is only ever the whole right
// side of an assignment: C leaves open whether the other operands of an expression are read
// before or after the call, and the callee may write them.
TExpr TGenerator::Call(int depth) {
  // Arguments live in the callee's own area, not on a stack, so a call inside another
  // call's arguments could overwrite arguments already stored there.
  if (InArguments) return {};
  // Only functions of height at most CallBudget can be called; leaves have a budget of 0 and so
  // call none.
  std::vector<const TFunction*> callable;
  for (const TFunction& f : Functions)
    if (f.Height <= CallBudget) callable.push_back(&f);
  // fnptr's arguments are cast to its u16 and u8 parameters. InArguments stays set while they are
  // built, so no call nests inside them.
  if (MayCallPointer && HaveFunctionPointer && Chance(40)) {
    InArguments = true;
    TExpr call{"fnptr(" + Cast(kU16, NonConstant(depth + 1)) + ", " + Cast(kU8, NonConstant(depth + 1)) + ")", kU16};
    InArguments = false;
    return call;
  }
  if (callable.empty()) return {};
  const TFunction& f = *callable[Pick(static_cast<int>(callable.size()))];
  std::string call = f.Name + "(";
  InArguments = true;
  // Draws one argument per parameter, without casts; a function with no parameters gives "name()".
  for (size_t i = 0; i < f.Params.size(); ++i) call += (i ? ", " : "") + Expression(depth + 1).Text;
  InArguments = false;
  return {call + ")", f.Result};
}

// Ends with probability one, because leaves of inputs, globals and locals are never constant.
TExpr TGenerator::NonConstant(int depth) {
  for (;;) {
    TExpr e = Expression(depth);
    if (!e.Constant) return e;
  }
}

// A divisor that is never 0 and never -1.
std::string TGenerator::Divisor(int depth) {
  // A fifth of divisors are fixed constants, (-3) among them.
  if (Chance(20)) {
    static const char* constants[] = {"2", "3", "5", "7", "10", "16", "100", "255", "1000", "(-3)"};
    return constants[Pick(10)];
  }
  const std::string e = NonConstant(depth + 1).Text;
  switch (Pick(F.LongTypes ? 6 : 4)) {
    // OR with 1 makes the unsigned values odd, so they are never 0. The masked forms give 2 to 65,
    // -2 to -65, or, with long types, 2 to 1025.
    case 0: return "((u8)(" + e + ") | 1)";
    case 1: return "((u16)(" + e + ") | 1)";
    case 2: return "(((s16)(" + e + ") & 63) + 2)";
    case 3: return "(-(((s16)(" + e + ") & 63) + 2))";
    case 4: return "((u32)(" + e + ") | 1)";
    default: return "(((s32)(" + e + ") & 1023) + 2)";
  }
}

std::string TGenerator::Condition(int depth) {
  static const char* relations[] = {"<", ">", "<=", ">=", "==", "!="};
  // Both sides are cast to one drawn type, so the comparison happens in that type.
  const TIntType t = AnyType();
  TExpr a = NonConstant(depth + 1);
  TExpr b = Expression(depth + 1);
  std::string c = "(" + Cast(t, a) + " " + relations[Pick(6)] + " " + Cast(t, b) + ")";
  // The right operand of && and || is computed in the destination's width (the narrowing
  // rules see no operator after it), so it is tested against 0 explicitly.
  if (Chance(20)) c = "(" + c + (Chance(50) ? " && " : " || ") + "((" + NonConstant(depth + 1).Text + ") != 0))";
  if (Chance(10)) c = "(!" + c + ")";
  return c;
}

TExpr TGenerator::Expression(int depth) {
  // Depth 3 is always a leaf. Below it a leaf is chosen with a chance of 25%, 45% or 65% at depths
  // 0, 1 and 2.
  if (depth >= 3 || Chance(25 + depth * 20)) return Leaf(depth);
  switch (Pick(10)) {
    case 0:
    case 1:
    case 2: {  // + - * & | ^
      static const char* ops[] = {"+", "-", "*", "&", "|", "^"};
      TExpr a = Expression(depth + 1);
      // When the left side is constant the right side is not, so no binary operation joins two
      // constants.
      TExpr b = a.Constant ? NonConstant(depth + 1) : Expression(depth + 1);
      // The wider operand's type wins. At equal sizes the result is at least 2 bytes and is signed
      // only when both operands are. For example, s8 with s8 gives {2, signed}, and u16 with s32
      // gives s32.
      const TIntType t = a.Type.Size != b.Type.Size ? (a.Type.Size > b.Type.Size ? a.Type : b.Type)
                                                    : TIntType{std::max(2, a.Type.Size), a.Type.Signed && b.Type.Signed};
      return {"(" + a.Text + " " + ops[Pick(6)] + " " + b.Text + ")", t};
    }
    case 3: {  // / %
      TExpr a = NonConstant(depth + 1);
      // The quotient or remainder takes the dividend's recorded type.
      return {"(" + a.Text + (Chance(50) ? " / " : " % ") + Divisor(depth) + ")", a.Type};
    }
    case 4: {  // shifts on an operand of 2 or 4 bytes
      const TIntType t = WideType();
      TExpr a = NonConstant(depth + 1);
      const int bits = t.Size * 8;
      // The shift count stays below the operand's width: for 2 bytes it is 0 to 15, either drawn
      // or masked with 15.
      std::string count = Chance(60) ? std::to_string(Pick(bits))
                                     : "((u8)(" + NonConstant(depth + 1).Text + ") & " + std::to_string(bits - 1) + ")";
      return {"(" + Cast(t, a) + (Chance(50) ? " << " : " >> ") + count + ")", t};
    }
    case 5: {
      const TIntType t = AnyType();
      TExpr a = Expression(depth + 1);
      // A cast of a constant stays constant.
      return {Cast(t, a), t, a.Constant};
    }
    case 6: {
      const TIntType t = WideType();
      TExpr a = NonConstant(depth + 1);
      return {"(" + std::string(Chance(50) ? "~" : "-") + Cast(t, a) + ")", t};
    }
    case 7: {
      const TIntType t = AnyType();
      // Both arms are cast to one type, and the conditional takes that type.
      return {"(" + Condition(depth) + " ? " + Cast(t, Expression(depth + 1)) + " : " + Cast(t, Expression(depth + 1)) + ")", t};
    }
    // A bare comparison counts as u8.
    case 8: return {Condition(depth), kU8};
    default: return Leaf(depth);
  }
}

// A place to store into; false when the pick found nothing.
bool TGenerator::LValue(std::string& text, TIntType& type, bool& isBitField) {
  // Inputs are never chosen, so they are only read. Indexes inside places are built at depth 2 to
  // keep them short.
  isBitField = false;
  switch (Pick(8)) {
    case 0:
    case 1:
      if (Globals.empty()) return false;
      {
        const TScalar& v = Globals[Pick(static_cast<int>(Globals.size()))];
        text = v.Name;
        type = v.Type;
      }
      return true;
    case 2:
      if (Locals.empty()) return false;
      {
        const TScalar& v = Locals[Pick(static_cast<int>(Locals.size()))];
        text = v.Name;
        type = v.Type;
      }
      return true;
    case 3: {
      std::vector<const TArray*> arrays;
      for (const TArray& a : GlobalArrays) arrays.push_back(&a);
      for (const TArray& a : LocalArrays) arrays.push_back(&a);
      if (arrays.empty()) return false;
      const TArray& a = *arrays[Pick(static_cast<int>(arrays.size()))];
      text = a.Name + "[" + Index(a.Count, 2) + "]";
      type = a.Type;
      return true;
    }
    case 4: {
      std::vector<const TStructVar*> vars;
      for (const TStructVar& s : GlobalStructs) vars.push_back(&s);
      for (const TStructVar& s : LocalStructs) vars.push_back(&s);
      if (vars.empty()) return false;
      const TStructVar& s = *vars[Pick(static_cast<int>(vars.size()))];
      const TScalar& m = StructTypes[s.TypeIndex].Members[Pick(static_cast<int>(StructTypes[s.TypeIndex].Members.size()))];
      text = s.Name + "." + m.Name;
      type = m.Type;
      return true;
    }
    case 5: {
      if (BitStructs.empty()) return false;
      const TBitStruct& b = BitStructs[Pick(static_cast<int>(BitStructs.size()))];
      const TBitMember& m = b.Members[Pick(static_cast<int>(b.Members.size()))];
      text = b.Name + "." + m.Name;
      // A bit-field place is flagged so that Statement keeps to the operators allowed for it.
      type = m.Width <= 8 ? kU8 : kU16;
      isBitField = true;
      return true;
    }
    case 6: {
      std::vector<std::string> unions = Unions;
      unions.insert(unions.end(), LocalUnions.begin(), LocalUnions.end());
      if (unions.empty()) return false;
      const std::string& u = unions[Pick(static_cast<int>(unions.size()))];
      switch (Pick(3)) {
        case 0: text = u + ".w"; type = kU32; break;
        case 1: text = u + ".h[" + Index(2, 2) + "]"; type = kU16; break;
        default: text = u + ".b[" + Index(4, 2) + "]"; type = kU8; break;
      }
      return true;
    }
    default: {
      std::vector<const TPointer*> pointers;
      for (const TPointer& p : GlobalPointers) pointers.push_back(&p);
      for (const TPointer& p : LocalPointers) pointers.push_back(&p);
      if (pointers.empty()) return false;
      const TPointer& p = *pointers[Pick(static_cast<int>(pointers.size()))];
      // A scalar's pointer (Count 1) is dereferenced; an array's pointer is indexed within Count.
      text = p.Count == 1 ? "(*" + p.Name + ")" : p.Name + "[" + Index(p.Count, 2) + "]";
      type = p.Type;
      return true;
    }
  }
}

// Each call spends one statement of the budget; at depth 3, or once the budget is spent, only a
// store is written. Kinds whose prerequisites are missing fall back to Statement(3, ...), which
// always writes a store.
void TGenerator::Statement(int depth, const std::string& in) {
  --StatementBudget;
  const int kind = Pick(20);
  if (kind < 10 || depth >= 3 || StatementBudget <= 0) {
    std::string place;
    TIntType type{};
    bool bits = false;
    // Loops until it draws a kind that has an object. Globals always exist, so the loop ends.
    while (!LValue(place, type, bits)) {
    }
    // An index in the place is read before or after the call as the compiler likes.
    if (place.find('[') == std::string::npos && Chance(15)) {
      // Only a place without an index takes a call as its right side. An empty call text falls
      // through to the other forms.
      const TExpr call = Call(0);
      if (!call.Text.empty()) {
        Out << in << place << " = " << call.Text << ";\n";
        return;
      }
    }
    // Bit-field places draw only from the first four forms: plain stores and the compound +, -, *,
    // &, |, ^ operators.
    switch (Pick(bits ? 4 : 8)) {
      case 0:
      case 1:
      case 2: Out << in << place << " = " << Expression(0).Text << ";\n"; return;
      case 3: {
        static const char* ops[] = {"+=", "-=", "*=", "&=", "|=", "^="};
        Out << in << place << " " << ops[Pick(6)] << " " << Expression(1).Text << ";\n";
        return;
      }
      case 4: Out << in << place << (Chance(50) ? " /= " : " %= ") << Divisor(1) << ";\n"; return;
      case 5: {
        const int bitsOf = type.Size * 8;
        // The count is below the place's width in bits, for example 0 to 7 for a 1-byte place.
        Out << in << place << (Chance(50) ? " <<= " : " >>= ") << Pick(bitsOf) << ";\n";
        return;
      }
      case 6: Out << in << place << (Chance(50) ? "++" : "--") << ";\n"; return;
      default: Out << in << place << " = " << Expression(1).Text << ";\n"; return;
    }
  }
  switch (kind) {
    case 10:
    case 11:
    case 12: {
      Out << in << "if " << Condition(1) << "\n" << in << "{\n";
      Block(1 + Pick(3), depth + 1, in + "  ");
      Out << in << "}\n";
      if (Chance(50)) {
        Out << in << "else\n" << in << "{\n";
        Block(1 + Pick(3), depth + 1, in + "  ");
        Out << in << "}\n";
      }
      return;
    }
    case 13:
    case 14: {
      // Loops nest at most two deep and count with i0 and i1, which every function and main
      // declare.
      if (!F.Loops || LoopDepth >= 2) return Statement(3, in);
      const std::string counter = "i" + std::to_string(LoopDepth);
      ++LoopDepth;
      // Each loop runs bound times, 1 to 4, unless a break ends it. The while form counts down
      // with counter--, while the for and do-while forms count up from 0.
      const int bound = 1 + Pick(4);
      const int form = Pick(3);
      switch (form) {
        case 0: Out << in << "for (" << counter << " = 0; " << counter << " < " << bound << "; " << counter << "++)\n" << in << "{\n"; break;
        case 1: Out << in << counter << " = " << bound << ";\n" << in << "while (" << counter << "--)\n" << in << "{\n"; break;
        default: Out << in << counter << " = 0;\n" << in << "do\n" << in << "{\n"; break;
      }
      Block(1 + Pick(3), depth + 1, in + "  ");
      // A do-while's continue skips to its test, so the count moves before either jump.
      if (form == 2) Out << in << "  " << counter << "++;\n";
      // The break and continue tests come after the first block, so that block runs at least once.
      if (Chance(20)) Out << in << "  if " << Condition(2) << " break;\n";
      if (Chance(15)) Out << in << "  if " << Condition(2) << " continue;\n";
      Block(Pick(2), depth + 1, in + "  ");
      Out << in << "}" << (form == 2 ? " while (" + counter + " < " + std::to_string(bound) + ");" : "") << "\n";
      --LoopDepth;
      return;
    }
    case 15:
    case 16: {
      // Case values are drawn as values of the controlling type, mostly 0 to 3. A duplicate is
      // skipped, so there may be fewer cases than drawn. About one case in five falls through to
      // the next.
      if (!F.Switches) return Statement(3, in);
      const TIntType t = AnyType();
      Out << in << "switch (" << Cast(t, NonConstant(1)) << ")\n" << in << "{\n";
      std::vector<int64_t> used;
      const int cases = 1 + Pick(4);
      for (int c = 0; c < cases; ++c) {
        int64_t v = Chance(60) ? Pick(4) : Value(t);
        if (std::find(used.begin(), used.end(), v) != used.end()) continue;
        used.push_back(v);
        Out << in << "  case " << Literal(t, v).Text << ":\n";
        Block(1 + Pick(2), depth + 1, in + "    ");
        if (Chance(80)) Out << in << "    break;\n";
      }
      if (Chance(60)) {
        Out << in << "  default:\n";
        Block(1 + Pick(2), depth + 1, in + "    ");
      }
      Out << in << "}\n";
      return;
    }
    case 17: {
      if (!F.Pointers || GlobalArrays.empty()) return Statement(3, in);
      // Re-aim a local pointer at another array of its type, when there is one.
      for (const TPointer& p : LocalPointers)
        for (const TArray& a : GlobalArrays)
          if (p.Count > 1 && a.Type.Size == p.Type.Size && a.Type.Signed == p.Type.Signed && a.Count >= p.Count &&
              Chance(50)) {
            // Only an array of the same type with at least the pointer's Count qualifies, so the
            // pointer's masked indexes stay in range.
            Out << in << p.Name << " = " << a.Name << ";\n";
            return;
          }
      return Statement(3, in);
    }
    default: {
      std::vector<const TStructVar*> vars;
      for (const TStructVar& s : GlobalStructs) vars.push_back(&s);
      for (const TStructVar& s : LocalStructs) vars.push_back(&s);
      // A struct copy needs two different variables of one type; otherwise a store is written.
      if (vars.size() < 2) return Statement(3, in);
      const TStructVar& a = *vars[Pick(static_cast<int>(vars.size()))];
      const TStructVar& b = *vars[Pick(static_cast<int>(vars.size()))];
      if (&a == &b || a.TypeIndex != b.TypeIndex) return Statement(3, in);
      Out << in << a.Name << " = " << b.Name << ";\n";
      return;
    }
  }
}

void TGenerator::Block(int count, int depth, const std::string& indent) {
  for (int i = 0; i < count; ++i) Statement(depth, indent);
}

void TGenerator::Declarations() {
  // Declares two to four volatile inputs, which are read but never compared.
  for (int i = 0, n = 2 + Pick(3); i < n; ++i) {
    TScalar v{Fresh("in"), AnyType(), false};
    Out << "volatile " << TypeName(v.Type) << " " << v.Name << " = " << Constant(v.Type).Text << ";\n";
    Inputs.push_back(v);
  }
  // Each global is compared with its own size.
  for (int i = 0, n = 2 + Pick(4 + MoreGlobals); i < n; ++i) {
    TScalar v{Fresh("gv"), AnyType()};
    v.Volatile = Chance(20);
    Out << (v.Volatile ? "volatile " : "") << TypeName(v.Type) << " " << v.Name << " = " << Constant(v.Type).Text << ";\n";
    Globals.push_back(v);
    Compared.push_back({v.Name, v.Type.Size});
  }
  for (int i = 0, n = 1 + Pick(2 + MoreGlobals); i < n; ++i) {
    // 2 << Pick(ArrayShifts) gives 2 or 4 elements when ArrayShifts is 2, and up to 16 when it is
    // 4.
    TArray a{Fresh("ga"), AnyType(), 2 << Pick(ArrayShifts)};
    Out << TypeName(a.Type) << " " << a.Name << "[" << a.Count << "] = {";
    for (int k = 0; k < a.Count; ++k) Out << (k ? ", " : "") << Constant(a.Type).Text;
    Out << "};\n";
    GlobalArrays.push_back(a);
    Compared.push_back({a.Name, a.Count * a.Type.Size});
  }
  if (F.Structs) {
    for (int i = 0, n = 1 + Pick(2); i < n; ++i) {
      TStructType s{Fresh("st"), {}};
      Out << "struct " << s.Tag << "\n{\n";
      // Each struct type gets two to four members, named m0 upward.
      for (int k = 0, m = 2 + Pick(3); k < m; ++k) {
        s.Members.push_back({"m" + std::to_string(k), AnyType()});
        Out << "  " << TypeName(s.Members.back().Type) << " m" << k << ";\n";
      }
      Out << "};\n";
      StructTypes.push_back(s);
    }
    for (int i = 0, n = 1 + Pick(2); i < n; ++i) {
      TStructVar v{Fresh("gs"), Pick(static_cast<int>(StructTypes.size()))};
      Out << "struct " << StructTypes[v.TypeIndex].Tag << " " << v.Name << " = {";
      const auto& members = StructTypes[v.TypeIndex].Members;
      for (size_t k = 0; k < members.size(); ++k) Out << (k ? ", " : "") << Constant(members[k].Type).Text;
      Out << "};\n";
      GlobalStructs.push_back(v);
      Compared.push_back({v.Name, StructTypes[v.TypeIndex].Size()});
    }
  }
  if (F.BitFields && Chance(70)) {
    TBitStruct b{Fresh("bt"), Fresh("gb"), {}};
    Out << "struct " << b.Tag << "\n{\n";
    // Declares two to five fields, usually of 1 to 8 bits and otherwise of 1 to 16.
    for (int k = 0, m = 2 + Pick(4); k < m; ++k) {
      b.Members.push_back({"f" + std::to_string(k), 1 + Pick(Chance(70) ? 8 : 16)});
      // The bit-field struct itself is not compared. Its members are copied into compared u16
      // globals at the end of main.
      Out << "  unsigned int f" << k << " : " << b.Members.back().Width << ";\n";
    }
    Out << "} " << b.Name << ";\n";
    BitStructs.push_back(b);
  }
  if (F.Unions) {
    // The union type is declared whenever unions are on, since locals may use it even when no
    // global does.
    Out << "union un\n{\n  u32 w;\n  u16 h[2];\n  u8 b[4];\n};\n";
    if (Chance(60)) {
      Unions.push_back(Fresh("gu"));
      Out << "union un " << Unions.back() << ";\n";
      Compared.push_back({Unions.back(), 4});
    }
  }
  if (F.Pointers) {
    for (const TArray& a : GlobalArrays)
      if (Chance(50)) {
        GlobalPointers.push_back({Fresh("gp"), a.Type, a.Count});
        Out << TypeName(a.Type) << " *" << GlobalPointers.back().Name << " = " << a.Name << ";\n";
      }
    if (!Globals.empty() && Chance(50)) {
      const TScalar& v = Globals[Pick(static_cast<int>(Globals.size()))];
      // No pointer is made to a volatile global.
      if (v.Volatile) goto noScalarPointer;
      GlobalPointers.push_back({Fresh("gp"), v.Type, 1});
      Out << TypeName(v.Type) << " *" << GlobalPointers.back().Name << " = &" << v.Name << ";\n";
    }
  noScalarPointer:;
  }
  if (F.FunctionPointers) {
    Out << "u16 (*fnptr)(u16, u8);\n";
  }
  Out << "\n";
}

void TGenerator::Function(int height) {
  TFunction f{Fresh("fn"), AnyType(), {}, height};
  // A pointer target gets fnptr's fixed signature, u16 (u16, u8).
  if (F.FunctionPointers && height == 1 && Chance(60)) {
    f.Result = kU16;
    f.Params = {{"pa", kU16}, {"pb", kU8}};
    PointerTargets.push_back(f.Name);
  } else {
    for (int i = 0, n = Pick(4); i < n; ++i) f.Params.push_back({"p" + std::to_string(i), AnyType()});
  }
  // Parameters join the locals, so the body may read and write them.
  Locals = f.Params;
  LocalArrays.clear();
  LocalStructs.clear();
  LocalUnions.clear();
  LocalPointers.clear();
  // Calls go only to lower heights. Only height 2 may call through fnptr, and all its targets have
  // height 1.
  CallBudget = height - 1;
  MayCallPointer = height == 2 && HaveFunctionPointer;

  Out << TypeName(f.Result) << " " << f.Name << "(";
  if (f.Params.empty()) Out << "void";
  for (size_t i = 0; i < f.Params.size(); ++i) Out << (i ? ", " : "") << TypeName(f.Params[i].Type) << " " << f.Params[i].Name;
  Out << ")\n{\n";
  Out << "  u8 i0;\n  u8 i1;\n";
  for (int i = 0, n = 1 + Pick(3); i < n; ++i) {
    TScalar v{Fresh("lv"), AnyType()};
    // Initialisers may read parameters and earlier locals, because each local joins Locals only
    // after its own initialiser.
    Out << "  " << TypeName(v.Type) << " " << v.Name << " = " << Expression(2).Text << ";\n";
    Locals.push_back(v);
  }
  // Aggregates without initialisers are filled before they join the readable objects.
  std::vector<TArray> arrays;
  std::vector<TStructVar> structs;
  std::vector<std::string> unions;
  if (F.LocalAggregates && Chance(40)) {
    arrays.push_back({Fresh("la"), AnyType(), 2 << Pick(ArrayShifts)});
    Out << "  " << TypeName(arrays.back().Type) << " " << arrays.back().Name << "[" << arrays.back().Count << "];\n";
  }
  if (F.LocalAggregates && F.Structs && Chance(30)) {
    structs.push_back({Fresh("ls"), Pick(static_cast<int>(StructTypes.size()))});
    Out << "  struct " << StructTypes[structs.back().TypeIndex].Tag << " " << structs.back().Name << ";\n";
  }
  if (F.LocalAggregates && F.Unions && Chance(30)) {
    unions.push_back(Fresh("lu"));
    Out << "  union un " << unions.back() << ";\n";
  }
  if (F.Pointers && Chance(40) && !GlobalArrays.empty()) {
    const TArray& a = GlobalArrays[Pick(static_cast<int>(GlobalArrays.size()))];
    LocalPointers.push_back({Fresh("lp"), a.Type, a.Count});
    Out << "  " << TypeName(a.Type) << " *" << LocalPointers.back().Name << " = " << a.Name << ";\n";
  }
  // Every element and member is stored before the aggregates become readable, so no expression
  // reads them before they hold a value.
  for (const TArray& a : arrays)
    for (int k = 0; k < a.Count; ++k) Out << "  " << a.Name << "[" << k << "] = " << Expression(2).Text << ";\n";
  for (const TStructVar& s : structs)
    for (const TScalar& m : StructTypes[s.TypeIndex].Members)
      Out << "  " << s.Name << "." << m.Name << " = " << Expression(2).Text << ";\n";
  for (const std::string& u : unions) Out << "  " << u << ".w = " << Expression(2).Text << ";\n";
  LocalArrays = arrays;
  LocalStructs = structs;
  LocalUnions = unions;
  // Statements past the budget are plain stores, which bounds the nesting.
  StatementBudget = 7;
  Block(2 + Pick(4), 0, "  ");
  Out << "  return " << Expression(0).Text << ";\n}\n\n";
  // A function is recorded only after its body is written, so it never calls itself.
  Functions.push_back(f);
  Locals.clear();
}

void TGenerator::Main() {
  Locals.clear();
  LocalArrays.clear();
  LocalStructs.clear();
  LocalUnions.clear();
  LocalPointers.clear();
  // main may call functions of every height and, when one exists, call through fnptr.
  CallBudget = 3;
  MayCallPointer = HaveFunctionPointer;
  Out << "void done(void)\n{\n";
  // done() dumps every object recorded so far, including the bit-field results and sink that Run
  // added.
  for (const TComparedObject& c : Compared) Out << "  DUMP(" << c.Name << ", " << c.Size << ");\n";
  Out << "  FINISH();\n}\n\n";
  Out << "void main(void)\n{\n  u8 i0;\n  u8 i1;\n";
  // Bit-field members are stored from u16 constants, so each field keeps the constant's low bits
  // for its width.
  for (const TBitStruct& b : BitStructs)
    for (const TBitMember& m : b.Members) Out << "  " << b.Name << "." << m.Name << " = " << Constant(kU16).Text << ";\n";
  for (const std::string& u : Unions) Out << "  " << u << ".w = " << Constant(kU32).Text << ";\n";
  if (HaveFunctionPointer) {
    // fnptr is set before the first call through it, and is then called once.
    Out << "  fnptr = " << PointerTargets[Pick(static_cast<int>(PointerTargets.size()))] << ";\n";
    const TScalar& v = Globals[Pick(static_cast<int>(Globals.size()))];
    InArguments = true;
    Out << "  " << v.Name << " = fnptr(" << Cast(kU16, NonConstant(1)) << ", " << Cast(kU8, NonConstant(1)) << ");\n";
    InArguments = false;
  }
  StatementBudget = 10;
  Block(3 + Pick(5), 0, "  ");
  if (HaveFunctionPointer && PointerTargets.size() > 1) {
    Out << "  fnptr = " << PointerTargets[Pick(static_cast<int>(PointerTargets.size()))] << ";\n";
    Block(1 + Pick(3), 0, "  ");
  }
  // Every global is read once more, so none is unused: our linker leaves an unused global out.
  Out << "  sink = 0";
  for (const TScalar& v : Inputs) Out << " ^ " << v.Name;
  for (const TScalar& v : Globals) Out << " ^ " << v.Name;
  for (const TArray& a : GlobalArrays) Out << " ^ " << a.Name << "[0]";
  for (const TStructVar& v : GlobalStructs) Out << " ^ " << v.Name << "." << StructTypes[v.TypeIndex].Members[0].Name;
  for (const std::string& u : Unions) Out << " ^ " << u << ".w";
  for (const TPointer& p : GlobalPointers) Out << " ^ *" << p.Name;
  Out << ";\n";
  // Bit-field layout differs between the two compilers, so the members are compared by value.
  for (const TBitStruct& b : BitStructs)
    for (const TBitMember& m : b.Members) {
      const std::string name = b.Name + "_" + m.Name;
      Out << "  " << name << " = " << b.Name << "." << m.Name << ";\n";
    }
  Out << "  done();\n}\n";
}

TGeneratedProgram TGenerator::Run() {
  Out << kPrelude;
  Declarations();
  // Result globals of the bit-fields, declared up front so done() can report them.
  std::ostringstream bitResults;
  for (const TBitStruct& b : BitStructs)
    for (const TBitMember& m : b.Members) {
      bitResults << "u16 " << b.Name << "_" << m.Name << " = 0;\n";
      Compared.push_back({b.Name + "_" + m.Name, 2});
    }
  Out << bitResults.str() << "u32 sink = 0;\n\n";
  Compared.push_back({"sink", 4});
  // Leaves first, so every call goes to a function already defined: no recursion, and the
  // call depth stays within the hardware stack (main, 3 levels, the dispatcher of pointer
  // calls and the library's arithmetic routines).
  for (int i = 0, n = 1 + Pick(2 + MoreFunctions); i < n; ++i) Function(1);
  // Computed after the leaves are written, because only leaves can be pointer targets.
  HaveFunctionPointer = F.FunctionPointers && !PointerTargets.empty();
  // By default there are zero to two functions of height 2 and zero to one of height 3;
  // MoreFunctions raises each draw.
  for (int i = 0, n = Pick(3 + MoreFunctions); i < n; ++i) Function(2);
  for (int i = 0, n = Pick(2 + MoreFunctions); i < n; ++i) Function(3);
  Main();
  return {Out.str(), Compared};
}

}  // namespace

TGeneratorFeatures CiFeatures() {
  TGeneratorFeatures f;
  // An int temporary met by a 4-byte operand is widened without its sign (pending case
  // int_temporary_widened_unsigned.c).
  f.LongTypes = false;
  return f;
}

// Built once on first use; every caller gets the same string.
const std::string& ProgramPrelude() {
  static const std::string text = kPrelude;
  return text;
}

TGeneratedProgram GenerateProgram(uint64_t seed, const TGeneratorFeatures& features, const TProgramLimits& limits) {
  TGenerator g(seed, features, limits);
  return g.Run();
}

std::vector<TComparedObject> ComparedObjectsOf(const std::string& source) {
  std::vector<TComparedObject> out;
  std::regex line(R"(DUMP\(\s*(\w+)\s*,\s*(\d+)\s*\))");
  // The search starts after the prelude when the source begins with it exactly. sizeof counts the
  // terminating null, which is why 1 is subtracted.
  const size_t body = source.rfind(kPrelude, 0) == 0 ? sizeof kPrelude - 1 : 0;
  // Objects come in the order of the DUMP lines, which is the order in which done() reports them.
  for (auto it = std::sregex_iterator(source.begin() + body, source.end(), line); it != std::sregex_iterator(); ++it)
    out.push_back({(*it)[1].str(), std::stoi((*it)[2].str())});
  return out;
}

}  // namespace dedavi::difftest
