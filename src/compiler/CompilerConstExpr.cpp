// Constant expressions, folded while they are read: what declarations need of expressions
// (dimensions, bit-field widths, enumerator values, fixed addresses, initial values).
// Operands that are not constants give a non-constant result of their type and no code;
// the full expression parser takes over these places.

#include <cmath>
#include <iterator>

#include "compiler/DedavICompiler.h"
#include "compiler/ObjectKinds.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

// Binary operators by level, lowest precedence first.
const std::vector<std::vector<std::string>>& BinaryLevels() {
  // Each inner list is one precedence level. ConstBinary(0) starts at "||" and each level recurses
  // into the next, so "*", "/" and "%" bind tightest, and the level past the end hands over to
  // casts. Within a level operators associate to the left: 8 - 3 - 1 folds as (8 - 3) - 1 = 4.
  static const std::vector<std::vector<std::string>> levels = {
      {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"<<", ">>"}, {"+", "-"},
      {"*", "/", "%"}};
  return levels;
}


}  // namespace

// True only when the item has a value that is a string-literal token still in literal storage; an
// item with a null value gives false.
bool TDedavICompiler::IsStringValue(const TInitofObject& item) {
  return item.Value && item.Value->BaseType == btStringLiteral && item.Value->Storage == skLiteral;
}

// Float constants are not interned: each call makes a new object, unlike the integral ones in
// ValueConstant.
TIntermObj* TDedavICompiler::FloatConstant(double value) {
  TIntermObj* constant = NewObject();
  MakeLiteralConstant(*constant, tcFloat);
  constant->SetFloatValue(value);
  // The integer Value goes alongside the float: truncated toward zero and clamped to about ±9.2e18
  // so it fits int64_t, with 0 for NaN or infinity. For example, 3.7 gives 3 and -2.5 gives -2.
  constant->Value = static_cast<int64_t>(std::trunc(std::isfinite(value) ? std::fmax(std::fmin(value, 9.2e18), -9.2e18) : 0));
  constant->Ident = std::to_string(value);
  return constant;
}

// Integral constants are interned by (type code, value) in ElementConstants, so folding 2 + 3
// twice returns one object. When isFloat is set, the float path takes over and code and value go
// unread; otherwise floatValue goes unread.
TIntermObj* TDedavICompiler::ValueConstant(int32_t code, int64_t value, double floatValue, bool isFloat) {
  if (isFloat) return FloatConstant(floatValue);
  auto key = std::make_pair(code, value);
  if (auto it = ElementConstants.find(key); it != ElementConstants.end()) return it->second;
  TIntermObj* constant = NewObject();
  MakeLiteralConstant(*constant, code);
  // A pointer-typed literal takes the family's data pointer size.
  if (code == tcPointer) {  // an integer used as an address
    constant->Size = DataPointerSize(Family());
  }
  constant->SetValue(value);
  constant->Ident = std::to_string(value);
  ElementConstants.emplace(key, constant);
  return constant;
}

// The result of a fold that cannot be done at compile time: an unwritable temporary in RAM named
// "?expr". It carries like's type, or signed int when like is null, so callers still see the
// expression's type but get no value.
TIntermObj* TDedavICompiler::NonConstant(TIntermObj* like) {
  TIntermObj* result = NewObject();
  if (like) {
    Layout.CodeOf(like);
    result->CopyType(*like);
  } else {
    result->BaseType = btInt;
    result->Signedness = sgSigned;
  }
  result->Storage = skRam;
  result->Writable = false;
  result->Role = roTemporary;
  result->Ident = "?expr";
  return result;
}

