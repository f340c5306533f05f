#pragma once
// The front end's name tables: what a unit declares at file level, the scope stacks of the
// function being compiled, and the lookup order through both.
//
// Identifiers of this C dialect are not case-sensitive: every compile switches the tables
// to case-insensitive comparison (SetCaseSensitive(false)), so Count and count are one name.

#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/IntermObj.h"
#include "compiler/Scopes.h"

namespace dedavi {

// Name -> object, in declaration order. A later Add of a known name replaces nothing.
class TNameTable {
 public:
  void SetCaseSensitive(bool on);
  TIntermObj* Find(const std::string& name) const;
  // False (and nothing added) when the name is already there.
  bool Add(const std::string& name, TIntermObj* object);
  // Adds or re-points an entry.
  void Set(const std::string& name, TIntermObj* object);
  void Clear();
  size_t Count() const { return Items.size(); }
  const std::vector<std::pair<std::string, TIntermObj*>>& Entries() const { return Items; }

 private:
  std::string Key(const std::string& name) const;
  void Reindex();

  bool CaseSensitive = true;
  std::vector<std::pair<std::string, TIntermObj*>> Items;
  std::unordered_map<std::string, size_t> Index;
};

// Where a name was found by TSymbolTables::Lookup.
enum class TLookupPlace { None, Local, Parameter, Global, LibraryVariable, Extern, Enumerator, Function, LibraryFunction, Prototype };

struct TLookupResult {
  TIntermObj* Object = nullptr;
  TLookupPlace Place = TLookupPlace::None;
  // A variable (or a read-only aggregate) that lives outside the current function.
  bool OutsideFunction() const {
    return Place == TLookupPlace::Global || Place == TLookupPlace::LibraryVariable || Place == TLookupPlace::Extern;
  }
};

class TSymbolTables {
 public:
  // File-level tables of the unit.
  TNameTable Functions;   // definitions
  TNameTable Prototypes;  // declarations without body
  TNameTable Globals;     // variables, constants and enumerators of the unit
  TNameTable Externs;     // objects declared extern
  TNameTable Typedefs;
  TNameTable StructTags, UnionTags, EnumTags;
  // Global and static objects with initial values, in declaration order.
  std::vector<TIntermObj*> InitializedData;

  // Scopes of the function being compiled.
  TIMOStackFrames LocalObjects, LocalStructTags, LocalUnionTags, LocalTypedefs, LocalEnumTags;

  // Functions and variables of the device definition and the libraries (read-only; the
  // library loader owns them). Either may be null.
  void SetLibrarySymbols(const TNameTable* functions, const TNameTable* variables) {
    LibraryFunctions = functions;
    LibraryVariables = variables;
  }
  const TNameTable* LibraryFunctionTable() const { return LibraryFunctions; }
  const TNameTable* LibraryVariableTable() const { return LibraryVariables; }

  void SetCaseSensitive(bool on);
  // Empties every table and scope (the library tables stay attached).
  void Clear();
  // Fresh scope stacks, keeping their comparison mode (after a compile with errors).
  void ResetScopes();

  // A typedef name visible here: local scopes first, then the file's table.
  TIntermObj* FindTypedef(const std::string& name) const;
  // A tag visible here; kind is btStruct, btUnion or btEnum.
  TIntermObj* FindTag(uint8_t kind, const std::string& name) const;
  TNameTable& TagTable(uint8_t kind);
  TIMOStackFrames& LocalTagScope(uint8_t kind);

  // An enumerator of one of the file's enum tags.
  TIntermObj* FindGlobalEnumerator(const std::string& name) const;
  // Name lookup of an identifier in an expression: locals (innermost first), the parameters
  // of function, globals, library variables, externs, enumerators of the global enum tags,
  // functions, library functions, prototypes.
  TLookupResult Lookup(const std::string& name, const TIntermObj* function) const;
  // Outside functions: the function table, the library functions, the globals or the
  // library variables know the name.
  bool DefinedAtFileLevel(const std::string& name) const;

 private:
  bool SameName(const std::string& a, const std::string& b) const;

  const TNameTable* LibraryFunctions = nullptr;
  const TNameTable* LibraryVariables = nullptr;
  bool CaseSensitive = true;
};

}  // namespace dedavi
