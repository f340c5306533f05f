// Addresses, reads through RAM and program-memory pointers, and bit-field members.

#include "P16TestSupport.h"

namespace dedavi::test {
namespace {

using P16Pointer = P16Fixture;

// The RAM variable's address is one literal, MOVLW _x, while the read-only table's address fills
// both bytes of the two-byte pointer, with "#_t" in _q and "@#_t" in _q+1.
TEST_F(P16Pointer, AddressOfRamAndProgramMemoryObjects) {
  TIntermObj* table = Var("_t", tcArray, 3);
  table->Storage = skReadOnly;
  TIntermObj* p = Var("_p", tcPointer, 1);
  mir.AddressOf(p, Var("_x"));
  mir.AddressOf(Var("_q", tcPointer, 2), table);
  // Through gives an object whose Indirect is p, so its address is p's own value, and the expected
  // code is a plain byte copy from _p to _r.
  mir.AddressOf(Var("_r", tcPointer, 1), Through(p));  // &*p is p
  EXPECT_EQ(Generate(), (Code{"MOVLW _x", "MOVWF _p", "MOVLW #_t", "MOVWF _q", "MOVLW @#_t", "MOVWF _q+1",
                              "MOVF _p,0", "MOVWF _r"}));
  // The table must be linked; being told more than once does no harm.
  ASSERT_FALSE(told.empty());
  // Every name reported through OnReference must be the table's, so neither _x nor any pointer is
  // reported.
  for (const std::string& name : told) EXPECT_EQ(name, "table___t");
}

// The pointer's value is loaded into FSR once, and each byte is read from INDF with INCF FSR
// between bytes, so the two-byte _d needs one increment. When Src1 is FSR itself, the read starts
// at INDF with no load.
TEST_F(P16Pointer, ReadThroughARamPointerWalksFsr) {
  TIntermObj* p = Var("_p", tcPointer, 1);
  mir.Deref(Var("_d", tcInt, 2), Var("*_p", tcInt, 2))->Src1 = p;
  TIntermObj* fsr = Var("FSR", tcPointer, 1);  // the optimizer's pointer temporary
  mir.Deref(Var("_e"), Var("*FSR"))->Src1 = fsr;
  EXPECT_EQ(Generate(), (Code{"MOVF _p,0", "MOVWF FSR", "MOVF INDF,0", "MOVWF _d", "INCF FSR,1", "MOVF INDF,0",
                              "MOVWF _d+1",
                              "MOVF INDF,0", "MOVWF _e"}));
  // After generation, the first instruction's Pointer refers back to p through Indirect: the
  // generator ties the dereferenced object to the pointer given in Src1.
  EXPECT_EQ(mir[0]->Pointer->Indirect, p);
}

// Each byte is fetched by its own CALL _____DoICP from the address in
// ___DoICPLoAddr/___DoICPHiAddr, and the byte comes back in W. PCLATH is saved before the first
// call and restored after each one.
TEST_F(P16Pointer, ReadThroughAProgramMemoryPointerCallsTheLibraryPerByte) {
  TIntermObj* p = Var("_p", tcPointer, 2);
  mir.Deref(Var("_d", tcLong, 4), Var("*_p", tcLong, 4))->Src1 = p;
  Code expected{"MOVF PCLATH,0", "MOVWF ___DoICPSavePCLATH", "MOVF _p,0", "MOVWF ___DoICPLoAddr", "MOVF _p+1,0",
                "MOVWF ___DoICPHiAddr", "CALL _____DoICP", "MOVWF _d", "MOVF ___DoICPSavePCLATH,0",
                "MOVWF PCLATH"};
  // Bytes 1 to 3 each step the 16-bit address first. The high byte is incremented only when the
  // low byte wraps to zero, for example 0xFF to 0x00 sets Z. With the first byte, that makes four
  // calls for the long.
  for (int k = 1; k < 4; ++k) {
    expected.insert(expected.end(), {"INCF ___DoICPLoAddr,1", "BTFSC STATUS,Z", "INCF ___DoICPHiAddr,1",
                                     "CALL _____DoICP", "MOVWF _d+" + std::to_string(k),
                                     "MOVF ___DoICPSavePCLATH,0", "MOVWF PCLATH"});
  }
  EXPECT_EQ(Generate(), expected);
}

TEST_F(P16Pointer, BitFieldMembers) {
  auto member = [&](const std::string& name, int64_t value) {
    TIntermObj* m = Var(name);
    m->BaseType = btBitField;
    m->Value = value;  // position * 100 + width
    return m;
  };
  TIntermObj* low = member("_flags", 301);
  TIntermObj* high = member("_flags+1", 1001);  // bit 10 lives in bit 2 of the second byte
  // A variable bit is merged as ((flags ^ W) & 8) ^ flags, where W is 0 or the mask 8 for bit 3,
  // chosen by bit 0 of _s. Only bit 3 of _flags changes. Storing the constant 1 is a single BSF.
  mir.SetBit(low, Var("_s"));
  mir.SetBit(high, Const(1));
  // LogicalNot writes 1 when the bit is clear and 0 when it is set. IfNotGoto jumps when the bit
  // is clear (BTFSS), and IfGoto jumps when it is set (BTFSC).
  mir.LogicalNot(Var("_d"), low);
  mir.IfNotGoto(high, "L_1");
  mir.IfGoto(low, "L_2");
  EXPECT_EQ(Generate(), (Code{"MOVLW 0", "BTFSC _s,0", "MOVLW 8", "XORWF _flags,0", "ANDLW 8", "XORWF _flags,1",
                              "BSF _flags+1,2",
                              "MOVLW 1", "BTFSC _flags,3", "MOVLW 0", "MOVWF _d",
                              "BTFSS _flags+1,2", "GOTO L_1", "BTFSC _flags,3", "GOTO L_2"}));
}

// The pointer goes to FSR first, and then the same XOR/AND/XOR merge works on INDF. Value 701 is
// bit 7, so the mask is 128.
TEST_F(P16Pointer, StoringABitThroughAPointerLoadsFsr) {
  TIntermObj* member = Through(Var("_p", tcPointer, 1));
  member->BaseType = btBitField;
  member->Value = 701;
  mir.SetBit(member, Var("_s"));
  EXPECT_EQ(Generate(), (Code{"MOVF _p,0", "MOVWF FSR", "MOVLW 0", "BTFSC _s,0", "MOVLW 128", "XORWF INDF,0",
                              "ANDLW 128", "XORWF INDF,1"}));
}

// The one-byte p gets a single ADDWF. For the two-byte q, 3 is added to the low byte, and the high
// byte is incremented only on carry.
TEST_F(P16Pointer, PointerArithmeticAtThePointersWidth) {
  TIntermObj* p = Var("_p", tcPointer, 1);
  TIntermObj* q = Var("_q", tcPointer, 2);
  Op(moAdd, p, p, Var("_i"), tcPointer);
  Op(moAdd, q, q, Const(3), tcPointer);
  EXPECT_EQ(Generate(), (Code{"MOVF _i,0", "ADDWF _p,1", "MOVLW 3", "ADDWF _q,1", "BTFSC STATUS,C", "INCF _q+1,1"}));
}

}  // namespace
}  // namespace dedavi::test
