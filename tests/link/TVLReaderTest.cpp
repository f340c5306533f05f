/*
 * Checks that the unit reader rebuilds, from unit records, the intermediate objects the writer
 * wrote. Most tests write objects with TTvlWriter into an in-memory unit and find each variable's
 * record by comparing record addresses with the reference the writer returned. They then build the
 * variable with TTvlReader and compare the two type trees with ExpectSameType. Other tests
 * assemble records by hand with Add to pin down reader rules: parameter order, callees cut off at
 * "nil", register symbols with negative codes, the linker view, and corrupt input that must show
 * up in Corrupted rather than be followed. Each reader gets its own TIntermObjOwner for the
 * objects it builds.
 */
#include "link/TVLReader.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "link/TVLTestObjects.h"
#include "compiler/TVLWriter.h"

namespace dedavi {
namespace {

// Compares the type an object was written with to the one read back, node by node.
void ExpectSameType(TIntermObj* written, TIntermObj* read, const std::string& path,
                    std::set<const TIntermObj*>& seen) {
  // ASSERT in a void function only returns from this call, so a null read node stops this branch
  // before it is dereferenced below.
  ASSERT_NE(read, nullptr) << path;
  // The written chain starts at the declared object; the node that decides its type is further on.
  while (!written->IsArray && written->NodeKind == nkObject && written->BaseType != btBitGroup && written->TypeLink &&
         written->TypeLink->NodeKind != nkTag)
    written = written->TypeLink;
  // By here the skip loop has moved past declaration nodes to the node that carries the type. For
  // a variable of struct point it moves from the named node to the struct node and stops, because
  // that node links to the tag. For an int variable it moves to the base node, which has no link.
  EXPECT_EQ(read->TypeCode, written->TypeCode) << path;
  EXPECT_EQ(read->Size, written->Size) << path;
  // The set holds written nodes, and insert reports false for one already visited. A
  // self-referring struct such as node.next therefore ends here after its code and size were
  // checked, instead of recursing forever.
  if (!seen.insert(written).second) return;  // a struct met again through a pointer
  switch (written->TypeCode) {
    case tcArray:
      EXPECT_TRUE(read->IsArray) << path;
      // Dims are compared as whole vectors, so a two-level array is checked one level per
      // recursion, each with "[]" added to the path.
      EXPECT_EQ(read->Dims, written->Dims) << path;
      ExpectSameType(written->TypeLink, read->TypeLink, path + "[]", seen);
      break;
    case tcPointer:
      EXPECT_EQ(read->NodeKind, nkPointer) << path;
      ExpectSameType(written->TypeLink, read->TypeLink, path + "*", seen);
      break;
    case tcStruct:
    case tcUnion: {
      // Accepts either a tag node or a node that links to one, while the read side is always
      // expected to hang its members off read->TypeLink.
      const TIntermObj* writtenTag = written->NodeKind == nkTag ? written : written->TypeLink;
      ASSERT_NE(read->TypeLink, nullptr) << path;
      // ASSERT rather than EXPECT, so that a count mismatch leaves the loop below without indexing
      // past the shorter list.
      ASSERT_EQ(read->TypeLink->Members.size(), writtenTag->Members.size()) << path;
      for (size_t i = 0; i < writtenTag->Members.size(); ++i) {
        // Members are matched by position, and names must agree in order; the path grows per
        // member, for example "head.at.x", so a failure names the exact field.
        EXPECT_EQ(read->TypeLink->Members[i]->Ident, writtenTag->Members[i]->Ident) << path;
        ExpectSameType(writtenTag->Members[i], read->TypeLink->Members[i], path + "." + writtenTag->Members[i]->Ident,
                       seen);
      }
      break;
    }
    default:
      break;
  }
}

TEST(TVLReader, VariablesReadBackWithTheirTypes) {
  TestObjects o;
  TIntermObj* point = o.Struct("point", {o.Named("x", o.Base(tcInt)), o.Named("y", o.Base(tcFloat))});
  // Struct returns the referring node, so ->TypeLink is the tag, created empty so that its members
  // can include a pointer back to the tag itself.
  TIntermObj* nodeTag = o.Struct("node", {})->TypeLink;
  nodeTag->Members = {o.Named("next", o.Pointer(o.StructNode(nodeTag))), o.Named("at", point),
                      o.Named("grid", o.Array(o.Array(o.Base(tcULong), 2), 3))};
  // The size is set by hand because Struct summed an empty member list. It is 1 for next
  // (Pointer's default size), point's size, and 24 for grid's six unsigned longs.
  nodeTag->Size = 1 + point->Size + 24;
  TIntermObj* constChar = o.Base(tcUChar);
  // A const target paired with a two-byte pointer below; the writer tests show this combination
  // written as a ROM pointer.
  constChar->Qualifier = qlConst;

  std::vector<TIntermObj*> variables = {
      o.Named("count", o.Base(tcUInt)),      o.Named("delta", o.Base(tcShort)),
      o.Named("big", o.Base(tcLong)),        o.Named("ratio", o.Base(tcFloat)),
      o.Named("text", o.Pointer(constChar, 2)), o.Named("head", o.StructNode(nodeTag)),
      o.Named("where", point),
  };
  // A volatile qualifier and a nonzero address are set on two variables so that both fields are
  // seen surviving the round trip, not just their defaults.
  variables[0]->Qualifier = qlVolatile;
  variables[2]->Address = 0x20;

  TNewTVLFile unit;
  TTvlWriter w(unit);
  // Two source files are written, and every variable is expected back with main.c, the file name
  // TestObjects::Named gives it.
  w.WriteSourceFile("lib.c");
  w.WriteSourceFile("main.c");
  std::vector<TTVLStructure*> records;
  // WriteVariable returns a reference to the record it made; its address is kept to find the
  // record later. The -1 goes into the record's function field, as the writer test shows with 4.
  for (TIntermObj* v : variables) records.push_back(&w.WriteVariable(*v, -1, TVLScope::Global));

  TIntermObjOwner owner;
  TTvlReader reader(unit, owner);
  for (size_t i = 0; i < variables.size(); ++i) {
    // The writer places member lists ahead of the variables that use them, so a record's position
    // can't be known from the order of writing. It is found by comparing addresses instead.
    size_t index = 0;
    while (&unit[index] != records[i]) ++index;
    TIntermObj* read = reader.BuildVariable(index);
    std::set<const TIntermObj*> seen;
    ExpectSameType(variables[i], read, variables[i]->Ident, seen);
    EXPECT_EQ(read->Ident, variables[i]->Ident);
    EXPECT_EQ(read->AsmName, variables[i]->AsmName);
    EXPECT_EQ(read->FileName, "main.c");
    EXPECT_EQ(read->Line, 7);
    EXPECT_EQ(read->Address, variables[i]->Address);
  }
  // Checked once after all builds, and FirstProblem is printed on failure to name the first thing
  // the reader rejected.
  EXPECT_FALSE(reader.Corrupted()) << reader.FirstProblem();

  size_t count = 0;
  while (&unit[count] != records[0]) ++count;
  // Built a second time from the same record, only to read its qualifier.
  EXPECT_EQ(reader.BuildVariable(count)->Qualifier, qlVolatile);
  size_t text = 0;
  while (&unit[text] != records[4]) ++text;
  // text's pointer record marks a ROM target, and the reader must turn that into read-only storage
  // on the target while keeping const.
  TIntermObj* target = reader.BuildVariable(text)->TypeLink;
  EXPECT_EQ(target->Storage, skReadOnly);  // a pointer into program memory
  EXPECT_EQ(target->Qualifier, qlConst);
}

// Random type trees: scalars, arrays, RAM and ROM pointers, structs and unions that share tags
// and point back at themselves. Whatever the writer writes, the reader builds the same types.
class RandomTypes {
 public:
  RandomTypes(TestObjects& objects, unsigned seed) : O(objects), Rng(seed) {}