// Address constants are interned by (target, offset) through a linear search of Addresses. Each
// one is a literal pointer node whose TypeLink and Owner are the target and whose assembler name
// is the target's name at that offset.
TIntermObj* TDedavICompiler::AddressConstant(TIntermObj* target, int32_t offset) {
  for (const auto& [t, o, constant] : Addresses)
    if (t == target && o == offset) return constant;
  TIntermObj* constant = NewObject();
  constant->NodeKind = nkPointer;
  constant->TypeLink = target;
  constant->Owner = target;
  constant->Storage = skLiteral;
  constant->Writable = false;
  constant->AsmName = target->OffsetName(offset);
  constant->Ident = "&" + target->Ident + (offset ? "+" + std::to_string(offset) : std::string());
  Addresses.emplace_back(target, offset, constant);
  // A constant scalar of this unit whose address is taken has to exist in program memory.
  if (target->Storage == skReadOnly && !target->IsFunction && !IsAggregateCode(Layout.CodeOf(target))) {
    // RootOf gives the outermost object that holds the target, and that root is what goes into
    // program memory, unless it is declared extern.
    int32_t rootOffset = 0;
    TIntermObj* root = RootOf(target, rootOffset);
    if (root->StorageClass != scExtern) AddProgramMemoryTable(root);
  }
  return constant;
}

// Arrays stand for the address of their first element, functions for their address.
TIntermObj* TDedavICompiler::Decay(TIntermObj* value) {
  // Null and literals pass through unchanged. An address constant is itself literal, so it is
  // never wrapped twice.
  if (!value || value->Storage == skLiteral) return value;
  const int32_t code = Layout.CodeOf(value);
  if (code == tcArray || code == tcFunction) return AddressConstant(value, 0);
  return value;
}

// The top of the constant grammar is a conditional without the comma operator; only a
// parenthesised primary accepts commas.
TIntermObj* TDedavICompiler::ParseConstantExpression() { return ConstConditional(); }

// conditional = logical-or ("?" conditional ":" conditional)?
TIntermObj* TDedavICompiler::ConstConditional() {
  TIntermObj* condition = ConstBinary(0);
  if (!Is("?")) return condition;
  Parser.Advance();
  TIntermObj* yes = ConstConditional();
  if (!Is(":")) {
    Messages.ReportError(0, Parser.Current.Position, ":", Parser.Current.Text);
    return nullptr;
  }
  Parser.Advance();
  // Both branches are always parsed, so their tokens are consumed whatever the condition turns out
  // to be.
  TIntermObj* no = ConstConditional();
  if (!condition || !yes || !no) return nullptr;
  // A condition that is not a literal, or that is an address such as &x, cannot choose at compile
  // time. The result then takes the true branch's type and has no value. By contrast, 1 ? 4 : 5
  // returns the object for 4.
  if (!condition->IsConstant() || condition->Storage != skLiteral || IsAddressConstant(condition)) return NonConstant(yes);
  // A float condition compares its float value with 0, so 0.5 ? a : b picks a even though the
  // integer Value of 0.5 is 0.
  const bool truth = IsFloatCode(Layout.CodeOf(condition)) ? condition->FloatValue() != 0 : condition->Value != 0;
  return truth ? yes : no;
}

// binary = binary(level + 1) (operator-of-level binary(level + 1))*
TIntermObj* TDedavICompiler::ConstBinary(int level) {
  const auto& levels = BinaryLevels();
  // Past the last level, the operand is a cast expression.
  if (level >= static_cast<int>(levels.size())) return ConstCast();
  TIntermObj* left = ConstBinary(level + 1);
  for (;;) {
    const auto& ops = levels[static_cast<size_t>(level)];
    // Only symbol tokens can be operators here; any other token ends this level and, in turn,
    // every level below it.
    if (Parser.Current.TokenKind != tkSymbol) return left;
    std::string op;
    // The whole token is compared with this level's operators. A token that belongs to another
    // level leaves op empty and returns to the caller, which checks its own level.
    for (const std::string& o : ops)
      if (Parser.Current.Text == o) op = o;
    if (op.empty()) return left;
    const int64_t position = Parser.Current.Position;
    Parser.Advance();
    TIntermObj* right = ConstBinary(level + 1);
    // Fold passes a null operand on as null, so the later operators of a chain still read their
    // operands but the result stays null.
    left = Fold(op, left, right, position);
  }
}

