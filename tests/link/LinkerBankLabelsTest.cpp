// Bank reconciliation at labels: a label reached by a jump in another bank than the code after
// it expects starts with an absolute bank select; agreeing jumps add nothing.
#include <gtest/gtest.h>

#include "compiler/Pic18InstructionSet.h"
#include "LinkerPassFixture.h"

namespace dedavi {
namespace {

using Lines = std::vector<std::string>;

class LinkerBankLabelsTest : public LinkerPassTest {
 protected:
  void SetUp() override {
    LinkerPassTest::SetUp();
    Ram("a0", 0x20);
    Ram("a1", 0xA0);
    Ram("b1", 0xA1);
    Ram("a2", 0x120);
    Ram("a3", 0x1A0);
    AddFunction("main");
    AddFunction("unknown");
  }

  // main's lines after the label L1.
  Lines AfterLabel() {
    Lines all = DumpFunction("main"), out;
    bool after = false;
    for (const std::string& line : all) {
      if (after) out.push_back(line);
      if (line == "L1:") after = true;
    }
    return out;
  }
};

TEST_F(LinkerBankLabelsTest, JumpsFromAnotherBankGetTheLabelsBankForced) {
  struct Case {
    std::string JumpFrom;    // accessed right before the jump
    std::string AfterLabel;  // accessed right after the label, which falls in from bank 1
    Lines Expected;
  };
  const Lines keep1 = {"MOVWF b1", "RETURN"};
  const Lines force1 = {"BCF STATUS,RP1", "BSF STATUS,RP0", "MOVWF b1", "RETURN"};
  const Lines switch2 = {"BSF STATUS,RP1", "BCF STATUS,RP0", "MOVWF a2", "RETURN"};
  const Lines force2 = {"BSF STATUS,RP1", "BCF STATUS,RP0", "BSF STATUS,RP1", "BCF STATUS,RP0", "MOVWF a2", "RETURN"};
  const std::vector<Case> cases = {
      // The code after the label relies on the bank it falls in with.
      {"a1", "b1", keep1},
      {"a0", "b1", force1},
      {"a3", "b1", force1},
      // The code after the label switches itself: right from the entry bank and from the target
      // bank, so only jumps from elsewhere need the target forced first.
      {"a1", "a2", switch2},
      {"a2", "a2", switch2},
      {"a0", "a2", force2},
      {"a3", "a2", force2},
  };
  for (const Case& c : cases) {
    Linker.Output.Clear();
    Code({"fn main", "MOVWF " + c.JumpFrom, "GOTO L1", "MOVWF a1", "L1:", "MOVWF " + c.AfterLabel, "RETURN", "end"});
    Linker.SelectBanks();
    EXPECT_EQ(AfterLabel(), c.Expected) << "jump from " << c.JumpFrom << ", then " << c.AfterLabel;
  }
  EXPECT_TRUE(Messages.empty());
}

TEST_F(LinkerBankLabelsTest, AJumpInAnUnknownBankForcesTheEntryBank) {
  Code({"fn unknown", "MOVWF a1", "L0:", "RETURN", "end",
        "fn main", "MOVWF a1", "CALL _unknown", "GOTO L1", "MOVWF a1", "L1:", "MOVWF b1", "RETURN", "end"});
  Linker.SelectBanks();
  EXPECT_EQ(AfterLabel(), (Lines{"BCF STATUS,RP1", "BSF STATUS,RP0", "MOVWF b1", "RETURN"}));
  // Labels only fallen into stay as they are.
  EXPECT_EQ(DumpFunction("unknown"), (Lines{"BCF STATUS,RP1", "BSF STATUS,RP0", "MOVWF a1", "L0:", "RETURN"}));
}

TEST_F(LinkerBankLabelsTest, Pic18LabelsGetAMovlbUnlessOneIsThere) {
  UseDevice("P18F452", "#pragma setbank(BANK0, 0x000, 0x0FF)\n");
  Code({"fn main", "L1:", "NOP", "L2:", "NOP", "L3:", "L4:", "NOP", "end"});
  // The second label's first instruction already selects bank 5.
  Linker.Output[5].Ints[1] = kPic18MOVLB;
  Linker.Output[5].Strs[0] = "5";
  auto label = [](const std::string& name, int32_t entry) {
    TLabelCalled l;
    l.Name = name;
    l.EntryBank = entry;
    return l;
  };
  // L3 and L4 share their first instruction: one MOVLB serves both.
  Linker.BankLabels = {label("l1", 3), label("l2", 5), label("l3", 2), label("l4", 2)};
  Linker.BankJumps = {{7, "l1"}, {kBankJumpUndetermined, "l2"}, {0, "l3"}, {0, "l4"}};
  Linker.ReconcileLabelBanks();
  Lines records;
  for (const TTVLStructure& r : Linker.Output)
    if (r.Kind() == rkInstruction) records.push_back(std::to_string(r.Ints[1]) + " " + r.Strs[0]);
  EXPECT_EQ(records, (Lines{"63 3", "50 ", "63 5", "63 2", "50 "}));  // NOP is 50 on PIC18
}

}  // namespace
}  // namespace dedavi