  // Returns a fresh type tree. From depth 3 on only scalars are made, which bounds the tree.
  // Otherwise Pick(5) gives 0 for a scalar, 1 for an array, 2 for a pointer, and 3 or 4 for an
  // aggregate, so aggregates come up two times in five.
  TIntermObj* Type(int depth) {
    switch (depth >= 3 ? 0 : Pick(5)) {
      case 0: {
        static constexpr int32_t scalars[] = {tcUChar, tcShort, tcUInt, tcInt, tcLong, tcULong, tcFloat};
        return O.Base(scalars[Pick(7)]);
      }
      // Arrays get one to four elements.
      case 1: return O.Array(Type(depth + 1), 1 + Pick(4));
      case 2: {
        // A pointer may also aim at an aggregate still being laid out: the list refers to itself.
        std::vector<TIntermObj*> targets = Tags;
        // Open tags are included, so a pointer member may aim at the aggregate whose members are
        // being built, which gives a self-referring list. This happens one time in three when any
        // target exists.
        targets.insert(targets.end(), Open.begin(), Open.end());
        if (!targets.empty() && Pick(3) == 0) return O.Pointer(Refer(targets[static_cast<size_t>(Pick(static_cast<int>(targets.size())))]));
        TIntermObj* target = Type(depth + 1);
        if (Pick(2)) target->Qualifier = qlConst;
        // A const target gets a two-byte pointer and any other a one-byte pointer, matching the
        // ROM/RAM split the first test relies on.
        return O.Pointer(target, target->Qualifier ? 2 : 1);
      }
      default: {
        // Half the time an existing complete tag is reused, so several variables and members share
        // one tag, which the writer must still write only once.
        if (!Tags.empty() && Pick(2) == 0) return Refer(Tags[static_cast<size_t>(Pick(static_cast<int>(Tags.size())))]);
        // Names count both lists, so each new tag is distinct; with two finished and one open, the
        // next is s3.
        TIntermObj* tag = O.Struct("s" + std::to_string(Tags.size() + Open.size()), {})->TypeLink;
        if (Pick(3) == 0) tag->TypeCode = tcUnion;
        Open.push_back(tag);
        // The tag stays on Open only while its members are made, so only pointers created in that
        // window can refer to it.
        for (int i = 0, n = 1 + Pick(3); i < n; ++i) tag->Members.push_back(O.Named("m" + std::to_string(i), Type(depth + 1)));
        Open.pop_back();
        tag->Size = 0;
        // A union takes its largest member and a struct the sum: members of 2 and 4 bytes give 4
        // for a union and 6 for a struct.
        for (TIntermObj* m : tag->Members) tag->Size = tag->TypeCode == tcUnion ? std::max(tag->Size, m->Size) : tag->Size + m->Size;
        Tags.push_back(tag);
        return Refer(tag);
      }
    }
  }

