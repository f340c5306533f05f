// Struct, union and enum specifiers, and the packing of bit-fields into hidden groups.

#include "compiler/DedavICompiler.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

// A member (or a bit-field inside a group) of that name.
bool HasMember(const TIntermObj* tag, const std::string& name) {
  // Bit-fields live inside hidden group members, so the names in each group are searched as well,
  // ignoring case.
  for (const TIntermObj* m : tag->Members) {
    if (SameText(m->Ident, name)) return true;
    if (m->BaseType == btBitGroup)
      for (const TIntermObj* f : m->Members)
        if (SameText(f->Ident, name)) return true;
  }
  return false;
}

}  // namespace

TIntermObj* TDedavICompiler::NewTag(uint8_t kind, const std::string& name) {
  TIntermObj* tag = NewObject();
  tag->NodeKind = nkTag;
  tag->BaseType = kind;
  tag->Ident = name;
  tag->AsmName = LocalAsmName(Prefix, name);
  const TSourcePlace place = Messages.PlaceOf(Parser.Prev.Position);
  tag->Line = place.Line;
  tag->FileName = place.Unit;
  // An unnamed tag goes into no table; only the caller holds it.
  if (name.empty()) return tag;
  if (Function)
    Tables.LocalTagScope(kind).Add(tag);
  else
    Tables.TagTable(kind).Add(name, tag);
  return tag;
}

// struct-or-union-specifier = ("struct" | "union") identifier? ("{" member-list "}")?
TIntermObj* TDedavICompiler::ParseStructOrUnionSpecifier(uint8_t kind) {
  const std::string kindText = kind == btStruct ? "struct" : "union";
  // Without a name, only a body may follow; otherwise error 16 is reported and an empty unnamed
  // tag is returned so parsing can go on.
  if (Parser.Current.TokenKind != tkIdentifier) {
    if (!Is("{")) {
      Messages.ReportError(16, Parser.Current.Position, Parser.Current.Text);
      return NewTag(kind, "");
    }
    TIntermObj* tag = NewTag(kind, "");
    ParseMemberList(tag);
    return tag;
  }
  const std::string name = Parser.Current.Text;
  Parser.Advance();
  // Without a body this only refers to the tag: one found in any visible scope is used, else a new
  // tag without members is made.
  if (!Is("{")) {
    TIntermObj* tag = Tables.FindTag(kind, name);
    return tag ? tag : NewTag(kind, name);
  }
  // Inside a function only the innermost scope is searched, so a local definition can shadow an
  // outer tag of the same name.
  TIntermObj* existing = Function ? Tables.LocalTagScope(kind).FindHere(name) : Tables.TagTable(kind).Find(name);
  // A tag that already has members is a redefinition: its body is skipped and the old tag is
  // returned. A tag without members is completed in place, so earlier references to it see the
  // members.
  if (existing && !existing->Members.empty()) {
    Messages.ReportError(6, Parser.Current.Position, kindText, name);
    SkipBalanced("{", "}");
    return existing;
  }
  TIntermObj* tag = existing ? existing : NewTag(kind, name);
  ParseMemberList(tag);
  return tag;
}

