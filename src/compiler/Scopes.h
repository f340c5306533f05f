#pragma once
// The front end's stacks: scope frames for locals and local tags/typedefs, the break/continue
// label stack and the operand (evaluation) stack. None of them owns the objects it holds.

#include <string>
#include <vector>

#include "compiler/IntermObj.h"

namespace dedavi {

struct TIMOStackObj {
  int Depth = 0;
  TIntermObj* Object = nullptr;
};

// Objects declared in nested scopes of one function, newest last.
class TIMOStackFrames {
 public:
  virtual ~TIMOStackFrames() = default;

  void SetCaseSensitive(bool on) { CaseSensitive = on; }
  bool IsCaseSensitive() const { return CaseSensitive; }
  int Depth() const { return CurrentDepth; }

  void Enter() { ++CurrentDepth; }
  // Registers an object at the current depth. A name already declared at this depth goes to
  // the redefined-names list instead and false comes back. Non-extern objects get "_L" + depth
  // appended to their AsmName so that nested names do not collide in generated code.
  bool Add(TIntermObj* object);
  TIntermObj* Find(const std::string& name) const;       // all depths, newest first
  TIntermObj* FindHere(const std::string& name) const;   // current depth only
  // Closes the current depth; its objects join the function's Locals (function may be null).
  void Leave(TIntermObj* function);
  void Clear();

  const std::vector<TIMOStackObj>& Entries() const { return Items; }
  const std::vector<std::string>& RedefinedNames() const { return Redefined; }

 protected:
  // Which objects of a closing depth become locals of the function: only those whose type
  // was ever needed (the others generate no storage).
  virtual bool KeepAsLocal(const TIntermObj& object) const { return KeepEveryLocal || object.TypeCode >= 0; }

 public:
  // Code insight lists every local, typed or not (the tables hold their stacks by value).
  bool KeepEveryLocal = false;

 private:
  bool SameName(const std::string& a, const std::string& b) const;

  int CurrentDepth = 0;
  bool CaseSensitive = true;
  std::vector<TIMOStackObj> Items;
  std::vector<std::string> Redefined;
};

// Code insight keeps every local, typed or not.
class TIMOStackFramesNoEmit : public TIMOStackFrames {
 public:
  TIMOStackFramesNoEmit() { KeepEveryLocal = true; }
};

// Targets of break and continue.
class TLabelStack {
 public:
  static constexpr const char* kNoLabel = "?nolab";
  void Push(const std::string& label) { Labels.push_back(label); }
  std::string Pop();
  std::string Peek(size_t fromTop = 0) const;
  size_t Count() const { return Labels.size(); }
  void Clear() { Labels.clear(); }

 private:
  std::vector<std::string> Labels;
};

// Evaluation stack of intermediate objects; an empty stack gives nullptr.
class TRunTimeStack {
 public:
  void Push(TIntermObj* object) { Objects.push_back(object); }
  TIntermObj* Pop();
  TIntermObj* Peek(size_t fromTop = 0) const;
  size_t Count() const { return Objects.size(); }
  bool Empty() const { return Objects.empty(); }
  void Clear() { Objects.clear(); }

 private:
  std::vector<TIntermObj*> Objects;
};

}  // namespace dedavi