 private:
  // Each reference gets its own node. The type code and base type are copied from the tag because
  // StructNode always sets struct, which would be wrong for a union tag.
  TIntermObj* Refer(TIntermObj* tag) {
    TIntermObj* node = O.StructNode(tag);
    node->TypeCode = tag->TypeCode;
    node->BaseType = tag->TypeCode == tcUnion ? btUnion : btStruct;
    return node;
  }
  // The range is inclusive, so Pick(n) returns 0 to n-1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Rng); }

  TestObjects& O;
  // Seeded per run, so each seed reproduces the same trees and a failing seed can be replayed.
  std::mt19937 Rng;
  std::vector<TIntermObj*> Tags;  // complete aggregates
  std::vector<TIntermObj*> Open;  // aggregates whose members are being made
};

TEST(TVLReader, RandomTypesSurviveWritingAndReading) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    TestObjects o;
    RandomTypes types(o, seed);
    std::vector<TIntermObj*> variables;
    // The six variables share one RandomTypes, so later ones can reuse aggregates made for earlier
    // ones.
    for (int i = 0; i < 6; ++i) variables.push_back(o.Named("v" + std::to_string(i), types.Type(0)));

    TNewTVLFile unit;
    TTvlWriter w(unit);
    std::vector<const TTVLStructure*> records;
    for (TIntermObj* v : variables) records.push_back(&w.WriteVariable(*v, -1, TVLScope::Global));

