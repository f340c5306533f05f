// Multiplication, division, modulo and floating add and sub: the run-time routines by class,
// the operands in STACK_0.. and STACK_4.., and the operands that never need a routine.

#include "P16TestSupport.h"

#include <algorithm>

namespace dedavi::test {
namespace {

using P16LibraryCall = P16Fixture;

// Operand loads of a 1-, 2- or 4-byte variable v into STACK_n.
Code Load(const std::string& v, int n, int bytes) {
  Code c;
  for (int k = 0; k < bytes; ++k) {
    const std::string byte = k ? "+" + std::to_string(k) : "";
    c.push_back("MOVF " + v + byte + ",0");
    c.push_back("MOVWF STACK_" + std::to_string(n) + byte);
  }
  return c;
}

Code Concat(std::initializer_list<Code> parts) {
  Code out;
  for (const Code& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(P16LibraryCall, RoutinesByOperationAndClass) {
  struct Case {
    uint8_t op;
    int32_t typeClass;
    int32_t code;
    int bytes;
    std::string routine;
  };
  const Case cases[] = {
      {moMul, tcUChar, tcUChar, 1, "_mul_8x8_u"},       {moMul, tcUInt, tcUInt, 2, "_mul_16x16_u"},
      {moMul, tcULong, tcULong, 4, "_mul_32x32_u"},     {moMul, tcShort, tcShort, 1, "_mul_8x8_s"},
      {moMul, tcInt, tcInt, 2, "_mul_16x16_s"},         {moMul, tcLong, tcLong, 4, "_mul_32x32_s"},
      {moMul, tcFloat, tcFloat, 4, "_mul_32x32_fp"},    {moDiv, tcUChar, tcUChar, 1, "_div_8x8_u"},
      {moDiv, tcUInt, tcUInt, 2, "_div_16x16_u"},       {moDiv, tcULong, tcULong, 4, "_div_32x32_u"},
      {moDiv, tcShort, tcShort, 1, "_div_8x8_s"},       {moDiv, tcInt, tcInt, 2, "_div_16x16_s"},
      {moDiv, tcLong, tcLong, 4, "_div_32x32_s"},       {moDiv, tcFloat, tcFloat, 4, "_div_32x32_fp"},
  };
  for (const Case& c : cases) {
    mir.Clear();
    gen.Reset();
    told.clear();
    // The second operand is loaded first, so that loading the first cannot overwrite it.
    Op(c.op, Var("STACK_0", c.code, c.bytes), Var("_a", c.code, c.bytes), Var("_b", c.code, c.bytes), c.typeClass);
    EXPECT_EQ(Generate(), Concat({Load("_b", 4, c.bytes), Load("_a", 0, c.bytes), {"CALL " + c.routine}}))
        << c.routine;
    EXPECT_EQ(told, std::vector<std::string>{c.routine});
  }
}

// a in STACK_4 and b in STACK_0: each load would overwrite the other's source, so b waits in
// STACK_8 meanwhile.
TEST_F(P16LibraryCall, OperandsInEachOthersPlacesAreNotLost) {
  Op(moMul, Var("STACK_0", tcUChar, 1), Var("STACK_4", tcUChar, 1), Var("STACK_0", tcUChar, 1), tcUChar);
  EXPECT_EQ(Generate(), (Code{"MOVF STACK_0,0", "MOVWF STACK_8", "MOVF STACK_4,0", "MOVWF STACK_0", "MOVF STACK_8,0",
                              "MOVWF STACK_4", "CALL _mul_8x8_u"}));
}

TEST_F(P16LibraryCall, AFirstOperandInAScratchRegisterIsLoadedFirst) {
  Op(moMul, Var("STACK_0", tcInt, 2), Var("STACK_4", tcInt, 2), Var("_b", tcInt, 2), tcInt);
  EXPECT_EQ(Generate(), Concat({Load("STACK_4", 0, 2), Load("_b", 4, 2), {"CALL _mul_16x16_s"}}));
}

TEST_F(P16LibraryCall, ModuloCopiesTheRemainder) {
  Op(moMod, Var("STACK_0", tcUInt, 2), Var("_x", tcUInt, 2), Const(7), tcUInt);
  EXPECT_EQ(Generate(), (Code{"MOVLW 7", "MOVWF STACK_4", "MOVLW 0", "MOVWF STACK_4+1", "MOVF _x,0", "MOVWF STACK_0",
                              "MOVF _x+1,0", "MOVWF STACK_0+1", "CALL _div_16x16_u", "MOVF STACK_8,0", "MOVWF STACK_0",
                              "MOVF STACK_9,0", "MOVWF STACK_1"}));
}

TEST_F(P16LibraryCall, TrivialOperandsNeedNoRoutine) {
  struct Case {
    uint8_t op;
    int32_t typeClass;
    bool swap;
    TIntermObj* b;
    Code code;
  };
  TIntermObj* x = Var("_x");
  const Case cases[] = {
      {moMul, tcUChar, false, Const(1), {"MOVF _x,0", "MOVWF STACK_0"}},
      {moMul, tcUChar, true, Const(1), {"MOVF _x,0", "MOVWF STACK_0"}},
      {moMul, tcUChar, false, Const(0), {"CLRF STACK_0"}},
      {moDiv, tcUChar, false, Const(1), {"MOVF _x,0", "MOVWF STACK_0"}},
      {moDiv, tcUChar, false, x, {"MOVLW 1", "MOVWF STACK_0"}},
      {moMod, tcUChar, false, Const(1), {"CLRF STACK_0"}},
      {moMod, tcUChar, false, x, {"CLRF STACK_0"}},
  };
  for (const Case& c : cases) {
    mir.Clear();
    gen.Reset();
    Op(c.op, Var("STACK_0"), c.swap ? c.b : x, c.swap ? x : c.b, c.typeClass);
    EXPECT_EQ(Generate(), c.code) << int(c.op) << " " << c.b->Value;
  }
}

// x * 8 and unsigned x / 8: a shift by a count in STACK_4, written straight into d, and the copy
// of the routine's result that the optimizer put after it has nothing left to do.
TEST_F(P16LibraryCall, PowersOfTwoBecomeShifts) {
  TIntermObj* d = Var("FLOC_f+2", tcInt, 2);
  Op(moMul, d, Const(8), Var("_x", tcInt, 2), tcInt);
  mir.Assign(d, Var("STACK_0", tcInt, 2));
  Op(moDiv, Var("STACK_0", tcUInt, 2), Var("_u", tcUInt, 2), Const(4), tcUInt);
  const Code loop = {"MOVF STACK_4,0", "L__0:", "BTFSC STATUS,Z", "GOTO L__1", "RLF FLOC_f+2,1", "RLF FLOC_f+3,1",
                     "BCF FLOC_f+2,0", "ADDLW 255", "GOTO L__0", "L__1:"};
  EXPECT_EQ(Generate(), Concat({{"MOVLW 3", "MOVWF STACK_4", "MOVF _x,0", "MOVWF FLOC_f+2", "MOVF _x+1,0",
                                 "MOVWF FLOC_f+3"},
                                loop,
                                {"MOVLW 2", "MOVWF STACK_4", "MOVF _u,0", "MOVWF STACK_0", "MOVF _u+1,0",
                                 "MOVWF STACK_0+1", "MOVF STACK_4,0", "L__2:", "BTFSC STATUS,Z", "GOTO L__3",
                                 "RRF STACK_0+1,1", "RRF STACK_0,1", "BCF STACK_0+1,7", "ADDLW 255", "GOTO L__2",
                                 "L__3:"}}));
  EXPECT_EQ(mir[1]->Kind, mkConsumed);
  EXPECT_TRUE(told.empty());
}

TEST_F(P16LibraryCall, SignedDivisionByAPowerOfTwoStillCallsTheRoutine) {
  // An arithmetic shift would round towards minus infinity.
  Op(moDiv, Var("STACK_0", tcInt, 2), Var("_i", tcInt, 2), Const(4), tcInt);
  Generate();
  EXPECT_EQ(told, std::vector<std::string>{"_div_16x16_s"});
}

TEST_F(P16LibraryCall, ByteProductKeptInAnIntIsShiftedAtTheIntsWidth) {
  // 200 * 2 must give 400, not the low byte of it.
  Op(moMul, Var("STACK_0", tcInt, 2), Var("_c"), Const(2), tcUChar);
  const Code code = Generate();
  EXPECT_NE(std::find(code.begin(), code.end(), "RLF STACK_0+1,1"), code.end());
  EXPECT_NE(std::find(code.begin(), code.end(), "CLRF STACK_0+1"), code.end());
}

TEST_F(P16LibraryCall, FloatingAddAndSub) {
  TIntermObj* f = Var("_f", tcFloat, 4);
  TIntermObj* g = Var("_g", tcFloat, 4);
  TIntermObj* h = Var("_h", tcFloat, 4);
  // The sum is moved out of STACK_0 from the top byte down: d overlaps the routine's result.
  Op(moAdd, Var("STACK_2", tcFloat, 4), f, g, tcFloat);
  Op(moSub, h, f, f, tcFloat);
  Op(moAdd, h, FloatConst(0.0), g, tcFloat);
  Code copyOfG;
  for (int k = 0; k < 4; ++k) {
    const std::string byte = k ? "+" + std::to_string(k) : "";
    copyOfG.push_back("MOVF _g" + byte + ",0");
    copyOfG.push_back("MOVWF _h" + byte);
  }
  EXPECT_EQ(Generate(), Concat({Load("_g", 4, 4), Load("_f", 0, 4),
                                {"CALL _add_32x32_fp", "MOVF STACK_0+3,0", "MOVWF STACK_2+3", "MOVF STACK_0+2,0",
                                 "MOVWF STACK_2+2", "MOVF STACK_0+1,0", "MOVWF STACK_2+1", "MOVF STACK_0,0",
                                 "MOVWF STACK_2"},
                                {"CLRF _h", "CLRF _h+1", "CLRF _h+2", "CLRF _h+3"}, copyOfG}));
}

TEST_F(P16LibraryCall, LoadedScratchRegistersJoinTheFunctionsMask) {
  TIntermObj* f = Function("f");
  f->EffectiveWidth = 1;  // the optimizer's mask: STACK_0
  mir.BeginRoutine(f);
  Op(moMul, Var("STACK_0", tcInt, 2), Var("_a", tcInt, 2), Var("_b", tcInt, 2), tcInt);
  mir.EndRoutine(f);
  Generate();
  EXPECT_EQ(f->EffectiveWidth, 0x33);  // STACK_0, 1 and STACK_4, 5
}

}  // namespace
}  // namespace dedavi::test
