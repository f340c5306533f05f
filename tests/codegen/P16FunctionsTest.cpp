// Function entry and exit, returns and the interrupt context save.

#include "P16FunctionsTestSupport.h"

namespace dedavi::testing {
namespace {

// The expected interrupt prologue: W goes to STACK_15 first, then STATUS is read swapped into W
// and cleared before being stored in ?saveSTATUS, and FSR and PCLATH are saved before PCLATH is
// cleared.
const Code kSave15{"MOVWF STACK_15", "SWAPF STATUS,0", "CLRF STATUS", "MOVWF ?saveSTATUS", "MOVF FSR,0",
                   "MOVWF ?saveFSR", "MOVF PCLATH,0", "MOVWF ?savePCLATH", "CLRF PCLATH"};
// The matching epilogue starts at L_Interrupt_end, so an early return can jump there. It restores
// PCLATH, FSR and STATUS, then rebuilds W from STACK_15 with two SWAPFs before RETFIE.
const Code kRestore15{"L_Interrupt_end:", "MOVF ?savePCLATH,0", "MOVWF PCLATH", "MOVF ?saveFSR,0", "MOVWF FSR",
                      "SWAPF ?saveSTATUS,0", "MOVWF STATUS", "SWAPF STACK_15,1", "SWAPF STACK_15,0", "RETFIE"};

// Concatenates the parts in the order given.
Code Joined(std::initializer_list<Code> parts) {
  Code out;
  for (const Code& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Replaces the first "STACK_15" in each line (8 characters) with "STACK_14". This gives the ICD
// build's prologue and epilogue.
Code WithStack14(Code code) {
  for (std::string& line : code)
    if (auto at = line.find("STACK_15"); at != std::string::npos) line.replace(at, 8, "STACK_14");
  return code;
}

TEST_F(P16FuncTest, EachKindOfFunctionEndsItsOwnWay) {
  struct Case {
    std::string name;
    bool noContextSave;
    bool icd;
    Code body;
  };
  // Each body is what follows the entry label. With noContextSave the interrupt keeps only its end
  // label and RETFIE.
  const Case cases[] = {
      {"f", false, false, {"RETURN"}},
      {"main", false, false, {"GOTO $"}},  // nothing returns from main: it loops on itself
      {"MAIN", false, false, {"GOTO $"}},
      {"interrupt", false, false, Joined({kSave15, kRestore15})},
      {"Interrupt", false, false, Joined({kSave15, kRestore15})},  // C names ignore case
      {"interrupt", false, true, WithStack14(Joined({kSave15, kRestore15}))},
      {"interrupt", true, false, {"L_Interrupt_end:", "RETFIE"}},
      {"interrupt_low", false, false, {"RETURN"}},  // a PIC18 name; nothing special here
  };
  for (const Case& c : cases) {
    // Each case uses a fresh list. The generator is reset before its flags are set, so the flags
    // reach Generate.
    TMIRmachine list;
    TIntermObj* f = Function(c.name);
    list.BeginRoutine(f);
    list.EndRoutine(f);
    gen.Reset();
    gen.NoContextSave = c.noContextSave;
    gen.IcdBuild = c.icd;
    gen.Generate(list);
    Code body = Written();
    ASSERT_FALSE(body.empty());
    // The entry label is the assembly name that Function builds, "_" plus the C name.
    EXPECT_EQ(body.front(), "_" + c.name + ":");
    body.erase(body.begin());
    EXPECT_EQ(body, c.body) << c.name << " nosave " << c.noContextSave << " icd " << c.icd;
  }
}

TEST_F(P16FuncTest, FunctionRecordsFrameTheCode) {
  TIntermObj* f = Function("f");
  mir.BeginRoutine(f);
  mir.EndRoutine(f);
  gen.Generate(mir);
  std::vector<int32_t> kinds;
  for (const TTVLStructure& r : gen.Unit) kinds.push_back(r.Kind());
  // The empty function's frame is its begin record, entry label, an empty record, the RETURN and
  // the end record.
  EXPECT_EQ(kinds, (std::vector<int32_t>{rkFunctionBegin, rkLabel, rkEmpty, rkInstruction, rkFunctionEnd}));
  // The end record names the function by its C name.
  EXPECT_EQ(gen.Unit.Last().Strs[0], ";---endproc---f");
}

TEST_F(P16FuncTest, ReturnsInsideAFunction) {
  struct Case {
    std::string name;
    Code body;
  };
  // return; label; return; end: the last return is left to the end of the function.
  const Case cases[] = {
      {"f", {"RETURN", "L_x:", "RETURN"}},
      {"main", {"RETURN", "L_x:", "GOTO $"}},
      {"interrupt", Joined({kSave15, {"GOTO L_Interrupt_end", "L_x:"}, kRestore15})},
  };
  // An early return stays a RETURN even in main. In the interrupt it becomes a jump to the
  // epilogue's label, so the context is still restored.
  for (const Case& c : cases) EXPECT_EQ(BodyOfReturns(c.name), c.body) << c.name;
}

TEST_F(P16FuncTest, InterruptPrologueComesBeforeLocalInitialisation) {
  TIntermObj* isr = Function("interrupt");
  TIntermObj* buf = Var("interrupt_buf", tcArray, 1);
  buf->InitList = {Const(7)};
  isr->Locals.push_back(buf);
  mir.BeginRoutine(isr);
  mir.EndRoutine(isr);
  gen.NoContextSave = false;
  // MOVLW 7 overwrites W, so the local's store must follow kSave15 or the saved W would be lost.
  // One element of one byte gives a single MOVLW/MOVWF pair.
  Code expected = Joined({kSave15, {"MOVLW 7", "MOVWF interrupt_buf+0"}, kRestore15});
  EXPECT_EQ(Body(), expected);
}

}  // namespace
}  // namespace dedavi::testing