    TIntermObjOwner owner;
    TTvlReader reader(unit, owner);
    for (size_t i = 0; i < variables.size(); ++i) {
      size_t index = 0;
      while (&unit[index] != records[i]) ++index;
      std::set<const TIntermObj*> seen;
      ExpectSameType(variables[i], reader.BuildVariable(index), "seed " + std::to_string(seed) + " v" + std::to_string(i),
                     seen);
    }
    EXPECT_FALSE(reader.Corrupted()) << "seed " << seed << ": " << reader.FirstProblem();
    // Ints[2] of a member-list record is the identity that derived-type records refer to. A
    // duplicate means a shared or self-referring tag was written twice.
    std::set<int32_t> lists;
    for (const TTVLStructure& r : unit) {
      if (r.Kind() != rkMemberList) continue;
      EXPECT_TRUE(lists.insert(r.Ints[2]).second) << "seed " << seed << ": list written twice";
    }
    // Stops at the first failing seed to keep the output to one case.
    if (HasFailure()) break;
  }
}

TEST(TVLReader, DebugInformationWatchesReadBack) {
  TestObjects o;
  TIntermObj* point = o.Struct("point", {o.Named("x", o.Base(tcInt)), o.Named("y", o.Base(tcUChar))});
  TIntermObj* where = o.Named("where", point);
  TIntermObj* count = o.Named("count", o.Base(tcUInt), roLocal);

  TNewTVLFile dbg;
  TTvlWriter w(dbg);
  // The instruction is written before the watches, and its Ints[6] is cleared through the returned
  // reference.
  w.WriteInstruction(27, 0, 0, "_main").Ints[6] = 0;
  // where is written with an empty function name and count with "main"; the expected records show
  // only where gets a variable record with its type behind the watch.
  w.WriteDebugVariable(*where, 0x20, "main.c", "");
  w.WriteDebugVariable(*count, 0x30, "main.c", "main");
  w.WriteMemorySizes(368, 8192);
  w.WriteLinkedSourceFile("main.c", 0);
  w.WriteLinkedDevice("P16F877A", true);

  // The device record lands first and the member list ahead of the code, although both were
  // written after the instruction.
  EXPECT_EQ(Kinds(dbg), (std::vector<int32_t>{rkDevice, rkMemberList, rkMember, rkType, rkMember, rkType,
                                              rkInstruction, rkDebugVariable, rkVariable, rkDerivedType,
                                              rkDebugVariable, rkMemorySizes, rkSourceFile}));
  // The true passed to WriteLinkedDevice is stored as 1.
  EXPECT_EQ(dbg[0].Ints[1], 1);
  const TTVLStructure& watch = dbg[7];
  EXPECT_EQ(watch.Ints[1], tcStruct);
  EXPECT_EQ(watch.Ints[2], 3);
  EXPECT_EQ(watch.Ints[6], 0x20);
  // count's watch names its function in Strs[3].
  EXPECT_EQ(dbg[10].Strs[3], "main");
  // The source-file record is last and holds the index 0 given to WriteLinkedSourceFile.
  EXPECT_EQ(dbg.Last().Ints[1], 0);

  TIntermObjOwner owner;
  TTvlReader reader(dbg, owner);
  // Index 8 is the variable record that follows where's watch; the reader builds the full struct
  // from it.
  TIntermObj* read = reader.BuildVariable(8);
  std::set<const TIntermObj*> seen;
  ExpectSameType(where, read, "where", seen);
  EXPECT_FALSE(reader.Corrupted()) << reader.FirstProblem();
}