TIntermObj* TDedavICompiler::Fold(const std::string& op, TIntermObj* a, TIntermObj* b, int64_t position) {
  // Arrays and functions decay first, so "arr + 1" is handled as address arithmetic.
  a = Decay(a);
  b = Decay(b);
  if (!a || !b) return nullptr;
  // Address arithmetic: the same symbol at another offset.
  auto stride = [&](TIntermObj* address) {
    TIntermObj* target = address->TypeLink;
    TIntermObj* node = TTypeLayout::TypeNode(target);
    const int32_t size = node && node->IsArray ? Layout.SizeOf(node->TypeLink) : Layout.SizeOf(target);
    return size > 0 ? size : 1;
  };
  const bool aAddress = IsAddressConstant(a), bAddress = IsAddressConstant(b);
  if (aAddress || bAddress) {
    TIntermObj* address = aAddress ? a : b;
    TIntermObj* other = aAddress ? b : a;
    const bool otherInteger = other->Storage == skLiteral && IsIntegralCode(Layout.CodeOf(other)) && !IsAddressConstant(other);
    // Only address + integer, integer + address and address - integer stay addresses; integer -
    // address falls through to a non-constant.
    if (otherInteger && (op == "+" || (op == "-" && aAddress))) {
      const int64_t delta = other->Value * stride(address) * (op == "-" ? -1 : 1);
      // The new offset is the old one plus the integer times the stride, negated for "-". For
      // example, with stride 2, (p + 5) - 2 ends at offset 6.
      return AddressConstant(address->TypeLink, static_cast<int32_t>(AddressOffset(address) + delta));
    }
    if (aAddress && bAddress && op == "-") {
      int32_t offsetA = AddressOffset(a), offsetB = AddressOffset(b);
      // Two addresses subtract to an element count only when both lie in the same root object:
      // offsets 8 and 2 with stride 2 give 3. Every other address operation gives a non-constant
      // of the address's type.
      if (RootOf(a->TypeLink, offsetA) == RootOf(b->TypeLink, offsetB))
        return Literals.ConstantOfValue((offsetA - offsetB) / stride(a));
    }
    return NonConstant(address);
  }
  const int32_t codeA = Layout.CodeOf(a), codeB = Layout.CodeOf(b);
  // A non-literal or non-arithmetic operand makes the result a non-constant typed like the larger
  // operand, or like a when the sizes are equal.
  if (a->Storage != skLiteral || b->Storage != skLiteral || !IsArithmeticCode(codeA) || !IsArithmeticCode(codeB))
    return NonConstant(Layout.SizeOf(a) >= Layout.SizeOf(b) ? a : b);
  const bool comparison = op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=";
  const bool logical = op == "&&" || op == "||";
  // If either side is float, both are taken as doubles, with the integer side converted.
  if (IsFloatCode(codeA) || IsFloatCode(codeB)) {
    const double x = IsFloatCode(codeA) ? a->FloatValue() : static_cast<double>(a->Value);
    const double y = IsFloatCode(codeB) ? b->FloatValue() : static_cast<double>(b->Value);
    // Remainder, bitwise and shift operators do not apply to floats. After the report, a 0
    // constant lets the surrounding fold carry on.
    if (op == "%" || op == "^" || op == "|" || op == "&" || op == "<<" || op == ">>") {
      Messages.ReportError(17, position);
      return Literals.ConstantOfValue(0);
    }
    // Comparisons, && and || give an unsigned char 0 or 1, shared through ValueConstant.
    if (comparison || logical) {
      const bool r = op == "==" ? x == y : op == "!=" ? x != y : op == "<" ? x < y : op == ">" ? x > y
                     : op == "<=" ? x <= y : op == ">=" ? x >= y : op == "&&" ? (x != 0 && y != 0) : (x != 0 || y != 0);
      return ValueConstant(tcUChar, r ? 1 : 0, 0, false);
    }
    // Float division by zero is reported and ends the fold with null.
    if (op == "/" && y == 0) {
      Messages.ReportError(46, position);
      return nullptr;
    }
    // Only *, /, + and - are left at this point, so the last arm is subtraction.
    return FloatConstant(op == "*" ? x * y : op == "/" ? x / y : op == "+" ? x + y : x - y);
  }
  const int64_t x = a->Value, y = b->Value;
  // && and || are decided here on the full 64-bit values; every other integer operator goes to
  // FoldIntegers.
  if (logical) return ValueConstant(tcUChar, op == "&&" ? (x != 0 && y != 0) : (x != 0 || y != 0), 0, false);
  if ((op == "/" || op == "%") && y == 0) {
    Messages.ReportError(46, position);
    return nullptr;
  }
  // An operator's position in this table is the code passed to FoldIntegers, so "*" is 0 and "!="
  // is 15, and the order has to agree with FoldIntegers.
  static const char* const kOps[] = {"*", "/", "%", "+", "-", "^", "|", "&", "<<", ">>",
                                     "<", ">", ">=", "<=", "==", "!="};
  for (int code = 0; code < static_cast<int>(std::size(kOps)); ++code)
    if (op == kOps[code]) return FoldIntegers(code, a, b);
  return NonConstant(a);
}

