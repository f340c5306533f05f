// Expressions: temporaries and value helpers, the comma and assignment levels, casts, unary
// operators, postfix operators and primaries. Every operation is emitted as one instruction whose
// result is a fresh temporary; values read through pointers and bit-fields are loaded when an
// operation needs them (Rvalue), so that the same object can still be the target of a store.

#include <cmath>

#include "compiler/DedavICompiler.h"
#include "compiler/ObjectKinds.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

// ParseAssignmentCond compares the current symbol against these texts exactly. It maps each one
// except "=" to the binary operator of the same name.
const char* const kAssignmentOperators[] = {"=", "*=", "/=", "%=", "+=", "-=", ">>=", "<<=", "&=", "^=", "|="};

}  // namespace

// Called before a new expression context. Temporary numbering restarts at zero, the cast flag is
// cleared, the narrowing destination stack is emptied, and the frame lists are reset to one empty
// list.
void TDedavICompiler::ResetExpressions() {
  TempCounter = 0;
  InCast = false;
  Destinations.clear();
  FrameLists.assign(1, TOptimiztionLst());
}

// --- temporaries and value helpers

void TDedavICompiler::NameTemp(TIntermObj* temp) {
  // A temporary that already has a name keeps it, so calling NameTemp again takes no counter
  // value. Within one reset, temporaries are numbered 0, 1, 2 in the order they are named.
  if (!temp->AsmName.empty()) return;
  temp->AsmName = TempAsmName(TempCounter);
  temp->Ident = TempIdent(TempCounter);
  ++TempCounter;
}

TIntermObj* TDedavICompiler::NewTemp(TIntermObj* type) {
  TIntermObj* temp = NewObject();
  if (type) {
    // Computing the code and size first fills them in on the type node, so the copy below carries
    // them.
    Layout.CodeOf(type);
    Layout.SizeOf(type);
    temp->CopyType(*type);
    // A bit-field's value is an ordinary unsigned integer once read.
    if (type->BaseType == btBitField || type->BaseType == btBitGroup) {
      // A group read as two bytes (tcUInt) gives unsigned int; any other gives unsigned char.
      const int32_t code = Layout.CodeOf(type) == tcUInt ? tcUInt : tcUChar;
      MakeLiteralConstant(*temp, code);
    }
  }
  temp->Value = 0;
  temp->ValueBytes = {};
  temp->Storage = skRam;
  temp->Writable = true;
  temp->SpecByte4 = temp->SpecByte5 = 0;
  // The temporary drops the volatile qualifier even when the type it copies has it.
  temp->Qualifier &= static_cast<uint8_t>(~qlVolatile);
  temp->StorageClass = scNone;
  temp->Role = roTemporary;
  NameTemp(temp);
  return temp;
}

TIntermObj* TDedavICompiler::NewTempOfCode(int32_t code) {
  TIntermObj* temp = NewObject();
  MakeLiteralConstant(*temp, code);
  temp->Storage = skRam;
  temp->Writable = true;
  temp->Role = roTemporary;
  NameTemp(temp);
  return temp;
}

// A pointer type node to `type`.
TIntermObj* TDedavICompiler::PointerTo(TIntermObj* type) {
  // Code and size are computed at once, so the new node can be used as a type straight away, for
  // example by NewTemp.
  TIntermObj* node = NewObject();
  node->NodeKind = nkPointer;
  node->TypeLink = type;
  Layout.CodeOf(node);
  Layout.SizeOf(node);
  return node;
}

// What a pointer value points to. The address of an array (what an array decays to) steps
// through its elements.
TIntermObj* TDedavICompiler::PointeeOf(TIntermObj* pointer) {
  if (!pointer) return nullptr;
  // An address constant keeps its object in TypeLink. When that object is an array, the element
  // type is returned, so the address of an array steps by element and not by whole array.
  if (IsAddressConstant(pointer)) {
    TIntermObj* target = pointer->TypeLink;
    TIntermObj* node = TTypeLayout::TypeNode(target);
    if (node && node->IsArray && node != target) return node->TypeLink;
    if (node && node->IsArray) return node->TypeLink;
    return target;
  }
  TIntermObj* node = TTypeLayout::TypeNode(pointer);
  if (node && node->TypeLink) return node->TypeLink;
  // A pointer made from an integer constant (see CastTo) has no pointee in its type node; its
  // pointee is kept in this map instead. The result is null when neither source has one.
  auto literal = PointerLiteralPointees.find(pointer);
  return literal == PointerLiteralPointees.end() ? nullptr : literal->second;
}

