#pragma once
// Type codes and sizes of intermediate objects, computed on first use from the specifier
// bytes and the type chain (TypeLink), and cached in TypeCode and Size.
//
// A chain reads from the declared name outward: object -> pointer/array/function nodes ->
// base node; a struct, union or enum base node links to its tag (NodeKind 3), a typedef-name
// base node to the typedef object, whose own chain gives the type.

#include <functional>
#include <string>
#include <unordered_set>

#include "compiler/IntermObj.h"

namespace dedavi {

class TTypeLayout {
 public:
  // Problems found while laying out a type (message number, text).
  using TReport = std::function<void(int number, const std::string& text)>;

  explicit TTypeLayout(TFamily family = TFamily::Pic16, TReport report = {})
      : Family(family), Report(std::move(report)) {}
  void SetFamily(TFamily family) { Family = family; }
  TFamily GetFamily() const { return Family; }
  void SetReport(TReport report) { Report = std::move(report); }

  int32_t CodeOf(TIntermObj* object);
  int32_t SizeOf(TIntermObj* object);
  // Whether what a pointer points to is const: such pointers address program memory.
  bool PointeeIsConst(const TIntermObj* pointee) const;
  // The struct/union/enum tag behind a node (the node itself when it is a tag).
  static TIntermObj* TagOf(TIntermObj* node);
  // The node that decides the type: declared objects and plain links pass through.
  static TIntermObj* TypeNode(TIntermObj* object);

 private:
  int32_t EnumCode(TIntermObj* node);
  int32_t AggregateSize(TIntermObj* node, bool isUnion);
  void Problem(int number, const std::string& text) {
    if (Report) Report(number, text);
  }

  TFamily Family;
  TReport Report;
  std::unordered_set<const TIntermObj*> InProgress;  // tags being laid out, to catch self-containment
};

}  // namespace dedavi
