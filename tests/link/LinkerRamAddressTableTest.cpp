// The address table: operand names with offsets, automatic locals laid out in their block,
// the per-thread marks, the variables interrupt context saving needs, and scratch registers
// the bank passes meet.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "LinkerRamFixture.h"

namespace dedavi {
namespace {

// Operands of the form name+offset resolve through the address table. count takes 0x20..0x21, so
// main's frame starts at 0x22 and buf, its only local, lies there too. FLOC_main+3 gives 0x25, and
// the lookup of floc_MAIN ignores case. A name the table has no address for gives -1, with or
// without an offset.
TEST(LinkerAddressTable, AddressOfNamesWithOffsets) {
  TRamLinkerState s("P16F877A");
  s.Global("count", 2);
  // INTCON is appended to Globals by hand under its plain name, with the fixed address 0x0B.
  // INTCON+2 still adds the offset (0x0D) although the object is one byte: the offset is not
  // checked against the size.
  TIntermObj* intcon = s.Variable("INTCON", "INTCON", 1, 0x0B);  // known to Globals only
  s.Linker.Globals.Append("INTCON", intcon);
  // appended with no address, and the case below expects -1 for it after allocation.
  s.Linker.Globals.Append("unplaced", s.Variable("unplaced", "_unplaced", 1));
  auto* main = s.Function(s.Linker.MainTree, "main", 0);
  s.Local(main, "buf", 4);
  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0);

  const struct {
    const char* operand;
    int32_t address;
  } cases[] = {
      {"_count", 0x20},        {"_count+1", 0x21},   {"FLOC_main", 0x22},  {"FLOC_main+3", 0x25},
      {"floc_MAIN+2", 0x24},   {"main_buf+1", 0x23}, {"STACK_2+1", 0x73},  {"INTCON", 0x0B},
      {"INTCON+2", 0x0D},      {"unknown", -1},      {"unknown+4", -1},    {"unplaced", -1},
      {"_count+x", 0x20},  // an offset that is no number reads as 0
  };
  // The operand is streamed into each failure so the failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(s.Address(c.operand), c.address) << c.operand;
}

TEST(LinkerAddressTable, AutomaticLocalsFollowDeclarationOrderInTheirBlock) {
  TRamLinkerState s("P16F877A");
  auto* main = s.Function(s.Linker.MainTree, "main", 0);
  s.Local(main, "a", 1);
  TIntermObj* marker = s.Local(main, "marker", 2);
  // Worked through: a takes 0x21 and moves the running address to 0x22. marker gets 0x22 without
  // advancing, b then also gets 0x22 and moves it to 0x24, and c lands at 0x24.
  marker->TypeCode = -1;  // takes the running address but does not move it on
  s.Local(main, "b", 2);
  s.StaticLocal(main, "s", 1);
  TIntermObj* table = s.Local(main, "tbl", 3);
  table->Storage = skReadOnly;  // lives in program memory
  s.Local(main, "c", 1);

  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0);
  // The static local is placed before the frame, which pushes FLOC_main up to 0x21. The
  // program-memory table gets no RAM address at all (-1).
  EXPECT_EQ(s.Address("main_s"), 0x20);  // statics come first, outside the frame
  EXPECT_EQ(s.Address("FLOC_main"), 0x21);
  EXPECT_EQ(s.Address("main_a"), 0x21);
  EXPECT_EQ(s.Address("main_marker"), 0x22);
  EXPECT_EQ(s.Address("main_b"), 0x22);
  EXPECT_EQ(s.Address("main_c"), 0x24);
  EXPECT_EQ(s.Address("main_tbl"), -1);
}

