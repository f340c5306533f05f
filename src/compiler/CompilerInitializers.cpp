// Initializers of declared objects.
//
// A scalar keeps its initial value in Value/ValueBytes (an address in InitList). An array,
// struct or union gets InitList: one element per scalar of the object, in order, covering
// every byte (missing values are zero elements, a bit-field group is one element of its
// group's size, an address is a literal pointer node whose TypeLink is the target), and,
// when it holds no address, InitBytes with the same bytes.

#include <algorithm>
#include <cmath>

#include "compiler/DedavICompiler.h"
#include "compiler/ObjectKinds.h"

namespace dedavi {

namespace {

// The type codes of everything that starts offset bytes into an object of type: the whole,
// an array element, a struct member, and so on inward.
void CodesAtOffset(TTypeLayout& layout, TIntermObj* type, int32_t offset, std::vector<int32_t>& codes) {
  // Each pass records the current type's code only when the offset lands exactly on its start,
  // then steps into whatever holds that byte. The guard stops the walk after 64 levels.
  for (int guard = 0; type && guard < 64; ++guard) {
    const int32_t code = layout.CodeOf(type);
    if (offset == 0) codes.push_back(code);
    TIntermObj* node = TTypeLayout::TypeNode(type);
    if (code == tcArray) {
      const int32_t size = layout.SizeOf(node->TypeLink);
      if (size <= 0) return;
      // The offset is reduced to a position inside one element. For example, with 2-byte elements
      // an offset of 5 becomes 1, so the element's own code is not recorded, but the walk still
      // goes into its members.
      offset %= size;
      type = node->TypeLink;
    } else if (code == tcStruct || code == tcUnion) {
      TIntermObj* tag = TTypeLayout::TagOf(node);
      TIntermObj* inner = nullptr;
      int32_t start = 0;
      for (TIntermObj* m : tag ? tag->Members : std::vector<TIntermObj*>{}) {
        const int32_t size = layout.SizeOf(m);
        // Bit groups are never entered, so no code is recorded for a bit-field. In a union `start`
        // stays 0, so the first member large enough to cover the offset is the one taken.
        if (offset >= start && offset < start + size && m->BaseType != btBitGroup) {
          inner = m;
          break;
        }
        if (code == tcStruct) start += size;
      }
      // An offset that falls in padding, in a bit group, or in an undefined tag ends the walk with
      // the codes gathered so far.
      if (!inner) return;
      offset -= start;
      type = inner;
    } else {
      return;
    }
  }
}

}  // namespace

// An item with no recorded position is reported at the parser's current position.
int64_t TDedavICompiler::ItemPosition(const TInitofObject& item) const {
  auto it = ItemPositions.find(&item);
  return it == ItemPositions.end() ? Parser.Current.Position : it->second;
}

// initializer = conditional | "{" initializer ("," initializer)* ","? "}"
std::unique_ptr<TInitofObject> TDedavICompiler::ParseInitializer() {
  auto node = std::make_unique<TInitofObject>();
  // The position is recorded before anything is consumed, so diagnostics about this item point at
  // its first token.
  ItemPositions[node.get()] = Parser.Current.Position;
  if (Is("{")) {
    // When nesting is refused, the node comes back as an empty list and the "{" is not consumed.
    if (!EnterNesting()) return node;
    Parser.Advance();
    // An empty "{}" gives no items. A trailing comma is accepted, because after the comma the loop
    // sees "}" and stops.
    while (!Is("}") && !AtEnd()) {
      node->Items.push_back(ParseInitializer());
      if (!Is(",")) break;
      Parser.Advance();
    }
    LeaveNesting();
    // A list that does not end in "}" is reported, and the items parsed so far are still returned.
    if (!Is("}")) {
      Messages.ReportError(0, Parser.Current.Position, ", or }", Parser.Current.Text);
      return node;
    }
    Parser.Advance();
    return node;
  }
  TIntermObj* value = ParseConstantExpression();
  // A value that failed has been reported; zero keeps the rest of the list in place.
  node->Value = value ? value : Literals.ConstantOfValue(0);
  return node;
}

// The initializer of a non-static local scalar is an assignment at this point of the function.
void TDedavICompiler::CompileLocalInitializer(TIntermObj* object) {
  // The position is taken before parsing, so diagnostics from the assignment point at the start of
  // the initializer.
  const int64_t position = Parser.Current.Position;
  // The object is the destination of this narrowing context. Operations whose result only reaches
  // the object's bytes may be marked for its width when the context closes after the assignment.
  OpenNarrowing(object);
  TIntermObj* value = ParseAssignmentExpression();
  AssignTo(object, value, position);
  CloseNarrowing();
}

// init-declarator's "=" initializer
void TDedavICompiler::InitializeDeclared(TIntermObj* object, int64_t position) {
  // This skips the "=".
  Parser.Advance();
  // Each rejected case still parses the initializer, so parsing resumes after it.
  if (object->StorageClass == scTypedef) {
    Messages.ReportError(11, position, "typedef can not be initialized");
    ParseInitializer();
    return;
  }
  if (object->StorageClass == scExtern) {
    Messages.ReportHint(4, "initialization of extern object", object->Ident);
    ParseInitializer();
    return;
  }
  if (object->Ident.empty()) {
    ParseInitializer();
    return;
  }
  // Inside a function, a non-static, non-read-only object is local. A local scalar is compiled as
  // a run-time assignment; a local aggregate still gets an InitList, but it is not added to the
  // initialized data.
  const bool localAuto = Function && object->StorageClass != scStatic && object->Storage != skReadOnly;
  if (localAuto && !IsAggregateCode(Layout.CodeOf(object))) {
    CompileLocalInitializer(object);
    return;
  }
  auto init = ParseInitializer();
  InitializeStatic(object, *init, position);
  // Read-only aggregates also get a program memory table.
  if (object->Storage == skReadOnly && IsAggregateCode(Layout.CodeOf(object))) AddProgramMemoryTable(object);
  // Local aggregates are filled from their InitList at every entry of the function.
  if (!localAuto) Tables.InitializedData.push_back(object);
}

void TDedavICompiler::InitializeStatic(TIntermObj* object, TInitofObject& init, int64_t position) {
  const int32_t code = Layout.CodeOf(object);
  if (IsAggregateCode(code)) {
    TIntermObj* node = TTypeLayout::TypeNode(object);
    // A struct or union cannot take a single value. An array can, since a string literal fills a
    // char array.
    if (code != tcArray && init.Value) {
      Messages.ReportError(4, position, "could not initialize");
      return;
    }
    if (code == tcArray && !node->IsArray) {
      Messages.ReportError(4, position, "array corupted");
      return;
    }
    // An open array has a first dimension of 0. Every inner dimension must be known: `int a[][3]`
    // gives inner = 3, while an inner dimension of 0 makes the product 0 and is refused.
    const bool open = code == tcArray && !node->Dims.empty() && node->Dims[0] == 0;
    if (open) {
      int64_t inner = 1;
      for (TIntermObj* n = TTypeLayout::TypeNode(node->TypeLink); n && n->IsArray;
           n = TTypeLayout::TypeNode(n->TypeLink))
        inner *= n->Dims.empty() ? 0 : n->Dims[0];
      if (inner == 0) {
        Messages.ReportError(11, position, "initializer syntax error:", "multidimension array missing subscript");
        return;
      }
    }
    std::vector<TIntermObj*> elements;
    FillObject(object, init, elements, false);
    // Filling has just set the first dimension from the count of values. The cached sizes are
    // cleared so that the following SizeOf works from that dimension.
    if (open) {
      node->Size = 0;
      object->Size = 0;
    }
    Layout.SizeOf(object);
    object->InitList = std::move(elements);
    SetInitBytes(object);
    return;
  }
  TInitofObject* item = &init;
  // A scalar may be written in braces. Extra items are reported but the first is still used. Empty
  // braces leave the object untouched, and a nested brace list is an error.
  if (!init.Value) {
    if (init.Items.size() > 1) Messages.ReportError(25, position);
    if (init.Items.empty()) return;
    item = init.Items[0].get();
    if (!item->Value) {
      Messages.ReportError(12, ItemPosition(*item), "Aggregate init error");
      return;
    }
  }
  TIntermObj* element = ScalarElement(object, item->Value, ItemPosition(*item));
  if (!element) return;
  // An address is kept as the single InitList element. Any other value is copied into Value and
  // ValueBytes.
  if (IsAddressConstant(element)) {
    object->InitList = {element};
    return;
  }
  object->SetValue(element->Value);
  object->ValueBytes = element->ValueBytes;
}

// The element keeps the address's AsmName, which carries the offset into the target that
// AddressOffset reads back. Its size is that of the element being initialized, not that of the
// address.
TIntermObj* TDedavICompiler::AddressElement(TIntermObj* address, int32_t size) {
  TIntermObj* element = NewObject();
  element->NodeKind = nkPointer;
  element->TypeLink = address->TypeLink;
  element->Owner = address->TypeLink;
  element->Storage = skLiteral;
  element->Writable = false;
  element->AsmName = address->AsmName;
  element->Ident = address->Ident;
  element->TypeCode = tcPointer;
  element->Size = size;
  return element;
}

// One value for an element (or a scalar object) of type: checked and converted.
TIntermObj* TDedavICompiler::ScalarElement(TIntermObj* type, TIntermObj* value, int64_t position) {
  const int32_t target = Layout.CodeOf(type);
  const int32_t size = Layout.SizeOf(type);
  // A string literal can only initialize a pointer. The string becomes an object of its own,
  // read-only when the pointer's pointee is const, and the element is that object's address.
  if (value->BaseType == btStringLiteral && value->Storage == skLiteral) {
    if (target != tcPointer) {
      Messages.ReportError(4, position, "incompatible types");
      return nullptr;
    }
    TIntermObj* pointer = TTypeLayout::TypeNode(type);
    TIntermObj* string = MakeStringObject(value, Layout.PointeeIsConst(pointer->TypeLink));
    return AddressElement(AddressConstant(string, 0), size);
  }
  value = Decay(value);
  // A read-only object that is not an address constant is refused here, even though it may hold a
  // known value.
  if (!value->IsConstant() || (value->Storage == skReadOnly && !IsAddressConstant(value))) {
    Messages.ReportError(4, position, "const exp. expected");
    return nullptr;
  }
  const int32_t source = Layout.CodeOf(value);
  const bool address = IsAddressConstant(value);
  if (target == tcPointer) {
    if (address) {
      TIntermObj* pointer = TTypeLayout::TypeNode(type);
      const int32_t pointee = Layout.CodeOf(pointer->TypeLink);
      // What the address was made to point to (a cast, an element), or anything that starts there.
      std::vector<int32_t> codes{Layout.CodeOf(PointeeOf(value))};
      int32_t offset = AddressOffset(value);
      TIntermObj* root = RootOf(value->TypeLink, offset);
      CodesAtOffset(Layout, root, offset, codes);
      const bool matches = std::find(codes.begin(), codes.end(), pointee) != codes.end();
      if (pointee != tcVoid && !matches) Messages.ReportHint(4, "suspicious pointer conversion");
      return AddressElement(value, size);
    }
    // A literal pointer of the target's size is built. Only a non-zero plain integer draws the
    // hint; 0 and pointer values pass silently.
    if (IsIntegralCode(source) || source == tcPointer) {
      // 0 is the null pointer; other integers are addresses given by number.
      if (source != tcPointer && value->Value != 0) Messages.ReportHint(4, "implicit conversion of pointer to int");
      TIntermObj* element = NewObject();
      MakeLiteralConstant(*element, tcPointer);
      element->Size = size;
      element->SetValue(value->Value);
      element->Ident = value->Ident;
      return element;
    }
    Messages.ReportError(19, position, value->Ident, type->Ident);
    return nullptr;
  }
  // An arithmetic target accepts an arithmetic value, an address or a pointer. Every other pairing
  // is an error.
  if (!IsArithmeticCode(target) || !(IsArithmeticCode(source) || address || source == tcPointer)) {
    Messages.ReportError(19, position, value->Ident, type->Ident);
    return nullptr;
  }
  // An address stored in an integer stays an address element, sized as the integer.
  if (address) {
    Messages.ReportHint(4, "implicit conversion of pointer to int");
    return AddressElement(value, size);
  }
  if (IsFloatCode(target))
    return ValueConstant(target, 0, IsFloatCode(source) ? value->FloatValue() : double(value->Value), true);
  int64_t integer = value->Value;
  if (IsFloatCode(source)) {
    const double d = std::trunc(value->FloatValue());
    // The truncated value must fit in 32 bits, either signed or unsigned. A NaN also fails, since
    // both comparisons are false for it.
    if (!(d >= -2147483648.0 && d <= 4294967295.0)) {
      Messages.ReportError(23, position);
      return nullptr;
    }
    integer = static_cast<int64_t>(d);
  }
  // The value is cut to the target's width, then sign-extended only for tcShort, tcInt and tcLong.
  // For a 16-bit signed target, 40000 (0x9C40) has bit 15 set and becomes -25536.
  const int bits = 8 * ScalarSizeOfCode(target);
  const bool isSigned = target == tcShort || target == tcInt || target == tcLong;
  const uint64_t mask = bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
  uint64_t raw = static_cast<uint64_t>(integer) & mask;
  if (isSigned && bits < 64 && (raw >> (bits - 1)) & 1) raw |= ~mask;
  return ValueConstant(target, static_cast<int64_t>(raw), 0, false);
}

// Zero elements are laid out exactly as filled ones would be, so skipped values keep the following
// elements at their offsets.
void TDedavICompiler::ZeroFill(TIntermObj* type, std::vector<TIntermObj*>& out) {
  const int32_t code = Layout.CodeOf(type);
  TIntermObj* node = TTypeLayout::TypeNode(type);
  if (code == tcArray) {
    const int32_t dim = node->Dims.empty() ? 0 : node->Dims[0];
    // An array with dimension 0 contributes nothing.
    for (int32_t k = 0; k < dim; ++k) ZeroFill(node->TypeLink, out);
    return;
  }
  if (code == tcStruct || code == tcUnion) {
    TIntermObj* tag = TTypeLayout::TagOf(node);
    if (!tag) return;
    const size_t before = out.size();
    for (TIntermObj* m : tag->Members) {
      // A bit group is one zero element of 1 byte (tcUChar) or of tcUInt otherwise.
      if (m->BaseType == btBitGroup)
        out.push_back(ValueConstant(Layout.SizeOf(m) == 1 ? tcUChar : tcUInt, 0, 0, false));
      else
        ZeroFill(m, out);
      // A union is zeroed through its first member only; the byte padding below covers the rest of
      // its size.
      if (code == tcUnion) break;
    }
    int32_t used = 0;
    for (size_t k = before; k < out.size(); ++k) used += Layout.SizeOf(out[k]);
    // Zero bytes are added up to the tag's size, covering padding between and after members.
    for (; used < Layout.SizeOf(tag); ++used) out.push_back(ValueConstant(tcUChar, 0, 0, false));
    return;
  }
  if (code == tcPointer) {
    TIntermObj* element = NewObject();
    MakeLiteralConstant(*element, tcPointer);
    element->Size = Layout.SizeOf(type);
    element->SetValue(0);
    element->Ident = "0";
    out.push_back(element);
    return;
  }
  if (IsFloatCode(code)) {
    out.push_back(ValueConstant(code, 0, 0.0, true));
    return;
  }
  // Codes that are none of these, such as void or function, add nothing.
  if (IsArithmeticCode(code)) out.push_back(ValueConstant(code, 0, 0, false));
}

// A char array from a string literal (alone or in braces): its characters and a zero.
bool TDedavICompiler::FillCharArray(TIntermObj* type, TInitofObject& item, std::vector<TIntermObj*>& out) {
  TIntermObj* node = TTypeLayout::TypeNode(type);
  const int32_t element = Layout.CodeOf(node->TypeLink);
  // Only arrays whose elements are tcUChar or tcShort are filled from a string.
  if (element != tcUChar && element != tcShort) return false;
  TInitofObject* source = &item;
  // Both "abc" and {"abc"} are accepted.
  if (!item.Value && item.Items.size() == 1 && IsStringValue(*item.Items[0])) source = item.Items[0].get();
  if (!IsStringValue(*source)) return false;
  const std::string& text = source->Value->AsmName;
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t dim = node->Dims.empty() ? 0 : node->Dims[0];
  // An open array gets length + 1, so the terminating zero fits. A declared size smaller than that
  // is reported, and only that many characters are stored.
  if (dim == 0) {
    dim = length + 1;
    node->Dims = {dim};
  } else if (dim < length + 1) {
    Messages.ReportError(4, ItemPosition(*source), "too many initializers");
  }
  for (int32_t k = 0; k < dim; ++k) {
    const uint8_t c = k < length ? static_cast<uint8_t>(text[static_cast<size_t>(k)]) : 0;
    // tcShort elements take the byte sign-extended through int8_t, so 0xE9 is stored as -23.
    out.push_back(ValueConstant(element, element == tcShort ? static_cast<int8_t>(c) : c, 0, false));
  }
  return true;
}

// One object from one initializer (a value or a brace list).
void TDedavICompiler::FillObject(TIntermObj* type, TInitofObject& item, std::vector<TIntermObj*>& out, bool nested) {
  const int32_t code = Layout.CodeOf(type);
  const int64_t position = ItemPosition(item);
  if (IsAggregateCode(code)) {
    if (code == tcArray && FillCharArray(type, item, out)) return;
    // A single value for an aggregate is reported and zero-filled, so the elements around it keep
    // their offsets.
    if (item.Value) {
      Messages.ReportError(4, position, "could not initialize");
      ZeroFill(type, out);
      return;
    }
    size_t next = 0;
    FillFromList(type, item.Items, next, out, nested);
    // Items left over once the aggregate is full are reported at the first unused item.
    if (next < item.Items.size()) {
      const int64_t at = ItemPosition(*item.Items[next]);
      if (code == tcArray && nested)
        Messages.ReportError(4, at, "too many initializers of subaggregate");
      else
        Messages.ReportError(25, at);
    }
    return;
  }
  TInitofObject* value = &item;
  // Scalar rules follow InitializeStatic, except that empty braces and failures produce zero
  // elements, keeping the layout complete.
  if (!item.Value) {
    if (item.Items.empty()) {
      ZeroFill(type, out);
      return;
    }
    if (item.Items.size() > 1) Messages.ReportError(25, position);
    value = item.Items[0].get();
    if (!value->Value) {
      Messages.ReportError(12, position, "Aggregate init error");
      ZeroFill(type, out);
      return;
    }
  }
  if (TIntermObj* element = ScalarElement(type, value->Value, ItemPosition(*value)))
    out.push_back(element);
  else
    ZeroFill(type, out);
}

// One aggregate from the items of a list, starting at next; an element that is itself an
// aggregate may take its values from the same list when its braces are left out.
void TDedavICompiler::FillFromList(TIntermObj* type, std::vector<std::unique_ptr<TInitofObject>>& items,
                                   size_t& next, std::vector<TIntermObj*>& out, bool nested) {
  const int32_t code = Layout.CodeOf(type);
  // Structs and unions read from the same list, starting at `next`.
  if (code == tcStruct || code == tcUnion) {
    FillStruct(type, items, next, out);
    return;
  }
  // A scalar takes one item, or a zero when the list has run out.
  if (code != tcArray) {
    if (next < items.size())
      FillObject(type, *items[next++], out, true);
    else
      ZeroFill(type, out);
    return;
  }
  TIntermObj* node = TTypeLayout::TypeNode(type);
  TIntermObj* element = node->TypeLink;
  const int32_t dim = node->Dims.empty() ? 0 : node->Dims[0];
  // Inside another aggregate, an array without a size cannot be filled from the list.
  if (dim == 0 && nested) {
    Messages.ReportError(4, next < items.size() ? ItemPosition(*items[next]) : Parser.Current.Position,
                         "arrays of objects containing zero-size arrays are illegal");
    return;
  }
  const int32_t elementCode = Layout.CodeOf(element);
  auto isCharArray = [&](TIntermObj* t) {
    TIntermObj* n = TTypeLayout::TypeNode(t);
    const int32_t c = n && n->IsArray ? Layout.CodeOf(n->TypeLink) : -1;
    return c == tcUChar || c == tcShort;
  };
  int32_t count = 0;
  while (next < items.size() && (dim == 0 || count < dim)) {
    TInitofObject& item = *items[next];
    // A plain value where an aggregate element is expected means the braces were left out, so the
    // element takes as many values from this list as it needs. For `int a[2][2] = {1, 2, 3}` the
    // first row takes 1 and 2, and the second takes 3 and a zero. A string for a char-array
    // element is not elided.
    const bool elided = IsAggregateCode(elementCode) && item.Value &&
                        !(elementCode == tcArray && IsStringValue(item) && isCharArray(element));
    if (elided) {
      const size_t before = next;
      FillFromList(element, items, next, out, true);
      // Stepping over the item when nothing was consumed keeps the loop from running forever.
      if (next == before) ++next;  // nothing taken: step over the value
    } else {
      FillObject(element, item, out, true);
      ++next;
    }
    ++count;
  }
  // An open array gets its dimension from the number of elements filled.
  if (dim == 0) node->Dims = {count};
  // Elements with no value are zero-filled.
  for (; count < dim; ++count) ZeroFill(element, out);
}

void TDedavICompiler::FillStruct(TIntermObj* type, std::vector<std::unique_ptr<TInitofObject>>& items, size_t& next,
                                 std::vector<TIntermObj*>& out) {
  TIntermObj* tag = TTypeLayout::TagOf(TTypeLayout::TypeNode(type));
  const int64_t position = next < items.size() ? ItemPosition(*items[next]) : Parser.Current.Position;
  // An undefined or empty tag is reported and contributes no elements.
  if (!tag || tag->Members.empty()) {
    Messages.ReportError(12, position, tag && !tag->Ident.empty() ? "undefined " + tag->Ident : "undefined aggregate");
    return;
  }
  const bool isUnion = tag->BaseType == btUnion;
  // Values are taken in declaration order; first-fit packing may have put a later bit-field into
  // an earlier group, so the elements are laid out in storage order afterwards.
  std::vector<TIntermObj*> declared;
  // The declaration order recorded for the tag is preferred. Otherwise it is rebuilt from the
  // members, with each bit group expanded into its fields.
  if (auto order = MemberOrder.find(tag); order != MemberOrder.end()) declared = order->second;
  else
    for (TIntermObj* m : tag->Members)
      if (m->BaseType == btBitGroup) declared.insert(declared.end(), m->Members.begin(), m->Members.end());
      else declared.push_back(m);
  // Bit-field values and member elements are gathered by member first, then emitted in storage
  // order below.
  std::unordered_map<const TIntermObj*, int64_t> fieldValues;
  std::unordered_map<const TIntermObj*, std::vector<TIntermObj*>> memberElements;
  // `first` is the first member given a value. For a union it chooses which member is emitted.
  const TIntermObj* first = nullptr;
  for (TIntermObj* member : declared) {
    if (next >= items.size()) break;
    if (!first) first = member;
    if (member->BaseType == btBitField) {
      TInitofObject& item = *items[next++];
      const int64_t at = ItemPosition(item);
      // A brace list has no Value, so it is reported as an aggregate error. A float is truncated
      // toward zero.
      TIntermObj* value = item.Value ? Decay(item.Value) : nullptr;
      if (!value) {
        Messages.ReportError(12, at, "Aggregate init error");
      } else if (value->Storage != skLiteral || IsAddressConstant(value) || value->BaseType == btStringLiteral) {
        Messages.ReportError(4, at, "const exp. expected");
      } else {
        const int32_t code = Layout.CodeOf(value);
        if (IsFloatCode(code))
          fieldValues[member] = static_cast<int64_t>(std::trunc(value->FloatValue()));
        else if (IsIntegralCode(code))
          fieldValues[member] = value->Value;
        else
          Messages.ReportError(4, at, "int const exp. expected");
      }
    } else {
      std::vector<TIntermObj*>& elements = memberElements[member];
      const int32_t code = Layout.CodeOf(member);
      // As in arrays, an aggregate member given a plain value takes its values from the same list.
      if (IsAggregateCode(code) && items[next]->Value && !IsStringValue(*items[next])) {
        const size_t start = next;
        FillFromList(member, items, next, elements, true);
        if (next == start) ++next;
      } else {
        FillObject(member, *items[next++], elements, true);
      }
    }
    // A union takes only one value.
    if (isUnion) break;
  }
  const size_t before = out.size();
  for (TIntermObj* member : tag->Members) {
    if (member->BaseType == btBitGroup) {
      const bool holdsFirst = std::find(member->Members.begin(), member->Members.end(), first) != member->Members.end();
      // For a union, only the group holding the member given a value is emitted. With no values at
      // all, the first group or member is emitted.
      if (isUnion && first && !holdsFirst) continue;
      // The group's fields are combined into one value.
      int64_t bits = 0;
      for (TIntermObj* field : member->Members) {
        auto value = fieldValues.find(field);
        if (value == fieldValues.end()) continue;
        // The field's Value packs the bit position in the hundreds and the width below them. For
        // 304 the width is 4 at bit 3, so a value of 0x1F is masked to 0xF and stored as 0x78.
        const int64_t width = field->Value % 100, bit = field->Value / 100;
        bits |= (value->second & ((int64_t(1) << width) - 1)) << bit;
      }
      out.push_back(ValueConstant(Layout.SizeOf(member) == 1 ? tcUChar : tcUInt, bits, 0, false));
    } else {
      if (isUnion && first && member != first) continue;
      auto elements = memberElements.find(member);
      // A member with no values is zero-filled.
      if (elements == memberElements.end())
        ZeroFill(member, out);
      else
        out.insert(out.end(), elements->second.begin(), elements->second.end());
    }
    if (isUnion) break;
  }
  int32_t used = 0;
  for (size_t k = before; k < out.size(); ++k) used += Layout.SizeOf(out[k]);
  // Zero bytes complete the struct or union to the tag's size.
  for (; used < Layout.SizeOf(tag); ++used) out.push_back(ValueConstant(tcUChar, 0, 0, false));
}

void TDedavICompiler::SetInitBytes(TIntermObj* object) {
  std::vector<uint8_t> bytes;
  for (TIntermObj* element : object->InitList) {
    // An address makes the bytes unknown until linking, so InitBytes is left as it was.
    if (IsAddressConstant(element)) return;  // addresses are known only when linked
    const int32_t size = Layout.SizeOf(element);
    // Only the first four bytes of each element are taken from ValueBytes; any further bytes are
    // zero.
    for (int32_t k = 0; k < size; ++k) bytes.push_back(k < 4 ? element->ValueBytes[static_cast<size_t>(k)] : 0);
  }
  // The bytes are padded with zeros, or cut, to the object's size.
  bytes.resize(static_cast<size_t>(std::max(Layout.SizeOf(object), 0)), 0);
  object->InitBytes = std::move(bytes);
}

TIntermObj* TDedavICompiler::MakeStringObject(const TIntermObj* literal, bool pointsToConst) {
  const std::string& text = literal->AsmName;
  // The counter and the unit name make each string's name unique. The prefix differs for strings
  // with a const pointee.
  const std::string n = std::to_string(++StringCounter);
  TIntermObj* string = NewObject();
  string->Ident = string->AsmName = (pointsToConst ? "lstr_" : "lstr") + n + "_" + UnitName;
  string->BaseType = btChar;
  string->Signedness = sgUnsigned;
  TIntermObj* array = NewObject();
  array->IsArray = true;
  // The type is an array of unsigned chars, one per character plus the terminating zero.
  array->Dims = {static_cast<int32_t>(text.size()) + 1};
  TIntermObj* base = NewObject();
  base->BaseType = btChar;
  base->Signedness = sgUnsigned;
  string->TypeLink = array;
  array->TypeLink = base;
  if (pointsToConst) {
    base->Qualifier = string->Qualifier = qlConst;
    string->Storage = skReadOnly;
    string->Writable = false;
    string->FileName = UnitName + ".c";
  }
  // The layout is computed once the type chain is linked, before the elements are added.
  Layout.SizeOf(string);
  for (char c : text) string->InitList.push_back(ValueConstant(tcUChar, static_cast<uint8_t>(c), 0, false));
  string->InitList.push_back(ValueConstant(tcUChar, 0, 0, false));
  // A non-const string inside a function becomes one of its locals. Const strings, and strings
  // outside functions, are globals placed in initialized data.
  if (Function && !pointsToConst) {
    string->Role = roLocal;
    Function->Locals.push_back(string);
    return string;
  }
  string->Role = roGlobal;
  Tables.Globals.Add(string->Ident, string);
  Tables.InitializedData.push_back(string);
  // A const string also gets a program memory table, as read-only aggregates do.
  if (pointsToConst) AddProgramMemoryTable(string);
  return string;
}

}  // namespace dedavi
