/*
 * A name table keeps (name, object) pairs in declaration order plus a hash index from a key to the
 * vector position. When the table is case-insensitive, that key is the name folded by UpperCase.
 * TSymbolTables groups the file-level tables and the local scope stacks and keeps them in one
 * comparison mode. It resolves an identifier by trying locals, parameters, file-level tables and
 * the attached library tables in a fixed order, and the first hit wins.
 */
#include "compiler/SymbolTables.h"

#include "project/TextUtil.h"

namespace dedavi {

// All of Find, Add and Set reach the index only through this key.
std::string TNameTable::Key(const std::string& name) const { return CaseSensitive ? name : UpperCase(name); }

void TNameTable::Reindex() {
  Index.clear();
  // Keys change with the mode, so the index is rebuilt from Items; when two stored names now fold
  // to one key, emplace keeps the earlier one.
  for (size_t i = 0; i < Items.size(); ++i) Index.emplace(Key(Items[i].first), i);
}

void TNameTable::SetCaseSensitive(bool on) {
  if (CaseSensitive == on) return;
  CaseSensitive = on;
  Reindex();
}

TIntermObj* TNameTable::Find(const std::string& name) const {
  auto it = Index.find(Key(name));
  return it == Index.end() ? nullptr : Items[it->second].second;
}

bool TNameTable::Add(const std::string& name, TIntermObj* object) {
  // The current size is the position the new item will take; a key already present leaves both
  // containers untouched.
  if (!Index.emplace(Key(name), Items.size()).second) return false;
  Items.emplace_back(name, object);
  return true;
}

// An existing entry keeps its first spelling and position; only the object changes.
void TNameTable::Set(const std::string& name, TIntermObj* object) {
  auto it = Index.find(Key(name));
  if (it == Index.end())
    Add(name, object);
  else
    Items[it->second].second = object;
}

void TNameTable::Clear() {
  Items.clear();
  Index.clear();
}

bool TSymbolTables::SameName(const std::string& a, const std::string& b) const {
  return CaseSensitive ? a == b : SameText(a, b);
}

void TSymbolTables::SetCaseSensitive(bool on) {
  CaseSensitive = on;
  for (TNameTable* t : {&Functions, &Prototypes, &Globals, &Externs, &Typedefs, &StructTags, &UnionTags, &EnumTags})
    t->SetCaseSensitive(on);
  for (TIMOStackFrames* s : {&LocalObjects, &LocalStructTags, &LocalUnionTags, &LocalTypedefs, &LocalEnumTags})
    s->SetCaseSensitive(on);
}

void TSymbolTables::Clear() {
  for (TNameTable* t : {&Functions, &Prototypes, &Globals, &Externs, &Typedefs, &StructTags, &UnionTags, &EnumTags})
    t->Clear();
  InitializedData.clear();
  ResetScopes();
}

void TSymbolTables::ResetScopes() {
  for (TIMOStackFrames* s : {&LocalObjects, &LocalStructTags, &LocalUnionTags, &LocalTypedefs, &LocalEnumTags}) {
    s->Clear();
    // The stacks' Clear leaves their mode alone; this reapplies the tables' mode so scoped lookups
    // compare like the file-level ones.
    s->SetCaseSensitive(CaseSensitive);
  }
}

TIntermObj* TSymbolTables::FindTypedef(const std::string& name) const {
  if (TIntermObj* local = LocalTypedefs.Find(name)) return local;
  return Typedefs.Find(name);
}

TNameTable& TSymbolTables::TagTable(uint8_t kind) {
  // Any kind other than btUnion or btEnum selects the struct tables.
  return kind == btUnion ? UnionTags : kind == btEnum ? EnumTags : StructTags;
}

TIMOStackFrames& TSymbolTables::LocalTagScope(uint8_t kind) {
  return kind == btUnion ? LocalUnionTags : kind == btEnum ? LocalEnumTags : LocalStructTags;
}

TIntermObj* TSymbolTables::FindTag(uint8_t kind, const std::string& name) const {
  // TagTable and LocalTagScope are non-const; only the const Find is called through them.
  auto& self = const_cast<TSymbolTables&>(*this);
  if (TIntermObj* local = self.LocalTagScope(kind).Find(name)) return local;
  return self.TagTable(kind).Find(name);
}

TIntermObj* TSymbolTables::FindGlobalEnumerator(const std::string& name) const {
  // Scans enumerators tag by tag in declaration order, first match winning.
  for (const auto& [tagName, tag] : EnumTags.Entries())
    for (TIntermObj* e : tag->Enumerators)
      if (SameName(e->Ident, name)) return e;
  return nullptr;
}

// Example: with a local and a parameter both named x, the local comes back as Local; a name found
// nowhere yields Object nullptr and Place None.
TLookupResult TSymbolTables::Lookup(const std::string& name, const TIntermObj* function) const {
  if (TIntermObj* o = LocalObjects.Find(name)) return {o, TLookupPlace::Local};
  if (function)
    for (TIntermObj* p : function->Params)
      if (SameName(p->Ident, name)) return {p, TLookupPlace::Parameter};
  if (TIntermObj* o = Globals.Find(name)) return {o, TLookupPlace::Global};
  if (LibraryVariables)
    if (TIntermObj* o = LibraryVariables->Find(name)) return {o, TLookupPlace::LibraryVariable};
  if (TIntermObj* o = Externs.Find(name)) return {o, TLookupPlace::Extern};
  if (TIntermObj* o = FindGlobalEnumerator(name)) return {o, TLookupPlace::Enumerator};
  if (TIntermObj* o = Functions.Find(name)) return {o, TLookupPlace::Function};
  if (LibraryFunctions)
    if (TIntermObj* o = LibraryFunctions->Find(name)) return {o, TLookupPlace::LibraryFunction};
  if (TIntermObj* o = Prototypes.Find(name)) return {o, TLookupPlace::Prototype};
  return {};
}

// Externs, prototypes, typedefs and tags do not count here.
bool TSymbolTables::DefinedAtFileLevel(const std::string& name) const {
  return Functions.Find(name) || (LibraryFunctions && LibraryFunctions->Find(name)) || Globals.Find(name) ||
         (LibraryVariables && LibraryVariables->Find(name));
}

}  // namespace dedavi