// An object of `type` at byte offset of root: a member, an element.
TIntermObj* TDedavICompiler::AliasOf(TIntermObj* root, int32_t offset, TIntermObj* type) {
  TIntermObj* alias = NewObject();
  Layout.CodeOf(type);
  Layout.SizeOf(type);
  alias->CopyType(*type);
  // For a bit-field, Value packs position * 100 + width. It is copied so that ReadBitField and
  // StoreBitField can find the field in its group.
  if (type->BaseType == btBitField) alias->Value = type->Value;
  alias->AsmName = root->OffsetName(offset);
  // For example, root "s" at offset 2 gives the identifier "s+2", and offset 0 keeps "s".
  alias->Ident = root->Ident + (offset ? "+" + std::to_string(offset) : std::string());
  alias->Storage = root->Storage;
  // The alias is writable only if both the root and the member type are. Volatility of the root is
  // passed down to its parts.
  alias->Writable = root->Writable && alias->Writable;
  alias->Qualifier |= root->Qualifier & qlVolatile;
  alias->Role = root->Role;
  // Owner links back to the root, so that AddressOf can mark the whole local when a member's
  // address is taken.
  alias->Owner = root;
  alias->Indirect = root->Indirect;
  // Part of a local whose address is taken: written behind the optimizer's back like the whole.
  if ((root->Role == roLocal || root->Role == roParameter) && root->EffectiveWidth == 10000001)
    alias->EffectiveWidth = 10000001;
  return alias;
}

std::string TDedavICompiler::Name(const TIntermObj* value) const {
  if (!value) return std::string();
  return value->Ident.empty() ? value->OperandText() : value->Ident;
}

bool TDedavICompiler::IsLvalue(const TIntermObj* v) const {
  if (!v) return false;
  // Anything reached through a pointer counts as an lvalue. Literals, temporaries, function
  // results and functions do not.
  if (v->Indirect) return true;
  if (v->Storage == skLiteral || v->Role == roTemporary || v->Role == roResult) return false;
  return !v->IsFunction && v->TypeCode != tcFunction;
}

// Drops the instructions emitted since mark (sizeof operands, short-circuited operands).
void TDedavICompiler::Discard(int32_t mark) {
  while (Mir().Count() > mark) Mir().Delete(Mir().Count() - 1);
}

bool TDedavICompiler::Expect(const char* text) {
  if (Is(text)) {
    Parser.Advance();
    return true;
  }
  // On a mismatch the token is not consumed, so the caller goes on from the same position after
  // error 0.
  Messages.ReportError(0, Parser.Current.Position, text, Parser.Current.Text);
  return false;
}

// The value of an object as an operand: a value read through a pointer is loaded into a
// temporary, a bit-field is extracted from its group.
TIntermObj* TDedavICompiler::Rvalue(TIntermObj* value) {
  if (!value) return value;
  const int32_t code = Layout.CodeOf(value);
  // Aggregates and functions are used by address, so they are returned unloaded.
  if (code == tcArray || code == tcStruct || code == tcUnion || code == tcFunction) return value;
  if (IsBitField(value)) return ReadBitField(value);
  if (value->Indirect && value->Storage != skLiteral) {
    TIntermObj* temp = NewTemp(value);
    const int32_t first = Mir().Count();
    // When the value being loaded will be stored into a narrower integral destination, the
    // temporary records that destination's size as its effective width. For example, loading for a
    // store into a one-byte object gives EffectiveWidth 1.
    if (TIntermObj* dest = NarrowingDestination();
        dest && IsIntegralCode(Layout.CodeOf(temp)) && IsIntegralCode(Layout.CodeOf(dest)))
      temp->EffectiveWidth = Layout.SizeOf(dest);
    Mir().Deref(temp, value);
    AddFrame(16, first, Mir().Count());
    return temp;
  }
  return value;
}

// The value of a bit-field: its group's byte (or two bytes) shifted down and masked, so that
// arithmetic, comparisons and wider fields see the field alone.
TIntermObj* TDedavICompiler::ReadBitField(TIntermObj* field) {
  // For example, Value 1003 means bit 10 and width 3. Positions of 8 and up lie in the group's
  // second byte; MemberAccess already moved the offset by one for those, so here the position
  // becomes 2 within that byte.
  int64_t position = field->Value / 100;
  const int64_t width = field->Value % 100;
  if (position >= 8) position -= 8;
  const int32_t code = Layout.CodeOf(field) == tcUInt ? tcUInt : tcUChar;
  // A width of 3 gives mask 7. Widths of 16 or more use the full 0xFFFF.
  const int64_t fieldMask = width >= 16 ? 0xFFFF : (int64_t{1} << width) - 1;
  TIntermObj* group = BitFieldUnit(field, code);
  TIntermObj* bits = group;
  // A group reached through a pointer is first loaded into a temporary, so the shift and the mask
  // work on a plain value.
  if (group->Indirect) {
    bits = NewTempOfCode(code);
    Mir().Deref(bits, group);
  }
  if (position) {
    TIntermObj* shifted = NewTempOfCode(code);
    Mir().Shr(shifted, bits, ValueConstant(tcUChar, position, 0, false));
    Mir().Last()->TypeClass = code;
    bits = shifted;
  }
  // Only signed fields narrower than 16 bits are sign-extended. A 16-bit signed field is simply
  // masked into an int temporary.
  const bool isSigned = field->Signedness == sgSigned && width > 0;
  TIntermObj* result = NewTempOfCode(isSigned && width >= 16 ? tcInt : code);
  Mir().And(result, bits, ValueConstant(code, fieldMask, 0, false));
  Mir().Last()->TypeClass = code;
  if (!isSigned || width >= 16) return result;
  // A signed field: (bits ^ sign) - sign carries the top bit into the rest.
  const int32_t signedCode = SignedBitFieldCode(field);
  // For example, width 3 gives sign 4. Raw bits 6 (binary 110) become 6 ^ 4 = 2, then 2 - 4 = -2.
  // Raw bits 3 become 7 - 4 = 3.
  const int64_t sign = int64_t{1} << (width - 1);
  TIntermObj* flipped = NewTempOfCode(code);
  Mir().Xor(flipped, result, ValueConstant(code, sign, 0, false));
  Mir().Last()->TypeClass = code;
  TIntermObj* extended = NewTempOfCode(signedCode);
  Mir().Sub(extended, flipped, ValueConstant(signedCode, sign, 0, false));
  Mir().Last()->TypeClass = signedCode;
  return extended;
}