TEST(TVLReader, BitFieldGroupReadsBackItsFields) {
  TestObjects o;
  TIntermObj* group = o.Base(tcUInt);
  group->BaseType = btBitGroup;
  group->TypeCode = tcBitGroup;
  group->Size = 2;
  // The group's Value and each field's packed Value (see the writer test's comments) must come
  // back unchanged.
  group->Value = 9;
  TIntermObj* a = o.Named("a", o.Base(tcUChar));
  a->Value = 3;
  TIntermObj* b = o.Named("b", o.Base(tcUInt));
  b->Value = 306;
  group->Enumerators = {a, b};
  TIntermObj* flags = o.Named("flags", o.Struct("flags", {group}));

  TNewTVLFile unit;
  TTvlWriter(unit).WriteVariable(*flags, -1, TVLScope::Global);
  TIntermObjOwner owner;
  TTvlReader reader(unit, owner);
  // Find locates the variable record, which follows the member list that the writer put first.
  TIntermObj* read = reader.BuildVariable(unit.Find(rkVariable));
  ASSERT_EQ(read->TypeLink->Members.size(), 1u);
  TIntermObj* g = read->TypeLink->Members[0];
  EXPECT_EQ(g->TypeCode, tcBitGroup);
  EXPECT_EQ(g->Size, 2);
  ASSERT_EQ(g->Enumerators.size(), 2u);
  EXPECT_EQ(g->Enumerators[1]->Ident, "b");
  EXPECT_EQ(g->Enumerators[1]->Value, 306);
  EXPECT_EQ(g->Enumerators[1]->TypeCode, tcUInt);
  EXPECT_FALSE(reader.Corrupted());
}

TEST(TVLReader, FunctionGetsParametersInPositionOrderLocalsAndCallees) {
  TNewTVLFile unit;
  unit.Add(rkSourceFile).Strs[0] = "main.c";
  // A call record holds the caller in Strs[0] and the callee in Strs[2].
  auto call = [&](const char* caller, const char* callee) {
    auto& r = unit.Add(rkCall);
    r.Strs[0] = caller;
    r.Strs[2] = callee;
  };
  call("f", "g");
  call("f", "nil");
  // Records for "other" must be ignored too, so f's callees are just g.
  call("f", "h");  // after "nil": not a callee
  call("other", "k");
  auto& f = unit.Add(rkFunction);
  // Ints[3] is the number that ties parameter records to this function; Ints[4] is the scope.
  f.Ints = {rkFunction, TVLType::Int, 12, 3, 0, 0, -1};
  f.Strs[0] = "f";
  f.Strs[2] = "_f";
  auto param = [&](const char* name, int32_t code, const char* position, int32_t scope) {
    auto& r = unit.Add(rkVariable);
    r.Ints = {rkVariable, code, 12, 3, scope, 0, -1};
    r.Strs[0] = name;
    r.Strs[3] = position;
  };
  // Written in reverse, so the result only comes out first-then-second if the reader sorts by the
  // position text in Strs[3].
  param("second", TVLType::Long, "1", TVLScope::Parameter);
  param("first", TVLType::UChar, "0", TVLScope::Parameter);
  // A local has an empty position and goes to Locals, not Params.
  param("i", TVLType::UInt, "", TVLScope::Local);
  param("elsewhere", TVLType::UInt, "0", TVLScope::Parameter);
  // Changing Ints[3] moves elsewhere to another function, so it must be left out even though its
  // scope and position look valid.
  unit.Last().Ints[3] = 4;  // another function's parameter

  TIntermObjOwner owner;
  TTvlReader reader(unit, owner);
  TIntermObj* fn = reader.BuildFunction(unit.Find(rkFunction));
  ASSERT_EQ(fn->Params.size(), 2u);
  EXPECT_EQ(fn->Params[0]->Ident, "first");
  EXPECT_EQ(fn->Params[1]->Ident, "second");
  EXPECT_EQ(fn->Params[0]->Role, roParameter);
  EXPECT_EQ(fn->Params[0]->Owner, fn);
  // The bytes of first and second only; neither i nor elsewhere counts.
  EXPECT_EQ(fn->Value, 5);  // argument bytes
  ASSERT_EQ(fn->Locals.size(), 1u);
  EXPECT_EQ(fn->Locals[0]->Ident, "i");
  EXPECT_EQ(fn->Callees, (std::vector<std::string>{"g"}));
  EXPECT_EQ(fn->ResultObj->TypeCode, tcInt);
  EXPECT_EQ(fn->FileName, "main.c");
  EXPECT_FALSE(reader.Corrupted());
}

