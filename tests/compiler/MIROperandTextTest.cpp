/*
 * Checks the text helpers for MIR operands: ParseOperandText splits an operand string into its
 * parts, and the compose functions build the same strings back. In the parsed form, each leading @
 * raises ByteIndex by one, and # or % marks a program-memory name. $ means the current address, a
 * plain number sets Number, and a trailing + with digits becomes Offset.
 */
#include "compiler/MIROperandText.h"

#include <gtest/gtest.h>

namespace dedavi {
namespace {

TEST(MIROperandText, ParsesEveryForm) {
  struct Case {
    const char* text;
    int32_t byte;
    bool rom, here, number;
    int64_t value;
    const char* name;
    int32_t offset;
  };
  // Surrounding spaces are trimmed. A + followed by anything but digits stays part of the name, as
  // in a+b.
  const Case cases[] = {
      {"STATUS", 0, false, false, false, 0, "STATUS", 0},
      {"_x+3", 0, false, false, false, 0, "_x", 3},
      {"FLOC_main+12", 0, false, false, false, 0, "FLOC_main", 12},
      {"200", 0, false, false, true, 200, "", 0},
      {"#_main", 0, true, false, false, 0, "_main", 0},
      {"%_table", 0, true, false, false, 0, "_table", 0},
      {"@_buf", 1, false, false, false, 0, "_buf", 0},
      {"@#_f", 1, true, false, false, 0, "_f", 0},
      {"@@#_f", 2, true, false, false, 0, "_f", 0},
      {"@@@_far+1", 3, false, false, false, 0, "_far", 1},
      {"FARG__f", 0, false, false, false, 0, "FARG__f", 0},
      {"$", 0, false, true, false, 0, "", 0},
      {" STACK_4 ", 0, false, false, false, 0, "STACK_4", 0},
      {"a+1234567", 0, false, false, false, 0, "a+1234567", 0},  // more than six digits: no offset
      {"a+b", 0, false, false, false, 0, "a+b", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TOperandParts p = ParseOperandText(c.text);
    EXPECT_EQ(p.ByteIndex, c.byte);
    EXPECT_EQ(p.ProgramMemory, c.rom);
    EXPECT_EQ(p.IsHere, c.here);
    EXPECT_EQ(p.IsNumber, c.number);
    EXPECT_EQ(p.Number, c.value);
    EXPECT_EQ(p.Name, c.name);
    EXPECT_EQ(p.Offset, c.offset);
  }
}

TEST(MIROperandText, ComposesOffsetsAddressBytesAndBlockNames) {
  EXPECT_EQ(OffsetOperand("_x", 0), "_x");
  EXPECT_EQ(OffsetOperand("_x", 2), "_x+2");
  // OffsetOperand adds to an offset that is already present: FARG__f+2 plus 1 gives FARG__f+3, not
  // FARG__f+2+1.
  EXPECT_EQ(OffsetOperand("FARG__f+2", 1), "FARG__f+3");
  // The @ signs come first, one per byte index, followed by # only for program memory; byte 3 of
  // _t therefore gives @@@#_t.
  EXPECT_EQ(AddressByteOperand("_main", 0, true), "#_main");
  EXPECT_EQ(AddressByteOperand("_main", 1, true), "@#_main");
  EXPECT_EQ(AddressByteOperand("_buf", 1, false), "@_buf");
  EXPECT_EQ(AddressByteOperand("_t", 3, true), "@@@#_t");
  EXPECT_EQ(ArgumentBlockName("main"), "FARG_main");
  EXPECT_EQ(LocalBlockName("main"), "FLOC_main");
  EXPECT_EQ(ScratchRegisterName(15), "STACK_15");
  // The scratch index is read back without regard to case, but only when nothing but digits
  // follows a leading STACK_.
  EXPECT_EQ(ScratchRegisterIndex("STACK_15"), 15);
  EXPECT_EQ(ScratchRegisterIndex("stack_0"), 0);
  EXPECT_EQ(ScratchRegisterIndex("STACK_"), std::nullopt);
  EXPECT_EQ(ScratchRegisterIndex("STACK_1+1"), std::nullopt);
  EXPECT_EQ(ScratchRegisterIndex("_STACK_1"), std::nullopt);
}

TEST(MIROperandText, DestinationHasTwoSpellings) {
  // 0 or w gives destination 0 and 1 or F gives 1, and a leading space is skipped. Any other text,
  // the empty string included, gives no value.
  EXPECT_EQ(ParseDestination("0"), 0);
  EXPECT_EQ(ParseDestination("w"), 0);
  EXPECT_EQ(ParseDestination("1"), 1);
  EXPECT_EQ(ParseDestination(" F"), 1);
  EXPECT_EQ(ParseDestination("2"), std::nullopt);
  EXPECT_EQ(ParseDestination(""), std::nullopt);
}

}  // namespace
}  // namespace dedavi