// What a signed bit-field reads as: signed char when it is accessed as one byte, else int.
int32_t TDedavICompiler::SignedBitFieldCode(TIntermObj* field) {
  return Layout.CodeOf(field) == tcUInt ? tcInt : tcShort;
}

// An operand of an operation: a string literal becomes its RAM string, an array or a function
// its address, and indirect values are loaded.
TIntermObj* TDedavICompiler::Operand(TIntermObj* value) {
  if (!value) return value;
  // A string literal is turned into its string object (not pointing to const), and the operand is
  // that object's address.
  if (value->BaseType == btStringLiteral && value->Storage == skLiteral) return AddressConstant(StringValue(value, false), 0);
  value = Rvalue(value);
  const int32_t code = Layout.CodeOf(value);
  // For an array reached through a pointer, the pointer (value->Indirect) is copied into a
  // temporary typed as a pointer to the element, so later arithmetic steps by element.
  if (code == tcArray && value->Indirect) {
    // An array reached through a pointer: its address is that pointer, stepping by element.
    TIntermObj* temp = NewTemp(PointerTo(TTypeLayout::TypeNode(value)->TypeLink));
    Mir().Assign(temp, value->Indirect);
    return temp;
  }
  if (code == tcArray || code == tcFunction) return AddressConstant(value, 0);
  return value;
}

TIntermObj* TDedavICompiler::ToFloat(TIntermObj* value) {
  const int32_t code = Layout.CodeOf(value);
  if (IsFloatCode(code)) return value;
  // Integer constants are converted at compile time. Address constants and run-time values are
  // converted by a Cast instruction into a float temporary.
  if (value->Storage == skLiteral && !IsAddressConstant(value)) return FloatConstant(static_cast<double>(value->Value));
  TIntermObj* temp = NewTempOfCode(tcFloat);
  Mir().Cast(temp, value);
  return temp;
}

TIntermObj* TDedavICompiler::StringValue(TIntermObj* literal, bool pointsToConst) {
  return MakeStringObject(literal, pointsToConst);
}

// --- comma, assignment, conditional

// expression = assignment ("," assignment)*
TIntermObj* TDedavICompiler::ParseExpression() {
  // Each comma operand begins a frame of kind 0. Only the last operand's value is returned;
  // earlier operands still leave their instructions.
  AddFrame(0);
  TIntermObj* value = ParseAssignmentExpression();
  while (Is(",")) {
    Parser.Advance();
    AddFrame(0);
    value = ParseAssignmentExpression();
  }
  return value;
}

TIntermObj* TDedavICompiler::ParseAssignmentExpression() {
  TCond cond = ParseAssignmentCond();
  return ValueOf(cond);
}

// assignment = conditional | unary assignment-operator assignment
TDedavICompiler::TCond TDedavICompiler::ParseAssignmentCond() {
  // When the nesting limit is reached, nothing is parsed and a condition holding the fake object
  // is returned. TNestingExit leaves the level on every return path.
  if (!EnterNesting()) return TCond{{}, {}, FakeObject()};
  TNestingExit leave{*this};
  // When neither "?" nor an assignment operator follows, the condition is returned unchanged. That
  // lets CompileCondition jump on it directly instead of first turning it into a value.
  TCond cond = ParseLogicalOrCond();
  if (Is("?")) {
    TCond result;
    result.Value = ParseConditionalRest(cond);
    return result;
  }
  std::string op;
  if (Parser.Current.TokenKind == tkSymbol)
    for (const char* candidate : kAssignmentOperators)
      if (Parser.Current.Text == candidate) op = candidate;
  if (op.empty()) return cond;
  const int64_t position = Parser.Current.Position;
  TIntermObj* left = ValueOf(cond);
  Parser.Advance();
  // The left side must be a writable, non-array lvalue. A fake left side was already reported, so
  // it is not reported again. After error 18 the right side is still parsed, so parsing resumes
  // after it.
  if (left != Fake && (!IsLvalue(left) || !left->Writable || Layout.CodeOf(left) == tcArray)) {
    Messages.ReportError(18, position, Name(left));
    ParseAssignmentExpression();
    return TCond{{}, {}, left};
  }
  // While this narrowing is open, loads in the right side can narrow to the left's width (see
  // Rvalue). It is closed only after the store.
  OpenNarrowing(left);
  TIntermObj* right = ParseAssignmentExpression();
  if (op != "=") {
    static const std::pair<const char*, int> kCompound[] = {{"*=", eoMul}, {"/=", eoDiv}, {"%=", eoMod},
                                                            {"+=", eoAdd}, {"-=", eoSub}, {">>=", eoShr},
                                                            {"<<=", eoShl}, {"&=", eoAnd}, {"^=", eoXor},
                                                            {"|=", eoOr}};
    int code = eoAdd;
    for (const auto& [text, c] : kCompound)
      if (op == text) code = c;
    // For example, x -= y becomes Binary(eoSub, x, y), whose result is then stored back into x.
    // The left operand is passed unloaded.
    right = Binary(code, left, right, position);
  }
  AssignTo(left, right, position);
  CloseNarrowing();
  TCond result;
  // The value of an assignment is the left object itself, not a copy. So in a = b = c, c is stored
  // into b and then b into a.
  result.Value = left;
  return result;
}

