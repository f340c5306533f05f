/*
 * Checks how TTypeLayout turns a declaration's type chain into a type code and a byte size. Chains
 * builds the chains, and Reported collects what the layout sends to its report sink. Each test
 * builds fresh chains, asks CodeOf and SizeOf, and compares the answers with a table of expected
 * results. Together the tests cover base types, pointers for each family, aggregates, enums,
 * typedefs, bit fields and the reports for self-containing or undefined aggregates.
 */
#include "compiler/TypeLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace dedavi {
namespace {

// Builds type chains the way declarations do: object -> declarator nodes -> base node.
class Chains {
 public:
  // The end of a chain, carrying the specifier bytes. The link is only set for tags and typedef
  // targets, which the layout follows to reach members or the aliased type.
  TIntermObj* Base(uint8_t baseType, uint8_t sign = sgUnspecified, uint8_t qualifier = qlNone,
                   TIntermObj* link = nullptr) {
    // Every node comes from owner, so nodes live as long as the Chains object and tests never free
    // them.
    TIntermObj* n = owner.Create();
    n->BaseType = baseType;
    n->Signedness = sign;
    n->Qualifier = qualifier;
    n->TypeLink = link;
    return n;
  }
  TIntermObj* Pointer(TIntermObj* to) {
    TIntermObj* n = owner.Create();
    n->NodeKind = nkPointer;
    n->TypeLink = to;
    return n;
  }
  TIntermObj* Array(int32_t dim, TIntermObj* of) {
    TIntermObj* n = owner.Create();
    n->IsArray = true;
    n->Dims = {dim};
    n->TypeLink = of;
    return n;
  }
  TIntermObj* Function(TIntermObj* returning) {
    TIntermObj* n = owner.Create();
    n->IsFunction = true;
    n->TypeLink = returning;
    return n;
  }
  // A declared object: it carries the specifier bytes of its base too.
  TIntermObj* Object(TIntermObj* chain) {
    TIntermObj* o = owner.Create();
    // The walk stops at the first node whose BaseType is not btNone, at a node with no link, or at
    // a node whose link is a tag. A struct base therefore keeps its own bytes instead of the
    // tag's.
    TIntermObj* base = chain;
    while (base->TypeLink && base->TypeLink->NodeKind != nkTag && base->BaseType == btNone) base = base->TypeLink;
    o->BaseType = base->BaseType;
    o->Signedness = base->Signedness;
    o->Qualifier = base->Qualifier;
    o->TypeLink = chain;
    return o;
  }
  // An empty member list is how these tests model a struct that is never completed.
  TIntermObj* Tag(uint8_t baseType, std::vector<TIntermObj*> members) {
    TIntermObj* t = owner.Create();
    t->NodeKind = nkTag;
    t->BaseType = baseType;
    t->Members = std::move(members);
    return t;
  }
  // The layout picks the enum's code from the first and last enumerators only.
  TIntermObj* Enum(std::vector<int64_t> values) {
    TIntermObj* t = Tag(btEnum, {});
    for (int64_t v : values) {
      TIntermObj* e = owner.Create();
      e->SetValue(v);
      t->Enumerators.push_back(e);
    }
    return t;
  }

