// Comparisons: the flag each compare leaves, its value and jump forms, signed bias, operands of
// different widths, floating compares through the library.

#include "P16TestSupport.h"

namespace dedavi::test {
namespace {

using P16Comparison = P16Fixture;

// a op b on unsigned chars: the compare, then the flag as a value or as a jump.
TEST_F(P16Comparison, EachOperatorUsesItsFlagBothWays) {
  // For one operator, the compare sequence is followed either by the flag turned into a 0/1 in W
  // or by a skip-and-GOTO.
  struct Case {
    uint8_t op;
    Code compare;
    Code value;  // after the compare
    Code jump;
  };
  // SUBWF _a computes a - b and leaves C set when there is no borrow, so C means a >= b. The
  // swapped form computes b - a for > and <=. Equality XORs the two bytes, and Z means equal.
  const Code sub{"MOVF _b,0", "SUBWF _a,0"};
  const Code swapped{"MOVF _a,0", "SUBWF _b,0"};
  const Code eq{"MOVF _a,0", "XORWF _b,0"};
  const Case cases[] = {
      {moLt, sub, {"MOVLW 1", "BTFSC STATUS,C", "MOVLW 0"}, {"BTFSS STATUS,C", "GOTO L_x"}},
      {moGe, sub, {"MOVLW 1", "BTFSS STATUS,C", "MOVLW 0"}, {"BTFSC STATUS,C", "GOTO L_x"}},
      {moGt, swapped, {"MOVLW 1", "BTFSC STATUS,C", "MOVLW 0"}, {"BTFSS STATUS,C", "GOTO L_x"}},
      {moLe, swapped, {"MOVLW 1", "BTFSS STATUS,C", "MOVLW 0"}, {"BTFSC STATUS,C", "GOTO L_x"}},
      {moEq, eq, {"MOVLW 1", "BTFSS STATUS,Z", "MOVLW 0"}, {"BTFSC STATUS,Z", "GOTO L_x"}},
      {moNe, eq, {"MOVLW 1", "BTFSC STATUS,Z", "MOVLW 0"}, {"BTFSS STATUS,Z", "GOTO L_x"}},
  };
  TIntermObj* a = Var("_a");
  TIntermObj* b = Var("_b");
  TIntermObj* d = Var("_d");
  for (const Case& c : cases) {
    // The list and generator are cleared for each operator, so the listing holds only that
    // operator's value form and jump form.
    mir.Clear();
    gen.Reset();
    Op(c.op, d, a, b, tcUChar);
    Jump(c.op, a, b, tcUChar);
    Code expected = c.compare;
    expected.insert(expected.end(), c.value.begin(), c.value.end());
    expected.push_back("MOVWF _d");
    expected.insert(expected.end(), c.compare.begin(), c.compare.end());
    expected.insert(expected.end(), c.jump.begin(), c.jump.end());
    EXPECT_EQ(Generate(), expected) << int(c.op);
  }
}

TEST_F(P16Comparison, ConstantOperandsUseTheLiteralForms) {
  TIntermObj* x = Var("_x");
  // SUBLW 5 computes 5 - x, while MOVLW 5/SUBWF _x computes x - 5. Equality with a constant uses
  // XORLW.
  Jump(moLt, Const(5), x, tcUChar);   // 5 - x
  Jump(moLt, x, Const(5), tcUChar);   // x - 5
  Jump(moEq, x, Const(9), tcUChar);
  EXPECT_EQ(Generate(), (Code{"MOVF _x,0", "SUBLW 5", "BTFSS STATUS,C", "GOTO L_x",
                              "MOVLW 5", "SUBWF _x,0", "BTFSS STATUS,C", "GOTO L_x",
                              "MOVF _x,0", "XORLW 9", "BTFSC STATUS,Z", "GOTO L_x"}));
}

TEST_F(P16Comparison, ResultIsStoredInEveryByteOfAWiderDestination) {
  // The 0/1 still in W is stored into each byte of the wider destination.
  Op(moNe, Var("_d", tcInt, 2), Var("_a"), Var("_b"), tcUChar);
  EXPECT_EQ(Generate(), (Code{"MOVF _a,0", "XORWF _b,0", "MOVLW 1", "BTFSC STATUS,Z", "MOVLW 0", "MOVWF _d",
                              "MOVWF _d+1"}));
}

// A value result has a destination to hold the biased first operand; a jump has none and
// corrects the carry of the unsigned compare by the sign bits instead.
TEST_F(P16Comparison, SignedCharIsComparedBiased) {
  // XOR with 128 maps -128..127 in order onto 0..255 (-1 becomes 127 and 0 becomes 128), so an
  // unsigned subtract orders them. Biased a is held in _d, and biased b is subtracted from it.
  TIntermObj* a = Var("_a", tcShort);
  TIntermObj* b = Var("_b", tcShort);
  Op(moLt, Var("_d"), a, b, tcShort);
  EXPECT_EQ(Generate(), (Code{"MOVLW 128", "XORWF _a,0", "MOVWF _d", "MOVLW 128", "XORWF _b,0", "SUBWF _d,0",
                              "MOVLW 1", "BTFSC STATUS,C", "MOVLW 0", "MOVWF _d"}));
}

TEST_F(P16Comparison, SignedJumpsCorrectTheCarryBySign) {
  // The unsigned carry is corrected only when the signs differ. If a is negative and b is not, C
  // is cleared; if b is negative and a is not, C is set. For -3 (253), b is known to be negative,
  // so only a's sign is tested. For 4, only b's sign is tested.
  TIntermObj* a = Var("_a", tcShort);
  TIntermObj* b = Var("_b", tcShort);
  Jump(moGe, a, b, tcShort);
  Jump(moGe, a, Const(-3), tcShort);  // b negative: a non-negative a is greater
  Jump(moGe, Const(4), b, tcShort);   // a positive: greater than a negative b
  EXPECT_EQ(Generate(), (Code{"MOVF _b,0", "SUBWF _a,0", "BTFSC _a,7", "GOTO L__0", "BTFSC _b,7", "BSF STATUS,C",
                              "GOTO L__1", "L__0:", "BTFSS _b,7", "BCF STATUS,C", "L__1:",
                              "BTFSC STATUS,C", "GOTO L_x",
                              "MOVLW 253", "SUBWF _a,0", "BTFSS _a,7", "BSF STATUS,C", "BTFSC STATUS,C", "GOTO L_x",
                              "MOVF _b,0", "SUBLW 4", "BTFSC _b,7", "BSF STATUS,C", "BTFSC STATUS,C", "GOTO L_x"}));
}

TEST_F(P16Comparison, WideUnsignedComparesFromTheTopByteDown) {
  // The high bytes are compared first. If they differ, Z is clear and the jump skips to L__0
  // carrying their C. Only equal high bytes fall through to the low compare.
  Jump(moLt, Var("_a", tcUInt, 2), Var("_b", tcUInt, 2), tcUInt);
  EXPECT_EQ(Generate(), (Code{"MOVF _b+1,0", "SUBWF _a+1,0", "BTFSS STATUS,Z", "GOTO L__0", "MOVF _b,0", "SUBWF _a,0",
                              "L__0:", "BTFSS STATUS,C", "GOTO L_x"}));
}

TEST_F(P16Comparison, SignedIntBiasesOnlyTheTopByteAndExtendsANarrowOperand) {
  // Only the top byte is biased: a's top byte XOR 128 goes into _d. _c's extended top byte, 0 or
  // 255, biases to 128 or 127, chosen by _c's sign bit.
  Op(moLt, Var("_d"), Var("_a", tcInt, 2), Var("_c", tcShort), tcInt);
  EXPECT_EQ(Generate(), (Code{"MOVLW 128", "XORWF _a+1,0", "MOVWF _d", "MOVLW 128", "BTFSC _c,7", "MOVLW 127",
                              "SUBWF _d,0", "BTFSS STATUS,Z", "GOTO L__0", "MOVF _c,0", "SUBWF _a,0", "L__0:",
                              "MOVLW 1", "BTFSC STATUS,C", "MOVLW 0", "MOVWF _d"}));
}

TEST_F(P16Comparison, NarrowSignedFirstOperandWithoutScratch) {
  // a's extension is 0 or 255: the subtraction picks the literal by a's sign bit.
  Jump(moGe, Var("_a", tcShort), Var("_b", tcUInt, 2), tcUInt);
  // W holds b's high byte, and exactly one SUBLW runs, chosen by a's sign bit. It computes ext(a)
  // - b+1 without any memory for the extension.
  EXPECT_EQ(Generate(), (Code{"MOVF _b+1,0", "BTFSS _a,7", "SUBLW 0", "BTFSC _a,7", "SUBLW 255", "BTFSS STATUS,Z",
                              "GOTO L__0", "MOVF _b,0", "SUBWF _a,0", "L__0:", "BTFSC STATUS,C", "GOTO L_x"}));
}

TEST_F(P16Comparison, NarrowSignedFirstOperandWithTheDestinationAsScratch) {
  // Here the extension of a is stored in _d and b's high byte is subtracted from it before the low
  // bytes are compared.
  Op(moGe, Var("_d"), Var("_a", tcShort), Var("_b", tcUInt, 2), tcUInt);
  EXPECT_EQ(Generate(), (Code{"MOVLW 0", "BTFSC _a,7", "MOVLW 255", "MOVWF _d", "MOVF _b+1,0", "SUBWF _d,0",
                              "BTFSS STATUS,Z", "GOTO L__0", "MOVF _b,0", "SUBWF _a,0", "L__0:",
                              "MOVLW 1", "BTFSS STATUS,C", "MOVLW 0", "MOVWF _d"}));
}

TEST_F(P16Comparison, EqualityOfDifferentWidths) {
  // The missing high byte of unsigned _u is compared as the literal 0.
  Jump(moEq, Var("_a", tcUInt, 2), Var("_u"), tcUInt);
  // W = ext(t), and XORLW 255 runs only when s is negative, giving ext(t) ^ ext(s). MOVLW does not
  // set Z, so IORLW 0 sets Z from W on the path that skips the XORLW.
  Jump(moNe, Var("_s", tcShort), Var("_t", tcShort), tcInt);  // both narrow, no scratch
  Op(moEq, Var("_d"), Var("_s", tcShort), Var("_t", tcShort), tcInt);  // both narrow, d as scratch
  EXPECT_EQ(Generate(), (Code{"MOVLW 0", "XORWF _a+1,0", "BTFSS STATUS,Z", "GOTO L__0", "MOVF _a,0", "XORWF _u,0",
                              "L__0:", "BTFSC STATUS,Z", "GOTO L_x",
                              "MOVLW 0", "BTFSC _t,7", "MOVLW 255", "BTFSC _s,7", "XORLW 255", "IORLW 0",
                              "BTFSS STATUS,Z", "GOTO L__1", "MOVF _s,0", "XORWF _t,0", "L__1:",
                              "BTFSS STATUS,Z", "GOTO L_x",
                              "MOVLW 0", "BTFSC _s,7", "MOVLW 255", "MOVWF _d", "MOVLW 0", "BTFSC _t,7", "MOVLW 255",
                              "XORWF _d,0", "BTFSS STATUS,Z", "GOTO L__2", "MOVF _s,0", "XORWF _t,0", "L__2:",
                              "MOVLW 1", "BTFSS STATUS,Z", "MOVLW 0", "MOVWF _d"}));
}

TEST_F(P16Comparison, PointersAreTestedForEqualityOnly) {
  // q is two bytes, so p's byte 2 is compared with 0, and the bytes are compared from the top down
  // with one shared exit label. The moLt jump adds nothing to the listing.
  TIntermObj* p = Var("_p", tcPointer, 3);
  TIntermObj* q = Var("_q", tcPointer, 2);
  Jump(moEq, p, q, tcPointer);
  Jump(moLt, p, q, tcPointer);  // no ordering of pointers
  EXPECT_EQ(Generate(), (Code{"MOVLW 0", "XORWF _p+2,0", "BTFSS STATUS,Z", "GOTO L__0", "MOVF _p+1,0",
                              "XORWF _q+1,0", "BTFSS STATUS,Z", "GOTO L__0", "MOVF _p,0", "XORWF _q,0", "L__0:",
                              "BTFSC STATUS,Z", "GOTO L_x"}));
}

TEST_F(P16Comparison, FloatsAreComparedByTheLibrary) {
  // For moGt, f goes to STACK_4 onward and g to STACK_0 onward before _compare_double, and the
  // result is read from C. The moNe jump loads them the other way round, calls _equals_double, and
  // jumps when Z is clear. Both routine names reach `told` in call order.
  TIntermObj* f = Var("_f", tcFloat, 4);
  TIntermObj* g = Var("_g", tcFloat, 4);
  Op(moGt, Var("_d"), f, g, tcFloat);  // g compared with f
  Jump(moNe, f, g, tcFloat);
  auto load = [](const std::string& v, int n) {
    Code c;
    for (int k = 0; k < 4; ++k) {
      const std::string byte = k ? "+" + std::to_string(k) : "";
      c.push_back("MOVF " + v + byte + ",0");
      c.push_back("MOVWF STACK_" + std::to_string(n) + byte);
    }
    return c;
  };
  Code expected = load("_f", 4);
  const Code second = load("_g", 0);
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), {"CALL _compare_double", "MOVLW 1", "BTFSC STATUS,C", "MOVLW 0", "MOVWF _d"});
  const Code third = load("_g", 4);
  const Code fourth = load("_f", 0);
  expected.insert(expected.end(), third.begin(), third.end());
  expected.insert(expected.end(), fourth.begin(), fourth.end());
  expected.insert(expected.end(), {"CALL _equals_double", "BTFSS STATUS,Z", "GOTO L_x"});
  EXPECT_EQ(Generate(), expected);
  EXPECT_EQ(told, (std::vector<std::string>{"_compare_double", "_equals_double"}));
}

}  // namespace
}  // namespace dedavi::test