TEST(TVLReader, WrittenFunctionAndFunctionPointerReadBack) {
  TestObjects o;
  TIntermObj* a = o.Named("a", o.Base(tcUChar), roParameter);
  TIntermObj* cb = o.Named("cb", o.Pointer(o.Function(o.Base(tcInt), {o.Named("v", o.Base(tcUInt), roParameter)}), 3),
                           roParameter);
  TIntermObj* f = o.Named("run", o.Function(o.Base(tcVoid), {a, cb}));
  f->Params = {a, cb};
  // Owners are set as the front end leaves them before writing.
  a->Owner = cb->Owner = f;

  TNewTVLFile unit;
  TTvlWriter w(unit);
  // The first field, 2, becomes the function's number in Ints[3], and the parameters are written
  // with the same 2 so the reader links them.
  w.WriteFunction(*f, {2, 0, false});
  for (TIntermObj* p : f->Params) w.WriteVariable(*p, 2, TTvlWriter::ScopeOf(*p));

  TIntermObjOwner owner;
  TTvlReader reader(unit, owner);
  TIntermObj* fn = reader.BuildFunction(unit.Find(rkFunction));
  EXPECT_FALSE(reader.Corrupted()) << reader.FirstProblem();
  EXPECT_EQ(fn->ResultObj->TypeCode, tcVoid);
  ASSERT_EQ(fn->Params.size(), 2u);
  TIntermObj* pointer = fn->Params[1];
  EXPECT_EQ(pointer->TypeCode, tcPointer);
  EXPECT_EQ(pointer->Size, 3);
  TIntermObj* type = pointer->TypeLink;
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->IsFunction);
  EXPECT_EQ(type->TypeLink->TypeCode, tcInt);
  ASSERT_EQ(type->Params.size(), 1u);
  EXPECT_EQ(type->Params[0]->Ident, "v");
  EXPECT_EQ(type->Params[0]->TypeCode, tcUInt);
  // a's byte plus cb's three-byte pointer.
  EXPECT_EQ(fn->Value, 4);
}

TEST(TVLReader, ScalarConstantsKeepValueAndBytes) {
  struct Case {
    int32_t code;
    int64_t value;
  };
  // Values at the edges of each type: 200 is out of signed range, then -1, 0xFFFF and 0xFFFFFFFF.
  // Each must come back with the sign its code implies and with identical stored bytes.
  const Case cases[] = {{tcUChar, 200}, {tcShort, -5}, {tcUInt, 0xFFFF}, {tcInt, -1}, {tcLong, -100000},
                        {tcULong, 0xFFFFFFFFll}};
  TestObjects o;
  for (const Case& c : cases) {
    TIntermObj* k = o.Named("k", o.Base(c.code));
    k->Storage = skReadOnly;
    k->SetValue(c.value);
    TNewTVLFile unit;
    TTvlWriter(unit).WriteConstant(*k, -1, TVLScope::Global);
    TIntermObjOwner owner;
    TTvlReader reader(unit, owner);
    // The constant record is written first, so it sits at index 0.
    TIntermObj* read = reader.BuildConstant(0);
    EXPECT_EQ(read->TypeCode, c.code);
    EXPECT_EQ(read->Value, c.value) << "code " << c.code;
    EXPECT_EQ(read->ValueBytes, k->ValueBytes);
    EXPECT_EQ(read->Storage, skReadOnly);
    EXPECT_FALSE(reader.Corrupted());
  }

  TIntermObj* pi = o.Named("pi", o.Base(tcFloat));
  pi->Storage = skReadOnly;
  pi->SetFloatValue(3.14159);
  TNewTVLFile unit;
  TTvlWriter(unit).WriteConstant(*pi, -1, TVLScope::Global);
  TIntermObjOwner owner;
  TTvlReader reader(unit, owner);
  TIntermObj* read = reader.BuildConstant(0);
  EXPECT_EQ(read->TypeCode, tcFloat);
  // Compared after narrowing to float with a ULP tolerance, since the stored form is a float of
  // the value.
  EXPECT_FLOAT_EQ(static_cast<float>(read->FloatValue()), 3.14159f);
}

