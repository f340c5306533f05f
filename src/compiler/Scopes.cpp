/*
 * Keeps nested scopes as one flat vector of (depth, object) pairs. Enter raises the depth, Add
 * appends at it, and Leave cuts off the trailing run at that depth, handing kept objects to the
 * function. Lookups walk from the newest entry back, so inner declarations shadow outer ones. The
 * label and operand stacks return a sentinel when popped or peeked out of range.
 */
#include "compiler/Scopes.h"

#include "project/TextUtil.h"

namespace dedavi {

bool TIMOStackFrames::SameName(const std::string& a, const std::string& b) const {
  return CaseSensitive ? a == b : SameText(a, b);
}

bool TIMOStackFrames::Add(TIntermObj* object) {
  // Only the current depth counts as a clash, so an inner scope may shadow an outer name; on a
  // clash the object is neither renamed nor stored.
  if (FindHere(object->Ident)) {
    Redefined.push_back(object->Ident);
    return false;
  }
  if (object->StorageClass != scExtern) object->AsmName = ScopedAsmName(object->AsmName, CurrentDepth);
  Items.push_back({CurrentDepth, object});
  return true;
}

TIntermObj* TIMOStackFrames::Find(const std::string& name) const {
  for (auto it = Items.rbegin(); it != Items.rend(); ++it)
    if (SameName(it->Object->Ident, name)) return it->Object;
  return nullptr;
}

TIntermObj* TIMOStackFrames::FindHere(const std::string& name) const {
  // Entries of the current depth are always the trailing run, since Add appends at it and Leave
  // truncates it, so the walk stops at the first shallower entry.
  for (auto it = Items.rbegin(); it != Items.rend() && it->Depth == CurrentDepth; ++it)
    if (SameName(it->Object->Ident, name)) return it->Object;
  return nullptr;
}

void TIMOStackFrames::Leave(TIntermObj* function) {
  size_t first = Items.size();
  while (first > 0 && Items[first - 1].Depth == CurrentDepth) --first;
  for (size_t i = first; i < Items.size(); ++i)
    if (function && KeepAsLocal(*Items[i].Object)) function->Locals.push_back(Items[i].Object);
  Items.resize(first);
  // An unmatched Leave leaves the depth at 0 rather than going negative.
  if (CurrentDepth > 0) --CurrentDepth;
}

void TIMOStackFrames::Clear() {
  Items.clear();
  Redefined.clear();
  CurrentDepth = 0;
}

std::string TLabelStack::Pop() {
  if (Labels.empty()) return kNoLabel;
  std::string label = std::move(Labels.back());
  Labels.pop_back();
  return label;
}

std::string TLabelStack::Peek(size_t fromTop) const {
  if (fromTop >= Labels.size()) return kNoLabel;
  return Labels[Labels.size() - 1 - fromTop];
}

TIntermObj* TRunTimeStack::Pop() {
  if (Objects.empty()) return nullptr;
  TIntermObj* object = Objects.back();
  Objects.pop_back();
  return object;
}

TIntermObj* TRunTimeStack::Peek(size_t fromTop) const {
  if (fromTop >= Objects.size()) return nullptr;
  return Objects[Objects.size() - 1 - fromTop];
}

}  // namespace dedavi
