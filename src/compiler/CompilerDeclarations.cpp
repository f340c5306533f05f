// Declarations: the translation unit, declaration specifiers, declarators with their type
// chains, parameters, function definitions, fixed addresses and the registration of what a
// declaration declares.

#include <algorithm>

#include "compiler/DedavICompiler.h"

namespace dedavi {

namespace {

bool IsStorageClassWord(const std::string& t) {
  return t == "static" || t == "extern" || t == "register" || t == "auto" || t == "typedef";
}
bool IsTypeWord(const std::string& t) {
  return t == "void" || t == "char" || t == "short" || t == "int" || t == "long" || t == "float" || t == "double" ||
         t == "signed" || t == "unsigned" || t == "struct" || t == "union" || t == "enum";
}
bool IsQualifierWord(const std::string& t) { return t == "const" || t == "volatile"; }

}  // namespace

TIntermObj* TDedavICompiler::NewObject() { return Owner.Create(); }

bool TDedavICompiler::EnterNesting() {
  if (Nesting >= kMaxNesting) {
    Messages.ReportError(4, Parser.Current.Position, "nesting too deep");
    return false;
  }
  ++Nesting;
  return true;
}

bool TDedavICompiler::StartsDeclaration() const {
  const TToken& t = Parser.Current;
  if (t.TokenKind == tkKeyword) return IsStorageClassWord(t.Text) || IsTypeWord(t.Text) || IsQualifierWord(t.Text);
  return t.TokenKind == tkIdentifier && Tables.FindTypedef(t.Text);
}

// translation-unit = external-declaration*
void TDedavICompiler::ParseTranslationUnit() {
  // The loop stops at the end of input, on an abort, or after the first external declaration that
  // reports an error, so one error ends parsing of the whole unit.
  while (!AtEnd() && !Aborted) {
    const int64_t start = Parser.Current.Position;
    ParseExternalDeclaration();
    if (Messages.ErrorSeen() || Aborted) break;
    // If ParseExternalDeclaration consumed no token, the same position would be parsed forever;
    // error 12 is reported there instead.
    if (Parser.Current.Position == start && !AtEnd()) {  // nothing consumed: cannot go on
      Messages.ReportError(12, Parser.Current.Position);
      return;
    }
  }
  // When the loop was left because of an error and tokens remain, a remaining token that is not
  // whitespace or a comment also gets error 12 at its position.
  if (Aborted || AtEnd()) return;
  const uint8_t kind = Parser.Current.TokenKind;
  if (kind != tkSpace && kind != tkComment) Messages.ReportError(12, Parser.Current.Position);
}

// external-declaration = specifiers? (";" | init-declarator ("," init-declarator)* ";" | declarator "{" body "}")
// init-declarator = declarator ("org" const)? ("=" initializer)? ("absolute" const)?
void TDedavICompiler::ParseExternalDeclaration() {
  // The group holds the specifiers that every declarator of this declaration shares.
  TIntermObjList group;
  const TToken& first = Parser.Current;
  // A declaration that opens with "*", "(" or an identifier that is not a typedef name has no
  // specifiers, so only CompleteSpecifiers fills the group.
  const bool noSpecifiers =
      Is("*") || Is("(") || (first.TokenKind == tkIdentifier && !Tables.FindTypedef(first.Text));
  if (!noSpecifiers) {
    // False here means that not one specifier token was consumed.
    if (!ParseDeclarationSpecifiers(group, TSpecifierUse::Declaration)) {
      Messages.ReportError(4, Parser.Current.Position, "Specifier needed");
      return;
    }
    // A declaration with specifiers and no declarator, such as a bare struct tag definition, ends
    // at its ";".
    if (Is(";")) {
      Parser.Advance();
      return;
    }
  }
  group.CompleteSpecifiers();
  // Each org'd object is kept with the position of its address constant, because the org checks
  // below run only once the whole declaration has reached its ";".
  std::vector<std::pair<TIntermObj*, int64_t>> withOrg;
  for (;;) {
    TDeclarator d = ParseDeclarator(group, false);
    TIntermObj* object = d.Object;
    // Typedef declarators go into the typedef tables and never through RegisterDeclared.
    const bool isTypedef = object->StorageClass == scTypedef;
    if (isTypedef && d.HasName) DeclareTypedef(object, d.Position);
    // "org" is read before the "{" test, so a function definition may carry an address between its
    // declarator and its body.
    if (IsKeyword("org")) {
      withOrg.emplace_back(object, Parser.Next.Position);
      ParseFixedAddress(object, true);
    }
    // A "{" starts a function definition only at file level, where Function is null. The
    // definition ends the external declaration without a ";" and skips the withOrg loop;
    // ParseFunctionDefinition does its own PIC18 check.
    if (Is("{") && !Function) {
      ParseFunctionDefinition(d);
      return;
    }
    // The object is put in the tables before its initializer is parsed.
    if (!isTypedef && d.HasName) RegisterDeclared(object, d.Position, false);
    // "absolute" is accepted both before and after the initializer.
    if (IsKeyword("absolute")) ParseFixedAddress(object, false);
    if (Is("=")) InitializeDeclared(object, Parser.Current.Position);
    if (IsKeyword("absolute")) ParseFixedAddress(object, false);
    if (!Is(",")) break;
    Parser.Advance();
  }
  // A missing ";" is reported and nothing is consumed, so ParseTranslationUnit stops on this
  // error.
  if (!Is(";")) {
    Messages.ReportError(11, Parser.Current.Position, "';' expected but ", Parser.Current.Text + " found");
    return;
  }
  // Only functions may take "org". On PIC18 the address must also be even. A negative Address is
  // skipped, and ParseFixedAddress leaves Address untouched when its constant is rejected.
  for (const auto& [object, position] : withOrg) {
    if (!IsFunctionObject(object))
      Messages.ReportError(4, position, "org can not be used for object that are not functions");
    else if (Family() == TFamily::Pic18 && object->Address >= 0 && object->Address % 2 != 0)
      Messages.ReportError(4, position, "org must have even address for P18 familly ");
  }
  Parser.Advance();
}

// specifiers = (storage-class | type-specifier | qualifier)+
bool TDedavICompiler::ParseDeclarationSpecifiers(TIntermObjList& group, TSpecifierUse use) {
  // Becomes true once any specifier token is consumed; callers read false as "no specifiers at
  // all".
  bool any = false;
  for (;;) {
    const TToken& t = Parser.Current;
    const int64_t position = t.Position;
    if (t.TokenKind == tkKeyword && IsStorageClassWord(t.Text)) {
      const std::string word = t.Text;
      Parser.Advance();
      // A storage-class word is consumed even when it is rejected, so parsing goes on past it.
      if (use == TSpecifierUse::Member || use == TSpecifierUse::TypeName) {
        Messages.ReportError(4, position, "members can not have memory specifier");
      } else if (use == TSpecifierUse::Parameter && word == "typedef") {
        Messages.ReportError(4, position, "Bad storage class");
      } else {
        // Only the five words of IsStorageClassWord reach here, so the last branch can only be
        // "typedef".
        const uint8_t sc = word == "static"   ? scStatic
                           : word == "extern" ? scExtern
                           : word == "register" ? scRegister
                           : word == "auto"   ? scAuto
                                              : scTypedef;
        AddStorageClass(group, sc);
      }
    } else if (t.TokenKind == tkKeyword && IsQualifierWord(t.Text)) {
      // Qualifiers are OR'd in, so repeating one is harmless.
      group.Qualifier |= t.Text == "const" ? qlConst : qlVolatile;
      Parser.Advance();
    } else if (t.TokenKind == tkKeyword && (t.Text == "signed" || t.Text == "unsigned")) {
      const uint8_t sign = t.Text == "signed" ? sgSigned : sgUnsigned;
      // Repeating the same sign word is accepted, but "signed unsigned" in either order gives
      // error 5 and keeps the first sign.
      if (group.Signedness != sgUnspecified && group.Signedness != sign)
        Messages.ReportError(5, position);
      else
        group.Signedness = sign;
      Parser.Advance();
    } else if (t.TokenKind == tkKeyword && (t.Text == "struct" || t.Text == "union" || t.Text == "enum")) {
      const uint8_t kind = t.Text == "struct" ? btStruct : t.Text == "union" ? btUnion : btEnum;
      // A tag after an existing base type gives error 5. The tag is still parsed so its tokens are
      // consumed, and the first base type is kept.
      if (group.BaseType != btNone) Messages.ReportError(5, position);
      Parser.Advance();
      TIntermObj* tag = kind == btEnum ? ParseEnumSpecifier() : ParseStructOrUnionSpecifier(kind);
      if (group.BaseType == btNone) {
        group.BaseType = kind;
        group.TypeObject = tag;
      }
    } else if (t.TokenKind == tkKeyword && IsTypeWord(t.Text)) {
      // The remaining type words (signed, unsigned, struct, union and enum) were handled above, so
      // the default btDouble stands for "double".
      uint8_t keyword = btDouble;
      if (t.Text == "void") keyword = btVoid;
      else if (t.Text == "char") keyword = btChar;
      else if (t.Text == "short") keyword = btShort;
      else if (t.Text == "int") keyword = btInt;
      else if (t.Text == "long") keyword = btLong;
      else if (t.Text == "float") keyword = 6;  // float: only after itself
      AddTypeKeyword(group, keyword);
      Parser.Advance();
    } else if (t.TokenKind == tkIdentifier && group.BaseType == btNone && group.Signedness == sgUnspecified) {
      TIntermObj* type = Tables.FindTypedef(t.Text);
      // An identifier that is not a typedef name ends the specifiers and starts the declarator.
      if (!type) break;
      group.BaseType = btTypedefName;
      group.TypeObject = type;
      Parser.Advance();
    } else {
      break;
    }
    any = true;
  }
  return any;
}

// The combination rules of the type keywords; keyword 6 stands for "float".
void TDedavICompiler::AddTypeKeyword(TIntermObjList& group, uint8_t keyword) {
  // The new keyword is checked against the base type built so far. Traces: "long int" gives long,
  // then int keeps long. "long double" and "double long" both give btDouble. "int short" gives
  // btShort. Float is accepted only first or after double, and yields btDouble.
  const uint8_t current = group.BaseType;
  auto after = [&](std::initializer_list<uint8_t> allowed) {
    return std::find(allowed.begin(), allowed.end(), current) != allowed.end();
  };
  bool ok = false;
  uint8_t result = current;
  switch (keyword) {
    case btShort: ok = after({btNone, btShort, btInt}); result = btShort; break;
    case btInt: ok = after({btNone, btShort, btInt, btLong, btDouble}); result = current == btNone ? uint8_t(btInt) : current; break;
    case btLong: ok = after({btNone, btInt, btLong, btDouble}); result = current == btDouble ? btDouble : btLong; break;
    case btDouble: ok = after({btNone, btLong, btDouble}); result = btDouble; break;
    case 6: ok = after({btNone, btDouble}); result = btDouble; break;
    // Void and char are accepted only as the first type word or after the same word.
    default: ok = after({btNone, keyword}); result = keyword; break;
  }
  // On a bad combination BaseType is left as it was.
  if (!ok) {
    Messages.ReportError(5, Parser.Current.Position);
    return;
  }
  group.BaseType = result;
}

void TDedavICompiler::AddStorageClass(TIntermObjList& group, uint8_t sc) {
  const uint8_t current = group.StorageClass;
  bool conflict = false;
  switch (sc) {
    // "auto" is allowed only inside a function and not after "static". "register" has no conflict
    // rule, and any accepted word replaces the earlier one.
    case scAuto: conflict = !Function || current == scStatic; break;
    case scStatic: conflict = current == scAuto || current == scTypedef || current == scExtern; break;
    case scExtern: conflict = current == scTypedef || current == scStatic; break;
    case scTypedef: conflict = current == scAuto || current == scExtern || current == scStatic; break;
    default: break;
  }
  if (conflict) {
    // The storage word has already been advanced over, so Prev holds its position.
    Messages.ReportError(3, Parser.Prev.Position);
    return;
  }
  group.StorageClass = sc;
}

// Builds the last node of a type chain, the one that carries the specifiers. For tag and typedef
// types it links to the tag or typedef object. It starts out writable in RAM.
TIntermObj* TDedavICompiler::BaseNode(const TIntermObjList& group) {
  TIntermObj* node = NewObject();
  group.ApplyTo(*node);
  node->Storage = skRam;
  node->Writable = true;
  if (group.BaseType == btStruct || group.BaseType == btUnion || group.BaseType == btEnum ||
      group.BaseType == btTypedefName)
    node->TypeLink = group.TypeObject;
  return node;
}

// declarator = ("*" ("const" | "volatile")*)* (identifier | "(" declarator ")") suffix*
TDedavICompiler::TDeclarator TDedavICompiler::ParseDeclarator(TIntermObjList& group, bool abstract) {
  // Builds the chain object → derived nodes, outermost first → base node. For "int *a[3]" the
  // parts give [array(3), pointer], so a → array → pointer → int: an array of three pointers to
  // int.
  TDeclarator d;
  d.Position = Parser.Current.Position;
  std::vector<TIntermObj*> nodes;
  ParseDeclaratorParts(nodes, d, abstract);

  TIntermObj* object = NewObject();
  object->Ident = d.Name;
  group.ApplyTo(*object);
  // Extern names get the global asm name. All others are prefixed with Prefix, which
  // ParseFunctionDefinition sets while a body is compiled and clears afterwards.
  object->AsmName = group.StorageClass == scExtern ? GlobalAsmName(d.Name) : LocalAsmName(Prefix, d.Name);
  const TSourcePlace place = Messages.PlaceOf(d.Position);
  object->Line = place.Line;
  object->FileName = place.Unit;
  TIntermObj* previous = object;
  for (TIntermObj* node : nodes) {
    previous->TypeLink = node;
    previous = node;
  }
  previous->TypeLink = BaseNode(group);

  // Adjacent pairs are checked: a function returning an array gives error 2, and an array of
  // functions gives error 1.
  for (size_t i = 0; i + 1 < nodes.size(); ++i) {
    if (nodes[i]->IsFunction && nodes[i + 1]->IsArray) Messages.ReportError(2, d.Position);
    if (nodes[i]->IsArray && nodes[i + 1]->IsFunction) Messages.ReportError(1, d.Position);
  }
  // When the first node after the object is a derived node and not the base node, the object takes
  // that node's properties. Under a pointer, "int * const p" makes p itself not writable. Under a
  // function, the object gets the parameter list and the parameter block size held in Value.
  if (TIntermObj* first = FirstNode(object); first && first != previous->TypeLink) {
    if (first->NodeKind == nkPointer) {
      // The qualifiers of the specifiers belong to what the pointer points to.
      object->Storage = skRam;
      object->Writable = first->Writable;
      object->Qualifier = first->Qualifier;
    } else if (first->IsFunction) {
      object->Storage = skRam;
      object->Writable = false;
      object->Qualifier = qlNone;
      object->Params = first->Params;
      object->Value = first->Value;
    }
  }
  d.Object = object;
  return d;
}

void TDedavICompiler::ParseDeclaratorParts(std::vector<TIntermObj*>& nodes, TDeclarator& d, bool abstract) {
  // Pointers are read first but appended after the suffixes and in reverse, so suffixes bind
  // tighter than "*". For "int * const * q" this gives q → plain pointer → const pointer → int.
  std::vector<TIntermObj*> pointers;
  while (Is("*")) {
    TIntermObj* node = NewObject();
    node->NodeKind = nkPointer;
    Parser.Advance();
    // "const" makes the pointer node itself not writable, while "volatile" sets its qualifier bit.
    while (IsKeyword("const") || IsKeyword("volatile")) {
      if (Is("const"))
        node->Writable = false;
      else
        node->Qualifier |= qlVolatile;
      Parser.Advance();
    }
    pointers.push_back(node);
  }
  // In an abstract declarator, "(" opens a nested declarator only before "*" or "(". In "int
  // (*)(int)" it nests, while in "int (int)" it is a function suffix.
  if (Is("(") && (!abstract || Parser.Next.Text == "*" || Parser.Next.Text == "(")) {
    // When the nesting limit is hit, the declarator stops with no name and with whatever nodes
    // were already read.
    if (!EnterNesting()) return;
    Parser.Advance();
    ParseDeclaratorParts(nodes, d, abstract);
    LeaveNesting();
    if (!Is(")"))
      Messages.ReportError(0, Parser.Current.Position, ")", Parser.Current.Text);
    else
      Parser.Advance();
  } else if (Parser.Current.TokenKind == tkIdentifier) {
    d.Name = Parser.Current.Text;
    d.Position = Parser.Current.Position;
    d.HasName = true;
    Parser.Advance();
  } else if (!abstract) {
    d.Position = Parser.Current.Position;
    Messages.SetRecoveryTokens({"=", "(", "[", ",", ";"});
    Messages.ReportError(11, Parser.Current.Position, "Invalid declarator", "Expected'(' or identifier");
    Messages.SetRecoveryTokens({});
  }
  while (Is("[") || Is("(")) {
    if (Is("[")) {
      // Only the first dimension may be empty: "a[][4]" is accepted but "a[4][]" is an error.
      // SeenArray lives in d, so this holds across nesting levels.
      nodes.push_back(ParseArraySuffix(!d.SeenArray));
      d.SeenArray = true;
    } else {
      // The declarator name is passed on to build the parameters' asm names. An unnamed declarator
      // passes an empty name.
      nodes.push_back(ParseFunctionSuffix(d.Name));
    }
  }
  nodes.insert(nodes.end(), pointers.rbegin(), pointers.rend());
}

// array-suffix = "[" const? "]"
TIntermObj* TDedavICompiler::ParseArraySuffix(bool first) {
  Parser.Advance();
  TIntermObj* node = NewObject();
  node->IsArray = true;
  // Zero remains for empty brackets and for every rejected dimension.
  int32_t dimension = 0;
  const int64_t position = Parser.Current.Position;
  if (Is("]")) {
    if (!first) Messages.ReportError(4, position, "array dimension must be specified");
  } else if (TIntermObj* value = ParseConstantExpression()) {
    const int32_t code = Layout.CodeOf(value);
    // The checks run in order: integral type code, constant, greater than zero, fits in int32. For
    // example, [0] and [-1] are errors and [3] gives 3.
    if (code > 6)
      Messages.ReportError(4, position, "integer const expected");
    else if (!value->IsConstant())
      Messages.ReportError(10, position);
    else if (value->Value <= 0)
      Messages.ReportError(4, position, "array dimension must be greater then 0");
    else if (value->Value > INT32_MAX)
      Messages.ReportError(23, position);
    else
      dimension = static_cast<int32_t>(value->Value);
  }
  // Each array node holds one dimension; a multi-dimensional array is a chain of array nodes.
  node->Dims = {dimension};
  // A missing "]" is reported, but the node is still returned so the declarator goes on.
  if (!Is("]")) {
    Messages.ReportError(0, Parser.Current.Position, "]", Parser.Current.Text);
    return node;
  }
  Parser.Advance();
  return node;
}

// function-suffix = "(" parameter-list ")"
TIntermObj* TDedavICompiler::ParseFunctionSuffix(const std::string& functionName) {
  Parser.Advance();
  TIntermObj* node = NewObject();
  node->IsFunction = true;
  ParseParameterList(node, functionName);
  if (!Is(")")) {
    Messages.ReportError(0, Parser.Current.Position, ")", Parser.Current.Text);
    return node;
  }
  Parser.Advance();
  return node;
}

// parameter-list = "void" | parameter ("," parameter)* ("," "...")? | identifier ("," identifier)*
void TDedavICompiler::ParseParameterList(TIntermObj* functionNode, const std::string& functionName) {
  // An empty list and "(void)" both leave Params empty and return before Value is written.
  if (Is(")")) return;
  if (IsKeyword("void") && Parser.Next.Text == ")") {
    Parser.Advance();
    return;
  }
  // In an old-style identifier list the names are skipped one by one, and the list ends at the
  // first token that is not ",".
  if (Parser.Current.TokenKind == tkIdentifier && !Tables.FindTypedef(Parser.Current.Text)) {
    // Old-style parameter names: accepted, and nothing is declared.
    for (;;) {
      if (Parser.Current.TokenKind != tkIdentifier) {
        Messages.ReportError(12, Parser.Current.Position);
        return;
      }
      Parser.Advance();
      if (!Is(",")) return;
      Parser.Advance();
    }
  }
  // Offset is each parameter's byte offset in the block FARG_<name>. If the first parameter of f
  // has size 1, the second is named FARG_f+1.
  int32_t offset = 0;
  for (;;) {
    TIntermObjList group;
    if (!ParseDeclarationSpecifiers(group, TSpecifierUse::Parameter)) {
      Messages.ReportError(12, Parser.Current.Position);
      break;
    }
    group.CompleteSpecifiers();
    TDeclarator d = ParseDeclarator(group, true);
    TIntermObj* parameter = d.Object;
    // "char s[10]" as a parameter becomes a pointer to char and loses its dimension.
    if (TIntermObj* first = FirstNode(parameter); first && first->IsArray) {
      // An array parameter is a pointer to its first element.
      first->IsArray = false;
      first->Dims.clear();
      first->NodeKind = nkPointer;
    }
    parameter->Role = roParameter;
    parameter->Storage = skRam;
    if (Layout.CodeOf(parameter) == tcVoid) Messages.ReportError(11, d.Position, "Arguments cannot be of", "void type");
    // The name is built from the declarator name, so a parameter list inside an unnamed declarator
    // yields "FARG_+0", "FARG_+<size>" and so on.
    parameter->AsmName = "FARG_" + functionName + "+" + std::to_string(offset);
    offset += Layout.SizeOf(parameter);
    functionNode->Params.push_back(parameter);
    if (!Is(",")) break;
    Parser.Advance();
    // "..." is accepted only after a comma. It adds a size-1 marker named from the function and
    // the parameter count, so f(int a, ...) gets "f_var_argh1". The marker adds nothing to the
    // offset.
    if (Is("...")) {
      TIntermObj* marker = NewObject();
      marker->Ident = functionName + "_var_argh" + std::to_string(functionNode->Params.size());
      marker->AsmName = marker->Ident;
      marker->TypeCode = tcVarArgs;
      marker->Size = 1;
      marker->Role = roParameter;
      functionNode->Params.push_back(marker);
      Parser.Advance();
      break;
    }
    if (!StartsDeclaration()) {
      Messages.ReportError(12, Parser.Current.Position);
      break;
    }
  }
  // The total parameter block size is stored in Value, and ParseDeclarator copies it onto the
  // declared object.
  functionNode->Value = offset;
}

// True only when the first derived node is a function, so a pointer to a function is not a
// function object.
bool TDedavICompiler::IsFunctionObject(TIntermObj* object) {
  TIntermObj* first = FirstNode(object);
  return first && first->IsFunction;
}

// ("org" | "absolute") const
void TDedavICompiler::ParseFixedAddress(TIntermObj* object, bool isOrg) {
  (void)isOrg;
  // Skips the "org" or "absolute" keyword.
  Parser.Advance();
  const int64_t position = Parser.Current.Position;
  TIntermObj* value = ParseConstantExpression();
  if (!value) return;
  // The address must be a constant whose type code is at most tcLong and must not be negative.
  // Larger values are clamped to INT32_MAX. For example, 0x100 gives 256, and any rejected value
  // leaves Address as it was.
  if (!value->IsConstant() || Layout.CodeOf(value) > tcLong) {
    Messages.ReportError(4, position, "Integral constant expected");
    return;
  }
  if (value->Value < 0) {
    Messages.ReportError(4, position, "Address must be greater than 0");
    return;
  }
  object->Address = static_cast<int32_t>(std::min<int64_t>(value->Value, INT32_MAX));
}

// Inside a function only a name already in the current scope is a redefinition, so an inner scope
// may shadow an outer typedef. At file level a failed Add means the name is already there.
void TDedavICompiler::DeclareTypedef(TIntermObj* object, int64_t position) {
  const std::string& name = object->Ident;
  if (Function) {
    if (Tables.LocalTypedefs.FindHere(name))
      Messages.ReportError(11, position, "typdef name redefined: ", name);
    else
      Tables.LocalTypedefs.Add(object);
    return;
  }
  if (!Tables.Typedefs.Add(name, object)) Messages.ReportError(11, position, "typdef name redefined: ", name);
}

void TDedavICompiler::RegisterDeclared(TIntermObj* object, int64_t position, bool definition) {
  const std::string& name = object->Ident;
  if (IsFunctionObject(object)) {
    RegisterFunction(object, position, definition);
    return;
  }
  const bool isExtern = object->StorageClass == scExtern;
  // A read-only union is reported but still registered.
  if (object->Storage == skReadOnly && Layout.CodeOf(object) == tcUnion)
    Messages.ReportError(4, position, "Constant unions  are not supported");
  if (Function) {
    object->Role = isExtern ? roGlobal : roLocal;
    // A local clashes with a name already in its own scope. It also clashes with a global
    // enumerator when no global object has that name. Outer locals may be shadowed.
    const bool redefined =
        Tables.LocalObjects.FindHere(name) || (!Tables.Globals.Find(name) && Tables.FindGlobalEnumerator(name));
    if (redefined) {
      Messages.ReportError(11, position, name, "Identifier redefined");
      return;
    }
    Tables.LocalObjects.Add(object);
    // The optimizer and the code generator read a local's Size before anything else lays it out
    // (a pointer to const is also wider than one to RAM).
    Layout.SizeOf(object);
    return;
  }
  object->Role = roGlobal;
  // A repeated file-level name is an error unless the new declaration is extern; such an extern
  // registers nothing.
  if (Tables.DefinedAtFileLevel(name)) {
    if (!isExtern) Messages.ReportError(11, position, name, "Identifier redefined");
    return;
  }
  // Static globals are prefixed with the unit name, so same-named statics of different units
  // differ.
  if (object->StorageClass == scStatic) object->AsmName = UnitName + object->AsmName;
  // Device definitions declare their registers under the bare names.
  if (object->StorageClass == scRegister) object->AsmName = object->Ident;
  if (isExtern) {
    // An extern redeclaration must have the same type code as the first one, which is the one that
    // is kept.
    if (TIntermObj* previous = Tables.Externs.Find(name)) {
      if (Layout.CodeOf(previous) != Layout.CodeOf(object))
        Messages.ReportError(11, position, name + " Identifier redefined");
      return;
    }
    Tables.Externs.Add(name, object);
    return;
  }
  Tables.Globals.Add(name, object);
  Layout.SizeOf(object);  // lays the type out now, so an undefined struct shows at its declaration
}

namespace {

// Returns the type code of what the function node returns, or tcVoid when the object's first link
// is not a function node.
int32_t ResultCode(TTypeLayout& layout, TIntermObj* function) {
  TIntermObj* node = function->TypeLink;
  return node && node->IsFunction ? layout.CodeOf(node->TypeLink) : tcVoid;
}

// Compares the parameter count, the result code and each parameter's type code; parameter names
// play no part.
bool SameSignature(TTypeLayout& layout, TIntermObj* a, TIntermObj* b) {
  if (a->Params.size() != b->Params.size()) return false;
  if (ResultCode(layout, a) != ResultCode(layout, b)) return false;
  for (size_t i = 0; i < a->Params.size(); ++i)
    if (layout.CodeOf(a->Params[i]) != layout.CodeOf(b->Params[i])) return false;
  return true;
}

}  // namespace

void TDedavICompiler::RegisterFunction(TIntermObj* object, int64_t position, bool definition) {
  const std::string& name = object->Ident;
  // For static functions, each "FARG_<name>+k" parameter name becomes "FARG_" plus the prefixed
  // asm name plus "+k". A name rewritten once no longer matches, so a parameter reached through
  // both lists is rewritten only once.
  if (object->StorageClass == scStatic) {
    object->AsmName = UnitName + object->AsmName;
    // Parameter blocks of static functions are named like the function in the unit's records,
    // so that same-named static functions of two units keep apart.
    std::vector<TIntermObj*> params = object->Params;
    if (TIntermObj* node = TTypeLayout::TypeNode(object)) params.insert(params.end(), node->Params.begin(), node->Params.end());
    for (TIntermObj* p : params) {
      const TNameOffset split = SplitOffsetName(p->AsmName);
      if (split.Name == "FARG_" + name) p->AsmName = "FARG_" + object->AsmName + "+" + std::to_string(split.Offset);
    }
  }
  // A definition is an error when the name is already defined at file level. A prototype is
  // compared against the first prototype of that name, which is kept.
  if (definition) {
    if (Tables.DefinedAtFileLevel(name))
      Messages.ReportError(11, position, name, "Identifier redefined");
    else
      Tables.Functions.Add(name, object);
  } else {
    if (TIntermObj* previous = Tables.Prototypes.Find(name)) {
      if (!SameSignature(Layout, previous, object)) Messages.ReportError(11, position, name + " Identifier redefined");
    } else {
      Tables.Prototypes.Add(name, object);
    }
    // Only a prototype with an address above zero is entered among the fixed addresses.
    if (object->Address > 0) Directives.FixedAddresses().Add(name, object->Address, Messages, position);
  }
  MakeResultObject(object);
}

// The result object takes the function's return type from the function node's TypeLink and keeps
// only the volatile bit of that type node. It is created once per function object, and not at all
// for void.
void TDedavICompiler::MakeResultObject(TIntermObj* function) {
  if (function->ResultObj || ResultCode(Layout, function) == tcVoid) return;
  TIntermObj* result = NewObject();
  result->BaseType = function->BaseType;
  result->Signedness = function->Signedness;
  result->Qualifier = function->TypeLink->TypeLink ? function->TypeLink->TypeLink->Qualifier & qlVolatile : 0;
  result->TypeLink = function->TypeLink->TypeLink;
  result->AsmName = ResultAsmName(function->AsmName);
  result->Ident = result->AsmName;
  result->Role = roResult;
  result->Owner = function;
  // A scalar result is sized now: a function only called through a pointer has no call that
  // would size it, and its return statement must write every byte. (A struct may still be
  // incomplete here.)
  if (const int32_t code = Layout.CodeOf(result); code != tcStruct && code != tcUnion) Layout.SizeOf(result);
  function->ResultObj = result;
}

// All five local stacks are entered together, and each call must be matched by LeaveScopes. Only
// LocalObjects is told which function is left.
void TDedavICompiler::EnterScopes() {
  for (TIMOStackFrames* s : {&Tables.LocalObjects, &Tables.LocalStructTags, &Tables.LocalUnionTags,
                             &Tables.LocalTypedefs, &Tables.LocalEnumTags})
    s->Enter();
}

void TDedavICompiler::LeaveScopes() {
  Tables.LocalObjects.Leave(Function);
  for (TIMOStackFrames* s :
       {&Tables.LocalStructTags, &Tables.LocalUnionTags, &Tables.LocalTypedefs, &Tables.LocalEnumTags})
    s->Leave(nullptr);
}

// function-definition = declarator ("org" const)? "{" declaration* statement* "}"
void TDedavICompiler::ParseFunctionDefinition(TDeclarator& d) {
  TIntermObj* function = d.Object;
  // A real function declarator is registered as a definition.
  if (IsFunctionObject(function)) {
    RegisterFunction(function, d.Position, true);
  } else {
    // Not a function declarator: a void placeholder keeps the body's names somewhere.
    TIntermObj* placeholder = NewObject();
    placeholder->Ident = function->Ident;
    placeholder->AsmName = GlobalAsmName(function->Ident);
    placeholder->Line = function->Line;
    placeholder->FileName = function->FileName;
    TIntermObj* node = NewObject();
    node->IsFunction = true;
    placeholder->TypeLink = node;
    node->TypeLink = NewObject();
    node->TypeLink->BaseType = btVoid;
    placeholder->BaseType = btVoid;
    Tables.Functions.Add(placeholder->Ident, placeholder);
    Messages.ReportError(0, Parser.Current.Position, "(", "{");
    function = placeholder;
  }
  if (Family() == TFamily::Pic18 && function->Address > 0 && function->Address % 2 != 0)
    Messages.ReportError(4, Parser.Current.Position, "org must have even address for P18 familly ");
  // Dims here holds the body's start position and 0.
  function->Dims = {static_cast<int32_t>(Parser.Current.Position), 0};
  // Function, FunctionName and Prefix are shared state for the body. Prefix names its locals,
  // using the unit-prefixed asm name for static functions. ReturnWithValue is cleared here and
  // read after the body.
  Function = function;
  FunctionName = function->Ident;
  Prefix = function->StorageClass == scStatic ? function->AsmName : function->Ident;
  ReturnWithValue = false;
  EnterScopes();
  const int32_t resultCode = ResultCode(Layout, function);
  // A struct or union result gets a hidden volatile local pointer to the return type,
  // "<asm>_su_adr", which is sized at once and added to Locals.
  if (resultCode == tcStruct || resultCode == tcUnion) {
    // The caller passes the address of the result in STACK_3.
    TIntermObj* pointer = NewObject();
    TIntermObj* node = NewObject();
    node->NodeKind = nkPointer;
    node->TypeLink = function->TypeLink->TypeLink;
    pointer->TypeLink = node;
    pointer->Ident = pointer->AsmName = function->AsmName + "_su_adr";
    pointer->Qualifier = qlVolatile;
    pointer->Role = roLocal;
    pointer->Line = function->Line;
    pointer->FileName = function->FileName;
    Layout.SizeOf(pointer);
    function->Locals.push_back(pointer);
  }
  CompileFunctionBody(function);
  // Leaving the scopes and clearing Function afterwards makes later declarations count as file
  // level again. This changes the "{" test in ParseExternalDeclaration, "auto" in AddStorageClass
  // and RegisterDeclared.
  LeaveScopes();
  if (function->ResultObj && !ReturnWithValue)
    Messages.ReportHint(4, "result is not defined", "function: " + function->Ident);
  Function = nullptr;
  FunctionName.clear();
  Prefix.clear();
}

// compound-statement: see CompilerStatements.cpp
void TDedavICompiler::ParseCompoundStatement(bool body) { CompileCompound(body); }

// Counts nested open tokens and stops after the close that brings depth to zero or below. "( a ( b
// ) )" stops after the last ")". If the first token is not open, the first close is consumed and
// ends it. At the end of input it stops with no error.
void TDedavICompiler::SkipBalanced(const char* open, const char* close) {
  int depth = 0;
  while (!AtEnd()) {
    if (Is(open)) ++depth;
    if (Is(close) && --depth <= 0) {
      Parser.Advance();
      return;
    }
    Parser.Advance();
  }
}

// One shared unsigned char global "?fake" is created and registered once. It is reset on every
// call so earlier uses leave nothing behind, and it stands in for undeclared identifiers so
// parsing can go on.
TIntermObj* TDedavICompiler::FakeObject() {
  if (!Fake) {
    Fake = NewObject();
    Tables.Globals.Add("?fake", Fake);
  }
  Fake->ResetValue();
  Fake->Ident = Fake->AsmName = "?fake";
  Fake->BaseType = btChar;
  Fake->Signedness = sgUnsigned;
  Fake->TypeCode = tcUChar;
  Fake->Size = 1;
  Fake->Role = roGlobal;
  return Fake;
}

TIntermObj* TDedavICompiler::LookupIdentifier(const std::string& name, int64_t position) {
  const TLookupResult found = Tables.Lookup(name, Function);
  if (found.Object) {
    // A file-level object used inside a function is recorded on that function when it lives in
    // RAM, or when it is a read-only array, struct or union. Read-only scalars are not recorded.
    if (Function && found.OutsideFunction()) {
      const int32_t code = Layout.CodeOf(found.Object);
      const bool readOnlyAggregate =
          found.Object->Storage == skReadOnly && (code == tcArray || code == tcStruct || code == tcUnion);
      if (found.Object->Storage == skRam || readOnlyAggregate) Function->AddReference(name, found.Object);
    }
    return found.Object;
  }
  // An unknown name that is about to be called returns nullptr with no error.
  if (Parser.Current.Text == name && Parser.Next.Text == "(") return nullptr;
  Messages.ReportError(24, position, name);
  return FakeObject();
}

}  // namespace dedavi