TEST(TVLReader, RegisterSymbolsWithNegativeCodes) {
  TNewTVLFile unit;
  auto& portb = unit.Add(rkVariable);
  // Ints[1] holds a negative code in place of a type, and Ints[6] holds the address 6.
  portb.Ints = {rkVariable, -1, 0, -1, TVLScope::Global, 0, 6};
  portb.Strs[0] = "PORTB";
  auto& bit = unit.Add(rkVariable);
  bit.Ints = {rkVariable, -100, 0, -1, TVLScope::Global, 0, 3};

  TIntermObjOwner owner;
  TTvlReader reader(unit, owner);
  TIntermObj* p16 = reader.BuildVariable(0);
  EXPECT_EQ(p16->TypeCode, tcUChar);
  // Code -1 is read as an unsigned char reached through a pointer node, at the given address.
  EXPECT_EQ(p16->NodeKind, nkPointer);
  EXPECT_EQ(p16->Address, 6);
  // Code -100 has no scalar meaning here and gives void.
  EXPECT_EQ(reader.BuildVariable(1)->TypeCode, tcVoid);
  reader.NegativeCodeReplacement = TVLType::UInt;
  // The same record built again after the setting changes comes back with the replacement type.
  EXPECT_EQ(reader.BuildVariable(0)->TypeCode, tcUInt);
}

TEST(TVLReader, LinkerViewOfAUnit) {
  TNewTVLFile unit;
  auto& f = unit.Add(rkFunction);
  f.Ints = {rkFunction, TVLType::Void, 1, 0, 0, 0, -1};
  f.Strs[0] = "main";
  unit.Add(rkMemberList).Ints = {rkMemberList, 1, 1};
  unit.Add(rkMember);
  // A bit-field group type with no field records after it.
  unit.Add(rkType).Ints = {rkType, TVLType::BitGroup, 0, 12};
  auto& flags = unit.Add(rkVariable);
  // A hidden local, which the linker view must turn into a static.
  flags.Ints = {rkVariable, TVLType::Struct, 2, 0, TVLScope::HiddenLocal, 0, -1};
  flags.Strs[0] = "main_flags";
  unit.Add(rkDerivedType).Ints = {rkDerivedType, 2, 1};
  auto& table = unit.Add(rkConstant);
  table.Ints = {rkConstant, TVLType::UChar, 2, 0, TVLScope::Local, 0, 1};
  table.Strs[0] = "k";
  // The constant's single byte 9 becomes k's value in the linker view.
  unit.Add(rkConstBytes).Ints[1] = 9;
  unit.Add(rkLabel);
  // Follows the label that starts the code; both views still expect exactly two locals, so this
  // record is not taken as one.
  unit.Add(rkVariable).Ints = {rkVariable, TVLType::UChar, 9, 0, TVLScope::Local, 0, -1};  // after the code

  for (bool linker : {false, true}) {
    TIntermObjOwner owner;
    TTvlReader reader(unit, owner);
    reader.LinkerView = linker;
    TIntermObj* main = reader.BuildFunction(0);
    EXPECT_FALSE(reader.Corrupted()) << reader.FirstProblem();
    if (!linker) {
      ASSERT_EQ(main->Locals.size(), 2u);
      // Without the linker view, the group keeps its bit-field code.
      EXPECT_EQ(main->Locals[0]->TypeLink->Members[0]->TypeCode, tcBitGroup);
      continue;
    }
    ASSERT_EQ(main->Locals.size(), 2u);
    EXPECT_EQ(main->Locals[0]->StorageClass, scStatic);
    TIntermObj* group = main->Locals[0]->TypeLink->Members[0];
    // In the linker view, the group is flattened to a plain two-byte unsigned int.
    EXPECT_EQ(group->TypeCode, tcUInt);
    EXPECT_EQ(group->Size, 2);
    EXPECT_EQ(main->Locals[1]->Ident, "k");
    EXPECT_EQ(main->Locals[1]->Value, 9);
  }
}