TIntermObj* TDedavICompiler::ParseConditionalExpression() {
  TCond cond = ParseLogicalOrCond();
  if (Is("?")) return ParseConditionalRest(cond);
  return ValueOf(cond);
}

// conditional = logical-or ("?" expression ":" conditional)?
TIntermObj* TDedavICompiler::ParseConditionalRest(TCond& cond) {
  const int64_t position = Parser.Current.Position;
  AddFrame(3);
  Parser.Advance();
  const std::string elseLabel = NewLabel(), endLabel = NewLabel();
  // The jump to the else label is taken when the condition is false. Both branches store into one
  // result temporary, and the true branch then jumps over the false one.
  JumpOn(cond, elseLabel, false);
  TIntermObj* yes = Operand(ParseExpression());
  // The result temporary takes the type of the true branch, and the false branch is converted to
  // it by AssignTo.
  TIntermObj* result = NewTemp(yes);
  AssignTo(result, yes, position);
  Mir().Goto(endLabel);
  AddFrame(2);
  if (!Expect(":")) return result;
  Mir().Label(elseLabel);
  TIntermObj* no = Operand(ParseConditionalExpression());
  AssignTo(result, no, position);
  Mir().Label(endLabel);
  return result;
}

void TDedavICompiler::CompileCondition(const std::string& label, bool jumpWhenTrue) {
  AddFrame(0);
  // Like ParseExpression, except that the last comma operand stays a condition to jump on. Earlier
  // operands are turned into values only for their effects.
  TCond cond = ParseAssignmentCond();
  while (Is(",")) {
    Parser.Advance();
    ValueOf(cond);
    AddFrame(0);
    cond = ParseAssignmentCond();
  }
  JumpOn(cond, label, jumpWhenTrue);
}

// --- casts, unary and postfix operators, primaries

// cast = "(" type-name ")" cast | unary
TIntermObj* TDedavICompiler::ParseCastExpression() {
  if (!Is("(")) return ParseUnaryExpression();
  const TToken& next = Parser.Next;
  // A cast is recognised by one token of lookahead: "(" followed by a type keyword or a typedef
  // name. Anything else is a parenthesised expression handled by ParseUnaryExpression.
  const bool typeName = (next.TokenKind == tkKeyword &&
                         (next.Text == "const" || next.Text == "volatile" || next.Text == "void" ||
                          next.Text == "char" || next.Text == "short" || next.Text == "int" || next.Text == "long" ||
                          next.Text == "float" || next.Text == "double" || next.Text == "signed" ||
                          next.Text == "unsigned" || next.Text == "struct" || next.Text == "union" ||
                          next.Text == "enum" || next.Text == "static" || next.Text == "extern" ||
                          next.Text == "register" || next.Text == "auto")) ||
                        (next.TokenKind == tkIdentifier && Tables.FindTypedef(next.Text));
  if (!typeName) return ParseUnaryExpression();
  const int64_t position = Parser.Current.Position;
  Parser.Advance();
  // This is checked after "(" is consumed, so the current token is the first word of the type
  // name. Storage-class words pass the lookahead only so that error 7 can be given below.
  const bool memoryClass = IsKeyword("static") || IsKeyword("extern") || IsKeyword("register") || IsKeyword("auto");
  TIntermObj* type = ParseTypeName();
  if (!Expect(")")) return FakeObject();
  if (!EnterNesting()) return FakeObject();
  TNestingExit leave{*this};
  const int32_t target = Layout.CodeOf(type);
  // Only scalar and pointer targets are accepted. On error the operand is still parsed so that
  // parsing continues past it.
  if (memoryClass || target > tcPointer || target == tcArray || target == tcFunction) {
    Messages.ReportError(7, position);
    ParseCastExpression();
    return FakeObject();
  }
  // The operand narrows to the cast's width; its temporary is named only when it is used.
  TIntermObj* temp = NewObject();
  Layout.SizeOf(type);  // the temporary takes the size with the type
  temp->CopyType(*type);
  temp->Storage = skRam;
  temp->Writable = true;
  temp->Role = roTemporary;
  temp->Qualifier &= static_cast<uint8_t>(~qlVolatile);
  OpenNarrowing(temp);
  TIntermObj* value = ParseCastExpression();
  TIntermObj* result = CastTo(temp, value, position);
  CloseNarrowing();
  return result;
}

