// Name tables: case-insensitive lookup, the lookup order, and what a function references.

#include <gtest/gtest.h>

#include "CompileText.h"
#include "compiler/SymbolTables.h"

namespace dedavi {
namespace {

// Parameters are searched even though the function has no scope, so "X" matches by exact name. A
// local entered in LocalObjects then wins over the same-named global.
TEST(SymbolTables, LookupOrder) {
  TIntermObjOwner owner;
  auto named = [&](const char* name) {
    TIntermObj* o = owner.Create();
    o->Ident = name;
    return o;
  };
  TSymbolTables tables;
  tables.SetCaseSensitive(false);
  TNameTable libraryVariables, libraryFunctions;
  libraryVariables.SetCaseSensitive(false);
  libraryFunctions.SetCaseSensitive(false);
  tables.SetLibrarySymbols(&libraryFunctions, &libraryVariables);

  TIntermObj* function = named("f");
  TIntermObj* global = named("x");
  TIntermObj* parameter = named("X");
  TIntermObj* local = named("x");
  tables.Globals.Add("x", global);
  function->Params.push_back(parameter);
  EXPECT_EQ(tables.Lookup("X", function).Place, TLookupPlace::Parameter);
  EXPECT_EQ(tables.Lookup("x", nullptr).Object, global);
  tables.LocalObjects.Enter();
  tables.LocalObjects.Add(local);
  EXPECT_EQ(tables.Lookup("x", function).Object, local);

  TIntermObj* libraryVariable = named("PORTB");
  TIntermObj* externVariable = named("portb");
  libraryVariables.Add("PORTB", libraryVariable);
  tables.Externs.Add("portb", externVariable);
  // With case ignored, "PortB" finds the library variable before the extern "portb" of the same
  // name.
  EXPECT_EQ(tables.Lookup("PortB", function).Place, TLookupPlace::LibraryVariable);

  TIntermObj* tag = named("E");
  TIntermObj* enumerator = named("RED");
  tag->Enumerators.push_back(enumerator);
  tables.EnumTags.Add("E", tag);
  tables.Functions.Add("red", named("red"));
  // The enumerator inside the enum tag wins over a function spelled "red".
  EXPECT_EQ(tables.Lookup("red", function).Place, TLookupPlace::Enumerator);

  tables.Prototypes.Add("g", named("g"));
  libraryFunctions.Add("g", named("g"));
  // The library function wins over the prototype "g". An unknown name gives Place None, and the
  // extern "portb" still counts as defined at file level.
  EXPECT_EQ(tables.Lookup("G", function).Place, TLookupPlace::LibraryFunction);
  EXPECT_EQ(tables.Lookup("nothing", function).Place, TLookupPlace::None);
  EXPECT_TRUE(tables.DefinedAtFileLevel("portb"));
  EXPECT_FALSE(tables.DefinedAtFileLevel("nothing"));
}

// Until SetCaseSensitive(false), "Count" and "count" are separate entries. Afterwards the
// duplicate is refused, and Entries keeps the first spelling.
TEST(SymbolTables, NameTableKeepsOrderAndSwitchesCase) {
  TIntermObjOwner owner;
  TNameTable table;
  TIntermObj* a = owner.Create();
  EXPECT_TRUE(table.Add("Count", a));
  EXPECT_TRUE(table.Add("count", owner.Create()));  // still case-sensitive
  table.Clear();
  table.SetCaseSensitive(false);
  EXPECT_TRUE(table.Add("Count", a));
  EXPECT_FALSE(table.Add("COUNT", owner.Create()));
  EXPECT_EQ(table.Find("count"), a);
  EXPECT_EQ(table.Entries().front().first, "Count");
}

// References collects only g, whose address a static takes, and the read-only aggregate tbl. The
// scalar constant k and the enumerator E1 are not recorded.
TEST(SymbolTables, FunctionsReferenceOutsideVariablesAndReadOnlyAggregates) {
  testing::CompileText unit(
      "int g; const int tbl[2] = { 1, 2 }; const int k = 1; enum { E1 };\n"
      "void f(void) { static int *p = &g; static const int *q = tbl; static int e = E1 + k; }");
  EXPECT_TRUE(unit.Messages.empty()) << unit.All();
  TIntermObj* f = unit.Function("f");
  ASSERT_NE(f, nullptr);
  std::vector<std::string> names;
  for (const auto& [name, object] : f->References) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"g", "tbl"}));
}

}  // namespace
}  // namespace dedavi