// Type specifier and qualifier keywords, and identifiers naming a typedef, start a type name;
// storage-class keywords such as static do not.
bool TDedavICompiler::StartsTypeName() const {
  const TToken& t = Parser.Current;
  if (t.TokenKind == tkKeyword) return t.Text != "sizeof" && (t.Text == "const" || t.Text == "volatile" ||
                                                               t.Text == "void" || t.Text == "char" || t.Text == "short" ||
                                                               t.Text == "int" || t.Text == "long" || t.Text == "float" ||
                                                               t.Text == "double" || t.Text == "signed" ||
                                                               t.Text == "unsigned" || t.Text == "struct" ||
                                                               t.Text == "union" || t.Text == "enum");
  return t.TokenKind == tkIdentifier && Tables.FindTypedef(t.Text);
}

// type-name = specifier-qualifier-list abstract-declarator
TIntermObj* TDedavICompiler::ParseTypeName() {
  // The specifiers are gathered into a group and completed before the declarator is read; the
  // declarator's object carries the resulting type.
  TIntermObjList group;
  ParseDeclarationSpecifiers(group, TSpecifierUse::TypeName);
  group.CompleteSpecifiers();
  TDeclarator d = ParseDeclarator(group, true);
  return d.Object;
}

// cast = "(" type-name ")" cast | unary
TIntermObj* TDedavICompiler::ConstCast() {
  // A "(" followed by a type name is a cast. Any other "(" is left for ConstUnary, whose
  // ConstPrimary reads a parenthesised expression.
  if (!Is("(")) return ConstUnary();
  // Look past the "(" without consuming it: a type name starts a cast.
  const TToken& next = Parser.Next;
  // This is the same test as StartsTypeName, applied to the token after the "(".
  const bool typeName = (next.TokenKind == tkKeyword && next.Text != "sizeof" &&
                         (next.Text == "const" || next.Text == "volatile" || next.Text == "void" || next.Text == "char" ||
                          next.Text == "short" || next.Text == "int" || next.Text == "long" || next.Text == "float" ||
                          next.Text == "double" || next.Text == "signed" || next.Text == "unsigned" ||
                          next.Text == "struct" || next.Text == "union" || next.Text == "enum")) ||
                        (next.TokenKind == tkIdentifier && Tables.FindTypedef(next.Text));
  if (!typeName) return ConstUnary();
  Parser.Advance();
  TIntermObj* type = ParseTypeName();
  if (!Is(")")) {
    Messages.ReportError(0, Parser.Current.Position, ")", Parser.Current.Text);
    return nullptr;
  }
  Parser.Advance();
  // The operand of a cast is read between EnterNesting and LeaveNesting, as in ConstUnary; a
  // refusal gives null and reads nothing more.
  if (!EnterNesting()) return nullptr;
  TIntermObj* value = Decay(ConstCast());
  LeaveNesting();
  if (!value) return nullptr;
  const int32_t target = Layout.CodeOf(type);
  // Codes above tcPointer, arrays and functions cannot be cast targets.
  if (target > tcPointer || target == tcArray || target == tcFunction) {
    Messages.ReportError(7, Parser.Prev.Position);
    return nullptr;
  }
  // A string cast to a pointer is its string object, in program memory when it points to const.
  if (target == tcPointer && value->BaseType == btStringLiteral && value->Storage == skLiteral)
    value = AddressConstant(MakeStringObject(value, Layout.PointeeIsConst(PointeeOf(type))), 0);
  // A non-literal operand still gives a non-constant of the cast type, so (long)x is typed long.
  if (value->Storage != skLiteral) return NonConstant(type);
  const int32_t source = Layout.CodeOf(value);
  if (target == tcPointer) {
    // An address keeps its target and offset but points to the new pointee. When RetypedAddress
    // gives nothing, the old address is returned.
    if (IsAddressConstant(value)) {
      TIntermObj* address = RetypedAddress(value, PointeeOf(type));
      return address ? address : value;
    }
    if (!IsIntegralCode(source)) return NonConstant(type);
    // An integer cast to a pointer becomes a pointer literal of the pointer's size, keeping the
    // number's text as its name.
    return PointerLiteral(PointeeOf(type), Layout.SizeOf(type), value->Value, value->Ident);
  }
  // An address cast to a non-pointer type has no compile-time number.
  if (IsAddressConstant(value)) return NonConstant(type);
  if (IsFloatCode(target)) return FloatConstant(IsFloatCode(source) ? value->FloatValue() : double(value->Value));
  // Float to integer truncates toward zero before TruncatedToCode fits the value to the target
  // code: (int)2.9 starts from 2.
  const int64_t integer = IsFloatCode(source) ? static_cast<int64_t>(std::trunc(value->FloatValue())) : value->Value;
  return ValueConstant(target, TruncatedToCode(integer, target), 0, false);
}

