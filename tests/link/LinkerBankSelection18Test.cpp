// PIC18 bank selection: the access operand of every file-register instruction, MOVLB where the
// BSR must change, what calls, labels and skips do to that, and what the user's assembly keeps.
#include <gtest/gtest.h>

#include "LinkerPassFixture.h"
#include "Pic18TestMap.h"

namespace dedavi {
namespace {

using Lines = std::vector<std::string>;

class LinkerBank18Test : public LinkerPassTest {
 protected:
  void SetUp() override {
    LinkerPassTest::SetUp();
    UseDevice("P18F452", P18F452TestMap());
    Ram("x", 0x020);      // access bank, low half
    Ram("PORTB", 0xF81);  // access bank, special registers
    Ram("STATUS", 0xFD8);
    Ram("y", 0x1A5);      // bank 1
    Ram("y2", 0x1B0);
    Ram("z", 0x2A0);      // bank 2
    Ram("hi", 0x090);     // bank 0 above the access half
  }
};

TEST_F(LinkerBank18Test, AccessBankHitsNeedNoMovlbAndOneMovlbServesABank) {
  AddFunction("main");
  Code({"fn main", "MOVWF x", "MOVF PORTB,0", "CLRF y", "ADDWF y2,1", "BSF y,3", "MOVWF z", "MOVWF x",
        "MOVWF hi", "RETURN", "end"});
  Linker.SelectBanks();
  EXPECT_EQ(DumpFunction("main"), (Lines{"MOVWF x,0", "MOVF PORTB,0,0", "MOVLB 1", "CLRF y,1", "ADDWF y2,1,1",
                                         "BSF y,3,1", "MOVLB 2", "MOVWF z,1", "MOVWF x,0", "MOVLB 0", "MOVWF hi,1",
                                         "RETURN"}));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(LinkerBank18Test, AJumpFromAnotherBankMakesTheLabelSelectItsBank) {
  AddFunction("main");
  Code({"fn main", "MOVWF y", "L1:", "MOVWF y", "MOVWF z", "GOTO L1", "RETURN", "end"});
  Linker.SelectBanks();
  // Falling into L1 the BSR holds 1; the jump back comes with 2, so L1 selects 1 itself.
  EXPECT_EQ(DumpFunction("main"), (Lines{"MOVLB 1", "MOVWF y,1", "L1:", "MOVLB 1", "MOVWF y,1", "MOVLB 2",
                                         "MOVWF z,1", "GOTO L1", "RETURN"}));
}

TEST_F(LinkerBank18Test, CallsTellTheBankTheirCalleeReturnsIn) {
  AddFunction("main");
  AddFunction("f");
  AddFunction("g");
  Code({"fn f", "MOVWF z", "RETURN", "end"});            // returns in bank 2
  Code({"fn g", "MOVWF y", "L2:", "RETURN", "end"});     // a label before RETURN: unknown
  Code({"fn main", "MOVWF z", "CALL _f", "MOVWF z", "CALL _g", "MOVWF z", "RETURN", "end"});
  Linker.SelectBanks();
  EXPECT_EQ(Linker.FindFunction("f")->ExitBank, 2);
  EXPECT_EQ(Linker.FindFunction("g")->ExitBank, kBankUndetermined);
  EXPECT_EQ(DumpFunction("main"),
            (Lines{"MOVLB 2", "MOVWF z,1", "CALL _f", "MOVWF z,1", "CALL _g", "MOVLB 2", "MOVWF z,1", "RETURN"}));
}

TEST_F(LinkerBank18Test, TheSwitchGoesAheadOfASkipThatGuardsTheAccess) {
  AddFunction("main");
  Code({"fn main", "BTFSC STATUS,2", "MOVWF y", "RETURN", "end"});
  Linker.SelectBanks();
  EXPECT_EQ(DumpFunction("main"), (Lines{"MOVLB 1", "BTFSC STATUS,2,0", "MOVWF y,1", "RETURN"}));
  EXPECT_TRUE(Messages.empty());

  // A skip of a banked register and an access to another bank under it cannot both be served.
  Linker.Output.Clear();
  Code({"fn main", "BTFSC y,2", "MOVWF z", "RETURN", "end"});
  Linker.SelectBanks();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "bank switch needed after a skip of another bank: z");
}

TEST_F(LinkerBank18Test, ScratchRegistersGetAnAddressInTheAccessBank) {
  AddFunction("main");
  Code({"fn main", "MOVWF STACK_3", "MOVF STACK_3+1,0", "RETURN", "end"});
  Linker.SelectBanks();
  ASSERT_TRUE(Linker.AddressTable.count("STACK_3"));
  EXPECT_TRUE(Mcu.InStackRange(Linker.AddressTable["STACK_3"]));
  EXPECT_EQ(DumpFunction("main"), (Lines{"MOVWF STACK_3,0", "MOVF STACK_3+1,0,0", "RETURN"}));
}

TEST_F(LinkerBank18Test, UserAssemblyKeepsItsAccessOperandAndGetsNoMovlb) {
  AddFunction("main");
  Code({"fn main", "MOVWF y,0", "MOVWF z", "CLRF y", "MOVF 0xF81,0", "RETURN", "end"});
  for (size_t i = 2; i <= 5; ++i) Linker.Output[i].Ints[0] = rkAsmInstruction;
  Linker.SelectBanks();
  EXPECT_EQ(DumpFunction("main"), (Lines{"MOVWF y,0", "MOVWF z,1", "CLRF y,1", "MOVF 0xF81,0,0", "RETURN"}));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(LinkerBank18Test, MathRoutinesStartInBankZeroAndUnknownNamesAreReported) {
  AddFunction("main");
  AddFunction("mul", "math.c");
  Code({"fn mul", "MOVWF hi", "RETURN", "end"});
  Code({"fn main", "MOVWF nosuch", "RETURN", "end"});
  Linker.SelectBanks();
  EXPECT_EQ(DumpFunction("mul"), (Lines{"MOVLB 0", "MOVWF hi,1", "RETURN"}));
  EXPECT_EQ(Linker.FindFunction("mul")->ExitBank, 0);
  EXPECT_EQ(Messages, (Lines{"nosuch: argument not found ", "Bank not found:  nosuch"}));
}

}  // namespace
}  // namespace dedavi
