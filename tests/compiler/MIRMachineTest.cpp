/*
 * Checks how TMIRmachine builds its list of TinstMIR records. Each creation method appends one
 * record that the machine owns and returns a pointer to it. The record is stamped with the file
 * and line that the OnSourcePosition callback reports. File names go into SourceFiles once each,
 * compared without case, and each record keeps an index into that list. Optimize hands the list to
 * a replaceable optimizer after SetDeviceName has set IsPic16, and Clear drops records, files and
 * the optimizer's routines but keeps ListingLines. TMIRmachineNoEmit answers every creation call
 * with null and keeps one blank record, so callers holding the base class can still write through
 * Last().
 */
#include "compiler/MIRMachine.h"

#include <gtest/gtest.h>

#include <functional>

#include "compiler/IntermObj.h"

namespace dedavi {
namespace {

// Every check below tells objects apart by address, so the assembler name only makes failure
// messages easier to read.
TIntermObj Var(const char* name) {
  TIntermObj obj;
  obj.AsmName = name;
  return obj;
}

TEST(MIRMachine, RecordWithoutPositionCallbackHasInitialValues) {
  TMIRmachine mir;
  TIntermObj x = Var("_x");
  TinstMIR* ins = mir.NewOp2(&x, nullptr);
  ASSERT_EQ(mir.Count(), 1);
  EXPECT_EQ(mir.Last(), ins);
  EXPECT_EQ(ins->FileIndex, 0);
  EXPECT_EQ(ins->Line, 0);
  EXPECT_EQ(ins->Kind, mkOperation);
  EXPECT_EQ(ins->Op, moNone);
  EXPECT_EQ(ins->TypeClass, 0);
  EXPECT_TRUE(ins->OpTyped);
  EXPECT_EQ(ins->Dest, &x);
  EXPECT_EQ(ins->Src2, nullptr);
  EXPECT_TRUE(mir.SourceFiles.empty());
}

TEST(MIRMachine, SourceFilesAreSharedInFirstUseOrder) {
  TMIRmachine mir;
  std::string file = "main.c";
  int32_t line = 7;
  // The callback captures file and line by reference, so each record takes the values current when
  // it is created: a gets main.c:7 and b gets lib.h:3.
  mir.OnSourcePosition = [&](std::string& f, int32_t& l) {
    f = file;
    l = line;
  };
  TinstMIR* a = mir.Label("a");
  file = "lib.h";
  line = 3;
  TinstMIR* b = mir.Label("b");
  file = "MAIN.C";  // file names compare without case
  line = 9;
  TinstMIR* c = mir.Label("c");
  // MAIN.C matched the first entry, so the list keeps the spelling seen first and c reuses index
  // 0.
  EXPECT_EQ(mir.SourceFiles, (std::vector<std::string>{"main.c", "lib.h"}));
  EXPECT_EQ(a->FileIndex, 0);
  EXPECT_EQ(a->Line, 7);
  EXPECT_EQ(b->FileIndex, 1);
  EXPECT_EQ(b->Line, 3);
  EXPECT_EQ(c->FileIndex, 0);
  EXPECT_EQ(c->Line, 9);
}

// Every creation operation: the kind, operation and operands it stores.
TEST(MIRMachine, CreationOperationsFillKindOpAndOperands) {
  TIntermObj d = Var("d"), a = Var("a"), b = Var("b");
  struct Case {
    const char* name;
    std::function<TinstMIR*(TMIRmachine&)> make;
    uint8_t kind, op;
    TIntermObj *dest, *src1, *src2;
    const char* text;
  };
  // Op is compared as a raw byte, so the arithmetic and comparison rows give the number each
  // method stores. BeginRoutine and EndRoutine put the routine in Src1 and leave Dest null, and
  // Return puts its value in Dest. IfCompareGoto stores the comparison it is passed. Of the kinds
  // other than mkOperation here, only LogicalEnd carries moAssign.
  const Case cases[] = {
      {"NewOp3", [&](TMIRmachine& m) { return m.NewOp3(&d, &a, &b); }, mkOperation, moNone, &d, &a, &b, ""},
      {"SetBit", [&](TMIRmachine& m) { return m.SetBit(&d, &a); }, mkOperation, moSetBit, &d, &a, nullptr, ""},
      {"EndRoutine", [&](TMIRmachine& m) { return m.EndRoutine(&a); }, mkEnd, moNone, nullptr, &a, nullptr, ""},
      {"BeginRoutine", [&](TMIRmachine& m) { return m.BeginRoutine(&a); }, mkBegin, moNone, nullptr, &a, nullptr, ""},
      {"Call", [&](TMIRmachine& m) { return m.Call(&d, &a, "f"); }, mkCall, moNone, &d, &a, nullptr, "f"},
      {"IfCompareGoto", [&](TMIRmachine& m) { return m.IfCompareGoto(&a, &b, "L1", moGe); }, mkIfGoto, moGe,
       nullptr, &a, &b, "L1"},
      {"Label", [&](TMIRmachine& m) { return m.Label("L2"); }, mkLabel, moNone, nullptr, nullptr, nullptr, "L2"},
      {"Goto", [&](TMIRmachine& m) { return m.Goto("L3"); }, mkGoto, moNone, nullptr, nullptr, nullptr, "L3"},
      {"Return", [&](TMIRmachine& m) { return m.Return(&d); }, mkReturn, moNone, &d, nullptr, nullptr, ""},
      {"IfNotGoto", [&](TMIRmachine& m) { return m.IfNotGoto(&a, "L4"); }, mkIfGoto, 16, nullptr, &a, nullptr, "L4"},
      {"IfGoto", [&](TMIRmachine& m) { return m.IfGoto(&a, "L5"); }, mkIfGoto, 23, nullptr, &a, nullptr, "L5"},
      {"LogicalEnd", [&](TMIRmachine& m) { return m.LogicalEnd(); }, mkLogicalEnd, moAssign, nullptr, nullptr,
       nullptr, ""},
      {"Asm", [&](TMIRmachine& m) { return m.Asm("NOP", 1); }, mkAsm, moNone, nullptr, nullptr, nullptr, "NOP"},
      {"Assign", [&](TMIRmachine& m) { return m.Assign(&d, &a); }, mkOperation, moAssign, &d, &a, nullptr, ""},
      {"Cast", [&](TMIRmachine& m) { return m.Cast(&d, &a); }, mkOperation, moCast, &d, &a, nullptr, ""},
      {"Check", [&](TMIRmachine& m) { return m.Check(&d, &a); }, mkOperation, moCheck, &d, &a, nullptr, ""},
      {"AddressOf", [&](TMIRmachine& m) { return m.AddressOf(&d, &a); }, mkOperation, moAddr, &d, &a, nullptr, ""},
      {"BitNot", [&](TMIRmachine& m) { return m.BitNot(&d, &a); }, mkOperation, moBitNot, &d, &a, nullptr, ""},
      {"LogicalNot", [&](TMIRmachine& m) { return m.LogicalNot(&d, &a); }, mkOperation, moNot, &d, &a, nullptr, ""},
      {"Read", [&](TMIRmachine& m) { return m.Read(&d, &a); }, mkOperation, moRead, &d, &a, nullptr, ""},
      {"Le", [&](TMIRmachine& m) { return m.Le(&d, &a, &b); }, mkOperation, 10, &d, &a, &b, ""},
      {"Ge", [&](TMIRmachine& m) { return m.Ge(&d, &a, &b); }, mkOperation, 9, &d, &a, &b, ""},
      {"Ne", [&](TMIRmachine& m) { return m.Ne(&d, &a, &b); }, mkOperation, 6, &d, &a, &b, ""},
      {"Eq", [&](TMIRmachine& m) { return m.Eq(&d, &a, &b); }, mkOperation, 5, &d, &a, &b, ""},
      {"Lt", [&](TMIRmachine& m) { return m.Lt(&d, &a, &b); }, mkOperation, 8, &d, &a, &b, ""},
      {"Gt", [&](TMIRmachine& m) { return m.Gt(&d, &a, &b); }, mkOperation, 7, &d, &a, &b, ""},
      {"Sub", [&](TMIRmachine& m) { return m.Sub(&d, &a, &b); }, mkOperation, 1, &d, &a, &b, ""},
      {"Add", [&](TMIRmachine& m) { return m.Add(&d, &a, &b); }, mkOperation, 0, &d, &a, &b, ""},
      {"Shl", [&](TMIRmachine& m) { return m.Shl(&d, &a, &b); }, mkOperation, 12, &d, &a, &b, ""},
      {"Shr", [&](TMIRmachine& m) { return m.Shr(&d, &a, &b); }, mkOperation, 11, &d, &a, &b, ""},
      {"Mod", [&](TMIRmachine& m) { return m.Mod(&d, &a, &b); }, mkOperation, 4, &d, &a, &b, ""},
      {"Div", [&](TMIRmachine& m) { return m.Div(&d, &a, &b); }, mkOperation, 3, &d, &a, &b, ""},
      {"Mul", [&](TMIRmachine& m) { return m.Mul(&d, &a, &b); }, mkOperation, 2, &d, &a, &b, ""},
      {"And", [&](TMIRmachine& m) { return m.And(&d, &a, &b); }, mkOperation, 13, &d, &a, &b, ""},
      {"Or", [&](TMIRmachine& m) { return m.Or(&d, &a, &b); }, mkOperation, 14, &d, &a, &b, ""},
      {"Xor", [&](TMIRmachine& m) { return m.Xor(&d, &a, &b); }, mkOperation, 15, &d, &a, &b, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh machine per case makes the new record the only one, so Count() and mir[0] check that
    // each method appends exactly one record.
    TMIRmachine mir;
    TinstMIR* ins = c.make(mir);
    ASSERT_NE(ins, nullptr);
    ASSERT_EQ(mir.Count(), 1);
    EXPECT_EQ(mir[0], ins);
    EXPECT_EQ(ins->Kind, c.kind);
    EXPECT_EQ(ins->Op, c.op);
    EXPECT_EQ(ins->Dest, c.dest);
    EXPECT_EQ(ins->Src1, c.src1);
    EXPECT_EQ(ins->Src2, c.src2);
    EXPECT_EQ(ins->Text, c.text);
    EXPECT_EQ(ins->Pointer, nullptr);
  }
  TMIRmachine mir;
  // Asm stores its second argument as the record's TypeClass: 0 for the comment line and 1 for the
  // instruction.
  EXPECT_EQ(mir.Asm("; made by the compiler", 0)->TypeClass, 0);
  EXPECT_EQ(mir.Asm("BSF PORTB,0", 1)->TypeClass, 1);
  // A Return with no value is accepted and leaves Dest null.
  EXPECT_EQ(mir.Return(nullptr)->Dest, nullptr);
}

TEST(MIRMachine, DerefReadsThePointerAndKeepsTheIndirectObject) {
  TIntermObj p = Var("_p"), star = Var("?star"), t = Var("T1");
  star.Indirect = &p;
  TMIRmachine mir;
  // Deref takes the object behind the indirection as its source. Because star.Indirect is &p, Src1
  // becomes &p while Pointer keeps &star itself.
  TinstMIR* ins = mir.Deref(&t, &star);
  EXPECT_EQ(ins->Op, moDeref);
  EXPECT_EQ(ins->Dest, &t);
  EXPECT_EQ(ins->Src1, &p);
  EXPECT_EQ(ins->Pointer, &star);
}

TEST(MIRMachine, MemoryClassWidth) {
  TMIRmachine mir;
  // Pairs are class and width. Classes 1 to 3 give their own number, 6 gives 3, and 7 and 255 give
  // 0. Class 0 gives 4 with the machine's starting FamilyByte.
  const std::pair<uint8_t, int32_t> widths[] = {{1, 1}, {2, 2}, {3, 3}, {6, 3}, {7, 0}, {255, 0}, {0, 4}};
  for (auto [b, w] : widths) EXPECT_EQ(mir.MemoryClassWidth(b), w) << int(b);
  // Class 0 is one byte wider only for family bytes 2 and 3.
  const std::pair<uint8_t, int32_t> families[] = {{0, 3}, {1, 3}, {2, 4}, {3, 4}, {4, 3}};
  for (auto [family, w] : families) {
    // FamilyByte is a public field read on each call, so changing it between calls changes the
    // width of class 0 at once.
    mir.FamilyByte = family;
    EXPECT_EQ(mir.MemoryClassWidth(0), w) << int(family);
  }
}

TEST(MIRMachine, ListOperationsKeepOwnershipAndOrder) {
  TMIRmachine mir;
  TinstMIR* a = mir.Label("a");
  TinstMIR* c = mir.Label("c");
  auto b = std::make_unique<TinstMIR>();
  b->Text = "b";
  // Insert takes ownership and places b at index 1, between a and c, which moves c to index 2.
  mir.Insert(1, std::move(b));
  ASSERT_EQ(mir.Count(), 3);
  EXPECT_EQ(mir[1]->Text, "b");
  EXPECT_EQ(mir.IndexOf(c), 2);
  // Extract removes the record and hands back its ownership, so a stays alive in taken and its
  // address can still be compared. Delete then destroys b, which has moved to index 0.
  std::unique_ptr<TinstMIR> taken = mir.Extract(0);
  EXPECT_EQ(taken.get(), a);
  mir.Delete(0);
  ASSERT_EQ(mir.Count(), 1);
  EXPECT_EQ(mir[0], c);
  // IndexOf answers -1 for a record that is no longer in the list.
  EXPECT_EQ(mir.IndexOf(a), -1);
}

TEST(MIRMachine, ClearForgetsUnitButKeepsListing) {
  TMIRmachine mir;
  mir.OnSourcePosition = [](std::string& f, int32_t& l) {
    f = "a.c";
    l = 1;
  };
  TIntermObj f = Var("_f");
  mir.BeginRoutine(&f);
  mir.EndRoutine(&f);
  // Optimize finds the Begin/End pair as one routine, which gives Clear something to empty.
  mir.Optimize();
  ASSERT_EQ(mir.Optimizer->Routines.size(), 1u);
  mir.ListingLines.push_back("kept");
  mir.Clear();
  EXPECT_EQ(mir.Count(), 0);
  EXPECT_EQ(mir.Last(), nullptr);
  EXPECT_TRUE(mir.SourceFiles.empty());
  EXPECT_TRUE(mir.Optimizer->Routines.empty());
  EXPECT_EQ(mir.ListingLines.size(), 1u);
}

// Counts runs and records the family flag it was given, then delegates to the base optimizer so
// the normal pass still runs.
struct TSpyOptimizer : TMIROptimizerBase {
  int Runs = 0;
  // Starts true, so a false reading can only have been written by a run.
  bool SawPic16 = true;
  void Optimize(TMIRmachine& program) override {
    ++Runs;
    SawPic16 = IsPic16;
    TMIROptimizerBase::Optimize(program);
  }
};

TEST(MIRMachine, OptimizeHandsTheFamilyToItsOptimizer) {
  auto spy = std::make_unique<TSpyOptimizer>();
  TSpyOptimizer* seen = spy.get();
  TMIRmachine mir(std::move(spy));
  // P16F877A sets IsPic16 and the later P18F452 clears it. The optimizer sees the value current
  // when Optimize runs, not the first one.
  mir.SetDeviceName("P16F877A");
  EXPECT_TRUE(mir.IsPic16);
  mir.SetDeviceName("P18F452");
  mir.Optimize();
  EXPECT_EQ(seen->Runs, 1);
  EXPECT_FALSE(seen->SawPic16);
}

TEST(MIRMachineNoEmit, ProducesNothingButKeepsOneBlankRecord) {
  // The machine is built holding exactly one blank record, before any creation call.
  TMIRmachineNoEmit mir;
  ASSERT_EQ(mir.Count(), 1);
  TinstMIR* blank = mir.Last();
  EXPECT_EQ(blank->Kind, mkEmpty);
  EXPECT_EQ(blank->Op, moNone);

  TIntermObj d = Var("d"), a = Var("a"), b = Var("b");
  TMIRmachine& asBase = mir;  // the front end holds the list by its base class
  // These calls go through the base reference, and each answers null and appends nothing, so the
  // no-emit versions are the ones reached.
  EXPECT_EQ(asBase.BeginRoutine(&a), nullptr);
  EXPECT_EQ(asBase.Add(&d, &a, &b), nullptr);
  EXPECT_EQ(asBase.IfCompareGoto(&a, &b, "L", moEq), nullptr);
  EXPECT_EQ(asBase.Assign(&d, &a), nullptr);
  EXPECT_EQ(asBase.Deref(&d, &a), nullptr);
  EXPECT_EQ(asBase.Label("L"), nullptr);
  EXPECT_EQ(asBase.Asm("NOP", 1), nullptr);
  EXPECT_EQ(asBase.EndRoutine(&a), nullptr);
  // MemoryClassWidth answers 0 even for class 1, and Optimize finds no routine in the lone blank
  // record.
  EXPECT_EQ(asBase.MemoryClassWidth(1), 0);
  asBase.Optimize();
  EXPECT_EQ(mir.Count(), 1);
  EXPECT_EQ(mir.Last(), blank);
  EXPECT_TRUE(mir.Optimizer->Routines.empty());

  // The type class the front end sets after an operation lands on the blank record.
  mir.Last()->TypeClass = 4;
  // Clear puts back a fresh blank record: the count stays 1 and the TypeClass written above is
  // gone.
  mir.Clear();
  ASSERT_EQ(mir.Count(), 1);
  EXPECT_EQ(mir.Last()->TypeClass, 0);
}

}  // namespace
}  // namespace dedavi