TIntermObj* TDedavICompiler::CastTo(TIntermObj* temp, TIntermObj* value, int64_t position) {
  if (!value) return FakeObject();
  const int32_t target = Layout.CodeOf(temp);
  if (value->BaseType == btStringLiteral && value->Storage == skLiteral)
    value = AddressConstant(StringValue(value, target == tcPointer && Layout.PointeeIsConst(PointeeOf(temp))), 0);
  value = Operand(value);
  const int32_t source = Layout.CodeOf(value);
  if (value->Storage == skLiteral) {
    if (target == tcPointer) {
      if (IsAddressConstant(value)) {
        // When RetypedAddress gives null, the value goes on to the checks below and, failing
        // those, to a run-time store.
        if (TIntermObj* address = RetypedAddress(value, PointeeOf(temp))) return address;
      }
      if (IsIntegralCode(source))
        return PointerLiteral(PointeeOf(temp), Layout.SizeOf(temp), value->Value, value->Ident);
    } else if (!IsAddressConstant(value) && IsArithmeticCode(source)) {
      if (IsFloatCode(target)) return FloatConstant(IsFloatCode(source) ? value->FloatValue() : double(value->Value));
      // For example, (int)3.7 and (int)-3.7 truncate toward zero to 3 and -3 before
      // TruncatedToCode fits them to the target code.
      const int64_t integer = IsFloatCode(source) ? static_cast<int64_t>(std::trunc(value->FloatValue())) : value->Value;
      const int64_t converted = TruncatedToCode(integer, target);
      return ValueConstant(target, converted, 0, false);
    }
  }
  NameTemp(temp);
  // While InCast is set, ConvertForAssign allows incompatible pointers and gives no conversion
  // hints. The old value is restored afterwards, so an outer cast's state survives a nested one.
  const bool wasInCast = InCast;
  InCast = true;
  AssignTo(temp, value, position);
  InCast = wasInCast;
  return temp;
}

// unary = ("++" | "--") unary | "sizeof" ... | ("&" | "*" | "+" | "-" | "~" | "!") cast | postfix
TIntermObj* TDedavICompiler::ParseUnaryExpression() {
  if (!EnterNesting()) return FakeObject();
  TNestingExit leave{*this};
  return ParseUnaryOperator();
}

TIntermObj* TDedavICompiler::ParseUnaryOperator() {
  const int64_t position = Parser.Current.Position;
  // sizeof is the only keyword handled here. Every other non-symbol token starts a postfix
  // expression.
  if (Parser.Current.TokenKind == tkKeyword && Is("sizeof")) return ParseSizeof();
  if (Parser.Current.TokenKind != tkSymbol) return ParsePostfixExpression();
  if (Is("++") || Is("--")) {
    const bool increment = Is("++");
    Parser.Advance();
    // For prefix ++ and --, the result is the target object itself, read again when it is used.
    return IncDec(ParseUnaryExpression(), increment, false, position);
  }
  if (Is("&")) {
    Parser.Advance();
    return AddressOf(ParseCastExpression(), position);
  }
  if (Is("*")) {
    Parser.Advance();
    AddFrame(17);
    return Dereference(ParseCastExpression(), position);
  }
  if (Is("+")) {
    Parser.Advance();
    return ParseCastExpression();
  }
  if (Is("-")) {
    Parser.Advance();
    return Negate(ParseCastExpression(), position);
  }
  if (Is("~")) {
    Parser.Advance();
    return Complement(ParseCastExpression(), position);
  }
  if (Is("!")) {
    Parser.Advance();
    AddFrame(17);
    OpenNarrowing(nullptr);  // the operand's truth needs every byte of it
    TIntermObj* operand = ParseCastExpression();
    CloseNarrowing();
    return LogicalNot(operand, position);
  }
  return ParsePostfixExpression();
}