// Each tree's scratch mask is the OR of its functions' masks: main 0x01 | f 0x108 = 0x109,
// interrupt 0x10 | isrhelper 0x01 = 0x11. A tree's table-pointer flag is set when any one of its
// functions uses it. Progress reports the globals pass first, then one "function:" text per
// function.
TEST(LinkerAddressTable, ThreadMarksGatherTheMasksOfEachTree) {
  TRamLinkerState s("P18F452", kSmallPic18Map);
  s.Function(s.Linker.IntTree, "interrupt", 0, 0x10);
  s.Function(s.Linker.IntTree, "isrhelper", 1, 0x01)->UsesTblptr = true;
  s.Function(s.Linker.LowTree, "interrupt_low", 0, 0x100);
  s.Function(s.Linker.MainTree, "main", 0, 0x01);
  s.Function(s.Linker.MainTree, "f", 1, 0x108);
  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0);
  EXPECT_EQ(s.Linker.MainScratch, 0x109u);
  EXPECT_EQ(s.Linker.IntScratch, 0x11u);
  EXPECT_EQ(s.Linker.LowScratch, 0x100u);
  EXPECT_FALSE(s.Linker.MainUsesTblptr);
  EXPECT_TRUE(s.Linker.IntUsesTblptr);
  EXPECT_FALSE(s.Linker.LowUsesTblptr);
  EXPECT_EQ(s.ProgressTexts.front(), "Make address table globals");
  EXPECT_NE(std::find(s.ProgressTexts.begin(), s.ProgressTexts.end(), "Make address table - function:isrhelper"),
            s.ProgressTexts.end());
}

// The save variables present in the address table.
std::vector<std::string> SaveVariables(TRamLinkerState& s) {
  // Keeps only the names present in AddressTable, in prefix order and then by number (0..31 are
  // checked), which is the order the expected lists below are written in.
  std::vector<std::string> names;
  for (const char* prefix : {"TBLPTRSAVED_", "LOW_TBLPTRSAVED_", "STSAVED_", "LOW_STSAVED_"})
    for (int n = 0; n < 32; ++n) {
      const std::string name = prefix + std::to_string(n);
      if (s.Linker.AddressTable.count(name)) names.push_back(name);
    }
  return names;
}

// Worked cases: main 0x0B & interrupt 0x19 = 0x09, so bits 0 and 3 give STSAVED_0 and STSAVED_3.
// High 0x03 & low 0x02 = 0x02 gives STSAVED_1, and low 0x0C & main 0x06 = 0x04 gives
// LOW_STSAVED_2. A table pointer shared by two threads gives three bytes, numbered 0..2. It
// carries the LOW_ prefix only when main and the low-priority interrupt share it, and nothing
// comes of main alone.
TEST(LinkerAddressTable, ContextSaveVariablesForWhatAnInterruptShares) {
  using Names = std::vector<std::string>;
  const struct Case {
    const char* what;
    uint32_t main, high, low;
    bool mainTbl, highTbl, lowTbl;
    Names expected;
  } cases[] = {
      {"interrupt shares STACK_0 and STACK_3 with main", 0x0B, 0x19, 0, false, false, false,
       {"STSAVED_0", "STSAVED_3"}},
      {"no interrupts", 0xFF, 0, 0, true, false, false, {}},
      {"interrupt shares with the low-priority one", 0x00, 0x03, 0x02, false, false, false, {"STSAVED_1"}},
      {"low-priority interrupt shares with main", 0x06, 0x00, 0x0C, false, false, false, {"LOW_STSAVED_2"}},
      {"table pointer in main and interrupt", 0, 0, 0, true, true, false,
       {"TBLPTRSAVED_0", "TBLPTRSAVED_1", "TBLPTRSAVED_2"}},
      {"table pointer in both interrupts", 0, 0, 0, false, true, true,
       {"TBLPTRSAVED_0", "TBLPTRSAVED_1", "TBLPTRSAVED_2"}},
      {"table pointer in main and the low-priority interrupt", 0, 0, 0, true, false, true,
       {"LOW_TBLPTRSAVED_0", "LOW_TBLPTRSAVED_1", "LOW_TBLPTRSAVED_2"}},
      {"table pointer in main only", 0, 0, 0, true, false, false, {}},
  };
  for (const Case& c : cases) {
    TRamLinkerState s("P18F452", kSmallPic18Map);
    // An interrupt routine is created only when it has a mask or uses the table pointer, so "no
    // interrupts" leaves both interrupt trees empty.
    if (c.high || c.highTbl) s.Function(s.Linker.IntTree, "interrupt", 0, c.high)->UsesTblptr = c.highTbl;
    if (c.low || c.lowTbl) s.Function(s.Linker.LowTree, "interrupt_low", 0, c.low)->UsesTblptr = c.lowTbl;
    s.Function(s.Linker.MainTree, "main", 0, c.main)->UsesTblptr = c.mainTbl;
    s.Allocate();
    ASSERT_EQ(s.Linker.ErrorCount(), 0) << c.what;
    EXPECT_EQ(SaveVariables(s), c.expected) << c.what;
    // Each a byte of its own, known by its C name as well.
    std::set<int32_t> addresses;
    for (const std::string& name : c.expected) {
      // Each save variable must exist in Globals under "?" plus its name, be one byte, and give
      // the same address through the table. The set below checks that no two of them share an
      // address.
      const TIntermObj* o = s.Linker.Globals.Find("?" + name);
      ASSERT_NE(o, nullptr) << name;
      EXPECT_EQ(o->Size, 1);
      EXPECT_EQ(s.Address(name), o->Address);
      addresses.insert(o->Address);
    }
    EXPECT_EQ(addresses.size(), c.expected.size()) << c.what;
  }
}

