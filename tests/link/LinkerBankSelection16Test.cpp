// PIC16 bank selection: which accesses get BCF/BSF on STATUS, what calls and function entries
// tell the pass, and the call-signature check it makes on the way.
#include <gtest/gtest.h>

#include "link/LinkerSelectSequences.h"
#include "LinkerPassFixture.h"

namespace dedavi {
namespace {

using Lines = std::vector<std::string>;

TEST(LinkerSelectSequences, BankAndPageSwitchTables) {
  auto text = [](const std::vector<TBitInstruction>& bits) {
    std::string out;
    for (const TBitInstruction& b : bits) out += (out.empty() ? "" : "; ") + std::string(b.Set ? "BSF " : "BCF ") + b.Bit;
    return out;
  };
  // Rows: from 0, 1, 2, 3 and undetermined (100); columns: to 0..3.
  const std::string banks[5][4] = {
      {"", "BSF RP0", "BSF RP1", "BSF RP1; BSF RP0"},
      {"BCF RP0", "", "BSF RP1; BCF RP0", "BSF RP1"},
      {"BCF RP1", "BCF RP1; BSF RP0", "", "BSF RP0"},
      {"BCF RP1; BCF RP0", "BCF RP1", "BCF RP0", ""},
      {"BCF RP1; BCF RP0", "BCF RP1; BSF RP0", "BSF RP1; BCF RP0", "BSF RP1; BSF RP0"},
  };
  const std::string pages[4][4] = {
      {"", "BSF 3", "BSF 4", "BSF 3; BSF 4"},
      {"BCF 3", "", "BCF 3; BSF 4", "BSF 4"},
      {"BCF 3; BCF 4", "BSF 3; BCF 4", "", "BSF 3"},
      {"BCF 3; BCF 4", "BCF 4", "BCF 3", ""},
  };
  for (int to = 0; to < 4; ++to) {
    for (int from = 0; from < 5; ++from)
      EXPECT_EQ(text(Pic16BankSwitch(from == 4 ? 100 : from, to)), banks[from][to]) << from << "->" << to;
    for (int from = 0; from < 4; ++from) EXPECT_EQ(text(Pic16PageSwitch(from, to)), pages[from][to]) << from << "->" << to;
    EXPECT_EQ(text(Pic16BankSelect(to)), banks[4][to]);
  }
  // Every bank sequence leaves the target bank when run from the target bank itself, which
  // reconciliation at labels counts on.
  for (int from = 0; from < 4; ++from)
    for (int to = 0; to < 4; ++to) {
      int bank = to;
      for (const TBitInstruction& b : Pic16BankSwitch(from, to)) {
        const int mask = b.Bit == "RP0" ? 1 : 2;
        bank = b.Set ? bank | mask : bank & ~mask;
      }
      EXPECT_EQ(bank, to);
    }
  EXPECT_TRUE(Pic16BankSwitch(0, 7).empty());
  EXPECT_TRUE(Pic16PageSwitch(-1, 2).empty());
}

class LinkerBank16Test : public LinkerPassTest {
 protected:
  void SetUp() override {
    LinkerPassTest::SetUp();
    Ram("a0", 0x20);
    Ram("b0", 0x21);
    Ram("a1", 0xA0);
    Ram("b1", 0xA1);
    Ram("a2", 0x120);
    Ram("a3", 0x1A0);
    Ram("PORTB", 0x06);
    Ram("STACK_0", 0x70);
    Ram("FARG_f", 0xB0);
  }
};

TEST_F(LinkerBank16Test, SwitchesOnlyWhereTheBankChanges) {
  AddFunction("main");
  Code({"fn main", "MOVF a0,0", "MOVWF a1", "MOVWF b1", "MOVF a1,0", "MOVWF a3", "MOVWF b0", "RETURN", "end"});
  Linker.SelectBanks();
  // The first access after the entry selects absolutely: nothing is known there.
  EXPECT_EQ(DumpFunction("main"), (Lines{"BCF STATUS,RP1", "BCF STATUS,RP0", "MOVF a0,0", "BSF STATUS,RP0", "MOVWF a1",
                                         "MOVWF b1", "MOVF a1,0", "BSF STATUS,RP1", "MOVWF a3", "BCF STATUS,RP1",
                                         "BCF STATUS,RP0", "MOVWF b0", "RETURN"}));
  EXPECT_TRUE(Messages.empty());
}

// A skip that tests a core register guards the instruction after it: the switch that
// instruction needs goes in front of the skip, never between them.
TEST_F(LinkerBank16Test, SwitchGoesAheadOfTheSkipGuardingTheAccess) {
  AddFunction("main");
  Code({"fn main", "MOVF a0,0", "BTFSS STATUS,C", "ADDWF a1,1", "MOVF a0,0", "BTFSC STATUS,Z", "INCF a2,1",
        "RETURN", "end"});
  Linker.SelectBanks();
  EXPECT_EQ(DumpFunction("main"), (Lines{"BCF STATUS,RP1", "BCF STATUS,RP0", "MOVF a0,0", "BSF STATUS,RP0",
                                         "BTFSS STATUS,C", "ADDWF a1,1", "BCF STATUS,RP0", "MOVF a0,0",
                                         "BSF STATUS,RP1", "BTFSC STATUS,Z", "INCF a2,1", "RETURN"}));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(LinkerBank16Test, CoreRegistersImmediatesScratchAndMirrorsNeedNoSwitch) {
  AddFunction("main");
  // In bank 1 after a1: the core registers, literals and the mirrored scratch area are
  // reachable; then in bank 2 PORTB is mirrored; then in bank 0 the scratch area is too.
  Code({"fn main", "MOVWF a1", "MOVWF STATUS", "MOVWF fsr", "MOVF PCL,0", "MOVWF Pclath", "BSF INTCON,7",
        "MOVF INDF,0", "MOVWF STACK_0", "MOVWF STACK_0+1", "ADDLW 3", "MOVLW #tab", "MOVWF #x", "CLRW",
        "MOVWF a2", "MOVWF PORTB", "MOVWF a0", "MOVWF STACK_0", "RETURN", "end"});
  Linker.SelectBanks();
  EXPECT_EQ(DumpFunction("main"),
            (Lines{"BCF STATUS,RP1", "BSF STATUS,RP0", "MOVWF a1", "MOVWF STATUS", "MOVWF fsr", "MOVF PCL,0",
                   "MOVWF Pclath", "BSF INTCON,7", "MOVF INDF,0", "MOVWF STACK_0", "MOVWF STACK_0+1", "ADDLW 3",
                   "MOVLW #tab", "MOVWF #x", "CLRW", "BSF STATUS,RP1", "BCF STATUS,RP0", "MOVWF a2", "MOVWF PORTB",
                   "BCF STATUS,RP1", "MOVWF a0", "MOVWF STACK_0", "RETURN"}));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(LinkerBank16Test, CallsTellTheBankTheCalleeReturnsIn) {
  AddFunction("main");
  AddFunction("inbank1");
  AddFunction("unknown");
  AddFunction("table");
  // Callees come first in the output, as the linker copies them.
  Code({"fn inbank1", "MOVWF a1", "RETURN", "end",
        "fn unknown", "MOVWF a1", "L1:", "RETURN", "end",
        "fn table", "ADDWF PCL,1", "RETLW 1", "RETLW 2", "end",
        "fn main", "MOVWF a0", "CALL _inbank1", "MOVWF b1", "MOVWF a0", "CALL _table", "MOVWF b0",
        "CALL _unknown", "MOVWF b0", "RETURN", "end"});
  Linker.SelectBanks();
  EXPECT_EQ(Linker.FindFunction("inbank1")->ExitBank, 1);
  EXPECT_EQ(Linker.FindFunction("unknown")->ExitBank, kBankUndetermined);  // a label came between
  EXPECT_EQ(Linker.FindFunction("table")->ExitBank, kBankNotSeen);         // no RETURN: the bank is kept
  EXPECT_EQ(Linker.FindFunction("main")->ExitBank, 0);
  EXPECT_EQ(DumpFunction("main"),
            (Lines{"BCF STATUS,RP1", "BCF STATUS,RP0", "MOVWF a0", "CALL _inbank1", "MOVWF b1", "BCF STATUS,RP0",
                   "MOVWF a0", "CALL _table", "MOVWF b0", "CALL _unknown", "BCF STATUS,RP1", "BCF STATUS,RP0",
                   "MOVWF b0", "RETURN"}));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(LinkerBank16Test, AFunctionLeftAfterAnUndeterminedCallReturnsUndetermined) {
  AddFunction("main");
  AddFunction("unknown");
  AddFunction("outer");
  Code({"fn unknown", "MOVWF a1", "L1:", "RETURN", "end",
        "fn outer", "MOVWF a2", "CALL _unknown", "RETURN", "end",
        "fn main", "CALL _outer", "MOVWF a2", "RETURN", "end"});
  Linker.SelectBanks();
  EXPECT_EQ(Linker.FindFunction("outer")->ExitBank, kBankUndetermined);
  EXPECT_EQ(DumpFunction("main"), (Lines{"CALL _outer", "BSF STATUS,RP1", "BCF STATUS,RP0", "MOVWF a2", "RETURN"}));
}

TEST_F(LinkerBank16Test, MathRoutinesStartInBankZeroAndReturnThere) {
  AddFunction("main");
  AddFunction("fmul", "lib/math.c");
  AddFunction("interrupt");
  Code({"fn interrupt", "MOVWF a0", "RETURN", "end",
        "fn fmul", "MOVWF a0", "MOVWF a1", "RETURN", "end",
        "fn main", "MOVWF a1", "CALL _fmul", "MOVWF b0", "RETURN", "end"});
  Linker.SelectBanks();
  EXPECT_EQ(DumpFunction("interrupt"), (Lines{"MOVWF a0", "RETURN"}));  // its prologue leaves bank 0
  EXPECT_EQ(DumpFunction("fmul"), (Lines{"BCF STATUS,RP1", "BCF STATUS,RP0", "MOVWF a0", "BSF STATUS,RP0",
                                         "MOVWF a1", "RETURN"}));
  EXPECT_EQ(Linker.FindFunction("fmul")->ExitBank, 0);
  EXPECT_EQ(DumpFunction("main"), (Lines{"BCF STATUS,RP1", "BSF STATUS,RP0", "MOVWF a1", "CALL _fmul", "MOVWF b0",
                                         "RETURN"}));
}

TEST_F(LinkerBank16Test, UnknownOperandsAndCallTargetsAreReported) {
  AddFunction("main");
  AddFunction("f")->Signature = "024021";
  Code({"fn f", "RETURN", "end",
        "fn main", "MOVWF a0", "MOVWF nowhere", "CALL _f 024021", "CALL _F 024022", "CALL _f", "CALL _ghost", "RETURN", "end"});
  Linker.SelectBanks();
  EXPECT_EQ(Messages, (Lines{"nowhere: not found ", "Bank not found:  nowhere",
                             "Routine f signature do not match routine call signature", "Routine not found _ghost"}));
}

}  // namespace
}  // namespace dedavi