TEST(TVLReader, RecordsThatBreakTheFormatAreReportedNotFollowed) {
  // Copies the given fields and then forces slot 0 to the kind, so each case lists its kind only
  // once.
  auto record = [](int32_t kind, std::array<int32_t, 7> ints = {}) {
    auto r = std::make_unique<TTVLStructure>(kind);
    r->Ints = ints;
    r->Ints[0] = kind;
    return r;
  };
  struct Case {
    const char* what;
    std::vector<std::array<int32_t, 7>> records;  // kind first
  };
  // Each case leaves out or contradicts a record the reader needs, such as a missing continuation,
  // a list with too few members, or too few field records. The reader must flag it, not read past
  // it.
  const Case cases[] = {
      {"pointer without continuation", {{rkVariable, TVLType::Pointer}}},
      {"pointer continuation without target", {{rkVariable, TVLType::Pointer}, {rkDerivedType, 1}}},
      {"array without element", {{rkVariable, TVLType::Array}, {rkDerivedType, 4, 4}, {rkLabel}}},
      {"struct with missing member list", {{rkVariable, TVLType::Struct}, {rkDerivedType, 2, 77}}},
      {"short member list", {{rkMemberList, 3, 5}, {rkMember}, {rkType, TVLType::UChar}, {rkVariable, TVLType::Struct},
                              {rkDerivedType, 3, 5}}},
      {"member without its type", {{rkVariable, TVLType::Union}, {rkDerivedType, 1, 5}, {rkMemberList, 1, 5}, {rkMember}}},
      {"bit-field group with missing fields", {{rkMemberList, 1, 1}, {rkMember}, {rkType, TVLType::BitGroup, 2, 12},
                                               {rkEnumConst, 3}, {rkVariable, TVLType::Struct}, {rkDerivedType, 2, 1}}},
  };
  for (const Case& c : cases) {
    TNewTVLFile unit;
    for (const auto& ints : c.records) unit.Add(record(ints[0], ints));
    TIntermObjOwner owner;
    TTvlReader reader(unit, owner);
    reader.BuildVariable(unit.Find(rkVariable));
    EXPECT_TRUE(reader.Corrupted()) << c.what;
  }

  // An empty unit: building from indexes 0 and 3 must mark the reader corrupted rather than read
  // out of range, and an unknown file index gives an empty name.
  TNewTVLFile empty;
  TIntermObjOwner owner;
  TTvlReader reader(empty, owner);
  reader.BuildFunction(0);
  reader.BuildConstant(3);
  EXPECT_TRUE(reader.Corrupted());
  EXPECT_EQ(reader.FileNameOf(-1), "");
}

TEST(TVLReader, MemberListThatContainsItselfEnds) {
  // A corrupt list whose member is the struct itself, by value.
  TNewTVLFile unit;
  // List 9 holds one member whose type, by value, is list 9 again.
  unit.Add(rkMemberList).Ints = {rkMemberList, 1, 9};
  unit.Add(rkMember);
  unit.Add(rkType).Ints = {rkType, TVLType::Struct};
  unit.Add(rkDerivedType).Ints = {rkDerivedType, 1, 9};
  unit.Add(rkVariable).Ints = {rkVariable, TVLType::Struct, 0, -1, TVLScope::Global};
  unit.Add(rkDerivedType).Ints = {rkDerivedType, 1, 9};
  TIntermObjOwner owner;
  TTvlReader reader(unit, owner);
  TIntermObj* v = reader.BuildVariable(4);
  ASSERT_EQ(v->TypeLink->Members.size(), 1u);
  // The reader closes the loop by reusing the tag it is building, so the member links back to the
  // variable's own tag instead of expanding without end.
  EXPECT_EQ(v->TypeLink->Members[0]->TypeLink, v->TypeLink);
}

TEST(TVLReader, FileIndexesReadTheSourceFileTable) {
  TNewTVLFile unit;
  unit.Add(rkSourceFile).Strs[0] = "a.c";
  unit.Add(rkSourceFile).Strs[0] = "b.c";
  TIntermObjOwner owner;
  TTvlReader reader(unit, owner);
  // As tested, index -3 gives the first file, 1 the second, and 2, beyond the table, an empty
  // name.
  EXPECT_EQ(reader.FileNameOf(-3), "a.c");
  EXPECT_EQ(reader.FileNameOf(1), "b.c");
  EXPECT_EQ(reader.FileNameOf(2), "");
}

}  // namespace
}  // namespace dedavi
