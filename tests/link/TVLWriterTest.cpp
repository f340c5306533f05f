/*
 * Checks where TTvlWriter puts each record in a unit and what it stores in the records' fields.
 * Records are mostly appended, but the unit head goes to the front and the clock record to the
 * end. Member lists go ahead of the records that refer to them, calls gather near the head, and
 * SetCursor with AppendAtEnd lets symbols be inserted ahead of code written earlier. The tests
 * compare the sequence of kinds through Kinds and then single Ints and Strs slots. The last two
 * use the filesystem for a save and load round trip and for file date stamps.
 */
#include "compiler/TVLWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/IntermObj.h"
#include "compiler/TVLFile.h"
#include "link/TVLTestObjects.h"

namespace dedavi {
namespace {

TEST(TVLWriter, UnitWithoutFunctionsKeepsHeadFirstAndClockLast) {
  TNewTVLFile unit;
  TTvlWriter w(unit);
  w.WriteSourceFile("main.c");
  // A call carries the caller, its file and line, the callee, the callee's file and a number that
  // lands in Ints[3].
  w.WriteCall({"main", "main.c", 3, "f", "main.c", 0});
  w.WriteCall({"main", "main.c", 3, "g", "lib.c", 2});
  w.WriteUnitHead(12345, "main", "P16F877A");
  w.WriteClock(false, 8);

  // The head records come first even though WriteUnitHead was called after the calls and the
  // source file.
  EXPECT_EQ(Kinds(unit), (std::vector<int32_t>{rkFileDate, rkSourceName, rkDevice, rkCall, rkCall, rkSourceFile,
                                               rkClockDependency}));
  EXPECT_EQ(unit[0].Ints[1], 12345);
  EXPECT_EQ(unit[1].Strs[0], "main.c");
  EXPECT_EQ(unit[2].Strs[0], "P16F877A");
  EXPECT_EQ(unit[3].Strs[2], "g");  // newest call first
  EXPECT_EQ(unit[3].Ints[3], 2);
  // With false, the clock flag is 0 and the text slot holds "zzz" in place of a frequency.
  EXPECT_EQ(unit.Last().Ints[6], 0);
  EXPECT_EQ(unit.Last().Strs[1], "zzz");
}

TEST(TVLWriter, ClockIsWrittenWithDecimalPoint) {
  // Whole frequencies are written without a fraction, and fractional ones keep their digits down
  // to the sixth decimal.
  const std::pair<double, const char*> cases[] = {{8, "8"}, {3.6864, "3.6864"}, {20, "20"}, {8.000001, "8.000001"}};
  for (auto [mhz, text] : cases) {
    TNewTVLFile unit;
    TTvlWriter(unit).WriteClock(true, mhz);
    EXPECT_EQ(unit.Last().Ints[6], 1);
    EXPECT_EQ(unit.Last().Strs[1], text);
  }
}

TEST(TVLWriter, CallerWithoutCalleesGetsNil) {
  TNewTVLFile unit;
  TTvlWriter(unit).WriteCall({"main", "main.c", 1, "nil", "main.c", 0});
  EXPECT_EQ(unit[0].Strs[2], "nil");
  // A nil callee gets an empty callee file, even though main.c was passed.
  EXPECT_EQ(unit[0].Strs[3], "");
}

TEST(TVLWriter, FunctionRecordCarriesSignatureAndFacts) {
  TestObjects o;
  TIntermObj* a = o.Named("a", o.Base(tcUChar), roParameter);
  TIntermObj* b = o.Named("b", o.Base(tcUInt), roParameter);
  b->Qualifier = qlVolatile;
  TIntermObj* f = o.Named("add", o.Function(o.Base(tcInt), {a, b}));
  f->Params = {a, b};
  f->ResultObj = o.Named("add_local_result", o.Base(tcInt), roResult);
  f->StorageClass = scStatic;
  f->AsmName = "main_add";
  f->FileName = "util.c";
  f->Address = 0x200;
  a->Owner = b->Owner = f;

  TNewTVLFile unit;
  TTvlWriter w(unit);
  w.WriteSourceFile("main.c");
  w.WriteSourceFile("UTIL.C");
  const TTVLStructure& fr = w.WriteFunction(*f, {4, 0x5, true});
  EXPECT_EQ(fr.Ints, (std::array<int32_t, 7>{rkFunction, TVLType::Int, 7, 4, 0x5, 1, 0x200}));
  EXPECT_EQ(fr.Strs[0], "main_add");  // static: the C name is hidden behind the assembly name
  EXPECT_EQ(fr.Strs[2], "main_add");
  EXPECT_EQ(fr.Strs[3], " ");
  EXPECT_EQ(fr.Strs[4], "025021024");

  // The function number 4 goes into Ints[3]. Ints[6] is -1 because b has no address, and Strs[3]
  // is b's position "1" among the parameters.
  const TTVLStructure& br = w.WriteVariable(*b, 4, TTvlWriter::ScopeOf(*b));
  EXPECT_EQ(br.Ints[3], 4);
  EXPECT_EQ(br.Ints[4], TVLScope::Parameter);
  EXPECT_EQ(br.Ints[6], -1);
  EXPECT_EQ(br.Strs[0], "b");
  EXPECT_EQ(br.Strs[3], "1");
  EXPECT_EQ(br.Strs[4], "VLTL");
}

TEST(TVLWriter, ScopesFollowRoleAndHiddenNames) {
  TestObjects o;
  struct Case {
    uint8_t role;
    uint8_t storageClass;
    const char* ident;
    int32_t scope;
    const char* cName;
  };
  // Static objects and names starting with '?' become hidden scopes, and their C name gets a
  // leading underscore; static globals get the hidden global scope.
  const Case cases[] = {
      {roLocal, scNone, "i", TVLScope::Local, "i"},
      {roParameter, scNone, "p", TVLScope::Parameter, "p"},
      {roGlobal, scNone, "g", TVLScope::Global, "g"},
      {roLocal, scStatic, "s", TVLScope::HiddenLocal, "_s"},
      {roLocal, scNone, "?saveFSR", TVLScope::HiddenLocal, "_?saveFSR"},
      {roGlobal, scStatic, "t", TVLScope::HiddenGlobal, "_t"},
  };
  for (const Case& c : cases) {
    TIntermObj* v = o.Named(c.ident, o.Base(tcUChar), c.role);
    v->StorageClass = c.storageClass;
    TNewTVLFile unit;
    const TTVLStructure& r = TTvlWriter(unit).WriteVariable(*v, -1, TTvlWriter::ScopeOf(*v));
    EXPECT_EQ(r.Ints[4], c.scope) << c.ident;
    EXPECT_EQ(r.Strs[0], c.cName) << c.ident;
  }
}

TEST(TVLWriter, ArrayAndPointerDescriptors) {
  TestObjects o;
  TIntermObj* table = o.Named("table", o.Array(o.Array(o.Base(tcInt), 3), 2));
  TIntermObj* constChar = o.Base(tcUChar);
  constChar->Qualifier = qlConst;
  TIntermObj* text = o.Named("text", o.Pointer(constChar, 2));

  TNewTVLFile unit;
  TTvlWriter w(unit);
  w.WriteVariable(*table, -1, TVLScope::Global);
  w.WriteVariable(*text, -1, TVLScope::Global);

  // Each array level writes a derived record and then a type record for its element, ending at the
  // scalar; a pointer does the same with its target.
  ASSERT_EQ(Kinds(unit), (std::vector<int32_t>{rkVariable, rkDerivedType, rkType, rkDerivedType, rkType,
                                               rkVariable, rkDerivedType, rkType}));
  EXPECT_EQ(unit[0].Ints[1], TVLType::Array);
  // 12 is the whole 2 by 3 table, and the inner array's record below gives 6 for one row of three
  // ints.
  EXPECT_EQ(unit[1].Ints[1], 12);  // total bytes
  EXPECT_EQ(unit[1].Ints[2], 2);   // first dimension
  EXPECT_EQ(unit[2].Ints[1], TVLType::Array);
  EXPECT_EQ(unit[3].Ints[1], 6);
  EXPECT_EQ(unit[3].Ints[2], 3);
  EXPECT_EQ(unit[4].Ints[1], TVLType::Int);
  EXPECT_EQ(unit[5].Ints[1], TVLType::Pointer);
  EXPECT_EQ(unit[6].Ints[1], 2);
  // A two-byte pointer to a const target is marked as a ROM target.
  EXPECT_EQ(unit[6].Ints[3], TVLPointerTarget::Rom);
  EXPECT_EQ(unit[7].Ints[1], TVLType::UChar);
}

TEST(TVLWriter, FunctionPointerNamesItsParametersByIdentity) {
  TestObjects o;
  TIntermObj* arg = o.Named("x", o.Base(tcUInt), roParameter);
  TIntermObj* handler = o.Named("handler", o.Pointer(o.Function(o.Base(tcUChar), {arg}), 3));

  TNewTVLFile unit;
  TTvlWriter w(unit);
  w.WriteVariable(*handler, -1, TVLScope::Global);
  ASSERT_EQ(Kinds(unit), (std::vector<int32_t>{rkVariable, rkDerivedType, rkType, rkVariable}));
  // A function pointer's target is marked as a function, and the type record that follows holds
  // the function's result type.
  EXPECT_EQ(unit[1].Ints[3], TVLPointerTarget::Function);
  EXPECT_EQ(unit[2].Ints[1], TVLType::UChar);  // the function type's result
  const int32_t id = unit[2].Ints[3];
  // The function type is given a negative identity, and each parameter record repeats it in
  // Ints[3] to say which function type it belongs to.
  EXPECT_LT(id, 0);
  EXPECT_EQ(unit[3].Ints[3], id);
  EXPECT_EQ(unit[3].Ints[4], TVLScope::Parameter);
  EXPECT_EQ(unit[3].Strs[3], "0");

  TIntermObj* other = o.Named("other", o.Pointer(o.Function(o.Base(tcVoid), {}), 3));
  w.WriteVariable(*other, -1, TVLScope::Global);
  // Identities count downward, so the next function type's is below the first.
  EXPECT_LT(unit[6].Ints[3], id);  // a second function type gets an identity of its own
  EXPECT_EQ(unit[6].Ints[1], TVLType::Void);
}

TEST(TVLWriter, StructSharedByTwoVariablesHasOneMemberListInFront) {
  TestObjects o;
  TIntermObj* point = o.Struct("point", {o.Named("x", o.Base(tcInt)), o.Named("y", o.Base(tcInt))});
  TIntermObj* a = o.Named("a", point);
  TIntermObj* b = o.Named("b", o.StructNode(point->TypeLink));

  TNewTVLFile unit;
  TTvlWriter w(unit);
  w.WriteSourceFile("main.c");
  w.WriteVariable(*a, -1, TVLScope::Global);
  w.WriteVariable(*b, -1, TVLScope::Global);

  // The member list goes to the very front, ahead of the source file written before it, and both
  // variables' derived records refer to the one list.
  ASSERT_EQ(Kinds(unit), (std::vector<int32_t>{rkMemberList, rkMember, rkType, rkMember, rkType, rkSourceFile,
                                               rkVariable, rkDerivedType, rkVariable, rkDerivedType}));
  // Ints[1] is the member count, and the derived record's Ints[1] is point's size.
  EXPECT_EQ(unit[0].Ints[1], 2);
  EXPECT_EQ(unit[2].Strs[0], "x");
  EXPECT_EQ(unit[2].Ints[1], TVLType::Int);
  EXPECT_EQ(unit[7].Ints[1], 4);
  EXPECT_EQ(unit[7].Ints[2], unit[0].Ints[2]);
  EXPECT_EQ(unit[9].Ints[2], unit[0].Ints[2]);
}

TEST(TVLWriter, NestedAndSelfReferringStructsEachGetOneList) {
  TestObjects o;
  // struct node { struct node* next; struct point at; }
  TIntermObj* point = o.Struct("point", {o.Named("x", o.Base(tcUChar))});
  TIntermObj* nodeTag = o.Struct("node", {})->TypeLink;
  nodeTag->Members = {o.Named("next", o.Pointer(o.StructNode(nodeTag))), o.Named("at", point)};
  // Set by hand for the one-byte next pointer plus the one-byte point.
  nodeTag->Size = 2;
  TIntermObj* list = o.Named("list", o.StructNode(nodeTag));

  TNewTVLFile unit;
  TTvlWriter w(unit);
  w.WriteVariable(*list, -1, TVLScope::Global);

  // The list written last (node, which finished after the point list it contains) comes first;
  // the variable refers to it from after both.
  ASSERT_EQ(Kinds(unit), (std::vector<int32_t>{rkMemberList, rkMember, rkType, rkDerivedType, rkType,
                                               rkDerivedType, rkMember, rkType, rkDerivedType,
                                               rkMemberList, rkMember, rkType, rkVariable, rkDerivedType}));
  const int32_t nodeList = unit[0].Ints[2];
  const int32_t pointList = unit[9].Ints[2];
  EXPECT_NE(nodeList, pointList);
  EXPECT_EQ(unit[0].Ints[1], 2);
  EXPECT_EQ(unit[5].Ints[2], nodeList);   // next: pointer to the list being written, not a second copy
  EXPECT_EQ(unit[8].Ints[2], pointList);
  EXPECT_EQ(unit[13].Ints[2], nodeList);
  EXPECT_EQ(unit.Last().Kind(), rkDerivedType);
  EXPECT_EQ(unit[unit.Count() - 2].Kind(), rkVariable);
}

TEST(TVLWriter, BitFieldGroupListsItsFields) {
  TestObjects o;
  TIntermObj* group = o.Base(tcUInt);
  group->BaseType = btBitGroup;
  group->TypeCode = tcBitGroup;
  group->Size = 2;
  group->Value = 9;
  TIntermObj* a = o.Named("a", o.Base(tcUChar));
  a->Value = 3;  // position 0, width 3
  TIntermObj* b = o.Named("b", o.Base(tcUInt));
  b->Value = 306;  // position 3, width 6
  group->Enumerators = {a, b};
  TIntermObj* flags = o.Named("flags", o.Struct("flags", {group}));

  TNewTVLFile unit;
  TTvlWriter(unit).WriteVariable(*flags, -1, TVLScope::Global);
  // Each field of the group follows the group's type record as an enumeration-constant record, in
  // member order.
  ASSERT_EQ(Kinds(unit), (std::vector<int32_t>{rkMemberList, rkMember, rkType, rkEnumConst, rkEnumConst,
                                               rkVariable, rkDerivedType}));
  EXPECT_EQ(unit[2].Ints[1], TVLType::BitGroup);
  EXPECT_EQ(unit[2].Ints[2], 2);
  // The group's size and Value go in Ints[2] and Ints[3]; each field's record carries its packed
  // Value and its type code.
  EXPECT_EQ(unit[2].Ints[3], 9);
  EXPECT_EQ(unit[4].Ints[1], 306);
  EXPECT_EQ(unit[4].Ints[2], tcUInt);
  EXPECT_EQ(unit[4].Strs[0], "b");
}

TEST(TVLWriter, ConstantInitialValues) {
  TestObjects o;
  TNewTVLFile unit;
  TTvlWriter w(unit);

  TIntermObj* one = o.Named("one", o.Base(tcUChar));
  one->Storage = skReadOnly;
  one->SetValue(0xAB);
  const TTVLStructure& r = w.WriteConstant(*one, -1, TVLScope::Global);
  EXPECT_EQ(r.Ints[6], 1);
  // With no address set, the address text is "-1"; the one byte goes into a ConstBytes record
  // right after the constant.
  EXPECT_EQ(r.Strs[6], "-1");
  ASSERT_EQ(unit.Count(), 2u);
  EXPECT_EQ(unit[1].Ints, (std::array<int32_t, 7>{rkConstBytes, 0xAB, 0, 0, 0, 0, 0}));

  TIntermObj* five = o.Named("five", o.Array(o.Base(tcUChar), 5));
  five->Storage = skReadOnly;
  five->Address = 0x300;
  for (int i = 1; i <= 5; ++i) {
    TIntermObj* e = o.Base(tcUChar);
    e->Storage = skLiteral;
    e->SetValue(i);
    five->InitList.push_back(e);
  }
  // The writer is kept and only the unit cleared, so the next constant starts again at index 0.
  unit.Clear();
  w.WriteConstant(*five, -1, TVLScope::Global);
  ASSERT_EQ(Kinds(unit), (std::vector<int32_t>{rkConstant, rkDerivedType, rkType, rkConstBytes, rkConstBytes}));
  // The address 0x300 is written as decimal text.
  EXPECT_EQ(unit[0].Strs[6], "768");
  // Bytes are packed four per record in Ints[1] to Ints[4], with the count in Ints[5]: five
  // elements give 1,2,3,4 with count 4, then 5 with count 1.
  EXPECT_EQ(unit[3].Ints, (std::array<int32_t, 7>{rkConstBytes, 1, 2, 3, 4, 4, 0}));
  EXPECT_EQ(unit[4].Ints, (std::array<int32_t, 7>{rkConstBytes, 5, 0, 0, 0, 1, 0}));
}

TEST(TVLWriter, ConstantElementsThatAreAddressesOrUnknown) {
  TestObjects o;
  TIntermObj* target = o.Named("buffer", o.Base(tcUChar));
  TIntermObj* address = o.Base(tcPointer);
  address->Storage = skLiteral;
  address->TypeLink = target;
  address->Size = 2;
  TIntermObj* word = o.Base(tcUInt);
  word->Storage = skLiteral;
  word->SetValue(0x1234);
  TIntermObj* variable = o.Named("v", o.Base(tcUChar));  // not a constant

  TIntermObj* mixed = o.Named("mixed", o.Array(o.Base(tcUInt), 4));
  mixed->Storage = skReadOnly;
  mixed->InitList = {word, address, variable, word};

  TNewTVLFile unit;
  TTvlWriter(unit).WriteConstant(*mixed, -1, TVLScope::Global);
  ASSERT_EQ(Kinds(unit), (std::vector<int32_t>{rkConstant, rkDerivedType, rkType, rkConstBytes, rkConstAddress,
                                               rkConstAddress, rkConstBytes}));
  // 0x1234 is stored low byte first, with count 2.
  EXPECT_EQ(unit[3].Ints, (std::array<int32_t, 7>{rkConstBytes, 0x34, 0x12, 0, 0, 2, 0}));
  EXPECT_EQ(unit[4].Ints[1], 2);
  EXPECT_EQ(unit[4].Strs[0], "_buffer");
  // An element that is neither a constant nor an address still gets an address record, with size 0
  // and no name, so element positions stay aligned.
  EXPECT_EQ(unit[5].Ints[1], 0);
  EXPECT_EQ(unit[5].Strs[0], "");
  // The last word gets its own bytes record after the address records rather than joining the
  // first.
  EXPECT_EQ(unit[6].Ints[5], 2);
}

TEST(TVLWriter, TypesAreLaidOutThroughTheFrontEndsLayout) {
  // int *p[3] as the declarator parser leaves it: nothing computed yet.
  TIntermObjOwner owner;
  TIntermObj* base = owner.Create();
  base->BaseType = btInt;
  base->Signedness = sgSigned;
  TIntermObj* pointer = owner.Create();
  pointer->NodeKind = nkPointer;
  pointer->TypeLink = base;
  TIntermObj* array = owner.Create();
  array->IsArray = true;
  array->Dims = {3};
  array->TypeLink = pointer;
  TIntermObj* p = owner.Create();
  p->Ident = "p";
  p->TypeLink = array;

  TTypeLayout layout(TFamily::Pic18);
  TNewTVLFile unit;
  // Given a layout, the writer computes sizes itself: the nodes built above carry no type code or
  // size.
  TTvlWriter(unit, TypeQueriesOf(layout)).WriteVariable(*p, -1, TVLScope::Global);
  ASSERT_EQ(Kinds(unit), (std::vector<int32_t>{rkVariable, rkDerivedType, rkType, rkDerivedType, rkType}));
  EXPECT_EQ(unit[0].Ints[1], TVLType::Array);
  EXPECT_EQ(unit[1].Ints[1], 6);  // three PIC18 data pointers
  EXPECT_EQ(unit[2].Ints[1], TVLType::Pointer);
  EXPECT_EQ(unit[3].Ints[1], 2);
  // The PIC18 data pointer is two bytes and aims at RAM, which makes the array six bytes.
  EXPECT_EQ(unit[3].Ints[3], TVLPointerTarget::Ram);
  EXPECT_EQ(unit[4].Ints[1], TVLType::Int);
}

TEST(TVLWriter, SymbolsGoAheadOfTheGeneratedCode) {
  TestObjects o;
  TIntermObj* point = o.Struct("point", {o.Named("x", o.Base(tcUChar))});
  TIntermObj* main = o.Named("main", o.Function(o.Base(tcVoid), {}));
  TIntermObj* where = o.Named("where", point);

  TNewTVLFile unit;
  TTvlWriter w(unit);
  // What the code generator writes first.
  w.WriteSourceFile("main.c");
  w.WriteFunctionBegin("main");
  w.WriteLabel("_main", 3, 0);
  w.WriteFunctionEnd("main");
  // Then the compile driver.
  w.SetCursor(0);
  w.WriteFunctionOrg("main", 0x40);
  w.WriteFunction(*main, {0, 0, false});
  w.WriteVariable(*where, -1, TVLScope::Global);
  w.AppendAtEnd();
  w.WriteCall({"main", "main.c", 3, "nil", "", 0});
  w.WriteUnitHead(1, "main", "P16F84A");
  w.WriteClock(false, 4);

  EXPECT_EQ(Kinds(unit), (std::vector<int32_t>{rkFileDate, rkSourceName, rkDevice, rkCall, rkMemberList, rkMember,
                                               rkType, rkFunctionOrg, rkFunction, rkVariable, rkDerivedType,
                                               rkSourceFile, rkFunctionBegin, rkLabel, rkFunctionEnd,
                                               rkClockDependency}));
}

TEST(TVLWriter, CodeRecords) {
  TestObjects o;
  TIntermObj* counter = o.Named("counter", o.Base(tcUInt));
  TIntermObj* table = o.Named("table", o.Array(o.Base(tcUChar), 3));
  table->Storage = skReadOnly;

  TNewTVLFile unit;
  TTvlWriter w(unit);
  w.WriteFunctionBegin("main");
  w.WriteLabel("_main", 4, 0);
  // Each code record's kind follows from its call: a variable reference becomes a global
  // reference, a read-only table a constant reference, and an instruction flagged true an
  // assembler instruction.
  w.WriteEmptyRecord();
  w.WriteReference(*counter);
  w.WriteReference(*table);
  w.WriteLine("main.c", 5, 0);
  w.WriteInstruction(11, 5, 0, "_counter", "0");
  w.WriteInstruction(13, 6, 0, "", "", true);
  w.WriteFunctionEnd("main");

  EXPECT_EQ(Kinds(unit), (std::vector<int32_t>{rkFunctionBegin, rkLabel, rkEmpty, rkGlobalRef, rkConstRef, rkLine,
                                               rkInstruction, rkAsmInstruction, rkFunctionEnd}));
  EXPECT_EQ(unit[3].Strs[0], "counter");
  EXPECT_EQ(unit[3].Strs[2], "_counter");
  EXPECT_EQ(unit[4].Strs[1], "main.c");
  EXPECT_EQ(unit[6].Ints[1], 11);
  EXPECT_EQ(unit[6].Strs[1], "0");
  // The function end is written as a comment line that carries the function's name.
  EXPECT_EQ(unit.Last().Strs[0], ";---endproc---main");
}

TEST(TVLWriter, WrittenUnitSurvivesTheFile) {
  TestObjects o;
  TIntermObj* point = o.Struct("point", {o.Named("x", o.Base(tcInt)), o.Named("y", o.Base(tcFloat))});
  TIntermObj* where = o.Named("where", point);
  TIntermObj* main = o.Named("main", o.Function(o.Base(tcVoid), {}));

  TNewTVLFile unit;
  TTvlWriter w(unit);
  w.WriteFunctionOrg("main", 0x10);
  w.WriteFunction(*main, {0, 0, false});
  w.WriteVariable(*where, -1, TVLScope::Global);
  w.WriteSourceFile("main.c");
  w.WriteFunctionBegin("main");
  w.WriteFunctionEnd("main");
  w.WriteCall({"main", "main.c", 7, "nil", "", 0});
  // A missing source file still yields a stamp, so the head can be written.
  w.WriteUnitHead(TTvlWriter::FileDateStamp("/nonexistent/main.c"), "main", "P18F452");
  w.WriteClock(true, 40);

  // The process id keeps concurrent runs from sharing the file.
  const auto path = std::filesystem::temp_directory_path() / ("dedavi_writer_" + std::to_string(getpid()) + ".tvl");
  ASSERT_EQ(unit.SaveToFile(path.string()), 0);
  TNewTVLFile back;
  ASSERT_EQ(back.LoadFromFile(path.string()), 0) << back.LastError();
  std::filesystem::remove(path);
  ASSERT_EQ(back.Count(), unit.Count());
  // Every record must come back field for field, including the head first and the clock last.
  for (size_t i = 0; i < unit.Count(); ++i) EXPECT_TRUE(back[i].SameContents(unit[i])) << "record " << i;
  EXPECT_EQ(back[0].Kind(), rkFileDate);
  EXPECT_EQ(back.Last().Kind(), rkClockDependency);
}

TEST(TVLWriter, FileDateStampOrdersByModificationTime) {
  const auto dir = std::filesystem::temp_directory_path() / ("dedavi_stamp_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string older = (dir / "old.c").string();
  const std::string newer = (dir / "new.c").string();
  ASSERT_TRUE(WriteFileText(older, "x"));
  ASSERT_TRUE(WriteFileText(newer, "y"));
  // Fixed modification times make the order of the two stamps known.
  utimbuf times{1600000000, 1600000000};
  utime(older.c_str(), &times);
  times = {1700000000, 1700000000};
  utime(newer.c_str(), &times);

  const int32_t a = TTvlWriter::FileDateStamp(older);
  const int32_t b = TTvlWriter::FileDateStamp(newer);
  // The missing file's stamp must be later than both files' stamps.
  const int32_t now = TTvlWriter::FileDateStamp((dir / "missing.c").string());
  std::filesystem::remove_all(dir);
  // Compared as unsigned, since the stamp is an int32_t whose top bit may be set.
  EXPECT_LT(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
  EXPECT_LT(static_cast<uint32_t>(b), static_cast<uint32_t>(now));
}

}  // namespace
}  // namespace dedavi