// "sizeof" unary | "sizeof" "(" type-name ")"
TIntermObj* TDedavICompiler::ParseSizeof() {
  const int64_t position = Parser.Current.Position;
  Parser.Advance();
  const TToken& next = Parser.Next;
  // "sizeof (" followed by a keyword other than sizeof, or by a typedef name, is taken as
  // sizeof(type-name). Anything else is a unary-expression operand.
  if (Is("(") && ((next.TokenKind == tkKeyword && next.Text != "sizeof") ||
                  (next.TokenKind == tkIdentifier && Tables.FindTypedef(next.Text)))) {
    Parser.Advance();
    const int32_t size = Layout.SizeOf(ParseTypeName());
    Expect(")");
    return Literals.ConstantOfValue(size);
  }
  // The operand is compiled only for its type. Its instructions are discarded back to mark, so
  // sizeof x++ changes nothing, and the null narrowing keeps it at full width.
  const int32_t mark = Mir().Count();
  OpenNarrowing(nullptr);
  TIntermObj* operand = ParseUnaryExpression();
  CloseNarrowing();
  Discard(mark);
  const int32_t size = operand ? Layout.SizeOf(operand) : 0;
  // An unknown size, a non-positive size or void gives error 12, and the result is 1 so that the
  // expression can go on.
  if (!operand || size <= 0 || Layout.CodeOf(operand) == tcVoid) {
    Messages.ReportError(12, position);
    return Literals.ConstantOfValue(1);
  }
  return Literals.ConstantOfValue(size);
}

TIntermObj* TDedavICompiler::Negate(TIntermObj* value, int64_t position) {
  value = Operand(value);
  const int32_t code = Layout.CodeOf(value);
  if (code == tcVoid) {
    Messages.ReportError(4, position, "void type in expression");
    return FakeObject();
  }
  if (!IsArithmeticCode(code)) {
    Messages.ReportError(17, position, "-", Name(value));
    return FakeObject();
  }
  if (value->Storage == skLiteral) {
    if (IsFloatCode(code)) return FloatConstant(-value->FloatValue());
    return FoldedConstant(-value->Value, code);
  }
  // A non-constant operand is compiled as 0 - value through Binary, which emits the subtraction.
  return Binary(eoSub, Literals.ConstantOfValue(0), value, position);
}

TIntermObj* TDedavICompiler::Complement(TIntermObj* value, int64_t position) {
  value = Operand(value);
  const int32_t code = Layout.CodeOf(value);
  if (!IsIntegralCode(code)) {
    Messages.ReportError(17, position, "~", Name(value));
    return FakeObject();
  }
  // A constant is folded by FoldedConstant. Otherwise one BitNot instruction writes a temporary of
  // the operand's type.
  if (value->Storage == skLiteral) return FoldedConstant(~value->Value, code);
  TIntermObj* temp = NewTemp(value);
  SetEffectiveWidth(temp);
  const int32_t first = Mir().Count();
  Mir().BitNot(temp, value);
  Mir().Last()->TypeClass = code;
  AddFrame(16, first, Mir().Count());
  return temp;
}

TIntermObj* TDedavICompiler::AddressOf(TIntermObj* value, int64_t position) {
  if (!value) return FakeObject();
  if (IsBitField(value)) {
    Messages.ReportError(17, position, "&", "bitfield");
    return FakeObject();
  }
  const int32_t code = Layout.CodeOf(value);
  if (code == tcFunction) return AddressConstant(value, 0);
  // Constant data read at compile time still has its place in program memory.
  if (auto read = ConstantReads.find(value); read != ConstantReads.end()) return AddressConstant(read->second, 0);
  if (value->Indirect && value->Storage != skLiteral) {
    // &*p is p, typed as a pointer to what was read.
    TIntermObj* temp = NewTemp(PointerTo(value));
    Mir().Assign(temp, value->Indirect);
    return temp;
  }
  // Besides lvalues, a named read-only object that is not a temporary may have its address taken.
  if (!IsLvalue(value) && !(value->Storage == skReadOnly && !value->AsmName.empty() && value->Role != roTemporary)) {
    Messages.ReportError(4, position, "operator & not applicable: " + Name(value));
    return FakeObject();
  }
  // Taking the address of a local or parameter, or of a member of one (found through Owner), sets
  // the same marker width that AliasOf passes on to aliases.
  if (value->Role == roLocal || value->Role == roParameter) value->EffectiveWidth = 10000001;
  if (value->Owner && (value->Owner->Role == roLocal || value->Owner->Role == roParameter))
    value->Owner->EffectiveWidth = 10000001;
  return AddressConstant(value, 0);
}

TIntermObj* TDedavICompiler::IncDec(TIntermObj* target, bool increment, bool postfix, int64_t position) {
  const char* op = increment ? "++" : "--";
  if (!target) return FakeObject();
  if (!IsLvalue(target)) {
    Messages.ReportError(21, position);
    return FakeObject();
  }
  const int32_t code = Layout.CodeOf(target);
  if (!target->Writable || (!IsArithmeticCode(code) && code != tcPointer)) {
    Messages.ReportError(17, position, op, Name(target));
    return FakeObject();
  }
  TIntermObj* old = nullptr;
  // For postfix forms, the old value is loaded (through a pointer or out of a bit-field) and
  // copied into a temporary before the update, and that temporary is the result.
  if (postfix) {
    TIntermObj* value = Rvalue(target);
    old = NewTemp(target);
    Mir().Assign(old, value);
  }
  // Like x += 1: the sum narrows to the width of x.
  OpenNarrowing(target);
  TIntermObj* sum = Binary(increment ? eoAdd : eoSub, target, Literals.ConstantOfValue(1), position);
  AssignTo(target, sum, position);
  CloseNarrowing();
  return postfix ? old : target;
}

