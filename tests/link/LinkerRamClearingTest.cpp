// Start-up clearing of static storage: main begins with FSR loops over the runs of bytes the
// allocation gave to globals and static locals, within one bank each, around RAM that must not
// be touched, with IRP set for the upper banks and clear again afterwards.

#include <gtest/gtest.h>

#include "LinkerRamFixture.h"
#include "compiler/Pic16InstructionSet.h"
#include "compiler/TVLRecordKinds.h"

namespace dedavi {
namespace {

// main as the code copy leaves it: its 200 record, its entry label, a call of the unit
// initialiser and the end.
void AddMain(TNewLinker& linker) {
  linker.Output.Add(rkFunctionBegin).Strs[0] = "main";
  linker.Output.Add(rkLabel).Strs[0] = "_main";
  TTVLStructure& call = linker.Output.Add(rkInstruction);
  call.Ints[1] = kPic16CALL;
  call.Ints[2] = 12;
  call.Ints[5] = 1;
  call.Strs[0] = "GlobaliniProg";
  linker.Output.Add(rkFunctionEnd);
}

// The records inserted before the initialiser call, as assembly text.
std::vector<std::string> StartupCode(const TNewLinker& linker) {
  std::vector<std::string> code;
  for (size_t i = 2; i < linker.Output.Count(); ++i) {
    const TTVLStructure& r = linker.Output[i];
    if (r.Kind() == rkLabel) {
      code.push_back(r.Strs[0] + ":");
      continue;
    }
    if (r.Strs[0] == "GlobaliniProg") break;
    EXPECT_EQ(r.Ints[2], 12) << "the line of main's first instruction";
    std::string text(Pic16Instruction(r.Ints[1])->Mnemonic);
    for (int k = 0; k < 3 && !r.Strs[k].empty(); ++k) text += (k ? ", " : " ") + r.Strs[k];
    code.push_back(text);
  }
  return code;
}

TEST(LinkerRamClearing, MainClearsEachRunOfStaticStorageFirst) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, int32_t>> globals;  // name, size
    int staticLocal;                                        // size, 0: none
    const char* extraMap;
    std::vector<std::string> code;
  };
  const Case cases[] = {
      {"nothing static", {}, 0, "", {}},
      {"three bytes: unrolled", {{"a", 2}, {"b", 1}}, 0, "",
       {"MOVLW 32", "MOVWF FSR", "CLRF INDF", "INCF FSR, 1", "CLRF INDF", "INCF FSR, 1", "CLRF INDF"}},
      {"a static local joins the globals' run", {{"count", 1}, {"table", 10}}, 2, "",
       {"MOVLW 32", "MOVWF FSR", "L_RamClear_0:", "CLRF INDF", "INCF FSR, 1", "MOVLW 45", "XORWF FSR, 0",
        "BTFSS STATUS, Z", "GOTO L_RamClear_0"}},
      {"RAM that must not be touched cuts the run", {{"a", 1}, {"b", 1}}, 0, "#pragma setbadramscope(0x021, 0x021)\n",
       {"MOVLW 32", "MOVWF FSR", "CLRF INDF", "MOVLW 34", "MOVWF FSR", "CLRF INDF"}},
      {"a bank above 0x100 with IRP", {{"low", 16}, {"middle", 16}, {"high", 4}}, 0, "",
       {"MOVLW 32", "MOVWF FSR", "L_RamClear_0:", "CLRF INDF", "INCF FSR, 1", "MOVLW 48", "XORWF FSR, 0",
        "BTFSS STATUS, Z", "GOTO L_RamClear_0", "MOVLW 160", "MOVWF FSR", "L_RamClear_1:", "CLRF INDF",
        "INCF FSR, 1", "MOVLW 176", "XORWF FSR, 0", "BTFSS STATUS, Z", "GOTO L_RamClear_1", "BSF STATUS, 7",
        "MOVLW 32", "MOVWF FSR", "L_RamClear_2:", "CLRF INDF", "INCF FSR, 1", "MOVLW 36", "XORWF FSR, 0",
        "BTFSS STATUS, Z", "GOTO L_RamClear_2", "BCF STATUS, 7"}},
  };
  for (const Case& c : cases) {
    TRamLinkerState s("P16F877A", std::string(kSmallPic16Map) + c.extraMap);
    for (const auto& [name, size] : c.globals) s.Global(name, size);
    auto* main = s.Function(s.Linker.MainTree, "main", 0);
    s.Local(main, "frame", 4);  // frames need no clearing
    if (c.staticLocal) s.StaticLocal(main, "calls", c.staticLocal);
    AddMain(s.Linker);

    s.Linker.AllocateRam();
    ASSERT_EQ(s.Linker.ErrorCount(), 0) << c.what << testing::PrintToString(s.MessageTexts());
    s.Linker.InsertRamClearing();
    EXPECT_EQ(StartupCode(s.Linker), c.code) << c.what;
  }
}

// The NOP an in-circuit-debugger build puts first in main stays first.
TEST(LinkerRamClearing, InCircuitDebuggerBuildsKeepTheirNopFirst) {
  TRamLinkerState s("P16F877A");
  s.Map.IcdBuild = true;  // the small map names no debugger resources
  s.Global("count", 1);
  s.Function(s.Linker.MainTree, "main", 0);
  AddMain(s.Linker);
  s.Linker.Output.Insert(2, rkInstruction).Ints[1] = kPic16NOP;
  s.Linker.AllocateRam();
  ASSERT_EQ(s.Linker.ErrorCount(), 0);
  s.Linker.InsertRamClearing();
  ASSERT_GT(s.Linker.Output.Count(), 4u);
  EXPECT_EQ(s.Linker.Output[2].Ints[1], kPic16NOP);
  EXPECT_EQ(s.Linker.Output[3].Ints[1], kPic16MOVLW);
}

}  // namespace
}  // namespace dedavi