 private:
  TIntermObjOwner owner;
};

struct Reported {
  std::vector<std::pair<int, std::string>> Messages;
  TTypeLayout::TReport Sink() {
    // The lambda captures this, so the Reported must outlive any layout holding the sink.
    return [this](int n, const std::string& t) { Messages.emplace_back(n, t); };
  }
};

// Signedness decides the code for one-byte types: plain or unsigned char gives tcUChar, and signed
// char gives tcShort, still one byte. A missing base type (btNone) falls back to a two-byte tcInt.
TEST(TypeLayout, BaseTypeCodesAndSizes) {
  Chains c;
  const struct {
    uint8_t Base, Sign;
    int32_t Code, Size;
  } cases[] = {
      {btChar, sgUnspecified, tcUChar, 1}, {btChar, sgUnsigned, tcUChar, 1}, {btChar, sgSigned, tcShort, 1},
      {btShort, sgSigned, tcShort, 1},     {btShort, sgUnsigned, tcUChar, 1}, {btInt, sgSigned, tcInt, 2},
      {btInt, sgUnsigned, tcUInt, 2},      {btLong, sgSigned, tcLong, 4},    {btLong, sgUnsigned, tcULong, 4},
      {btDouble, sgUnspecified, tcFloat, 4}, {btVoid, sgUnspecified, tcVoid, 1},
      {btNone, sgUnspecified, tcInt, 2},
  };
  TTypeLayout layout;
  for (const auto& k : cases) {
    TIntermObj* x = c.Object(c.Base(k.Base, k.Sign));
    EXPECT_EQ(layout.CodeOf(x), k.Code) << int(k.Base) << "/" << int(k.Sign);
    EXPECT_EQ(layout.SizeOf(x), k.Size) << int(k.Base) << "/" << int(k.Sign);
  }
}

// Pointer size depends on the family and on what is pointed at. Pic16 uses 1 byte into RAM, 2 into
// const data and 3 for a function. Pic18 uses 2, 3 and 5.
TEST(TypeLayout, PointerSizesPerFamily) {
  const struct {
    TFamily Family;
    int32_t ToChar, ToConstChar, ToFunction;
  } cases[] = {{TFamily::Pic16, 1, 2, 3}, {TFamily::Pic18, 2, 3, 5}};
  for (const auto& k : cases) {
    Chains c;
    TTypeLayout layout(k.Family);
    TIntermObj* p = c.Object(c.Pointer(c.Base(btChar, sgUnsigned)));
    TIntermObj* q = c.Object(c.Pointer(c.Base(btChar, sgUnsigned, qlConst)));
    TIntermObj* f = c.Object(c.Pointer(c.Function(c.Base(btInt, sgSigned))));
    // Pointer to a pointer to const: the outer one points into RAM.
    TIntermObj* pp = c.Object(c.Pointer(c.Pointer(c.Base(btChar, sgUnsigned, qlConst))));
    EXPECT_EQ(layout.CodeOf(p), tcPointer);
    EXPECT_EQ(layout.SizeOf(p), k.ToChar);
    EXPECT_EQ(layout.SizeOf(q), k.ToConstChar);
    EXPECT_EQ(layout.SizeOf(f), k.ToFunction);
    EXPECT_EQ(layout.SizeOf(pp), k.ToChar);
  }
}

TEST(TypeLayout, AggregatesHaveNoPadding) {
  Chains c;
  TTypeLayout layout;
  TIntermObj* ch = c.Object(c.Base(btChar, sgUnsigned));
  TIntermObj* lg = c.Object(c.Base(btLong, sgSigned));
  TIntermObj* s = c.Object(c.Base(btStruct, sgUnspecified, qlNone, c.Tag(btStruct, {ch, lg})));
  TIntermObj* u = c.Object(c.Base(btUnion, sgUnspecified, qlNone, c.Tag(btUnion, {ch, lg})));
  EXPECT_EQ(layout.CodeOf(s), tcStruct);
  // No padding between members: 1 byte of char plus 4 of long gives 5, and the union takes the
  // larger member, 4.
  EXPECT_EQ(layout.SizeOf(s), 5);
  EXPECT_EQ(layout.CodeOf(u), tcUnion);
  EXPECT_EQ(layout.SizeOf(u), 4);

  TIntermObj* matrix = c.Object(c.Array(2, c.Array(3, c.Base(btInt, sgSigned))));
  EXPECT_EQ(layout.CodeOf(matrix), tcArray);
  // 2 rows of 3 two-byte ints: 2 * 3 * 2 = 12.
  EXPECT_EQ(layout.SizeOf(matrix), 12);
  TIntermObj* open = c.Object(c.Array(0, c.Base(btChar, sgUnsigned)));
  EXPECT_EQ(layout.SizeOf(open), 0);
}

TEST(TypeLayout, EnumCodeFromFirstAndLastEnumerator) {
  const struct {
    std::vector<int64_t> Values;
    int32_t Code;
  } cases[] = {{{0, 1, 255}, tcUChar}, {{-1, 0, 127}, tcShort}, {{-1, 200}, tcInt}, {{0, 300}, tcInt}, {{5, 256}, tcInt}};
  for (const auto& k : cases) {
    Chains c;
    TTypeLayout layout;
    TIntermObj* e = c.Object(c.Base(btEnum, sgUnspecified, qlNone, c.Enum(k.Values)));
    EXPECT_EQ(layout.CodeOf(e), k.Code);
  }
  Chains c;
  Reported r;
  TTypeLayout layout(TFamily::Pic16, r.Sink());
  // An enum with no enumerators still yields tcInt but sends exactly one report.
  TIntermObj* e = c.Object(c.Base(btEnum, sgUnspecified, qlNone, c.Enum({})));
  EXPECT_EQ(layout.CodeOf(e), tcInt);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0], (std::pair<int, std::string>{4, "unresolved type"}));
}

