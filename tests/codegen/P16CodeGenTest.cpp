/*
 * Checks the PIC16 code generator one MIR instruction at a time: each test builds instructions in
 * the fixture's `mir` list with `Var`, `Const`, `Op` and `Through`, then compares the text
 * returned by `Generate()` with a `Code` list of mnemonic lines. Some tests also look at what
 * generation leaves behind: instruction kinds marked in `mir`, TVL records in `gen.Unit`, or the
 * routine names passed to `gen.OnReference`. The last tests call operand helpers directly:
 * `ByteText`, `MakeConstant`, `PowerOfTwo` and the zero and one tests. A case that needs a clean
 * generator calls `gen.Reset()` first.
 */
#include "P16TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/MIRMachine.h"
#include "codegen/P16Operands.h"
#include "compiler/Pic16InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "compiler/IntermObj.h"

namespace dedavi {
namespace {

using test::Code;
using P16CodeGenTest = test::P16Fixture;

// A variable source goes through W with MOVF/MOVWF and a literal with MOVLW. Zero becomes a single
// CLRF, and assigning x to itself emits nothing, so four assigns give five instructions.
TEST_F(P16CodeGenTest, OneByteAssignLoadsAndStores) {
  TIntermObj* x = Var("_x");
  mir.Assign(x, Var("_y"));
  mir.Assign(x, Const(5));
  mir.Assign(x, Const(0));
  mir.Assign(x, x);  // nothing
  EXPECT_EQ(Generate(), (Code{"MOVF _y,0", "MOVWF _x", "MOVLW 5", "MOVWF _x", "CLRF _x"}));
}

TEST_F(P16CodeGenTest, TwoByteAssignExtendsANarrowerSource) {
  // The low byte is stored first and the high byte is derived from it. A signed source tests bit 7
  // of the copy just stored in _d to pick 0 or 255, and an unsigned one clears it. The constant -1
  // (0xFFFF) loads 255 once per byte, and 0 clears both bytes.
  TIntermObj* d = Var("_d", tcInt, 2);
  mir.Assign(d, Var("_s", tcShort));         // signed: the sign bit of the byte just stored
  mir.Assign(d, Var("_u", tcUChar));         // unsigned: cleared
  mir.Assign(d, Const(-1));                  // signed constant: its own byte 1
  mir.Assign(d, Var("_i", tcInt, 2));        // byte by byte
  mir.Assign(d, Const(0));
  EXPECT_EQ(Generate(), (Code{"MOVF _s,0", "MOVWF _d", "MOVLW 0", "BTFSC _d,7", "MOVLW 255", "MOVWF _d+1",
                              "MOVF _u,0", "MOVWF _d", "CLRF _d+1",
                              "MOVLW 255", "MOVWF _d", "MOVLW 255", "MOVWF _d+1",
                              "MOVF _i,0", "MOVWF _d", "MOVF _i+1,0", "MOVWF _d+1",
                              "CLRF _d", "CLRF _d+1"}));
}

TEST_F(P16CodeGenTest, WideAssignFillsTheUpperBytes) {
  // The sign fill is computed once in W and stored into both _l+2 and _l+3. For -2 (0xFFFFFFFE),
  // byte 0 gets 254 and one MOVLW 255 serves bytes 1 to 3, because W keeps the value. An unsigned
  // source clears the top two bytes, and a three-byte float copies exactly three bytes.
  TIntermObj* l = Var("_l", tcLong, 4);
  TIntermObj* f24 = Var("_f", tcFloat24, 3);
  mir.Assign(l, Var("_i", tcInt, 2));
  mir.Assign(l, Const(-2));
  mir.Assign(l, Var("_w", tcUInt, 2));
  mir.Assign(f24, Var("_g", tcFloat24, 3));  // three bytes: no byte 3
  EXPECT_EQ(Generate(), (Code{"MOVF _i,0", "MOVWF _l", "MOVF _i+1,0", "MOVWF _l+1", "MOVLW 0", "BTFSC _l+1,7",
                              "MOVLW 255", "MOVWF _l+2", "MOVWF _l+3",
                              "MOVLW 254", "MOVWF _l", "MOVLW 255", "MOVWF _l+1", "MOVWF _l+2", "MOVWF _l+3",
                              "MOVF _w,0", "MOVWF _l", "MOVF _w+1,0", "MOVWF _l+1", "CLRF _l+2", "CLRF _l+3",
                              "MOVF _g,0", "MOVWF _f", "MOVF _g+1,0", "MOVWF _f+1", "MOVF _g+2,0", "MOVWF _f+2"}));
}

TEST_F(P16CodeGenTest, AssignThroughAPointerLoadsFsrAndWalksIt) {
  // The pointer value goes into FSR and each byte is written through INDF. For the second byte the
  // sign fill is already in W before INCF FSR,1 steps to it, and the sign is read from _s because
  // the bytes behind the pointer have no name.
  TIntermObj* p = Var("_p", tcPointer, 1);
  mir.Assign(Through(p), Var("_y"));
  mir.Assign(Through(p, tcInt, 2), Var("_s", tcShort));  // sign read from the source
  EXPECT_EQ(Generate(), (Code{"MOVF _p,0", "MOVWF FSR", "MOVF _y,0", "MOVWF INDF",
                              "MOVF _p,0", "MOVWF FSR", "MOVF _s,0", "MOVWF INDF", "MOVLW 0", "BTFSC _s,7",
                              "MOVLW 255", "INCF FSR,1", "MOVWF INDF"}));
}

TEST_F(P16CodeGenTest, NarrowedAssignWritesOnlyTheEffectiveWidth) {
  // With an effective width of 1 and OpTyped cleared, a four-byte copy moves only byte 0.
  TIntermObj* d = Var("_d", tcLong, 4);
  d->EffectiveWidth = 1;
  mir.Assign(d, Var("_y", tcLong, 4))->OpTyped = false;
  EXPECT_EQ(Generate(), (Code{"MOVF _y,0", "MOVWF _d"}));
}

TEST_F(P16CodeGenTest, SingleBitsBecomeBitInstructionsOnlyForTheRightMasks) {
  // OR with 8 sets bit 3 (BSF). AND with -9, all ones except bit 3, clears that bit (BCF). 247
  // typed as uchar is 0xF7 in one byte, yet it stays a MOVLW/ANDWF pair. XOR always goes through
  // W.
  TIntermObj* x = Var("_x");
  Op(moOr, x, x, Const(8), tcUChar);
  Op(moAnd, x, x, Const(-9), tcUChar);   // x & ~8
  Op(moAnd, x, x, Const(247, tcUChar), tcUChar);  // x & 0xF7: the 64-bit complement is no single bit
  Op(moXor, x, x, Const(8), tcUChar);    // xor has no bit form
  EXPECT_EQ(Generate(), (Code{"BSF _x,3", "BCF _x,3", "MOVLW 247", "ANDWF _x,1", "MOVLW 8", "XORWF _x,1"}));
}

TEST_F(P16CodeGenTest, BitwiseOperandOrder) {
  // The second operand is loaded into W and the first is used as the file register. A constant
  // first operand is loaded with MOVLW while the variable stays in the file. When the destination
  // is the second operand, the first goes into W and the result is written back into _b with ",1".
  TIntermObj* t = Var("_t");
  TIntermObj* a = Var("_a");
  TIntermObj* b = Var("_b");
  Op(moXor, t, a, b, tcUChar);
  Op(moAnd, t, Const(5), a, tcUChar);  // the variable goes first
  Op(moOr, b, a, b, tcUChar);          // in place on the second operand
  EXPECT_EQ(Generate(), (Code{"MOVF _b,0", "XORWF _a,0", "MOVWF _t", "MOVLW 5", "ANDWF _a,0", "MOVWF _t",
                              "MOVF _a,0", "IORWF _b,1"}));
}

TEST_F(P16CodeGenTest, WiderBitwiseTakesANarrowOperandsExtension) {
  // The high byte of a narrow operand is its extension. For an unsigned byte that is the literal
  // 0. For a signed byte it is 0 or 255, chosen by bit 7 of _s. The constant 256 is 0x0100: its
  // low byte is 0 and leaves _d alone, and its high byte is the single bit 0, which becomes BSF
  // _d+1,0.
  TIntermObj* d = Var("_d", tcUInt, 2);
  Op(moOr, d, d, Var("_u", tcUChar), tcUInt);
  Op(moAnd, d, d, Var("_s", tcShort), tcUInt);
  Op(moOr, d, d, Const(256, tcInt, 2), tcUInt);  // bit 8: the high byte
  EXPECT_EQ(Generate(), (Code{"MOVF _u,0", "IORWF _d,1", "MOVLW 0", "IORWF _d+1,1",
                              "MOVF _s,0", "ANDWF _d,1", "MOVLW 0", "BTFSC _s,7", "MOVLW 255", "ANDWF _d+1,1",
                              "BSF _d+1,0"}));
}

TEST_F(P16CodeGenTest, OneByteBitwiseWidenedIntoAnIntResult) {
  // The low byte is computed in W and stored. The high byte is first set to _a's sign extension
  // and then ANDed with _b's extension, which is 0 because _b is unsigned.
  TIntermObj* d = Var("_d", tcInt, 2);
  Op(moAnd, d, Var("_a", tcShort), Var("_b"), tcUChar);
  EXPECT_EQ(Generate(), (Code{"MOVF _b,0", "ANDWF _a,0", "MOVWF _d", "MOVLW 0", "BTFSC _a,7", "MOVLW 255",
                              "MOVWF _d+1", "MOVLW 0", "ANDWF _d+1,1"}));
}

TEST_F(P16CodeGenTest, BitExtractionConsumesTheCountAndTheShift) {
  // (x & 8) >> 3, with the count 3 in T2 matching the bit number of 8, turns into a 0/1 chosen by
  // BTFSC _x,3. The count assignment (index 1) and the shift (index 2) are marked mkConsumed and
  // emit nothing.
  TIntermObj* t = Var("T1");
  TIntermObj* c = Var("T2");
  Op(moAnd, t, Var("_x"), Const(8), tcUChar);
  mir.Assign(c, Const(3));
  Op(moShr, t, t, c, tcUChar);
  mir.Assign(Var("_y"), t);
  EXPECT_EQ(Generate(), (Code{"MOVLW 0", "BTFSC _x,3", "MOVLW 1", "MOVWF T1", "MOVF T1,0", "MOVWF _y"}));
  EXPECT_EQ(mir[1]->Kind, mkConsumed);
  EXPECT_EQ(mir[2]->Kind, mkConsumed);
}

TEST_F(P16CodeGenTest, BitExtractionNeedsTheMatchingShift) {
  // A count of 2 does not match bit 3, so the AND is generated as usual, starting with MOVLW 8,
  // and the shift stays an operation.
  TIntermObj* t = Var("T1");
  TIntermObj* c = Var("T2");
  Op(moAnd, t, Var("_x"), Const(8), tcUChar);
  mir.Assign(c, Const(2));  // not the bit number
  Op(moShr, t, t, c, tcUChar);
  const Code code = Generate();
  ASSERT_GE(code.size(), 3u);
  EXPECT_EQ(code[0], "MOVLW 8");
  EXPECT_EQ(mir[1]->Kind, mkOperation);
}

TEST_F(P16CodeGenTest, Complement) {
  // With a separate destination, COMF writes to W and the result is stored. In place, each byte is
  // complemented with ",F". A narrower source is first copied and zero-extended into d, then both
  // bytes are complemented in place.
  TIntermObj* d = Var("_d", tcUInt, 2);
  mir.BitNot(Var("_e"), Var("_a"))->TypeClass = tcUChar;
  mir.BitNot(d, d)->TypeClass = tcUInt;
  mir.BitNot(d, Var("_u"))->TypeClass = tcUInt;  // widened into d first
  EXPECT_EQ(Generate(), (Code{"COMF _a,W", "MOVWF _e", "COMF _d,F", "COMF _d+1,F",
                              "MOVF _u,0", "MOVWF _d", "CLRF _d+1", "COMF _d,F", "COMF _d+1,F"}));
}

TEST_F(P16CodeGenTest, CheckAndNotTestEveryByte) {
  // Check ORs every byte into W so that Z tells whether the whole value is zero: one MOVF for a
  // byte, then one IORWF per further byte (two, three or four bytes here). LogicalNot sets W to 1
  // when Z is set and 0 otherwise, then stores that same W into both bytes of _d.
  mir.Check(nullptr, Var("_c"));
  mir.Check(nullptr, Var("_i", tcInt, 2));
  mir.Check(nullptr, Var("_l", tcLong, 4));
  mir.Check(nullptr, Var("_p", tcPointer, 3));
  mir.LogicalNot(Var("_d", tcInt, 2), Var("_x"));
  EXPECT_EQ(Generate(), (Code{"MOVF _c,0", "MOVF _i,0", "IORWF _i+1,0",
                              "MOVF _l,0", "IORWF _l+1,0", "IORWF _l+2,0", "IORWF _l+3,0",
                              "MOVF _p,0", "IORWF _p+1,0", "IORWF _p+2,0",
                              "MOVF _x,0", "MOVLW 1", "BTFSS STATUS,Z", "MOVLW 0", "MOVWF _d", "MOVWF _d+1"}));
}

TEST_F(P16CodeGenTest, JumpsOnAValueSkipTheTestWhenTheFlagsAlreadyHoldIt) {
  // IfGoto jumps on a nonzero value (BTFSS Z) and IfNotGoto on zero (BTFSC Z). After XORWF _x,1, Z
  // already describes x, so no MOVF is needed. A two-byte value is tested by ORing its bytes.
  TIntermObj* x = Var("_x");
  Op(moXor, x, x, Var("_y"), tcUChar);
  mir.IfGoto(x, "L_1");       // Z already describes x
  mir.IfNotGoto(x, "L_2");    // the previous instruction is a jump: test again
  Op(moOr, x, x, Const(8), tcUChar);
  mir.IfGoto(x, "L_3");       // BSF leaves Z alone
  mir.IfNotGoto(Var("_i", tcInt, 2), "L_4");
  EXPECT_EQ(Generate(), (Code{"MOVF _y,0", "XORWF _x,1", "BTFSS STATUS,Z", "GOTO L_1",
                              "MOVF _x,0", "BTFSC STATUS,Z", "GOTO L_2",
                              "BSF _x,3", "MOVF _x,0", "BTFSS STATUS,Z", "GOTO L_3",
                              "MOVF _i,0", "IORWF _i+1,0", "BTFSC STATUS,Z", "GOTO L_4"}));
}

TEST_F(P16CodeGenTest, JumpsOnASingleBit) {
  // 16 is bit 4, so the AND compare becomes BTFSC _x,4 and jumps when that bit is set. 512 is
  // 1<<9, which is bit 1 of byte 1, so the second compare jumps when bit 1 of _x+1 is clear. The
  // constant may be given as either operand.
  TIntermObj* x = Var("_x", tcUInt, 2);
  mir.IfCompareGoto(x, Const(16), "L_1", moAnd);
  mir.IfCompareGoto(Const(512, tcInt, 2), x, "L_2", moXor);
  EXPECT_EQ(Generate(), (Code{"BTFSC _x,4", "GOTO L_1", "BTFSS _x+1,1", "GOTO L_2"}));
}

TEST_F(P16CodeGenTest, OneByteAdd) {
  // Adding 1 becomes INCF, writing to W or back to the file. a + b loads b into W and uses ADDWF
  // _a. A constant is added with ADDLW. Adding 0 is a plain copy.
  TIntermObj* x = Var("_x");
  TIntermObj* y = Var("_y");
  Op(moAdd, x, y, Const(1), tcUChar);
  Op(moAdd, x, x, Const(1), tcUChar);
  Op(moAdd, x, Var("_a"), Var("_b"), tcUChar);
  Op(moAdd, x, x, y, tcUChar);
  Op(moAdd, x, Const(3), y, tcUChar);
  Op(moAdd, x, Const(0), y, tcUChar);  // a copy
  EXPECT_EQ(Generate(), (Code{"INCF _y,0", "MOVWF _x", "INCF _x,1", "MOVF _b,0", "ADDWF _a,0", "MOVWF _x",
                              "MOVF _y,0", "ADDWF _x,1", "MOVF _y,0", "ADDLW 3", "MOVWF _x", "MOVF _y,0", "MOVWF _x"}));
}

// The signs are read before the low byte, which in place overwrites one of them.
TEST_F(P16CodeGenTest, OneByteAddWidenedIntoAnInt) {
  // The high byte is built first: _d+1 = ext(a) + ext(b). The low sum follows, and its carry
  // increments _d+1. For _u + (-3), the constant's high byte 255 is made with CLRF/DECF, since
  // unsigned _u adds 0 there, and 253 is -3's low byte.
  TIntermObj* d = Var("_d", tcInt, 2);
  Op(moAdd, d, Var("_a", tcShort), Var("_b", tcShort), tcShort);
  Op(moAdd, d, Var("_u"), Const(-3), tcShort);
  Op(moAdd, d, Var("_d", tcShort), Var("_b", tcShort), tcShort);  // in place
  EXPECT_EQ(Generate(), (Code{"MOVLW 0", "BTFSC _a,7", "MOVLW 255", "MOVWF _d+1", "MOVLW 0", "BTFSC _b,7",
                              "MOVLW 255", "ADDWF _d+1,1", "MOVF _b,0", "ADDWF _a,0", "MOVWF _d", "BTFSC STATUS,C",
                              "INCF _d+1,1",
                              "CLRF _d+1", "DECF _d+1,1", "MOVLW 253", "ADDWF _u,0", "MOVWF _d", "BTFSC STATUS,C",
                              "INCF _d+1,1",
                              "MOVLW 0", "BTFSC _d,7", "MOVLW 255", "MOVWF _d+1", "MOVLW 0", "BTFSC _b,7",
                              "MOVLW 255", "ADDWF _d+1,1", "MOVF _b,0", "ADDWF _d,1", "BTFSC STATUS,C",
                              "INCF _d+1,1"}));
}

TEST_F(P16CodeGenTest, TwoByteAdd) {
  // 1 + d becomes INCF of the low byte, and the high byte is incremented only when the low byte
  // wrapped to zero. 300 is 0x012C, so the bytes are 44 and 1. The carry is folded into W with
  // BTFSC C/ADDLW 1 before the high bytes are added. An unsigned char adds only its carry to the
  // high byte.
  TIntermObj* d = Var("_d", tcInt, 2);
  TIntermObj* e = Var("_e", tcInt, 2);
  Op(moAdd, d, Const(1), d, tcInt);
  Op(moAdd, d, d, e, tcInt);
  Op(moAdd, d, Var("_a", tcInt, 2), Var("_b", tcInt, 2), tcInt);
  Op(moAdd, d, d, Const(300, tcInt, 2), tcInt);
  Op(moAdd, d, d, Var("_u"), tcInt);
  EXPECT_EQ(Generate(), (Code{"INCF _d,1", "BTFSC STATUS,Z", "INCF _d+1,1",
                              "MOVF _e,0", "ADDWF _d,1", "MOVF _e+1,0", "BTFSC STATUS,C", "ADDLW 1", "ADDWF _d+1,1",
                              "MOVF _b,0", "ADDWF _a,0", "MOVWF _d", "MOVF _a+1,0", "BTFSC STATUS,C", "ADDLW 1",
                              "ADDWF _b+1,0", "MOVWF _d+1",
                              "MOVLW 44", "ADDWF _d,1", "MOVLW 1", "BTFSC STATUS,C", "ADDLW 1", "ADDWF _d+1,1",
                              "MOVF _u,0", "ADDWF _d,1", "BTFSC STATUS,C", "INCF _d+1,1"}));
}

// A one-byte negative constant still carries its high byte: x + (-1) must not only add the carry.
TEST_F(P16CodeGenTest, TwoByteAddOfANarrowNegativeConstant) {
  TIntermObj* d = Var("_d", tcInt, 2);
  // -1 is 0xFFFF, so 255 plus the carry is added to the high byte. For d = 5: the low byte is
  // 5+255 = 4 with carry set, W becomes 255+1 = 0, and the high byte stays, giving 4.
  Op(moAdd, d, d, Const(-1), tcInt);
  EXPECT_EQ(Generate(), (Code{"MOVLW 255", "ADDWF _d,1", "MOVLW 255", "BTFSC STATUS,C", "ADDLW 1", "ADDWF _d+1,1"}));
}

// W + C is formed in W so that only STATUS lies between the skip and the ADDWF into _l, whose
// bank the linker may have to select ahead of the skip.
TEST_F(P16CodeGenTest, FourByteAddThreadsTheCarryThroughW) {
  TIntermObj* l = Var("_l", tcLong, 4);
  // For each upper byte, W = m[k] + C. If W was 255 and C was set, ADDLW 1 wraps W to 0 and sets
  // C, BTFSS skips the ADDWF, and the set carry passes on to the next byte. Adding 1 to a long is
  // an INCF chain where each higher byte is incremented only when the byte below became zero.
  TIntermObj* m = Var("_m", tcLong, 4);
  Op(moAdd, l, m, l, tcLong);  // in place on the second operand
  Op(moAdd, l, l, Const(1), tcLong);
  Code expected{"MOVF _m,0", "ADDWF _l,1"};
  for (int k = 1; k < 4; ++k) {
    const std::string n = "+" + std::to_string(k);
    expected.insert(expected.end(), {"MOVF _m" + n + ",0", "BTFSC STATUS,C", "ADDLW 1", "BTFSS STATUS,C",
                                     "ADDWF _l" + n + ",1"});
  }
  expected.insert(expected.end(), {"INCF _l,1", "BTFSC STATUS,Z", "INCF _l+1,1", "BTFSC STATUS,Z", "INCF _l+2,1",
                                   "BTFSC STATUS,Z", "INCF _l+3,1"});
  EXPECT_EQ(Generate(), expected);
}

TEST_F(P16CodeGenTest, OneByteSub) {
  // x - 1 becomes DECF. a - b loads b into W and uses SUBWF _a. 10 - b uses SUBLW 10. a - a is
  // known to be zero and is written as MOVLW 0/MOVWF, and x - b is done in place.
  TIntermObj* x = Var("_x");
  TIntermObj* a = Var("_a");
  Op(moSub, x, x, Const(1), tcUChar);
  Op(moSub, x, a, Const(1), tcUChar);
  Op(moSub, x, a, Var("_b"), tcUChar);
  Op(moSub, x, Const(10), Var("_b"), tcUChar);
  Op(moSub, x, a, a, tcUChar);
  Op(moSub, x, x, Var("_b"), tcUChar);
  EXPECT_EQ(Generate(), (Code{"DECF _x,1", "DECF _a,0", "MOVWF _x", "MOVF _b,0", "SUBWF _a,0", "MOVWF _x",
                              "MOVF _b,0", "SUBLW 10", "MOVWF _x", "MOVLW 0", "MOVWF _x", "MOVF _b,0", "SUBWF _x,1"}));
}

TEST_F(P16CodeGenTest, OneByteSubWidenedKeepsTheBorrowAndSigns) {
  // The high byte is cleared, then ext(a) is added and ext(b) is subtracted. Next comes the low
  // subtraction, whose borrow (C clear) decrements _d+1. In place, _d's sign is read before SUBWF
  // _d,1 overwrites the low byte.
  TIntermObj* d = Var("_d", tcInt, 2);
  Op(moSub, d, Var("_a", tcShort), Var("_b", tcShort), tcShort);
  Op(moSub, d, Var("_d", tcShort), Var("_b", tcShort), tcShort);  // in place: a's sign first
  const Code signs{"CLRF _d+1", "MOVLW 0", "BTFSC _a,7", "MOVLW 255", "ADDWF _d+1,1",
                   "MOVLW 0", "BTFSC _b,7", "MOVLW 255", "SUBWF _d+1,1"};
  Code expected = signs;
  expected.insert(expected.end(), {"MOVF _b,0", "SUBWF _a,0", "MOVWF _d", "BTFSS STATUS,C", "DECF _d+1,1"});
  expected.insert(expected.end(), {"CLRF _d+1", "MOVLW 0", "BTFSC _d,7", "MOVLW 255", "ADDWF _d+1,1",
                                   "MOVLW 0", "BTFSC _b,7", "MOVLW 255", "SUBWF _d+1,1"});
  expected.insert(expected.end(), {"MOVF _b,0", "SUBWF _d,1", "BTFSS STATUS,C", "DECF _d+1,1"});
  EXPECT_EQ(Generate(), expected);
}

TEST_F(P16CodeGenTest, TwoByteSub) {
  // The borrow is folded into W: BTFSS C/ADDLW 1 increments the subtrahend's high byte when the
  // low subtraction borrowed. For the one-byte signed minuend _c, _d+1 is cleared, that W is
  // subtracted from it, and then ext(c) is added.
  TIntermObj* d = Var("_d", tcInt, 2);
  TIntermObj* b = Var("_b", tcInt, 2);
  Op(moSub, d, Var("_a", tcInt, 2), b, tcInt);
  Op(moSub, d, d, b, tcInt);
  Op(moSub, d, Var("_c", tcShort), b, tcInt);  // one-byte signed minuend
  EXPECT_EQ(Generate(), (Code{"MOVF _b,0", "SUBWF _a,0", "MOVWF _d", "MOVF _b+1,0", "BTFSS STATUS,C", "ADDLW 1",
                              "SUBWF _a+1,0", "MOVWF _d+1",
                              "MOVF _b,0", "SUBWF _d,1", "MOVF _b+1,0", "BTFSS STATUS,C", "ADDLW 1", "SUBWF _d+1,1",
                              "MOVF _b,0", "SUBWF _c,0", "MOVWF _d", "MOVF _b+1,0", "BTFSS STATUS,C", "ADDLW 1",
                              "CLRF _d+1", "SUBWF _d+1,1", "MOVLW 0", "BTFSC _c,7", "MOVLW 255", "ADDWF _d+1,1"}));
}

TEST_F(P16CodeGenTest, FourByteSub) {
  // In place, l - m is computed as l + ~m + C for each upper byte. When ~m[k] is 255 and C is set,
  // W wraps to 0 with C set, and the skipped ADDWF leaves the carry to pass on. m - 1 first copies
  // m into l, then subtracts 1 with a borrow chain where W stays 1. For m = 0x100: byte 0 becomes
  // 255 and borrows, byte 1 becomes 0 with no borrow, and the result is 0xFF.
  TIntermObj* l = Var("_l", tcLong, 4);
  TIntermObj* m = Var("_m", tcLong, 4);
  Op(moSub, l, l, m, tcLong);
  Op(moSub, l, m, Const(1), tcLong);
  Code expected{"MOVF _m,0", "SUBWF _l,1"};
  for (int k = 1; k < 4; ++k) {
    const std::string n = "+" + std::to_string(k);
    expected.insert(expected.end(), {"COMF _m" + n + ",W", "BTFSC STATUS,C", "ADDLW 1", "BTFSS STATUS,C",
                                     "ADDWF _l" + n + ",1"});
  }
  for (int k = 0; k < 4; ++k) {
    const std::string n = k ? "+" + std::to_string(k) : "";
    expected.insert(expected.end(), {"MOVF _m" + n + ",0", "MOVWF _l" + n});
  }
  expected.insert(expected.end(), {"MOVLW 1", "SUBWF _l,1", "BTFSS STATUS,C", "SUBWF _l+1,1", "BTFSS STATUS,C",
                                   "SUBWF _l+2,1", "BTFSS STATUS,C", "SUBWF _l+3,1"});
  EXPECT_EQ(Generate(), expected);
}

TEST_F(P16CodeGenTest, NoTestAfterASubtractionOfTheSameByte) {
  // SUBWF _x,1 leaves Z describing x, so the jump uses it without another MOVF.
  TIntermObj* x = Var("_x");
  Op(moSub, x, x, Var("_y"), tcUChar);
  mir.IfGoto(x, "L_1");
  EXPECT_EQ(Generate(), (Code{"MOVF _y,0", "SUBWF _x,1", "BTFSS STATUS,Z", "GOTO L_1"}));
}

TEST_F(P16CodeGenTest, ConversionsGoThroughTheLibraryAtTheRoutinesWidth) {
  // Each case uses its own list and a reset generator, so the listing and `told` hold only that
  // pair of casts. The source is loaded into STACK_0 onward and the library routine is called. Its
  // result is then copied out of STACK_0 onward into the destination.
  TIntermObj* f = Var("_f", tcFloat, 4);
  struct Case {
    int32_t code;
    int32_t size;
    Code load;
    std::string to;
    std::string from;
  };
  const Case cases[] = {
      {tcUChar, 1, {"MOVF _v,0", "MOVWF STACK_0"}, "_byte2double", "_double2byte"},
      {tcUInt, 2, {"MOVF _v,0", "MOVWF STACK_0", "MOVF _v+1,0", "MOVWF STACK_0+1"}, "_word2double", "_double2word"},
      {tcShort, 1, {"MOVF _v,0", "MOVWF STACK_0", "MOVLW 0", "BTFSC STACK_0,7", "MOVLW 255", "MOVWF STACK_0+1"},
       "_int2double", "_double2int"},
      {tcLong, 4, {"MOVF _v,0", "MOVWF STACK_0", "MOVF _v+1,0", "MOVWF STACK_0+1", "MOVF _v+2,0", "MOVWF STACK_0+2",
                   "MOVF _v+3,0", "MOVWF STACK_0+3"}, "_longint2double", "_double2longint"},
  };
  const Code loadFloat{"MOVF _f,0", "MOVWF STACK_0", "MOVF _f+1,0", "MOVWF STACK_0+1", "MOVF _f+2,0",
                       "MOVWF STACK_0+2", "MOVF _f+3,0", "MOVWF STACK_0+3"};
  for (const Case& c : cases) {
    TMIRmachine list;
    TIntermObj* v = Var("_v", c.code, c.size);
    list.Cast(f, v);
    list.Cast(v, f);
    gen.Reset();
    std::vector<std::string> told;
    gen.OnReference = [&](TIntermObj*, const std::string& name) { told.push_back(name); };
    gen.Generate(list);
    Code code;
    // The text is rebuilt from the TVL records: the mnemonic comes from Ints[1], and the operands
    // from Strs[0] and, when present, Strs[1].
    for (const TTVLStructure& r : gen.Unit) {
      if (r.Kind() != rkInstruction) continue;
      std::string text(Pic16Instruction(r.Ints[1])->Mnemonic);
      text += " " + r.Strs[0];
      if (!r.Strs[1].empty()) text += "," + r.Strs[1];
      code.push_back(text);
    }
    // The routine's result in STACK_0.. is copied to a destination elsewhere.
    auto store = [](const std::string& d, int bytes) {
      Code lines;
      for (int k = 0; k < bytes; ++k) {
        const std::string at = k ? "+" + std::to_string(k) : "";
        lines.push_back("MOVF STACK_0" + at + ",0");
        lines.push_back("MOVWF " + d + at);
      }
      return lines;
    };
    Code expected = c.load;
    expected.push_back("CALL " + c.to);
    for (const std::string& line : store("_f", 4)) expected.push_back(line);
    expected.insert(expected.end(), loadFloat.begin(), loadFloat.end());
    expected.push_back("CALL " + c.from);
    for (const std::string& line : store("_v", c.size)) expected.push_back(line);
    EXPECT_EQ(code, expected) << c.code;
    // Both routine names are reported in call order: the conversion to float, then the conversion
    // back.
    EXPECT_EQ(told, (std::vector<std::string>{c.to, c.from}));
  }
}

TEST_F(P16CodeGenTest, ByteTextsOfAddressConstants) {
  // The constant 0x01000000 has a byte 3 of 1, and its TypeLink names the target; bytes 0 to 2 are
  // texts built from that target. A read-only array gets a "#" prefix. A function's byte 2 is "0",
  // or "FARG_" plus its name once it has parameters.
  TIntermObj* ram = Var("_buf", tcArray, 8);
  TIntermObj* rom = Var("_table", tcArray, 8);
  rom->Storage = skReadOnly;
  TIntermObj* f = Var("_f", tcFunction);
  f->Ident = "f";
  f->IsFunction = true;
  TIntermObj* g = Var("_g", tcFunction);
  g->Ident = "g";
  g->IsFunction = true;
  g->Params.push_back(Var("g_a"));
  auto addressOf = [&](TIntermObj* target) {
    TIntermObj* a = Const(0x01000000, tcPointer, 4);
    a->TypeLink = target;
    return a;
  };
  struct Case {
    TIntermObj* target;
    std::vector<std::string> bytes;
  };
  const Case cases[] = {
      {ram, {"_buf", "@_buf", "@@_buf", "1"}},
      {rom, {"#_table", "@#_table", "@@#_table", "1"}},
      {f, {"#_f", "@#_f", "0", "1"}},
      {g, {"#_g", "@#_g", "FARG_g", "1"}},
  };
  for (const Case& c : cases) {
    TIntermObj* a = addressOf(c.target);
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(gen.ByteText(*a, k), c.bytes[static_cast<size_t>(k)]) << c.target->AsmName << k;
  }
  // -2 as two bytes is 0xFFFE, so byte 1 reads "255". An operand name that already has an offset
  // adds to it: byte 2 of "_l+1" is "_l+3".
  EXPECT_EQ(gen.ByteText(*Const(-2, tcInt, 2), 1), "255");
  EXPECT_EQ(gen.ByteText(*Var("_l+1", tcLong, 4), 2), "_l+3");
}

TEST_F(P16CodeGenTest, ConstantMakerTakesTheSmallestFittingType) {
  // Each value gets the smallest type code that holds it: tcShort covers -128..127 and tcUChar
  // 128..255. -32769 already needs tcLong. 1<<33 fits no code, so it gets tcUnresolved while Value
  // still keeps it.
  const std::pair<int64_t, int32_t> cases[] = {
      {0, tcShort},          {127, tcShort},   {128, tcUChar},   {255, tcUChar},
      {256, tcInt},          {32767, tcInt},   {32768, tcUInt},  {65535, tcUInt},
      {65536, tcLong},       {2147483647, tcLong}, {2147483648LL, tcULong}, {4294967295LL, tcULong},
      {-1, tcShort},         {-128, tcShort},  {-129, tcInt},    {-32768, tcInt},
      {-32769, tcLong},      {int64_t{1} << 33, tcUnresolved},
  };
  for (const auto& [value, code] : cases) {
    const TIntermObj* c = gen.MakeConstant(value);
    EXPECT_EQ(c->TypeCode, code) << value;
    EXPECT_EQ(c->Value, value);
    EXPECT_TRUE(c->IsConstant());
  }
  EXPECT_EQ(gen.Zero->Value, 0);
  EXPECT_EQ(gen.One->Value, 1);
  EXPECT_EQ(gen.MinusOne->Value, -1);
  // Reset rebuilds exactly the three shared constants, and MinusOne's low byte is 255.
  gen.Reset();
  ASSERT_EQ(gen.Scratch.size(), 3u) << "Reset makes the three constants again";
  EXPECT_EQ(gen.MinusOne->ValueBytes[0], 255);
}

TEST(P16Operands, PowerOfTwoAndSpecialValues) {
  auto c = [](int64_t v) {
    TIntermObj o;
    o.Storage = skLiteral;
    o.SetValue(v);
    return o;
  };
  // PowerOfTwo gives the exponent for 1, 8 and 1<<31. It gives no result for 0, negatives,
  // non-powers, or 1<<32, which lies past 32 bits.
  EXPECT_EQ(PowerOfTwo(c(1)), 0);
  EXPECT_EQ(PowerOfTwo(c(8)), 3);
  EXPECT_EQ(PowerOfTwo(c(int64_t{1} << 31)), 31);
  EXPECT_FALSE(PowerOfTwo(c(0)));
  EXPECT_FALSE(PowerOfTwo(c(-8)));
  EXPECT_FALSE(PowerOfTwo(c(6)));
  EXPECT_FALSE(PowerOfTwo(c(int64_t{1} << 32)));
  // A float literal set to 1.0 through SetFloatValue counts as one and not as zero.
  TIntermObj f;
  f.Storage = skLiteral;
  f.TypeCode = tcFloat;
  f.SetFloatValue(1.0);
  EXPECT_TRUE(IsOneConstant(f));
  EXPECT_FALSE(IsZeroConstant(f));
  // Value is 0 here, but the object is not a literal, so IsZeroConstant must reject it.
  TIntermObj variable;
  variable.Value = 0;
  EXPECT_FALSE(IsZeroConstant(variable)) << "a variable is never a known zero";
}

}  // namespace
}  // namespace dedavi
