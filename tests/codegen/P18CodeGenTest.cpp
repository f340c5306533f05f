// Operations of the PIC18 generator where they differ from the PIC16 ones: MOVFF fusion, pointer
// pairs that step themselves, carry chains, the hardware multiplier, bit toggles, the shift loop
// and the zero test.

#include "P18TestSupport.h"

namespace dedavi::test {
namespace {

// One operation d <- a op b and the code expected for it.
struct OpCase {
  // what labels the case in the failure message.
  const char* what;
  uint8_t op;
  TIntermObj* d;
  TIntermObj* a;
  TIntermObj* b;
  int32_t typeClass;
  // typed is copied into the instruction's OpTyped. The "kept as int" cases set it with a byte
  // class and an int destination.
  bool typed;
  Code code;
};

class P18CodeGen : public P18Fixture {
 protected:
  // Each case is generated alone after Reset and Clear, so no case sees another's instructions or
  // label numbers.
  void ExpectEach(const std::vector<OpCase>& cases) {
    for (const OpCase& c : cases) {
      gen.Reset();
      mir.Clear();
      Op(c.op, c.d, c.a, c.b, c.typeClass)->OpTyped = c.typed;
      EXPECT_EQ(Generate(), c.code) << c.what;
    }
  }
};

// A register-to-register byte is one MOVFF, and an int takes one per byte. A constant has to pass
// through W with MOVLW and MOVWF.
TEST_F(P18CodeGen, ARegisterMoveIsOneMovffAndAConstantIsNot) {
  TIntermObj* x = Var("_x");
  mir.Assign(x, Var("_y"));
  mir.Assign(x, Const(5));
  mir.Assign(Var("_i", tcInt, 2), Var("_j", tcInt, 2));
  EXPECT_EQ(Generate(), (Code{"MOVFF _y,_x", "MOVLW 5", "MOVWF _x", "MOVFF _j,_i", "MOVFF _j+1,_i+1"}));
}

// A user-line MOVF x,0 followed at once by MOVWF y becomes MOVFF x,y. A load into the file
// register, a label in between, a MOVLW source, a PCL or TOS destination (matched without regard
// to case, as tosu shows) and a load under a skip each stop the fusion.
TEST_F(P18CodeGen, FusionNeedsTheLoadRightBeforeTheStore) {
  struct Case {
    std::vector<std::string> asmLines;
    Code code;
  };
  const Case cases[] = {
      {{"MOVF _a,0", "MOVWF _b"}, {"MOVFF _a,_b"}},
      {{"MOVF _a,1", "MOVWF _b"}, {"MOVF _a,1", "MOVWF _b"}},          // not a load of W
      {{"MOVF _a,0", "here:", "MOVWF _b"}, {"MOVF _a,0", "here:", "MOVWF _b"}},  // a label between
      {{"MOVLW 3", "MOVWF _b"}, {"MOVLW 3", "MOVWF _b"}},
      {{"MOVF _a,0", "MOVWF PCL"}, {"MOVF _a,0", "MOVWF PCL"}},  // MOVFF cannot write PCL or TOS
      {{"MOVF _a,0", "MOVWF tosu"}, {"MOVF _a,0", "MOVWF tosu"}},
      // A skipped load stays a load: a skipped MOVFF would lose the store too.
      {{"BTFSC _c,0", "MOVF _a,0", "MOVWF _b"}, {"BTFSC _c,0", "MOVF _a,0", "MOVWF _b"}},
  };
  for (const Case& c : cases) {
    gen.Reset();
    TMIRmachine list;
    for (const std::string& line : c.asmLines) list.Asm(line, 1);
    gen.Generate(list);
    Code out;
    // Collects rkAsmInstruction records too, unlike Generate, because user lines carry that kind.
    for (const TTVLStructure& r : gen.Unit)
      if (r.Kind() == rkAsmInstruction || r.Kind() == rkInstruction || r.Kind() == rkLabel) out.push_back(Text(r));
    EXPECT_EQ(out, c.code) << c.asmLines.front();
  }
}

// The store through _p uses FSR1 and the read through _q uses FSR0. POSTINC moves the pair on
// after each byte, so there is no INCF. When the source pointer is FSR0L itself, the pair is not
// loaded.
TEST_F(P18CodeGen, CopiesThroughPointersUseBothPairsWithoutSteps) {
  TIntermObj* p = Var("_p", tcPointer, 2);
  TIntermObj* q = Var("_q", tcPointer, 2);
  mir.Assign(Through(p, tcInt, 2), Var("_s", tcInt, 2));
  mir.Deref(Var("_d", tcInt, 2), Var("*_q", tcInt, 2))->Src1 = q;
  TIntermObj* fsr = Var("FSR0L", tcPointer, 2);  // the optimizer kept the pointer in the pair
  mir.Deref(Var("_e"), Var("*FSR0L"))->Src1 = fsr;
  EXPECT_EQ(Generate(), (Code{"MOVFF _p,FSR1L", "MOVFF _p+1,FSR1H", "MOVFF _s,POSTINC1", "MOVFF _s+1,POSTINC1",
                              "MOVFF _q,FSR0L", "MOVFF _q+1,FSR0H", "MOVFF POSTINC0,_d", "MOVFF POSTINC0,_d+1",
                              "MOVFF POSTINC0,_e"}));
}

// The low bytes add with ADDWF and the higher ones with ADDWFC, so the carry runs up. For int +=
// 1, INFSNZ skips the high INCF unless the low byte wraps: 0x00FF + 1 gives 0x0100. Constants
// split by byte: 300 is 1*256 + 44, 0x12345678 gives 120, 86, 52, 18, and -3 is ADDLW 253 with
// high byte 0xFF from SETF. A signed char operand adds its sign byte, 0 or 255 from bit 7.
TEST_F(P18CodeGen, AddsChainTheCarry) {
  TIntermObj* i = Var("_i", tcInt, 2);
  TIntermObj* l = Var("_l", tcLong, 4);
  ExpectEach({
      {"int + int", moAdd, i, Var("_a", tcInt, 2), Var("_b", tcInt, 2), tcInt, false,
       {"MOVF _b,0", "ADDWF _a,0", "MOVWF _i", "MOVF _b+1,0", "ADDWFC _a+1,0", "MOVWF _i+1"}},
      {"int += 1", moAdd, i, i, Const(1), tcInt, false, {"INFSNZ _i,1", "INCF _i+1,1"}},
      {"int += unsigned char", moAdd, i, i, Var("_u"), tcInt, false, {"MOVF _u,0", "ADDWF _i,1", "BTFSC STATUS,C", "INCF _i+1,1"}},
      {"int += signed char", moAdd, i, i, Var("_s", tcShort), tcInt, false,
       {"MOVF _s,0", "ADDWF _i,1", "MOVLW 0", "BTFSC _s,7", "MOVLW 255", "ADDWFC _i+1,1"}},
      {"int = 300 + int", moAdd, i, Const(300, tcInt, 2), Var("_a", tcInt, 2), tcInt, false,
       {"MOVLW 44", "ADDWF _a,0", "MOVWF _i", "MOVLW 1", "ADDWFC _a+1,0", "MOVWF _i+1"}},
      {"int = signed char + int", moAdd, i, Var("_s", tcShort), Var("_a", tcInt, 2), tcInt, false,
       {"MOVF _a,0", "ADDWF _s,0", "MOVWF _i", "MOVLW 0", "BTFSC _s,7", "MOVLW 255", "MOVWF _i+1", "MOVF _a+1,0",
        "ADDWFC _i+1,1"}},
      {"byte sum kept as int", moAdd, i, Var("_s", tcShort), Var("_u"), tcShort, true,
       {"MOVF _u,0", "ADDWF _s,0", "MOVWF _i", "MOVLW 0", "BTFSC _s,7", "MOVLW 255", "MOVWF _i+1", "MOVLW 0",
        "ADDWFC _i+1,1"}},
      {"negative byte constant kept as int", moAdd, i, Const(-3), Var("_u"), tcShort, true,
       {"MOVF _u,0", "ADDLW 253", "MOVWF _i", "SETF _i+1", "MOVLW 0", "ADDWFC _i+1,1"}},
      {"long + long", moAdd, l, Var("_a", tcLong, 4), Var("_b", tcLong, 4), tcLong, false,
       {"MOVFF _a,_l", "MOVFF _a+1,_l+1", "MOVFF _a+2,_l+2", "MOVFF _a+3,_l+3", "MOVF _b,0", "ADDWF _l,1",
        "MOVF _b+1,0", "ADDWFC _l+1,1", "MOVF _b+2,0", "ADDWFC _l+2,1", "MOVF _b+3,0", "ADDWFC _l+3,1"}},
      {"long += 0x12345678", moAdd, l, l, Const(0x12345678, tcLong, 4), tcLong, false,
       {"MOVLW 120", "ADDWF _l,1", "MOVLW 86", "ADDWFC _l+1,1", "MOVLW 52", "ADDWFC _l+2,1", "MOVLW 18",
        "ADDWFC _l+3,1"}},
  });
}

// SUBWFB carries the borrow. When the minuend is narrower, b's high byte is copied into _i+1
// first, and SUBFWB then subtracts it and the borrow from the minuend's extension in W: 0 for
// unsigned, 0 or 255 for signed. The constant 1000 splits into 3*256 + 232.
TEST_F(P18CodeGen, SubtractsChainTheBorrow) {
  TIntermObj* i = Var("_i", tcInt, 2);
  TIntermObj* l = Var("_l", tcLong, 4);
  ExpectEach({
      {"int - int", moSub, i, Var("_a", tcInt, 2), Var("_b", tcInt, 2), tcInt, false,
       {"MOVF _b,0", "SUBWF _a,0", "MOVWF _i", "MOVF _b+1,0", "SUBWFB _a+1,0", "MOVWF _i+1"}},
      {"int -= int", moSub, i, i, Var("_b", tcInt, 2), tcInt, false, {"MOVF _b,0", "SUBWF _i,1", "MOVF _b+1,0", "SUBWFB _i+1,1"}},
      {"signed char - int", moSub, i, Var("_s", tcShort), Var("_b", tcInt, 2), tcInt, false,
       {"MOVF _b,0", "SUBWF _s,0", "MOVWF _i", "MOVFF _b+1,_i+1", "CLRF WREG", "BTFSC _s,7", "COMF WREG,1",
        "SUBFWB _i+1,1"}},
      {"unsigned char - int", moSub, i, Var("_u"), Var("_b", tcInt, 2), tcInt, false,
       {"MOVF _b,0", "SUBWF _u,0", "MOVWF _i", "MOVFF _b+1,_i+1", "CLRF WREG", "SUBFWB _i+1,1"}},
      {"1000 - int", moSub, i, Const(1000, tcInt, 2), Var("_b", tcInt, 2), tcInt, false,
       {"MOVF _b,0", "SUBLW 232", "MOVWF _i", "MOVFF _b+1,_i+1", "MOVLW 3", "SUBFWB _i+1,1"}},
      {"long - long", moSub, l, Var("_a", tcLong, 4), Var("_b", tcLong, 4), tcLong, false,
       {"MOVFF _a,_l", "MOVFF _a+1,_l+1", "MOVFF _a+2,_l+2", "MOVFF _a+3,_l+3", "MOVF _b,0", "SUBWF _l,1",
        "MOVF _b+1,0", "SUBWFB _l+1,1", "MOVF _b+2,0", "SUBWFB _l+2,1", "MOVF _b+3,0", "SUBWFB _l+3,1"}},
  });
}

// The unsigned byte product uses MULWF and takes PRODL, plus PRODH when it is kept as an int. The
// signed product loads its operands with MOVFF, STACK_4 before STACK_0, and calls the routine.
TEST_F(P18CodeGen, ByteProductsUseTheMultiplierAndSignedOnesTheLibrary) {
  TIntermObj* t = Var("_t");
  TIntermObj* w = Var("_w", tcUInt, 2);
  ExpectEach({
      {"a * b", moMul, t, Var("_a"), Var("_b"), tcUChar, false, {"MOVF _a,0", "MULWF _b", "MOVFF PRODL,_t"}},
      {"a * 200", moMul, t, Var("_a"), Const(200, tcUChar), tcUChar, false, {"MOVLW 200", "MULWF _a", "MOVFF PRODL,_t"}},
      // Not even 1 or a power of two reaches a routine or a shift.
      {"a * 4 kept as int", moMul, w, Var("_a"), Const(4), tcUChar, true,
       {"MOVLW 4", "MULWF _a", "MOVFF PRODL,_w", "MOVFF PRODH,_w+1"}},
      {"signed a * b", moMul, Var("STACK_0", tcShort), Var("_a", tcShort), Var("_b", tcShort), tcShort, true,
       {"MOVFF _b,STACK_4", "MOVFF _a,STACK_0", "CALL _mul_8x8_s"}},
  });
}

// A one-bit mask becomes a bit instruction: | 8 is BSF bit 3, & -9 (all bits but bit 3) is BCF,
// and ^ 8 is BTG. 512 is bit 9, that is bit 1 of _i+1. The mask 6 has two bits, so it uses XORWF.
TEST_F(P18CodeGen, SingleBitsAreSetClearedAndToggledInPlace) {
  TIntermObj* x = Var("_x");
  TIntermObj* i = Var("_i", tcUInt, 2);
  Op(moOr, x, x, Const(8), tcUChar);
  Op(moAnd, x, x, Const(-9), tcUChar);
  Op(moXor, x, x, Const(8), tcUChar);
  Op(moXor, i, i, Const(512, tcUInt, 2), tcUInt);
  Op(moXor, x, x, Const(6), tcUChar);  // two bits: no bit form
  EXPECT_EQ(Generate(), (Code{"BSF _x,3", "BCF _x,3", "BTG _x,3", "BTG _i+1,1", "MOVLW 6", "XORWF _x,1"}));
}

// With the count 3 forwarded, (x & 8) >> 3 becomes 0 or 1 by testing bit 3 of _x directly, with no
// AND and no shift.
TEST_F(P18CodeGen, BitExtractionCountsUpFromZero) {
  TIntermObj* t = Var("_t");
  TIntermObj* c = Var("_c");
  Op(moAnd, t, Var("_x"), Const(8), tcUChar);
  mir.Assign(c, Const(3));
  Op(moShr, t, t, c, tcUChar);
  EXPECT_EQ(Generate(), (Code{"CLRF _t", "BTFSC _x,3", "INCF _t,1"}));
}

// Each step rotates through carry and then clears or sign-fixes the bit that came in. The counted
// loop leaves on BZ rather than BTFSC and GOTO.
TEST_F(P18CodeGen, ShiftsRotateThroughCarryAndLoopOnZ) {
  TIntermObj* x = Var("_x");
  TIntermObj* i = Var("_i", tcInt, 2);
  TIntermObj* n = Var("_n");
  Op(moShl, x, x, Const(1), tcUChar);
  Op(moShr, i, i, Const(1), tcInt);
  Op(moShl, x, x, n, tcUChar);
  EXPECT_EQ(Generate(), (Code{"RLCF _x,1", "BCF _x,0",
                              "RRCF _i+1,1", "RRCF _i,1", "BCF _i+1,7", "BTFSC _i+1,6", "BSF _i+1,7",
                              "MOVF _n,0", "L__0:", "BZ L__1", "RLCF _x,1", "BCF _x,0", "ADDLW 255", "GOTO L__0",
                              "L__1:"}));
}

// MOVFF leaves the flags as they were, so the first zero test loads _x with MOVF _x,1. After
// SUBWF, the test uses Z as it stands and emits no MOVF.
TEST_F(P18CodeGen, AMovffLeavesTheFlagsToBeTestedAgain) {
  TIntermObj* x = Var("_x");
  Op(moSub, x, Var("_y"), Const(0), tcUChar);  // a copy: one MOVFF, which sets no flag
  mir.IfGoto(x, "L_a");
  Op(moSub, x, x, Var("_y"), tcUChar);  // SUBWF sets Z for what it stores
  mir.IfGoto(x, "L_b");
  EXPECT_EQ(Generate(), (Code{"MOVFF _y,_x", "MOVF _x,1", "BTFSS STATUS,Z", "GOTO L_a",
                              "MOVF _y,0", "SUBWF _x,1", "BTFSS STATUS,Z", "GOTO L_b"}));
}

// One byte is tested with MOVF _x,1. Wider values OR every byte into W, five for the five-byte
// pointer. IfGoto jumps on nonzero (BTFSS Z) and IfNotGoto on zero (BTFSC Z). BitNot complements
// into W and then stores.
TEST_F(P18CodeGen, ZeroTestsAndComplements) {
  TIntermObj* fp = Var("_fp", tcPointer, 5);
  mir.IfGoto(Var("_x"), "L_a");
  mir.IfNotGoto(Var("_l", tcLong, 4), "L_b");
  mir.IfGoto(fp, "L_c");
  mir.BitNot(Var("_y"), Var("_x"));
  EXPECT_EQ(Generate(), (Code{"MOVF _x,1", "BTFSS STATUS,Z", "GOTO L_a",
                              "MOVF _l,0", "IORWF _l+1,0", "IORWF _l+2,0", "IORWF _l+3,0", "BTFSC STATUS,Z", "GOTO L_b",
                              "MOVF _fp,0", "IORWF _fp+1,0", "IORWF _fp+2,0", "IORWF _fp+3,0", "IORWF _fp+4,0",
                              "BTFSS STATUS,Z", "GOTO L_c",
                              "COMF _x,0", "MOVWF _y"}));
}

}  // namespace
}  // namespace dedavi::test