TEST(TypeLayout, TypedefTakesItsTargetsType) {
  Chains c;
  TTypeLayout layout(TFamily::Pic18);
  TIntermObj* target = c.Object(c.Pointer(c.Base(btChar, sgUnsigned, qlConst)));  // typedef const char *str;
  target->StorageClass = scTypedef;
  TIntermObj* x = c.Object(c.Base(btTypedefName, sgUnspecified, qlNone, target));
  EXPECT_EQ(layout.CodeOf(x), tcPointer);
  // The typedef takes the target's pointer-to-const size, 3 on Pic18, matching
  // PointerSizesPerFamily.
  EXPECT_EQ(layout.SizeOf(x), 3);
}

TEST(TypeLayout, BitFieldsAndGroups) {
  Chains c;
  TTypeLayout layout;
  const struct {
    int64_t Value;  // 100 * position + width
    int32_t Code;
  } members[] = {{3, tcUChar}, {508, tcUInt}, {603, tcUInt}, {804, tcUChar}, {1206, tcUChar}};
  for (const auto& m : members) {
    TIntermObj* b = c.Base(btBitField);
    b->Value = m.Value;
    EXPECT_EQ(layout.CodeOf(b), m.Code) << m.Value;
  }
  TIntermObj* small = c.Base(btBitGroup);
  small->Value = 8;
  TIntermObj* big = c.Base(btBitGroup);
  big->Value = 9;
  EXPECT_EQ(layout.CodeOf(small), tcBitGroup);
  EXPECT_EQ(layout.SizeOf(small), 1);
  // A bit group of 8 bits fits one byte, and 9 bits need two.
  EXPECT_EQ(layout.SizeOf(big), 2);
}

TEST(TypeLayout, SelfContainingAndUndefinedAggregatesAreReported) {
  Chains c;
  Reported r;
  TTypeLayout layout(TFamily::Pic16, r.Sink());
  TIntermObj* tag = c.Tag(btStruct, {});
  TIntermObj* self = c.Object(c.Base(btStruct, sgUnspecified, qlNone, tag));
  // The members are set only after self exists, because self's chain needs the tag first.
  tag->Members = {self};
  TIntermObj* s = c.Object(c.Base(btStruct, sgUnspecified, qlNone, tag));
  // A struct that contains itself is given size 1 after reporting.
  EXPECT_EQ(layout.SizeOf(s), 1);
  ASSERT_FALSE(r.Messages.empty());
  EXPECT_EQ(r.Messages[0], (std::pair<int, std::string>{4, "recusion in definition"}));

  // Clearing here lets the next count see only the undefined-struct report.
  r.Messages.clear();
  TIntermObj* undefined = c.Object(c.Base(btStruct, sgUnspecified, qlNone, c.Tag(btStruct, {})));
  EXPECT_EQ(layout.SizeOf(undefined), 0);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0], (std::pair<int, std::string>{12, "Undefined struct"}));

  // A pointer to a struct that is never completed is still a plain pointer.
  TIntermObj* p = c.Object(c.Pointer(c.Base(btStruct, sgUnspecified, qlNone, c.Tag(btStruct, {}))));
  // Pic16's one-byte RAM pointer, without needing the struct's size.
  EXPECT_EQ(layout.SizeOf(p), 1);
}

}  // namespace
}  // namespace dedavi
