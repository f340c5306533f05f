/*
 * Exercises TNewVirtualMachine, which walks a TMIRmachine's instructions and writes TTVLStructure
 * records into Unit: source files, lines, function begins and ends, labels, references and
 * instructions. TRecordingMachine overrides the family hooks so that each dispatched operation
 * appends its name to Reached instead of emitting code. Calls, returns and generated labels are
 * still emitted, so the records framing them can be checked. The fixture builds MIR with a
 * source-position callback, runs Generate, and inspects the records by kind and order. Other tests
 * call the emission primitives, the class tables, OperationClass and Reset directly.
 */
#include "compiler/VirtualMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "compiler/MIRMachine.h"
#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "compiler/IntermObj.h"

namespace dedavi {
namespace {

// A family that writes down which operation each instruction reaches, and emits the little a
// family must (calls, returns) so the frame's bookkeeping around them can be seen.
class TRecordingMachine : public TNewVirtualMachine {
 public:
  // The constructor calls MakeConstants itself, and the override only counts calls.
  // ResetStartsANewUnit uses this count to see Reset call it once more.
  explicit TRecordingMachine(TFamily family = TFamily::Pic16) : TNewVirtualMachine(family) { MakeConstants(); }

  std::vector<std::string> Reached;
  int ConstantsMade = 0;
  // These hold the operands of the last instruction passed to a recorded handler. RetypedOperands
  // reads them to see what Generate handed over in place of the MIR operands.
  TIntermObj* LastSrc1 = nullptr;
  TIntermObj* LastSrc2 = nullptr;

  using TNewVirtualMachine::DispatchByClass;
  using TNewVirtualMachine::OperationClass;