// member-list = "{" (specifier-qualifier-list member-declarator ("," member-declarator)* ";")* "}"
// member-declarator = declarator (":" const)? | ":" const
void TDedavICompiler::ParseMemberList(TIntermObj* tag) {
  if (!EnterNesting()) return;
  TNestingExit leave{*this};
  // Steps over the opening brace.
  Parser.Advance();
  while (!Is("}") && !AtEnd()) {
    TIntermObjList group;
    if (!ParseDeclarationSpecifiers(group, TSpecifierUse::Member)) {
      Messages.ReportError(4, Parser.Current.Position, "Specifer/qualifier list expected");
      SkipBalanced("{", "}");
      return;
    }
    // Plain int and char fields are unsigned; "signed", or a typedef of a signed type, makes a
    // field that sign-extends when read.
    const int32_t typedefCode =
        group.BaseType == btTypedefName && group.TypeObject ? Layout.CodeOf(group.TypeObject) : -1;
    const bool signedField = group.Signedness == sgSigned || typedefCode == tcShort || typedefCode == tcInt ||
                             typedefCode == tcLong;
    group.CompleteSpecifiers();
    for (;;) {
      TIntermObj* member = nullptr;
      int64_t position = Parser.Current.Position;
      // A colon right away declares an unnamed bit-field. Its empty name keeps it out of the
      // member lists, but its width still uses up bits of a group.
      if (Is(":")) {
        member = NewObject();  // an unnamed bit-field only takes up bits
        group.ApplyTo(*member);
      } else {
        TDeclarator d = ParseDeclarator(group, false);
        member = d.Object;
        position = d.Position;
      }
      // A duplicate name is reported, and parsing of the declarator goes on, but the member is
      // never added.
      const bool duplicate = !member->Ident.empty() && HasMember(tag, member->Ident);
      if (duplicate) Messages.ReportError(4, position, member->Ident + " already used");
      member->AsmName = member->Ident;
      if (Is(":")) {
        Parser.Advance();
        const int64_t widthPosition = Parser.Current.Position;
        TIntermObj* width = ParseConstantExpression();
        // The width must be an integral constant from 0 to 16; otherwise error 10 or 23 is
        // reported and the field is dropped. A width of 0 is accepted and adds no bits.
        if (width && (!width->IsConstant() || !IsIntegralCode(Layout.CodeOf(width))))
          Messages.ReportError(10, widthPosition);
        else if (width && (width->Value < 0 || width->Value > 16))
          Messages.ReportError(23, widthPosition);
        else if (width && !duplicate) {
          AddBitField(tag, member, width->Value, signedField);
          // Bit-fields sit in group members rather than in tag->Members, so MemberOrder is what
          // keeps the declaration order of all named members.
          if (!member->Ident.empty()) MemberOrder[tag].push_back(member);
        }
      } else if (!duplicate && !member->Ident.empty()) {
        tag->Members.push_back(member);
        MemberOrder[tag].push_back(member);
      }
      if (!Is(",")) break;
      Parser.Advance();
    }
    // To recover, tokens are skipped up to ";" or "}". A "}" ends the list and is consumed by the
    // check after the loop.
    if (!Is(";")) {
      Messages.ReportError(4, Parser.Current.Position, "Declarator error");
      while (!AtEnd() && !Is(";") && !Is("}")) Parser.Advance();
      if (!Is(";")) break;
    }
    Parser.Advance();
  }
  if (!Is("}")) {
    Messages.ReportError(0, Parser.Current.Position, "}", Parser.Current.Text);
    return;
  }
  Parser.Advance();
  // Asking the layout for the size now is what reports a struct that contains itself.
  if (!tag->Members.empty()) Layout.SizeOf(tag);  // a self-containing struct is found here
}

// Bit-fields share hidden group members of up to 16 bits: the first group with room for
// the width takes it, else a new group is appended.
void TDedavICompiler::AddBitField(TIntermObj* tag, TIntermObj* field, int64_t width, bool isSigned) {
  TIntermObj* group = nullptr;
  int groups = 0;
  for (TIntermObj* m : tag->Members) {
    if (m->BaseType != btBitGroup) continue;
    ++groups;
    // First fit: for widths 10, 8 and 6, the 10 opens ?bits0 and the 8 (10+8 > 16) opens ?bits1.
    // The 6 then fills ?bits0 to exactly 16.
    if (!group && m->Value + width <= 16) group = m;
  }
  if (!group) {
    group = NewObject();
    group->BaseType = btBitGroup;
    // The suffix is the number of groups already present, so groups are named ?bits0, ?bits1 and
    // so on in order.
    group->Ident = group->AsmName = "?bits" + std::to_string(groups);
    group->Line = field->Line;
    group->FileName = field->FileName;
    tag->Members.push_back(group);
  }
  field->BaseType = btBitField;
  field->Signedness = isSigned ? sgSigned : sgUnsigned;
  field->TypeLink = nullptr;
  // Value packs the field's bit offset in the group times 100 plus its width: the 6 in the example
  // above gets 100*10+6 = 1006.
  field->Value = 100 * group->Value + width;
  field->Owner = group;
  group->Value += width;
  // An unnamed field moves the group's bit count on but is not listed in the group.
  if (!field->Ident.empty()) group->Members.push_back(field);
}