// unary = ("-" | "+" | "~" | "!") cast | "&" designator | "sizeof" (unary | "(" type-name ")") | postfix
TIntermObj* TDedavICompiler::ConstUnary() {
  // Every unary operand is read inside EnterNesting and LeaveNesting. On refusal nothing is read
  // and the result is null.
  if (!EnterNesting()) return nullptr;
  TIntermObj* value = ConstUnaryOperand();
  LeaveNesting();
  return value;
}

TIntermObj* TDedavICompiler::ConstUnaryOperand() {
  const int64_t position = Parser.Current.Position;
  if (Is("sizeof")) {
    Parser.Advance();
    int32_t size = 0;
    // After sizeof, a "(" followed by any keyword except sizeof or return, or by a typedef name,
    // opens a type name. Anything else is a unary expression, parenthesised or not.
    if (Is("(") && [&] {
          const TToken& n = Parser.Next;
          return (n.TokenKind == tkKeyword && n.Text != "sizeof" && n.Text != "return") ||
                 (n.TokenKind == tkIdentifier && Tables.FindTypedef(n.Text));
        }()) {
      Parser.Advance();
      size = Layout.SizeOf(ParseTypeName());
      if (!Is(")")) {
        Messages.ReportError(0, Parser.Current.Position, ")", Parser.Current.Text);
        return nullptr;
      }
      Parser.Advance();
    } else {
      TIntermObj* operand = ConstUnary();
      if (!operand) return nullptr;
      size = Layout.SizeOf(operand);
    }
    // Only the operand's size is kept; the operand's value is dropped.
    return Literals.ConstantOfValue(size);
  }
  if (Is("&")) {
    Parser.Advance();
    // Only a plain identifier may follow "&" here.
    if (Parser.Current.TokenKind != tkIdentifier) {
      Messages.ReportError(16, Parser.Current.Position, Parser.Current.Text);
      return nullptr;
    }
    TIntermObj* target = LookupIdentifier(Parser.Current.Text, Parser.Current.Position);
    Parser.Advance();
    if (!target) return nullptr;
    // A literal has no address, so taking one is reported.
    if (target->Storage == skLiteral) {
      Messages.ReportError(4, position, "operator & not applicable: ", target->Ident);
      return nullptr;
    }
    // Element and member designators add to the offset.
    int32_t offset = 0;
    TIntermObj* type = target;
    for (;;) {
      if (Is("[")) {
        Parser.Advance();
        TIntermObj* index = ConstConditional();
        if (!Is("]")) {
          Messages.ReportError(0, Parser.Current.Position, "]", Parser.Current.Text);
          return nullptr;
        }
        Parser.Advance();
        TIntermObj* node = TTypeLayout::TypeNode(type);
        // A non-literal index, or an indexed type that is neither an array nor a pointer, returns
        // a non-constant at once.
        if (!index || index->Storage != skLiteral || !node || (!node->IsArray && node->NodeKind != nkPointer))
          return NonConstant(nullptr);
        type = node->TypeLink;
        // Each index adds index times element size. With char a[3][4], &a[2][1] adds 2×4 and then
        // 1×1, giving offset 9.
        offset += static_cast<int32_t>(index->Value) * Layout.SizeOf(type);
      } else if (Is(".") && Parser.Next.TokenKind == tkIdentifier) {
        TIntermObj* tag = TTypeLayout::TagOf(TTypeLayout::TypeNode(type));
        const std::string name = Parser.Next.Text;
        Parser.Advance();
        Parser.Advance();
        TIntermObj* found = nullptr;
        int32_t memberOffset = 0;
        // Sizes are added only for the members of a struct that come before the named member; in a
        // union, every member stays at offset 0.
        if (tag)
          for (TIntermObj* m : tag->Members) {
            if (SameText(m->Ident, name)) {
              found = m;
              break;
            }
            if (tag->BaseType == btStruct) memberOffset += Layout.SizeOf(m);
          }
        if (!found) {
          Messages.ReportError(11, Parser.Prev.Position, "nonexistent field", name);
          return nullptr;
        }
        offset += memberOffset;
        type = found;
      } else {
        break;
      }
    }
    // A member or an element designated inside the object: its address points to its own type.
    if (type != target) return AddressConstant(AliasOf(target, offset, type), 0);
    return AddressConstant(target, offset);
  }
  if (Is("-") || Is("+") || Is("~") || Is("!")) {
    const std::string op = Parser.Current.Text;
    Parser.Advance();
    // The operand is a cast expression and arrays decay, so -arr gives a non-constant.
    TIntermObj* operand = Decay(ConstCast());
    if (!operand) return nullptr;
    // Unary + returns the operand object itself, even when it is not constant.
    if (op == "+") return operand;
    const int32_t code = Layout.CodeOf(operand);
    if (operand->Storage != skLiteral || !IsArithmeticCode(code) || IsAddressConstant(operand))
      return NonConstant(op == "!" ? nullptr : operand);
    const bool isFloat = IsFloatCode(code);
    // Integer negation goes through FoldedConstant with the operand's code.
    if (op == "-") return isFloat ? FloatConstant(-operand->FloatValue()) : FoldedConstant(-operand->Value, code);
    if (op == "!")
      return ValueConstant(tcUChar, (isFloat ? operand->FloatValue() == 0 : operand->Value == 0) ? 1 : 0, 0, false);
    if (isFloat) {
      Messages.ReportError(17, position, "~", operand->Ident);
      return nullptr;
    }
    return FoldedConstant(~operand->Value, code);
  }
  return ConstPostfix();
}

