/*
 * Checks the opcode lookups chosen by family: a first argument of true picks the PIC16 numbering
 * and false the PIC18 one. Names match in any case, and unknown names or numbers give 0 or an
 * empty string.
 */
#include "compiler/MIRTargetOpcodes.h"

#include <gtest/gtest.h>

namespace dedavi {
namespace {

TEST(MIRTargetOpcodes, LookupByFamilyIgnoresCase) {
  EXPECT_EQ(TargetOpcodeOf(true, "clrw"), 4);
  EXPECT_EQ(TargetOpcodeOf(true, "MOVFF"), 0);
  EXPECT_EQ(TargetOpcodeOf(true, "xorlw"), 35);
  EXPECT_EQ(TargetOpcodeOf(false, "MOVFF"), 17);
  EXPECT_EQ(TargetOpcodeOf(false, "retlw"), 56);
  EXPECT_EQ(TargetOpcodeOf(false, "CLRW"), 0);
  EXPECT_EQ(TargetOpcodeOf(false, "tblwt+*"), 76);
  EXPECT_EQ(TargetMnemonic(true, 25), "CALL");
  EXPECT_EQ(TargetMnemonic(false, 46), "CALL");
  EXPECT_EQ(TargetMnemonic(false, 66), "RETLW");
  EXPECT_EQ(TargetMnemonic(true, 36), "");
  EXPECT_EQ(TargetMnemonic(false, 0), "");
}

// LiteralTwin maps an opcode to its literal counterpart. In the PIC18 numbering, 1 (ADDWF) pairs
// with 59 (ADDLW) and 16 (MOVF) with 64 (MOVLW). A number with no twin comes back unchanged, as 12
// and 3 do for PIC16 and 18 and 2 do for PIC18.
TEST(MIRTargetOpcodes, LiteralTwins) {
  const std::pair<int, int> pic16[] = {{1, 23}, {2, 24}, {10, 28}, {11, 29}, {16, 34}, {18, 35}, {12, 12}, {3, 3}};
  for (auto [file, literal] : pic16) EXPECT_EQ(LiteralTwin(true, file), literal) << file;
  const std::pair<int, int> pic18[] = {{1, 59}, {3, 60}, {15, 61}, {16, 64}, {27, 67}, {31, 68}, {18, 18}, {2, 2}};
  for (auto [file, literal] : pic18) EXPECT_EQ(LiteralTwin(false, file), literal) << file;
}

}  // namespace
}  // namespace dedavi