// enum-specifier = "enum" identifier? ("{" enumerator ("," enumerator)* ","? "}")?
// enumerator = identifier ("=" const)?
TIntermObj* TDedavICompiler::ParseEnumSpecifier() {
  TIntermObj* tag = nullptr;
  if (Parser.Current.TokenKind == tkIdentifier) {
    const std::string name = Parser.Current.Text;
    Parser.Advance();
    if (!Is("{")) {
      tag = Tables.FindTag(btEnum, name);
      return tag ? tag : NewTag(btEnum, name);
    }
    TIntermObj* existing = Function ? Tables.LocalEnumTags.FindHere(name) : Tables.EnumTags.Find(name);
    if (existing && !existing->Enumerators.empty()) {
      Messages.ReportError(6, Parser.Current.Position, "enum", name);
      SkipBalanced("{", "}");
      return existing;
    }
    tag = existing ? existing : NewTag(btEnum, name);
  } else {
    if (!Is("{")) {
      Messages.ReportError(16, Parser.Current.Position, Parser.Current.Text);
      return NewTag(btEnum, "");
    }
    tag = NewTag(btEnum, "");
    // An unnamed file-level enum is still kept, under a generated name numbered by the table's
    // count: with two enum tags present it becomes ?enum2.
    if (!Function) Tables.EnumTags.Add("?enum" + std::to_string(Tables.EnumTags.Count()), tag);
  }
  Parser.Advance();
  // Values count on from the last explicit one: "A = 5, B" gives B the value 6. A rejected "="
  // value leaves the count unchanged.
  int64_t next = 0;
  while (!Is("}") && !AtEnd()) {
    if (Parser.Current.TokenKind != tkIdentifier) {
      Messages.ReportError(4, Parser.Current.Position, "invalid enumerator");
      while (!AtEnd() && !Is("}")) Parser.Advance();
      break;
    }
    const std::string name = Parser.Current.Text;
    const int64_t position = Parser.Current.Position;
    Parser.Advance();
    if (Is("=")) {
      Parser.Advance();
      const int64_t valuePosition = Parser.Current.Position;
      TIntermObj* value = ParseConstantExpression();
      if (!value || !value->IsConstant() || !IsIntegralCode(Layout.CodeOf(value)))
        Messages.ReportError(4, valuePosition, "Integer type needed");
      else
        next = value->Value;
    }
    TIntermObj* enumerator = NewObject();
    MakeLiteralConstant(*enumerator, tcInt);  // retyped when the list is complete
    enumerator->Ident = enumerator->AsmName = name;
    enumerator->SetValue(next++);
    const TSourcePlace place = Messages.PlaceOf(position);
    enumerator->Line = place.Line;
    enumerator->FileName = place.Unit;
    bool duplicate = false;
    // This check covers only this enum; RegisterEnumerator checks the whole scope.
    for (const TIntermObj* e : tag->Enumerators) duplicate = duplicate || SameText(e->Ident, name);
    if (duplicate) {
      Messages.ReportError(4, position, name + " already used");
    } else {
      tag->Enumerators.push_back(enumerator);
      RegisterEnumerator(enumerator, position);
    }
    // A trailing comma is accepted: the loop then finds "}" and stops.
    if (!Is(",")) break;
    Parser.Advance();
  }
  // Without the closing brace the enumerators keep their provisional int type.
  if (!Is("}")) {
    Messages.ReportError(0, Parser.Current.Position, "}", Parser.Current.Text);
    return tag;
  }
  Parser.Advance();
  if (!tag->Enumerators.empty()) {
    // TypeCode is reset before the layout is asked for the enum's code, and every enumerator is
    // then remade with that code.
    tag->TypeCode = tcUnresolved;
    const int32_t code = Layout.CodeOf(tag);
    for (TIntermObj* e : tag->Enumerators) MakeLiteralConstant(*e, code);
  }
  return tag;
}

// Enumerators are names of the scope, like variables.
void TDedavICompiler::RegisterEnumerator(TIntermObj* enumerator, int64_t position) {
  const std::string& name = enumerator->Ident;
  // Inside a function the clash check covers only the innermost local scope. At file level it
  // covers everything defined at file level.
  if (Function) {
    enumerator->Role = roLocal;
    if (Tables.LocalObjects.FindHere(name))
      Messages.ReportError(11, position, name, "Identifier redefined");
    else
      Tables.LocalObjects.Add(enumerator);
    return;
  }
  enumerator->Role = roGlobal;
  if (Tables.DefinedAtFileLevel(name))
    Messages.ReportError(11, position, name, "Identifier redefined");
  else
    Tables.Globals.Add(name, enumerator);
}

}  // namespace dedavi