// postfix = primary ("[" expression "]" | "(" arguments ")" | "." identifier | "->" identifier | "++" | "--")*
TIntermObj* TDedavICompiler::ConstPostfix() {
  TIntermObj* value = ConstPrimary();
  // Subscripts, calls, member access and ++ or -- are stepped over, not evaluated. Once any of
  // them appears, the value becomes a non-constant int.
  while (Is("[") || Is("(") || Is(".") || Is("->") || Is("++") || Is("--")) {
    if (Is("[")) {
      SkipBalanced("[", "]");
    } else if (Is("(")) {
      SkipBalanced("(", ")");
    } else if (Is(".") || Is("->")) {
      Parser.Advance();
      if (Parser.Current.TokenKind == tkIdentifier) Parser.Advance();
    } else {
      Parser.Advance();
    }
    value = NonConstant(nullptr);
  }
  return value;
}

// primary = identifier | constant | string-literal+ | "(" expression ")"
// A literal token's constant (none for a malformed one), read and passed; false, and nothing read,
// when the current token is not a literal.
bool TDedavICompiler::ReadLiteral(TIntermObj*& value) {
  // Integer tokens in every base go to IntegerConstant, and a string is read through the parser
  // itself rather than as a single token.
  const TToken& t = Parser.Current;
  switch (t.TokenKind) {
    case tkNumber:
    case tkHex:
    case tkOctal:
    case tkBinary: value = Literals.IntegerConstant(t); break;
    case tkFloat: value = Literals.FloatConstant(t); break;
    case tkChar: value = Literals.CharConstant(t); break;
    case tkString: value = Literals.StringConstant(Parser); break;
    default: return false;
  }
  // The token is passed even when its constant is null, so a malformed literal does not stall the
  // parse.
  Parser.Advance();
  return true;
}