// postfix = primary ("[" expression "]" | "(" arguments ")" | "." id | "->" id | "++" | "--")*
TIntermObj* TDedavICompiler::ParsePostfixExpression() {
  TIntermObj* value = ParsePrimaryExpression();
  // Each suffix applies to the result so far. For example, a[i].f++ runs Subscript, then
  // MemberAccess, then IncDec.
  for (;;) {
    const int64_t position = Parser.Current.Position;
    if (Is("[")) {
      value = Subscript(value, position);
    } else if (Is("(")) {
      value = CallFunction(value, position);
    } else if (Is(".") || Is("->")) {
      value = MemberAccess(value, Is("->"), position);
    } else if (Is("++") || Is("--")) {
      const bool increment = Is("++");
      Parser.Advance();
      value = IncDec(value, increment, true, position);
    } else {
      return value;
    }
  }
}

// a[i] is *(a + i); the index opens a context of its own.
TIntermObj* TDedavICompiler::Subscript(TIntermObj* base, int64_t position) {
  Parser.Advance();
  // The index gets a null narrowing destination, so an outer store's width does not narrow it. The
  // address is formed before the narrowing closes.
  OpenNarrowing(nullptr);
  TIntermObj* index = ParseExpression();
  TIntermObj* address = Binary(eoAdd, base, index, position);
  CloseNarrowing();
  Expect("]");
  // Dereference returns an object read through the address. It is loaded only when used as a value
  // (Rvalue), so a[i] = x stores through it.
  return Dereference(address, position);
}

TIntermObj* TDedavICompiler::MemberAccess(TIntermObj* base, bool arrow, int64_t position) {
  Parser.Advance();
  if (Parser.Current.TokenKind != tkIdentifier) {
    Messages.ReportError(16, Parser.Current.Position, Parser.Current.Text);
    return FakeObject();
  }
  const std::string name = Parser.Current.Text;
  Parser.Advance();
  if (!base) return FakeObject();
  if (arrow) {
    // For "->", the base must be a pointer to a struct or union. It is dereferenced, and the rest
    // of the lookup treats it like ".".
    TIntermObj* pointer = Operand(base);
    const int32_t pointee = Layout.CodeOf(PointeeOf(pointer));
    if (Layout.CodeOf(pointer) != tcPointer || (pointee != tcStruct && pointee != tcUnion)) {
      Messages.ReportError(17, position, "->", Name(base));
      return FakeObject();
    }
    base = Dereference(pointer, position);
  }
  const int32_t code = Layout.CodeOf(base);
  if (code != tcStruct && code != tcUnion) {
    Messages.ReportError(17, position, ".", Name(base));
    return FakeObject();
  }
  TIntermObj* tag = TTypeLayout::TagOf(TTypeLayout::TypeNode(base));
  if (!tag || tag->Members.empty()) {
    Messages.ReportError(12, position, "undefined struct");
    return FakeObject();
  }
  // Members are searched in order. In a struct, offset accumulates the sizes of the members before
  // the match; in a union it stays 0. For example, preceding members of sizes 1 and 2 give offset
  // 3. Fields inside a bit group are searched too, and the whole group's size is added when none
  // matches.
  TIntermObj* found = nullptr;
  int32_t offset = 0;
  for (TIntermObj* m : tag->Members) {
    if (m->BaseType == btBitGroup) {
      for (TIntermObj* field : m->Members)
        if (SameText(field->Ident, name)) found = field;
      if (found) {
        if (found->Value / 100 >= 8) offset += 1;  // the field lies in the group's second byte
        break;
      }
    } else if (SameText(m->Ident, name)) {
      found = m;
      break;
    }
    if (code == tcStruct) offset += Layout.SizeOf(m);
  }
  if (!found) {
    Messages.ReportError(11, position, "nonexistent field", name);
    return FakeObject();
  }
  // A scalar member of a const struct with initial values is read now.
  const int32_t memberCode = Layout.CodeOf(found);
  int32_t rootOffset = offset;
  // rootOffset is passed by reference, and its value after the call is the offset used within
  // root. For a field in the second byte, the one added above is taken back out, because the
  // field's Value still carries a position of 8 or more.
  TIntermObj* root = RootOf(base, rootOffset);
  if (!base->Indirect && root->Storage == skReadOnly && !root->InitList.empty() && memberCode != tcArray &&
      memberCode != tcStruct && memberCode != tcUnion)
    return ReadConstantElement(root, rootOffset - (IsBitField(found) && found->Value / 100 >= 8 ? 1 : 0), found, position);
  if (base->Indirect) {
    // Through a pointer: the member is read through the pointer plus its offset.
    TIntermObj* pointer = base->Indirect;
    // For offset 0 the pointer is used as is. Otherwise pointer + offset goes into a temporary
    // pointer with the same size, and the add's type class follows that size: 1 byte is uchar, 2
    // is uint, anything larger is ulong.
    if (offset != 0) {
      TIntermObj* moved = NewTemp(PointerTo(found));
      TIntermObj* node = TTypeLayout::TypeNode(pointer);
      const int32_t size = Layout.SizeOf(node ? node : pointer);
      const int32_t typeClass = size <= 1 ? tcUChar : size == 2 ? tcUInt : tcULong;
      moved->TypeCode = tcPointer;
      moved->Size = Layout.SizeOf(pointer);
      Mir().Add(moved, pointer, Literals.ConstantOfValue(offset));
      Mir().Last()->TypeClass = typeClass;
      pointer = moved;
    }
    // The member is an indirect object. Reading it goes through Rvalue, while a store writes
    // through the pointer. Bit-fields keep their packed Value.
    TIntermObj* member = NewObject();
    member->CopyType(*found);
    if (IsBitField(found)) member->Value = found->Value;
    member->Indirect = pointer;
    member->Storage = skRam;
    member->Writable = base->Writable;
    member->Ident = "*" + Name(pointer);
    return member;
  }
  // A member of a directly named object is an alias at its byte offset.
  return AliasOf(base, offset, found);
}

