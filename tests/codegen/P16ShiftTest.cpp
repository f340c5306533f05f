// Shifts: unrolled steps, whole-byte moves, the counted loop, counts that empty the value, and
// the constant counts an assign hands straight to the shift that follows it.

#include "P16TestSupport.h"

namespace dedavi::test {
namespace {

using P16Shift = P16Fixture;

// Concatenates step times, so a times of 0 gives an empty list.
Code Repeat(const Code& step, int times) {
  Code out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), step.begin(), step.end());
  return out;
}

Code Concat(std::initializer_list<Code> parts) {
  Code out;
  for (const Code& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The assign's constant 3 is forwarded, so T2 is never written and the shift is unrolled into
// three steps. Each step rotates low then high and clears bit 0, which took the carry. The
// unsigned char source fills _d, and _d+1 is cleared.
TEST_F(P16Shift, ForwardedCountOfThreeIsUnrolled) {
  TIntermObj* count = Var("T2");
  TIntermObj* d = Var("_d", tcUInt, 2);
  mir.Assign(count, Const(3));
  Op(moShl, d, Var("_x"), count, tcUInt);
  EXPECT_EQ(Generate(), Concat({{"MOVF _x,0", "MOVWF _d", "CLRF _d+1"},
                                Repeat({"RLF _d,1", "RLF _d+1,1", "BCF _d,0"}, 3)}));
}

// Count 5 is not forwarded for unsigned char, so T2 is assigned and the loop runs on W. It exits
// once Z is set, and ADDLW 255 adds -1 modulo 256 to count down: 5, 4, ..., 0.
TEST_F(P16Shift, CountOfFiveStaysInItsTemporaryAndLoops) {
  TIntermObj* count = Var("T2");
  TIntermObj* d = Var("_d");
  mir.Assign(count, Const(5));
  Op(moShr, d, Var("_x"), count, tcUChar);
  EXPECT_EQ(Generate(), (Code{"MOVLW 5", "MOVWF T2", "MOVF _x,0", "MOVWF _d", "MOVF T2,0", "L__0:", "BTFSC STATUS,Z",
                              "GOTO L__1", "RRF _d,1", "BCF _d,7", "ADDLW 255", "GOTO L__0", "L__1:"}));
}

// Which constant counts the assign hands over, by the operand shifted.
TEST_F(P16Shift, ForwardedCountsDependOnTheShiftedOperand) {
  struct Case {
    int32_t code;
    int32_t size;
    std::vector<int> forwarded;
    std::vector<int> kept;
  };
  // The lists fix which constant counts are forwarded for each class of the shifted operand. For
  // example, 4 is forwarded for unsigned char but kept for signed char, and 3 is kept for every
  // class listed.
  const Case cases[] = {
      {tcUChar, 1, {0, 1, 4, 8, 200}, {5, 7}},
      {tcShort, 1, {0, 2, 8}, {3, 4, 7}},
      {tcUInt, 2, {0, 4, 8, 16, 40}, {5, 9, 15}},
      {tcInt, 2, {2, 8, 16}, {3, 12}},
      {tcLong, 4, {0, 1, 2, 8, 16, 24, 32, 255}, {3, 9, 31}},
  };
  for (const Case& c : cases) {
    auto run = [&](int n) {
      TMIRmachine list;
      TIntermObj* count = Var("T9");
      // Counts of 128 or more are made unsigned char constants and smaller ones signed char, so
      // 200 keeps its value as a byte.
      list.Assign(count, Const(n, n < 128 ? tcShort : tcUChar));
      TinstMIR* shift = list.NewOp3(Var("_d", c.code, c.size), Var("_s", c.code, c.size), count);
      shift->Op = moShr;
      shift->TypeClass = c.code;
      gen.Reset();
      gen.Generate(list);
      // A forwarded count shows up as the shift's Src2 being replaced, so it no longer points at
      // the temporary.
      return shift->Src2 != count;
    };
    for (int n : c.forwarded) EXPECT_TRUE(run(n)) << c.code << " by " << n;
    for (int n : c.kept) EXPECT_FALSE(run(n)) << c.code << " by " << n;
  }
}

TEST_F(P16Shift, ConstantCounts) {
  struct Case {
    uint8_t op;
    int32_t typeClass;
    TIntermObj* d;
    TIntermObj* s;
    int n;
    Code code;
  };
  TIntermObj* d1 = Var("_d", tcUChar, 1);
  TIntermObj* d2 = Var("_d", tcUInt, 2);
  TIntermObj* i2 = Var("_d", tcInt, 2);
  TIntermObj* d4 = Var("_d", tcULong, 4);
  TIntermObj* l4 = Var("_d", tcLong, 4);
  TIntermObj* s1 = Var("_s", tcShort, 1);
  TIntermObj* s2 = Var("_s", tcUInt, 2);
  TIntermObj* si2 = Var("_s", tcInt, 2);
  TIntermObj* s4 = Var("_s", tcULong, 4);
  TIntermObj* sl4 = Var("_s", tcLong, 4);
  // The sign fill for signed right shifts: W is 0, or 255 when bit 7 of _s is set.
  const Code extension{"MOVLW 0", "BTFSC _s,7", "MOVLW 255"};
  // Counts of whole bytes move bytes instead of shifting: unsigned int << 8 puts _s in _d+1 and
  // clears _d. Counts at or past the width give zero or, when signed, the sign byte, for example
  // unsigned char << 8 and unsigned int >> 16.
  const Case cases[] = {
      {moShl, tcUInt, d2, s2, 8, {"MOVF _s,0", "MOVWF _d+1", "CLRF _d"}},
      {moShl, tcULong, d4, s4, 16, {"MOVF _s+1,0", "MOVWF _d+3", "MOVF _s,0", "MOVWF _d+2", "CLRF _d+1", "CLRF _d"}},
      {moShl, tcULong, d4, s4, 2,
       Concat({{"MOVF _s,0", "MOVWF _d", "MOVF _s+1,0", "MOVWF _d+1", "MOVF _s+2,0", "MOVWF _d+2", "MOVF _s+3,0",
                "MOVWF _d+3"},
               Repeat({"RLF _d,1", "RLF _d+1,1", "RLF _d+2,1", "RLF _d+3,1", "BCF _d,0"}, 2)})},
      {moShl, tcUChar, d1, s1, 8, {"CLRF _d"}},
      {moShr, tcULong, d4, s4, 8,
       {"MOVF _s+1,0", "MOVWF _d", "MOVF _s+2,0", "MOVWF _d+1", "MOVF _s+3,0", "MOVWF _d+2", "CLRF _d+3"}},
      {moShr, tcLong, l4, sl4, 24,
       {"MOVF _s+3,0", "MOVWF _d", "MOVLW 0", "BTFSC _s+3,7", "MOVLW 255", "MOVWF _d+1", "MOVWF _d+2", "MOVWF _d+3"}},
      {moShr, tcInt, i2, si2, 1,
       {"MOVF _s,0", "MOVWF _d", "MOVF _s+1,0", "MOVWF _d+1", "RRF _d+1,1", "RRF _d,1", "BCF _d+1,7", "BTFSC _d+1,6",
        "BSF _d+1,7"}},
      {moShr, tcShort, d1, s1, 9, Concat({extension, {"MOVWF _d"}})},
      // a signed byte widened to int and shifted by 8: only its sign is left
      {moShr, tcInt, i2, s1, 8, Concat({extension, {"MOVWF _d", "MOVWF _d+1"}})},
      {moShr, tcUInt, d2, s2, 16, {"CLRF _d", "CLRF _d+1"}},
      // a count the inline forms do not cover takes the loop; Z must not stop it at once
      {moShl, tcUInt, d2, s2, 9,
       {"MOVF _s,0", "MOVWF _d", "MOVF _s+1,0", "MOVWF _d+1", "MOVLW 9", "BCF STATUS,Z", "L__0:", "BTFSC STATUS,Z",
        "GOTO L__1", "RLF _d,1", "RLF _d+1,1", "BCF _d,0", "ADDLW 255", "GOTO L__0", "L__1:"}},
  };
  for (const Case& c : cases) {
    mir.Clear();
    gen.Reset();
    // Each case starts from an empty list and a reset generator, which is why the loop case's
    // labels start at L__0.
    Op(c.op, c.d, c.s, Const(c.n), c.typeClass);
    EXPECT_EQ(Generate(), c.code) << (c.op == moShl ? "shl " : "shr ") << c.typeClass << " by " << c.n;
  }
}

// A zero count is a plain copy, and the following d = d assign is marked mkConsumed, so it writes
// nothing.
TEST_F(P16Shift, CountZeroIsACopyAndConsumesTheSelfAssign) {
  TIntermObj* d = Var("_d");
  Op(moShl, d, Var("_s"), Const(0), tcUChar);
  mir.Assign(d, d);
  EXPECT_EQ(Generate(), (Code{"MOVF _s,0", "MOVWF _d"}));
  EXPECT_EQ(mir[1]->Kind, mkConsumed);
}

// After RRF and BCF, the old sign bit sits in bit 6 of the high byte, and BTFSC/BSF copies it back
// into bit 7. For example, 0x8000 becomes 0x4000 and then 0xC000.
TEST_F(P16Shift, VariableCountLoopsOverTheClassWidth) {
  TIntermObj* c = Var("_c");
  // Signed shift right keeps the sign in bit 7 on every step.
  Op(moShr, Var("_d", tcInt, 2), Var("_s", tcInt, 2), c, tcInt);
  EXPECT_EQ(Generate(), (Code{"MOVF _s,0", "MOVWF _d", "MOVF _s+1,0", "MOVWF _d+1", "MOVF _c,0", "L__0:",
                              "BTFSC STATUS,Z", "GOTO L__1", "RRF _d+1,1", "RRF _d,1", "BCF _d+1,7", "BTFSC _d+1,6",
                              "BSF _d+1,7", "ADDLW 255", "GOTO L__0", "L__1:"}));
}

// Class tcUInt with an unsigned char source: _s is copied, _d+1 is cleared, and only those two
// bytes rotate, leaving _d+2 and _d+3 unwritten.
TEST_F(P16Shift, ShiftLeftIntoALongCopiesOnlyTheSourceWidth) {
  // An unsigned char widened one step: two bytes are copied and shifted, the rest of d is not
  // the result.
  Op(moShl, Var("_d", tcLong, 4), Var("_s"), Var("_c"), tcUInt);
  EXPECT_EQ(Generate(), (Code{"MOVF _s,0", "MOVWF _d", "CLRF _d+1", "MOVF _c,0", "L__0:", "BTFSC STATUS,Z",
                              "GOTO L__1", "RLF _d,1", "RLF _d+1,1", "BCF _d,0", "ADDLW 255", "GOTO L__0", "L__1:"}));
}

}  // namespace
}  // namespace dedavi::test