TIntermObj* TDedavICompiler::ConstPrimary() {
  const TToken& t = Parser.Current;
  TIntermObj* value = nullptr;
  if (ReadLiteral(value)) return value;
  switch (t.TokenKind) {
    case tkIdentifier: {
      const std::string name = t.Text;
      // The token is passed after the lookup whether or not the lookup finds anything.
      value = LookupIdentifier(name, t.Position);
      Parser.Advance();
      if (!value) {
        const std::string lower = LowerCase(name);
        // An undeclared clock_khz or clock_mhz followed by an empty argument list folds to the
        // clock. If that list is wrong, ReadBuiltInArguments has already reported it and the
        // result is a non-constant.
        if ((lower == "clock_khz" || lower == "clock_mhz") && ReadBuiltInArguments({})) return ClockConstant(lower);
        return NonConstant(nullptr);  // a call of an undeclared function
      }
      const int32_t code = Layout.CodeOf(value);
      // A const scalar stands for its value.
      if (value->Storage == skReadOnly && IsArithmeticCode(code) && value->InitList.empty())
        return IsFloatCode(code) ? FloatConstant(value->FloatValue()) : ValueConstant(code, value->Value, 0, false);
      // Any other identifier comes back as the object itself, and Fold later treats it as a
      // non-constant or, through Decay, as an address.
      return value;
    }
    default: break;
  }
  if (Is("(")) {
    Parser.Advance();
    value = ConstConditional();
    while (Is(",")) {  // a comma expression keeps its last value
      Parser.Advance();
      value = ConstConditional();
    }
    if (!Is(")")) {
      Messages.ReportError(0, Parser.Current.Position, ")", Parser.Current.Text);
      return nullptr;
    }
    Parser.Advance();
    return value;
  }
  // Any other token cannot start an operand.
  Messages.ReportError(15, t.Position);
  return nullptr;
}

}  // namespace dedavi
