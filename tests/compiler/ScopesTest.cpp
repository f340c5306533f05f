/*
 * Tests the scope stack that gives locals their depth-tagged assembly names, along with the label
 * and operand stacks, declaration-group completion, the grouped operator list, and the initialiser
 * tree and code-frame list. Objects come from a TIntermObjOwner, and the tests keep only raw
 * pointers to them. Each scope test opens scopes with Enter and closes them with Leave, handing
 * Leave a function object. Leave moves the closed scope's objects into that function's Locals.
 */
#include "compiler/DeclGroup.h"
#include "compiler/NarrowingFrames.h"
#include "compiler/Scopes.h"

#include <gtest/gtest.h>

namespace dedavi {
namespace {

// Gives the object the assembly name "main_" plus its identifier, so the tests can watch Add
// append a depth suffix. An untyped object (typed false) has no TypeCode set, and the emitting
// scope stack drops it on Leave.
TIntermObj* Local(TIntermObjOwner& owner, const std::string& name, bool typed = true) {
  TIntermObj* o = owner.Create();
  o->Ident = name;
  o->AsmName = "main_" + name;
  if (typed) o->TypeCode = tcInt;
  return o;
}

TEST(ScopeStack, NestedScopesShadowAndCloseIntoLocals) {
  TIntermObjOwner owner;
  TIntermObj function;
  TIMOStackFrames scopes;
  // Depth becomes 1. Each Add appends the depth to a non-extern's assembly name, so "main_i"
  // becomes "main_i_L1" here and "main_i_L2" one level deeper.
  scopes.Enter();
  TIntermObj* outer = Local(owner, "i");
  EXPECT_TRUE(scopes.Add(outer));
  EXPECT_EQ(outer->AsmName, "main_i_L1");

  scopes.Enter();
  TIntermObj* inner = Local(owner, "i");
  TIntermObj* untyped = Local(owner, "unused", false);
  EXPECT_TRUE(scopes.Add(inner));
  EXPECT_TRUE(scopes.Add(untyped));
  EXPECT_EQ(inner->AsmName, "main_i_L2");
  EXPECT_EQ(scopes.Find("i"), inner);
  EXPECT_EQ(scopes.FindHere("i"), inner);

  // A second "i" at the same depth is a redefinition and is not entered.
  TIntermObj* again = Local(owner, "i");
  // A refused Add leaves the assembly name untouched and records the identifier, which
  // RedefinedNames later reports.
  EXPECT_FALSE(scopes.Add(again));
  EXPECT_EQ(again->AsmName, "main_i");
  EXPECT_EQ(scopes.RedefinedNames(), std::vector<std::string>{"i"});

  // Closing depth 2 appends its typed objects to function.Locals. The outer "i" becomes visible to
  // Find again.
  scopes.Leave(&function);
  EXPECT_EQ(function.Locals, std::vector<TIntermObj*>{inner});  // the never-typed one is dropped
  EXPECT_EQ(scopes.Find("i"), outer);
  EXPECT_EQ(scopes.FindHere("unused"), nullptr);
  scopes.Leave(&function);
  // With depth already 0, this extra Leave neither goes negative nor adds locals. Locals therefore
  // end as inner then outer, in the order the scopes closed.
  scopes.Leave(&function);  // never below 0
  EXPECT_EQ(scopes.Depth(), 0);
  EXPECT_EQ(function.Locals, (std::vector<TIntermObj*>{inner, outer}));
}

// An extern keeps its assembly name without a depth suffix. Lookup is case-sensitive until
// SetCaseSensitive(false), after which "count" finds "Count" and "COUNT" counts as a redefinition.
TEST(ScopeStack, ExternKeepsItsNameAndCaseModeApplies) {
  TIntermObjOwner owner;
  TIMOStackFrames scopes;
  scopes.Enter();
  TIntermObj* e = Local(owner, "Count");
  e->AsmName = "_Count";
  e->StorageClass = scExtern;
  scopes.Add(e);
  EXPECT_EQ(e->AsmName, "_Count");
  EXPECT_EQ(scopes.Find("count"), nullptr);
  scopes.SetCaseSensitive(false);
  EXPECT_EQ(scopes.Find("count"), e);
  EXPECT_FALSE(scopes.Add(Local(owner, "COUNT")));
}

// The code-insight variant keeps an untyped local that the emitting variant would drop.
TEST(ScopeStack, CodeInsightVariantKeepsUntypedLocals) {
  TIntermObjOwner owner;
  TIntermObj function;
  TIMOStackFramesNoEmit scopes;
  scopes.Enter();
  scopes.Add(Local(owner, "x", false));
  scopes.Leave(&function);
  EXPECT_EQ(function.Locals.size(), 1u);
}

// Empty label stacks answer "?nolab" to Pop and to a Peek past the bottom, while the run-time
// stack answers nullptr. Peek(0) is the top and Peek(1) is the entry below it.
TEST(LabelAndOperandStacks, EmptyStacksGiveMarkers) {
  TLabelStack labels;
  EXPECT_EQ(labels.Pop(), "?nolab");
  labels.Push("L1");
  labels.Push("L2");
  EXPECT_EQ(labels.Peek(0), "L2");
  EXPECT_EQ(labels.Peek(1), "L1");
  EXPECT_EQ(labels.Peek(2), "?nolab");
  EXPECT_EQ(labels.Pop(), "L2");

  TRunTimeStack stack;
  EXPECT_EQ(stack.Pop(), nullptr);
  EXPECT_EQ(stack.Peek(), nullptr);
  TIntermObj a, b;
  stack.Push(&a);
  stack.Push(&b);
  EXPECT_EQ(stack.Peek(1), &a);
  EXPECT_EQ(stack.Pop(), &b);
  EXPECT_EQ(stack.Count(), 1u);
}

// Complete fills in defaults: no base type becomes signed int, an unspecified char becomes
// unsigned, and short becomes signed. Explicit signedness is kept, and double keeps no signedness.
TEST(DeclGroup, DefaultsAndQualifiersReachEveryObject) {
  const struct {
    uint8_t Base, Sign, ExpectBase, ExpectSign;
  } cases[] = {
      {btNone, sgUnspecified, btInt, sgSigned},      {btChar, sgUnspecified, btChar, sgUnsigned},
      {btShort, sgUnspecified, btShort, sgSigned},   {btLong, sgUnsigned, btLong, sgUnsigned},
      {btDouble, sgUnspecified, btDouble, sgUnspecified}, {btChar, sgSigned, btChar, sgSigned},
  };
  for (const auto& k : cases) {
    TIntermObjList group;
    TIntermObj a;
    group.BaseType = k.Base;
    group.Signedness = k.Sign;
    group.Add(&a);
    group.Complete();
    EXPECT_EQ(a.BaseType, k.ExpectBase);
    EXPECT_EQ(a.Signedness, k.ExpectSign);
    EXPECT_TRUE(a.Writable);
  }
  TIntermObjList group;
  TIntermObj a, b;
  // Const volatile makes each grouped object read-only storage and not writable. The qualifier and
  // storage class are copied to every object added to the group.
  group.Qualifier = qlConstVolatile;
  group.StorageClass = scStatic;
  group.Add(&a);
  group.Add(&b);
  group.Complete();
  for (TIntermObj* o : {&a, &b}) {
    EXPECT_EQ(o->Storage, skReadOnly);
    EXPECT_FALSE(o->Writable);
    EXPECT_EQ(o->Qualifier, qlConstVolatile);
    EXPECT_EQ(o->StorageClass, scStatic);
  }
}

// OpenGroup marks the current end, and SeenInGroup only searches entries after that mark.
// CloseGroup cuts the list back to the mark, so [3, 5, 9] becomes [3].
TEST(OpLst, GroupsAndSearches) {
  TOpLst ops;
  ops.Append(3);
  ops.OpenGroup();
  ops.Append(5);
  ops.Append(9);
  EXPECT_TRUE(ops.SeenInGroup(5));
  EXPECT_FALSE(ops.SeenInGroup(3));           // behind the group mark
  EXPECT_FALSE(ops.SeenBeforeGreater(5));     // 9 stops the walk first
  EXPECT_TRUE(ops.SeenBeforeGreater(9));
  ops.CloseGroup();
  EXPECT_EQ(ops.Count(), 1u);
  EXPECT_EQ(ops.At(0), 3);

  // Closing a group that starts the list still leaves one entry. DropLast on an empty list leaves
  // the count at zero.
  TOpLst lone;
  lone.OpenGroup();
  lone.Append(1);
  lone.CloseGroup();
  EXPECT_EQ(lone.Count(), 1u);  // at least one entry stays
  lone.DropLast();
  lone.DropLast();
  EXPECT_EQ(lone.Count(), 0u);
}

TEST(InitTree, NestedItems) {
  TInitofObject root;
  TIntermObj one;
  // AddItem without an argument adds a nested child and returns it. AddItem with an object adds a
  // leaf whose Value is that object.
  TInitofObject* row = root.AddItem();
  row->AddItem(&one);
  EXPECT_EQ(root.Items.size(), 1u);
  EXPECT_EQ(root.Items[0]->Items[0]->Value, &one);

  TOptimiztionLst frames;
  frames.Add(TCodeFrame::kOpenGroup);
  // Add with three numbers returns a reference to the new frame marked as narrowing. A default
  // frame has Kind and Last set to -1.
  TCodeFrame& f = frames.Add(12, 3, 7);
  EXPECT_TRUE(f.Narrowing);
  EXPECT_EQ(frames.Count(), 2u);
  EXPECT_EQ(TCodeFrame{}.Kind, -1);
  EXPECT_EQ(TCodeFrame{}.Last, -1);
}

}  // namespace
}  // namespace dedavi