// primary = identifier | constant | string-literal+ | "(" expression ")"
TIntermObj* TDedavICompiler::ParsePrimaryExpression() {
  const TToken& t = Parser.Current;
  TIntermObj* value = nullptr;
  const uint8_t kind = t.TokenKind;
  // ReadLiteral consumes a literal token. A null number result is replaced by 0 (or 0.0 for a
  // float token), while char and string results are returned as they are.
  if (ReadLiteral(value)) {
    // A malformed number still stands for a value, so that the expression goes on.
    if (value || kind == tkChar || kind == tkString) return value;
    return kind == tkFloat ? FloatConstant(0) : Literals.ConstantOfValue(0);
  }
  switch (t.TokenKind) {
    case tkIdentifier: {
      const std::string name = t.Text;
      const int64_t position = t.Position;
      value = LookupIdentifier(name, position);
      Parser.Advance();
      // Not declared, or a set-up the front end always compiles: a built-in routine or message 24.
      if (!value || (Is("(") && Layout.CodeOf(value) == tcFunction && IsAlwaysBuiltIn(name)))
        return CallBuiltIn(name, position);
      return value;
    }
    default: break;
  }
  if (Is("(")) {
    Parser.Advance();
    AddFrame(TCodeFrame::kOpenGroup);
    value = ParseExpression();
    AddFrame(TCodeFrame::kCloseGroup);
    Expect(")");
    return value;
  }
  // Error 15 is given without consuming the token, and the fake object stands in for the value.
  Messages.ReportError(15, t.Position);
  return FakeObject();
}

// --- test hook

void TDedavICompiler::CompileBodyForTest(TIntermObj* function) {
  if (!function || function->Dims.size() < 2) return;
  // Dims[0] is taken as the text position of the body's opening brace. The text is restarted and
  // scanned forward to that position.
  const int64_t open = function->Dims[0];
  Parser.SetText(std::string(Parser.WholeText()));
  Messages.SetLineDirective(1, 1, std::string());
  Parser.Start();
  while (!AtEnd() && Parser.Current.Position < open) Parser.Advance();
  if (!Is("{")) return;
  Parser.Advance();
  // What the declaration pass left (local initializers) is made again here.
  Mir().Clear();
  TempCounter = 0;
  Function = function;
  FunctionName = function->Ident;
  Prefix = function->StorageClass == scStatic ? function->AsmName : function->Ident;
  EnterScopes();
  Mir().BeginRoutine(function);
  // Declarations are parsed until one makes no progress, which ends the loop instead of repeating
  // forever.
  while (StartsDeclaration() && !AtEnd()) {
    const int64_t start = Parser.Current.Position;
    ParseExternalDeclaration();
    if (Parser.Current.Position == start) break;
  }
  while (!AtEnd() && !Is("}")) {
    const int64_t start = Parser.Current.Position;
    std::string skip;
    // The condition jumps to the skip label when it is false. The label is placed after the
    // expression, so the expression runs only when the condition holds.
    if (IsKeyword("if")) {  // "if" "(" condition ")" expression-statement, for condition tests
      Parser.Advance();
      Expect("(");
      skip = NewLabel();
      CompileCondition(skip, false);
      Expect(")");
    }
    if (!Is(";")) ParseExpression();
    if (!skip.empty()) Mir().Label(skip);
    if (!Is(";")) {
      // After error 11, tokens are skipped to the next ";" or "}", so the next statement starts
      // cleanly.
      Messages.ReportError(11, Parser.Current.Position, "';' expected but ", Parser.Current.Text + " found");
      while (!AtEnd() && !Is(";") && !Is("}")) Parser.Advance();
      if (Is(";")) Parser.Advance();
      (void)start;
      continue;
    }
    Parser.Advance();
  }
  Mir().EndRoutine(function);
  LeaveScopes();
  Function = nullptr;
  FunctionName.clear();
  Prefix.clear();
}

}  // namespace dedavi