TEST(LinkerAddressTable, NoSaveVariablesWhenContextSavingIsOff) {
  TRamLinkerState s("P16F877A");
  // Even with bits 0 and 3 shared between the interrupt and main, switching context saving off
  // creates no save variables.
  s.Linker.NoContextSave = true;
  s.Function(s.Linker.IntTree, "interrupt", 0, 0x09);
  s.Function(s.Linker.MainTree, "main", 0, 0x09);
  s.Allocate();
  EXPECT_TRUE(SaveVariables(s).empty());
}

TEST(LinkerAddressTable, ScratchRegistersBeyondTheStackAreaArePlacedOnFirstUse) {
  TRamLinkerState s("P16F877A");
  s.Function(s.Linker.MainTree, "main", 0);
  s.Allocate();
  const size_t globals = s.Linker.Globals.Count();

  // STACK_3 already exists as a global, so using it, even with an offset, adds no object.
  s.Linker.ScratchRegisterUsed("STACK_3+1");  // the device reserved it already
  EXPECT_EQ(s.Linker.Globals.Count(), globals);

  // The offset is stripped: one object ?STACK_20 is added and placed in general RAM. Using the
  // bare name afterwards adds nothing more.
  s.Linker.ScratchRegisterUsed("STACK_20+2");
  ASSERT_EQ(s.Linker.Globals.Count(), globals + 1);
  EXPECT_EQ(s.Linker.Globals.Find("?STACK_20")->AsmName, "STACK_20");
  EXPECT_EQ(s.Address("STACK_20"), 0x20);  // the stack area is full: first free RAM
  s.Linker.ScratchRegisterUsed("STACK_20");
  EXPECT_EQ(s.Linker.Globals.Count(), globals + 1);
  EXPECT_EQ(s.Linker.ErrorCount(), 0);
}

TEST(LinkerAddressTable, AScratchRegisterWithNoRoomLeftIsReportedOnce) {
  // The RAM space is the single byte 0x20, which "only" fills, and the stack range holds STACK_0
  // alone. STACK_1 therefore has nowhere to go: the second use adds no second message and it keeps
  // address -1.
  TRamLinkerState s("P16F877A", "#pragma setramspace(0x20, 0x20)\n#pragma setstackrange(0x70, 0x70)");
  s.Global("only", 1);
  s.Function(s.Linker.MainTree, "main", 0);
  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0);
  s.Linker.ScratchRegisterUsed("STACK_1");
  s.Linker.ScratchRegisterUsed("STACK_1+1");
  EXPECT_EQ(s.MessageTexts(), std::vector<std::string>{"Not enough RAM  STACK_1"});
  EXPECT_EQ(s.Address("STACK_1"), -1);
}

TEST(LinkerAddressTable, CancelStopsWithUserAbort) {
  TRamLinkerState s("P16F877A");
  // Cancels at the first per-function progress text, that is, after the globals pass has reported.
  // Allocation then stops with "user abort " and main's frame gets no address.
  s.Linker.OnProgress = [](const std::string& text, int64_t, bool& cancel, int64_t) {
    if (text.find("function:") != std::string::npos) cancel = true;
  };
  auto* main = s.Function(s.Linker.MainTree, "main", 0);
  s.Local(main, "i", 1);
  s.Function(s.Linker.IntTree, "interrupt", 0, 0x1);
  s.Allocate();
  EXPECT_EQ(s.MessageTexts(), std::vector<std::string>{"user abort "});
  EXPECT_EQ(s.Address("FLOC_main"), -1);
}

}  // namespace
}  // namespace dedavi
