#pragma once
// TTvlReader builds intermediate objects back from the symbol records of a unit or of the debug
// information: variables, constants and functions with their types, member lists, bit-field
// groups, parameters, locals and callees. It is the reverse of TTvlWriter; the library loader,
// the linker and the debuggers build their objects with it.
//
// Objects it makes carry their type the way the front end's chains do: a pointer object links
// to its target, an array object to its element (Dims[0] the count), a struct or union object
// to a tag (NodeKind nkTag) holding the members, a bit-field group holds its fields in
// Enumerators. Codes and sizes are filled in, so no layout is needed.
//
// A record sequence that does not fit the format (a type without its continuation, a member
// list that is missing or short) marks the reader corrupted; what was built so far is returned,
// and callers report the unit as corrupted.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/IntermObj.h"
#include "compiler/TVLFile.h"

namespace dedavi {

class TTvlReader {
 public:
  // Objects go to `owner`, which keeps them alive after the records are gone.
  TTvlReader(const TNewTVLFile& records, TIntermObjOwner& owner);

  // What a register symbol's negative type code becomes (code -100 always becomes a void-like
  // one-byte symbol): TVLType::UChar by default, TVLType::UInt for PIC18 projects; 0 keeps the
  // code's absolute value (the library loader in a PIC16 project).
  int32_t NegativeCodeReplacement = 21;
  // The linker's reading: a bit-field group is a plain integer of its size, symbols with hidden
  // C names (scopes 10 to 12) are static, a function's locals include its program-memory
  // constants, and its symbols are looked for only ahead of the first code label.
  bool LinkerView = false;

  // The unit's source-file table (its rkSourceFile records in order).
  const std::vector<std::string>& FileNames() const { return Files; }
  // Entry `index` of the table; a negative index gives entry 0, one beyond the end "".
  std::string FileNameOf(int32_t index) const;

  // A variable or type object from an rkVariable or rkType record at `index`.
  TIntermObj* BuildVariable(size_t index);
  // A constant from an rkConstant record, with its value for scalar codes.
  TIntermObj* BuildConstant(size_t index);
  // A function from an rkFunction record: result, parameters (in position order), locals, callees.
  TIntermObj* BuildFunction(size_t index);

  // Callees of a function by its C name, with the number carried on each edge; stops at "nil".
  std::vector<std::pair<std::string, int32_t>> CalleesOf(const std::string& cName) const;

  bool Corrupted() const { return !Problem.empty(); }
  // The first problem found, for messages and logs.
  const std::string& FirstProblem() const { return Problem; }

 private:
  // Depth of nested types beyond which a file is taken as corrupt.
  static constexpr int MaxDepth = 256;

  const TTVLStructure* At(size_t index) const { return index < Records.Count() ? &Records[index] : nullptr; }
  void Fail(const std::string& what, size_t index);
  TIntermObj* NewObject() { return Owner.Create(); }

  // Gives `object` the type of code `code` whose descriptor continues after `index`.
  void BuildType(TIntermObj* object, int32_t code, size_t index, int depth);
  // The type object of an rkType record (element, target, member).
  TIntermObj* BuildTypeRecord(size_t index, int depth);
  // A function type from an rkType record reached through a pointer to a function.
  TIntermObj* BuildFunctionType(size_t index, int depth);
  TIntermObj* MemberList(int32_t identity, int depth);
  void CollectSymbols(TIntermObj* function, int32_t owner, int depth);
  const TTVLStructure* DerivedAfter(size_t index);

  const TNewTVLFile& Records;
  TIntermObjOwner& Owner;
  std::vector<std::string> Files;
  std::unordered_map<int32_t, TIntermObj*> MemberLists;    // tag objects by list identity
  std::unordered_map<int32_t, TIntermObj*> FunctionTypes;  // function types by identity
  // Callees by caller, built on first use: one pass over the records instead of one per function.
  mutable std::unordered_map<std::string, std::vector<std::pair<std::string, int32_t>>> CalleeIndex;
  mutable bool CalleesIndexed = false;
  std::string Problem;
};

}  // namespace dedavi
