// Direct calls and calls through function pointers: the library routine names and the PCLATH
// save around them are what the run-time library relies on.

#include "P16FunctionsTestSupport.h"

namespace dedavi::testing {
namespace {

struct Told {
  TIntermObj* function;
  std::string name;
};

TEST_F(P16FuncTest, DirectCallNamesTheCalleeAndTellsTheCallGraph) {
  TIntermObj* main = Function("main");
  TIntermObj* f = Function("f");
  f->AsmName = "_f_static3";  // a hidden name: the CALL uses the assembly name
  std::vector<Told> told;
  gen.OnReference = [&](TIntermObj* function, const std::string& name) { told.push_back({function, name}); };
  gen.CallSignatureOf = [](TIntermObj& callee) { return "signature of " + callee.Ident; };
  mir.BeginRoutine(main);
  mir.Call(Var("STACK_0"), f, "f");
  mir.EndRoutine(main);
  EXPECT_EQ(Body(), (Code{"CALL _f_static3", "GOTO $"}));
  const TTVLStructure* call = nullptr;
  for (const TTVLStructure& r : gen.Unit)
    if (r.Kind() == rkInstruction && r.Ints[1] == kPic16CALL) call = &r;
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->Strs[4], "signature of f");
  // Once for the call itself, once more as the CALL instruction is written.
  ASSERT_EQ(told.size(), 2u);
  for (const Told& t : told) {
    EXPECT_EQ(t.function, main);
    EXPECT_EQ(t.name, "_f_static3");
  }
}

TEST_F(P16FuncTest, CallThroughAPointerGoesThroughTheDispatcher) {
  TIntermObj* main = Function("main");
  TIntermObj* p = Var("_fp", tcPointer, 3);
  TIntermObj* target = Var("*_fp", tcFunction);
  target->Indirect = p;
  std::vector<std::string> told;
  gen.OnReference = [&](TIntermObj*, const std::string& name) { told.push_back(name); };
  mir.BeginRoutine(main);
  mir.Call(nullptr, target, kIndirectCallee);
  mir.EndRoutine(main);
  // The address bytes last: the dispatcher selects no bank, so the CALL is made in theirs.
  EXPECT_EQ(Body(), (Code{"MOVF PCLATH,0", "MOVWF ___DoICPSavePCLATH", "MOVF _fp,0", "MOVWF ___DoICPLoAddr",
                          "MOVF _fp+1,0", "MOVWF ___DoICPHiAddr", "CALL _____DoICF",
                          "MOVF ___DoICPSavePCLATH,0", "MOVWF PCLATH", "GOTO $"}));
  for (const TTVLStructure& r : gen.Unit) EXPECT_TRUE(r.Strs[4].empty()) << "only a direct call names its callee";
  EXPECT_EQ(told, (std::vector<std::string>{"_____DoICF"}));
}

}  // namespace
}  // namespace dedavi::testing