 protected:
  // The operands are captured only when an instruction is passed. Entries that take none leave the
  // last values in place.
  void Note(const std::string& what, TinstMIR* ins = nullptr) {
    Reached.push_back(what);
    if (ins) {
      LastSrc1 = ins->Src1;
      LastSrc2 = ins->Src2;
    }
  }
  void MakeConstants() override { ++ConstantsMade; }
  void InterruptPrologue(TIntermObj*) override { Note("InterruptPrologue"); }
  void InterruptEpilogue(TIntermObj*) override { Note("InterruptEpilogue"); }
  void GenCall(TinstMIR& ins) override {
    // An indirect callee (Indirect set) is called through "____DoICP" instead of its own name. The
    // reference hook then sees that name as well.
    Emit1(CallOpcode(), ins.Src1->Indirect ? "____DoICP" : ins.Src1->AsmName);
  }
  // Emits the Pic16 RETURN opcode whatever the family. Only Pic16 tests count returns.
  void EmitReturn(TIntermObj*) override { Emit1(kPic16RETURN, ""); }
  void EmitAsmLine(const std::string& text, int32_t flag) override { Note("Asm " + text + " " + std::to_string(flag)); }
  void EmitLocalInitialisation(TIntermObj* local) override { Note("LocalInit " + local->AsmName); }
  void EmitGlobalInitialisation() override { Note("GlobalInit"); }
  // A generated jump, to see the label naming inside Generate.
  void GenIfGoto(TinstMIR& ins) override {
    Note("GenIfGoto", &ins);
    // The label comes from NewLabel, so GeneratedLabels can check names built from the current
    // FunctionName and the running counter.
    EmitLabel(NewLabel());
  }

// Each handler records its own name and, through Note, the instruction's operands.
#define RECORD_ENTRY(name) \
  void name(TinstMIR& ins) override { Note(#name, &ins); }
  RECORD_ENTRY(GenCheck) RECORD_ENTRY(GenAdd) RECORD_ENTRY(GenSub) RECORD_ENTRY(GenMul)
  RECORD_ENTRY(GenDiv) RECORD_ENTRY(GenMod) RECORD_ENTRY(GenEq) RECORD_ENTRY(GenNe)
  RECORD_ENTRY(GenGt) RECORD_ENTRY(GenLt) RECORD_ENTRY(GenGe) RECORD_ENTRY(GenLe)
  RECORD_ENTRY(GenShr) RECORD_ENTRY(GenShl) RECORD_ENTRY(GenAnd) RECORD_ENTRY(GenOr)
  RECORD_ENTRY(GenXor) RECORD_ENTRY(GenNot) RECORD_ENTRY(GenBitNot) RECORD_ENTRY(GenAddr)
  RECORD_ENTRY(GenDeref) RECORD_ENTRY(GenCast) RECORD_ENTRY(GenAssign) RECORD_ENTRY(GenRead)
  RECORD_ENTRY(GenSetBit)
#undef RECORD_ENTRY

#define RECORD_BY(name) \
  void name(TinstMIR&, int32_t n) override { Note(std::string(#name " ") + std::to_string(n)); }
  RECORD_BY(AddByClass) RECORD_BY(SubByClass) RECORD_BY(MulByClass) RECORD_BY(DivByClass)
  RECORD_BY(ModByClass) RECORD_BY(ComplementByClass) RECORD_BY(NotByWidth)
  RECORD_BY(AssignByWidth) RECORD_BY(ShlByWidth) RECORD_BY(ShrByClass) RECORD_BY(TestZero)
#undef RECORD_BY
  void BitwiseByClass(TinstMIR&, uint8_t op, int32_t n) override {
    // The operator byte is recorded with the index so that tables sharing this entry can be told
    // apart.
    Note("BitwiseByClass " + std::to_string(op) + " " + std::to_string(n));
  }
  void CompareByClass(TinstMIR&, uint8_t op, int32_t n) override {
    Note("CompareByClass " + std::to_string(op) + " " + std::to_string(n));
  }
  // The conversion kind is recorded as an integer, so ClassTables can check how table indices map
  // to kinds.
  void ToDouble(TinstMIR&, TConversionKind k) override { Note("ToDouble " + std::to_string(int(k))); }
  void FromDouble(TinstMIR&, TConversionKind k) override { Note("FromDouble " + std::to_string(int(k))); }
};

class VirtualMachineTest : public ::testing::Test {
 protected:
  TIntermObjOwner objects;
  TMIRmachine mir;
  TRecordingMachine vm;
  std::string file = "main.c";
  int32_t line = 0;

  void SetUp() override {
    // The MIR machine asks this callback for the current position. Setting file and line before
    // adding an instruction therefore tags that instruction with those values.
    mir.OnSourcePosition = [this](std::string& f, int32_t& l) {
      f = file;
      l = line;
    };
  }

  // AsmName and Ident start equal. The defaults are a one-byte tcUChar.
  TIntermObj* Var(const std::string& asmName, int32_t typeCode = tcUChar, int32_t size = 1) {
    TIntermObj* obj = objects.Create();
    obj->AsmName = asmName;
    obj->Ident = asmName;
    obj->TypeCode = typeCode;
    obj->Size = size;
    return obj;
  }
  // AsmName gets a leading underscore while Ident keeps the plain name. The begin label uses "_f",
  // and the FunctionBegin record carries "f".
  TIntermObj* Function(const std::string& ident) {
    TIntermObj* f = Var("_" + ident, tcFunction);
    f->Ident = ident;
    f->IsFunction = true;
    return f;
  }
  // Records of one kind, in order.
  std::vector<const TTVLStructure*> RecordsOf(int32_t kind) const {
    std::vector<const TTVLStructure*> out;
    for (const TTVLStructure& r : vm.Unit)
      if (r.Kind() == kind) out.push_back(&r);
    return out;
  }
  std::vector<int32_t> Kinds() const {
    std::vector<int32_t> out;
    for (const TTVLStructure& r : vm.Unit) out.push_back(r.Kind());
    return out;
  }
};

// Labels are "L_" + FunctionName + "_" + counter. Changing the function does not restart the
// counter, so g's first label is L_g_2. Reset zeroes the counter and empties the name, giving
// "L__0".
TEST_F(VirtualMachineTest, LabelCounterRunsAcrossFunctionsUntilReset) {
  vm.FunctionName = "f";
  EXPECT_EQ(vm.NewLabel(), "L_f_0");
  EXPECT_EQ(vm.NewLabel(), "L_f_1");
  vm.FunctionName = "g";
  EXPECT_EQ(vm.NewLabel(), "L_g_2");
  vm.Reset();
  EXPECT_EQ(vm.NewLabel(), "L__0");
}

TEST_F(VirtualMachineTest, GeneratedLabelsTakeTheFunctionNameOfTheirBegin) {
  TIntermObj* f = Function("f");
  TIntermObj* g = Function("g");
  TIntermObj* x = Var("_x");
  mir.BeginRoutine(f);
  mir.IfNotGoto(x, "L_f_0");
  mir.IfNotGoto(x, "L_f_1");
  mir.EndRoutine(f);
  mir.BeginRoutine(g);
  mir.IfNotGoto(x, "L_g_2");
  mir.EndRoutine(g);
  vm.Generate(mir);
  std::vector<std::string> labels;
  for (const TTVLStructure* r : RecordsOf(rkLabel)) labels.push_back(r->Strs[0]);
  // Begin labels use AsmName and come before their function's generated labels. The counter
  // carries over from f to g.
  EXPECT_EQ(labels, (std::vector<std::string>{"_f", "L_f_0", "L_f_1", "_g", "L_g_2"}));
}

// Ints[1] holds the opcode, Ints[2] the line and Ints[5] the file index. Labels carry the same
// position fields. Emit1 leaves the second operand empty.
TEST_F(VirtualMachineTest, EmissionPrimitivesFillInstructionAndLabelRecords) {
  vm.CurLine = 12;
  vm.CurFileIndex = 3;
  ASSERT_TRUE(vm.Emit1(kPic16MOVLW, "5"));
  ASSERT_TRUE(vm.Emit2(kPic16MOVWF, "_x", "1"));
  ASSERT_TRUE(vm.EmitLabel("L_f_0"));
  ASSERT_EQ(vm.Unit.Count(), 3u);
  const TTVLStructure& one = vm.Unit[0];
  EXPECT_EQ(one.Kind(), rkInstruction);
  EXPECT_EQ(one.Ints[1], kPic16MOVLW);
  EXPECT_EQ(one.Ints[2], 12);
  EXPECT_EQ(one.Ints[5], 3);
  EXPECT_EQ(one.Strs[0], "5");
  EXPECT_EQ(one.Strs[1], "");
  EXPECT_EQ(vm.Unit[1].Strs[0], "_x");
  EXPECT_EQ(vm.Unit[1].Strs[1], "1");
  const TTVLStructure& label = vm.Unit[2];
  EXPECT_EQ(label.Kind(), rkLabel);
  EXPECT_EQ(label.Strs[0], "L_f_0");
  EXPECT_EQ(label.Ints[2], 12);
  EXPECT_EQ(label.Ints[5], 3);
}

TEST_F(VirtualMachineTest, LiteralTwinsPerFamily) {
  struct Case {
    TFamily family;
    int file;
    int literal;
  };
  const Case cases[] = {
      {TFamily::Pic16, kPic16ADDWF, kPic16ADDLW}, {TFamily::Pic16, kPic16ANDWF, kPic16ANDLW},
      {TFamily::Pic16, kPic16IORWF, kPic16IORLW}, {TFamily::Pic16, kPic16MOVF, kPic16MOVLW},
      {TFamily::Pic16, kPic16SUBWF, kPic16SUBLW}, {TFamily::Pic16, kPic16XORWF, kPic16XORLW},
      {TFamily::Pic16, kPic16RLF, kPic16RLF},     // no twin: unchanged
      {TFamily::Pic18, kPic18ADDWF, kPic18ADDLW}, {TFamily::Pic18, kPic18ANDWF, kPic18ANDLW},
      {TFamily::Pic18, kPic18IORWF, kPic18IORLW}, {TFamily::Pic18, kPic18MOVF, kPic18MOVLW},
      {TFamily::Pic18, kPic18SUBWF, kPic18SUBLW}, {TFamily::Pic18, kPic18XORWF, kPic18XORLW},
      {TFamily::Pic18, kPic18RLCF, kPic18RLCF},
  };
  for (const Case& c : cases) {
    TRecordingMachine m(c.family);
    // With the flag false, the file-form opcode is kept along with both operands. With it true,
    // the literal twin is used and the second operand is dropped.
    m.EmitFileOrLiteral(c.file, "_x", false, "0");
    m.EmitFileOrLiteral(c.file, "7", true, "0");
    ASSERT_EQ(m.Unit.Count(), 2u);
    EXPECT_EQ(m.Unit[0].Ints[1], c.file);
    EXPECT_EQ(m.Unit[0].Strs[1], "0");
    EXPECT_EQ(m.Unit[1].Ints[1], c.literal) << "opcode " << c.file;
    EXPECT_EQ(m.Unit[1].Strs[0], "7");
    EXPECT_EQ(m.Unit[1].Strs[1], "") << "a literal takes one operand";
  }
}

TEST_F(VirtualMachineTest, OnlyTheOneOperandCallIsReported) {
  for (TFamily family : {TFamily::Pic16, TFamily::Pic18}) {
    TRecordingMachine m(family);
    TIntermObj* f = Function("f");
    m.CurFunction = f;
    std::vector<std::pair<TIntermObj*, std::string>> told;
    m.OnReference = [&](TIntermObj* fn, const std::string& name) { told.emplace_back(fn, name); };
    const int call = family == TFamily::Pic16 ? int(kPic16CALL) : int(kPic18CALL);
    const int jump = family == TFamily::Pic16 ? int(kPic16GOTO) : int(kPic18GOTO);
    // Only Emit1 with the family's call opcode reaches OnReference, tagged with CurFunction. A
    // goto and a two-operand call are not reported.
    m.Emit1(call, "_g");
    m.Emit1(jump, "_h");
    m.Emit2(call, "_k", "0");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, f);
    EXPECT_EQ(told[0].second, "_g");
  }
}

TEST_F(VirtualMachineTest, SourceFileRecordsComeFirstInFirstUseOrder) {
  TIntermObj* f = Function("f");
  line = 1;
  mir.BeginRoutine(f);
  file = "lib.h";
  line = 4;
  mir.Goto("L_f_0");
  mir.EndRoutine(f);
  vm.Generate(mir);
  ASSERT_GE(vm.Unit.Count(), 2u);
  // Source-file records lead the unit, one per distinct file in order of first use: main.c from
  // the begin, then lib.h from the goto.
  EXPECT_EQ(vm.Unit[0].Kind(), rkSourceFile);
  EXPECT_EQ(vm.Unit[0].Strs[0], "main.c");
  EXPECT_EQ(vm.Unit[1].Kind(), rkSourceFile);
  EXPECT_EQ(vm.Unit[1].Strs[0], "lib.h");
  EXPECT_EQ(RecordsOf(rkSourceFile).size(), 2u);
}

TEST_F(VirtualMachineTest, LineRecordsOnlyWhenTheLineChanges) {
  TIntermObj* f = Function("f");
  TIntermObj* x = Var("_x");
  line = 3;
  mir.BeginRoutine(f);
  line = 4;
  mir.Assign(x, x);
  mir.Assign(x, x);  // same line: no second record
  line = 0;
  mir.Assign(x, x);  // no line: no record
  file = "lib.h";
  line = 4;
  mir.Assign(x, x);  // same line number in another file
  mir.EndRoutine(f);
  vm.Generate(mir);
  const auto lines = RecordsOf(rkLine);
  ASSERT_EQ(lines.size(), 3u);
  const std::tuple<int32_t, int32_t, std::string> expected[] = {{3, 0, "main.c"}, {4, 0, "main.c"}, {4, 1, "lib.h"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i]->Ints[2], std::get<0>(expected[i])) << i;
    EXPECT_EQ(lines[i]->Ints[3], std::get<1>(expected[i])) << i;
    EXPECT_EQ(lines[i]->Strs[0], std::get<2>(expected[i])) << i;
  }
  // The begin's line record follows the function's opening records.
  EXPECT_EQ(Kinds().at(2), rkFunctionBegin);
  EXPECT_EQ(Kinds().at(5), rkLine);
}

TEST_F(VirtualMachineTest, WithoutLineRecordsPositionsStillReachInstructions) {
  TIntermObj* f = Function("f");
  line = 7;
  mir.BeginRoutine(f);
  line = 8;
  mir.Goto("L_f_0");
  mir.EndRoutine(f);
  vm.EmitLineRecords = false;
  vm.Generate(mir);
  EXPECT_TRUE(RecordsOf(rkLine).empty());
  const auto code = RecordsOf(rkInstruction);
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code[0]->Ints[1], kPic16GOTO);
  EXPECT_EQ(code[0]->Strs[0], "L_f_0");
  // Instructions still carry the line in Ints[2] when line records are off.
  EXPECT_EQ(code[0]->Ints[2], 8);
}

TEST_F(VirtualMachineTest, ReturnRightBeforeTheEndIsWrittenOnce) {
  TIntermObj* f = Function("f");
  mir.BeginRoutine(f);
  mir.Return(nullptr);  // in the middle: its own RETURN
  mir.Label("L_f_0");
  mir.Return(nullptr);  // last before the end: left to the end of the function
  mir.EndRoutine(f);
  vm.Generate(mir);
  size_t returns = 0;
  for (const TTVLStructure* r : RecordsOf(rkInstruction)) returns += r->Ints[1] == kPic16RETURN;
  // One RETURN comes from the middle return and one from the function's end. The return just
  // before EndRoutine adds none of its own.
  EXPECT_EQ(returns, 2u);
  ASSERT_EQ(vm.Unit.Last().Kind(), rkFunctionEnd);
  // The end record's text is ";---endproc---" followed by the function's Ident.
  EXPECT_EQ(vm.Unit.Last().Strs[0], ";---endproc---f");
}

TEST_F(VirtualMachineTest, DirectCallCarriesTheCalleeSignatureIndirectDoesNot) {
  TIntermObj* f = Function("f");
  TIntermObj* g = Function("g");
  TIntermObj* p = Var("_p", tcPointer, 3);
  TIntermObj* star = Var("*p", tcFunction);
  star->Indirect = p;
  mir.BeginRoutine(f);
  mir.Call(nullptr, g, "g");
  mir.Call(nullptr, star, "p");
  mir.EndRoutine(f);
  std::vector<std::string> told;
  vm.OnReference = [&](TIntermObj* fn, const std::string& name) {
    EXPECT_EQ(fn, f);
    told.push_back(name);
  };
  // Strs[4] of a direct call takes CallSignatureOf(callee). The indirect call through "____DoICP"
  // leaves it empty, and both calls are reported against f.
  vm.CallSignatureOf = [](TIntermObj& callee) { return "signature of " + callee.Ident; };
  vm.Generate(mir);
  const auto code = RecordsOf(rkInstruction);
  ASSERT_GE(code.size(), 2u);
  EXPECT_EQ(code[0]->Strs[0], "_g");
  EXPECT_EQ(code[0]->Strs[4], "signature of g");
  EXPECT_EQ(code[1]->Strs[0], "____DoICP");
  EXPECT_EQ(code[1]->Strs[4], "");
  EXPECT_EQ(told, (std::vector<std::string>{"_g", "____DoICP"}));
}

TEST_F(VirtualMachineTest, FunctionBeginWritesNamesReferencesAndInitialisation) {
  TIntermObj* f = Function("f");
  TIntermObj* ram = Var("_counter", tcUChar);
  ram->FileName = "main.c";
  ram->Line = 2;
  TIntermObj* table = Var("_table_L0", tcArray, 4);
  table->Ident = "table";
  table->Storage = skReadOnly;
  table->StorageClass = scStatic;
  table->FileName = "data.c";
  table->Line = 9;
  f->AddReference("counter", ram);
  f->AddReference("table", table);
  TIntermObj* withList = Var("f_buf");
  withList->InitList.push_back(ram);
  TIntermObj* staticWithList = Var("f_keep");
  staticWithList->StorageClass = scStatic;
  staticWithList->InitList.push_back(ram);
  TIntermObj* plain = Var("f_i");
  f->Locals = {withList, staticWithList, plain};
  mir.BeginRoutine(f);
  mir.EndRoutine(f);
  vm.Generate(mir);
  // After the begin come its label and an empty record, then one reference per AddReference entry.
  // A RAM object gives rkGlobalRef, a read-only one rkConstRef. The lone instruction precedes the
  // end.
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{rkSourceFile, rkFunctionBegin, rkLabel, rkEmpty, rkGlobalRef, rkConstRef,
                                           rkInstruction, rkFunctionEnd}));
  EXPECT_EQ(vm.Unit[1].Strs[0], "f");
  EXPECT_EQ(vm.Unit[2].Strs[0], "_f");
  const TTVLStructure& ramRef = vm.Unit[4];
  EXPECT_EQ(ramRef.Strs[0], "_counter");
  EXPECT_EQ(ramRef.Strs[1], "main.c");
  EXPECT_EQ(ramRef.Ints[2], 2);
  const TTVLStructure& constRef = vm.Unit[5];
  EXPECT_EQ(constRef.Strs[0], "_table_L0") << "a static object is named by its assembly name";
  EXPECT_EQ(constRef.Strs[1], "data.c");
  EXPECT_EQ(constRef.Strs[2], "_table_L0");
  EXPECT_EQ(constRef.Ints[2], 9);
  // Only the non-static local with an InitList is initialised. The static one and the plain one
  // are skipped.
  EXPECT_EQ(vm.Reached, (std::vector<std::string>{"LocalInit f_buf"}));
}

TEST_F(VirtualMachineTest, StaticFunctionInterruptAndGlobalInitialisation) {
  TIntermObj* s = Function("helper");
  s->AsmName = "_helper_main";
  s->StorageClass = scStatic;
  TIntermObj* isr = Function("Interrupt");
  TIntermObj* ini = Function("GlobalIni_main");
  ini->AsmName = "GlobalIni_main";
  for (TIntermObj* fn : {s, isr, ini}) {
    mir.BeginRoutine(fn);
    mir.EndRoutine(fn);
  }
  vm.Generate(mir);
  const auto begins = RecordsOf(rkFunctionBegin);
  ASSERT_EQ(begins.size(), 3u);
  EXPECT_EQ(begins[0]->Strs[0], "_helper_main");
  EXPECT_EQ(begins[1]->Strs[0], "Interrupt");
  // The static function's begin uses AsmName. "Interrupt" reaches InterruptPrologue and
  // "GlobalIni_main" reaches GlobalInit.
  EXPECT_EQ(vm.Reached, (std::vector<std::string>{"InterruptPrologue", "GlobalInit"}));
}

TEST_F(VirtualMachineTest, EveryOperationReachesItsOwnEntryPoint) {
  const std::pair<uint8_t, const char*> cases[] = {
      {moAdd, "GenAdd"},   {moSub, "GenSub"},       {moMul, "GenMul"},       {moDiv, "GenDiv"},
      {moMod, "GenMod"},   {moEq, "GenEq"},         {moNe, "GenNe"},         {moGt, "GenGt"},
      {moLt, "GenLt"},     {moGe, "GenGe"},         {moLe, "GenLe"},         {moShr, "GenShr"},
      {moShl, "GenShl"},   {moAnd, "GenAnd"},       {moOr, "GenOr"},         {moXor, "GenXor"},
      {moNot, "GenNot"},   {moBitNot, "GenBitNot"}, {moAddr, "GenAddr"},     {moDeref, "GenDeref"},
      {moCast, "GenCast"}, {moCheck, "GenCheck"},   {moRead, "GenRead"},     {moAssign, "GenAssign"},
      {moSetBit, "GenSetBit"},
  };
  TIntermObj* x = Var("_x");
  std::vector<std::string> expected;
  for (const auto& [op, name] : cases) {
    // NewOp3 returns the new instruction, so its Op can be set afterwards.
    mir.NewOp3(x, x, x)->Op = op;
    expected.push_back(name);
  }
  // None of the following six instructions reaches a recorded handler. The next entries in
  // expected come from IfCompareGoto and Asm.
  mir.NewOp3(x, x, x)->Op = moNeg;  // no handler: nothing reached
  mir.NewOp3(x, x, x)->Kind = mkConsumed;
  mir.LogicalEnd();
  mir.NewOp2(nullptr, nullptr)->Kind = mkGosub;
  mir.NewOp2(nullptr, nullptr)->Kind = mkEmpty;
  mir.IfCompareGoto(x, x, "L_0", moLt);
  expected.push_back("GenIfGoto");
  mir.Asm("NOP", 1);
  // Asm reaches EmitAsmLine with its text and flag.
  expected.push_back("Asm NOP 1");
  vm.Generate(mir);
  EXPECT_EQ(vm.Reached, expected);
}

TEST_F(VirtualMachineTest, ClassTablesReachTheirPerClassOperations) {
  struct Case {
    TClassTable table;
    std::vector<std::string> reached;  // one per index, in order
  };
  auto series = [](const std::string& prefix, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
  };
  const std::string widths[] = {"1", "2", "4"};
  auto byWidth = [&](const std::string& prefix, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + widths[i % 3]);
    return out;
  };
  // Index i of a per-class table passes i to its operation. The width tables cycle 1, 2, 4, so
  // TestZero's six entries give 1, 2, 4, 1, 2, 4. The double conversions map six indices onto five
  // kinds, with indices 3 and 4 both giving kind 3.
  const Case cases[] = {
      {TClassTable::Add, series("AddByClass ", 9)},
      {TClassTable::Sub, series("SubByClass ", 9)},
      {TClassTable::Mul, series("MulByClass ", 8)},
      {TClassTable::Div, series("DivByClass ", 8)},
      {TClassTable::Mod, series("ModByClass ", 6)},
      {TClassTable::And, series("BitwiseByClass 13 ", 6)},
      {TClassTable::Or, series("BitwiseByClass 14 ", 6)},
      {TClassTable::Xor, series("BitwiseByClass 15 ", 6)},
      {TClassTable::Complement, series("ComplementByClass ", 6)},
      {TClassTable::Gt, series("CompareByClass 7 ", 9)},
      {TClassTable::Ge, series("CompareByClass 9 ", 9)},
      {TClassTable::Lt, series("CompareByClass 8 ", 9)},
      {TClassTable::Le, series("CompareByClass 10 ", 9)},
      {TClassTable::Eq, series("CompareByClass 5 ", 9)},
      {TClassTable::Ne, series("CompareByClass 6 ", 9)},
      {TClassTable::Not, byWidth("NotByWidth ", 3)},
      {TClassTable::Assign, byWidth("AssignByWidth ", 3)},
      {TClassTable::Shl, byWidth("ShlByWidth ", 3)},
      {TClassTable::Shr, series("ShrByClass ", 6)},
      {TClassTable::TestZero, byWidth("TestZero ", 6)},
      // byte, word, longword, int (signed char and int alike), longint
      {TClassTable::ToDouble, {"ToDouble 0", "ToDouble 1", "ToDouble 2", "ToDouble 3", "ToDouble 3", "ToDouble 4"}},
      {TClassTable::FromDouble,
       {"FromDouble 0", "FromDouble 1", "FromDouble 2", "FromDouble 3", "FromDouble 3", "FromDouble 4"}},
  };
  TinstMIR ins;
  for (const Case& c : cases) {
    vm.Reached.clear();
    const int32_t size = ClassTableSize(c.table);
    ASSERT_EQ(size, static_cast<int32_t>(c.reached.size()));
    for (int32_t i = 0; i < size; ++i) EXPECT_TRUE(vm.DispatchByClass(c.table, ins, i));
    // Indices outside 0..size-1 return false and reach nothing.
    EXPECT_FALSE(vm.DispatchByClass(c.table, ins, size)) << "past the table";
    EXPECT_FALSE(vm.DispatchByClass(c.table, ins, -1));
    EXPECT_EQ(vm.Reached, c.reached);
  }
}

TEST_F(VirtualMachineTest, NarrowedInstructionTakesItsClassFromTheDestination) {
  struct Case {
    bool typed;
    int32_t typeClass;
    int32_t effectiveWidth;
    int32_t size;
    int32_t expected;
  };
  // A typed instruction keeps TypeClass. Otherwise the smaller of EffectiveWidth and Size picks
  // the class: 1 byte gives 0, 2 bytes give 1, and 3 or 4 give 2. For example, width 2 with size 4
  // gives class 1.
  const Case cases[] = {
      {true, 5, 1, 4, 5},          // typed: the front end's class
      {false, 5, 1, 4, 0},         // narrowed to one byte
      {false, 5, 2, 4, 1},
      {false, 2, 3, 4, 2},
      {false, 1, 1000000, 2, 1},   // unlimited width: the size decides
      {false, 4, 4, 4, 2},         // three or four bytes: the four-byte class, not 3 (signed char)
      {false, 2, 1000000, 4, 2},
      {false, 2, 1000000, 3, 2},
      {false, 0, 1000000, 1, 0},
  };
  for (const Case& c : cases) {
    TIntermObj d;
    d.EffectiveWidth = c.effectiveWidth;
    d.Size = c.size;
    TinstMIR ins;
    ins.OpTyped = c.typed;
    ins.TypeClass = c.typeClass;
    ins.Dest = &d;
    EXPECT_EQ(TRecordingMachine::OperationClass(ins), c.expected) << c.effectiveWidth << "/" << c.size;
  }
}

TEST_F(VirtualMachineTest, RetypedOperandsReadTheSameStorageUnderAnotherType) {
  TIntermObj* x = Var("_x", tcLong, 4);
  TIntermObj* y = Var("_y", tcInt, 2);
  TIntermObj* asChar = Var("?r", tcUChar, 1);
  TIntermObj* parked = Var("?p", tcUnresolved, 2);
  parked->Value = tcUInt;
  TinstMIR* ins = mir.Add(x, x, y);
  ins->Src1Retype = asChar;
  ins->Src2Retype = parked;
  vm.Generate(mir);
  // Generate passes a separate object with the operand's AsmName and the retype's TypeCode and
  // Size.
  ASSERT_NE(vm.LastSrc1, x);
  EXPECT_EQ(vm.LastSrc1->AsmName, "_x");
  EXPECT_EQ(vm.LastSrc1->TypeCode, tcUChar);
  EXPECT_EQ(vm.LastSrc1->Size, 1);
  EXPECT_EQ(vm.LastSrc2->AsmName, "_y");
  EXPECT_EQ(vm.LastSrc2->TypeCode, tcUInt) << "a parked type code comes out of Value";
  EXPECT_EQ(vm.LastSrc2->Size, 2);
  EXPECT_EQ(x->TypeCode, tcLong) << "the operand itself is untouched";

  // Without retypes the operands are passed as they are.
  TMIRmachine plain;
  plain.Add(x, x, y);
  // The same vm generates again. Without retypes, the MIR operands themselves arrive.
  vm.Generate(plain);
  EXPECT_EQ(vm.LastSrc1, x);
  EXPECT_EQ(vm.LastSrc2, y);
}

TEST_F(VirtualMachineTest, ResetStartsANewUnit) {
  TIntermObj* f = Function("f");
  line = 5;
  mir.BeginRoutine(f);
  mir.EndRoutine(f);
  vm.Generate(mir);
  // These are set only so that Reset has something to clear.
  vm.Scratch.push_back(std::make_unique<TIntermObj>());
  vm.TestDone = true;
  vm.NewLabel();
  const int before = vm.ConstantsMade;
  vm.Reset();
  EXPECT_EQ(vm.Unit.Count(), 0u);
  EXPECT_TRUE(vm.Scratch.empty());
  EXPECT_FALSE(vm.TestDone);
  EXPECT_EQ(vm.CurFunction, nullptr);
  EXPECT_EQ(vm.FunctionName, "");
  EXPECT_EQ(vm.LabelCounter, 0);
  EXPECT_EQ(vm.ConstantsMade, before + 1);
  // The next unit starts at the same file index and line, and still gets its line record.
  vm.Generate(mir);
  EXPECT_EQ(RecordsOf(rkLine).size(), 1u);
}

TEST_F(VirtualMachineTest, FamilyFacts) {
  TRecordingMachine p16(TFamily::Pic16);
  TRecordingMachine p18(TFamily::Pic18);
  // Each family has its own indirect register and pointer unit, and CallOpcode and GotoOpcode
  // differ per family. ConstScratch is a four-byte constant named "imoConst".
  EXPECT_EQ(p16.IndirectRegister, "INDF");
  EXPECT_EQ(p18.IndirectRegister, "POSTINC0");
  EXPECT_EQ(p16.PointerUnit, 1);
  EXPECT_EQ(p18.PointerUnit, 2);
  EXPECT_EQ(p16.CallOpcode(), 25);
  EXPECT_EQ(p18.CallOpcode(), 46);
  EXPECT_EQ(p16.GotoOpcode(), 27);
  EXPECT_EQ(p18.GotoOpcode(), 49);
  EXPECT_EQ(p16.ConstScratch->Ident, "imoConst");
  EXPECT_EQ(p16.ConstScratch->Size, 4);
  EXPECT_TRUE(p16.ConstScratch->IsConstant());
}

}  // namespace
}  // namespace dedavi
