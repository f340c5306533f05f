// ROM placement on PIC16: fixed-address functions first, then the others largest first at the
// lowest free address; page selection around calls into other pages, the gaps it leaves closed;
// and the placement errors.
#include <gtest/gtest.h>

#include <functional>

#include "LinkerPassFixture.h"

namespace dedavi {
namespace {

using Lines = std::vector<std::string>;

// n NOPs and a RETURN: a function of n + 1 words.
Lines Body(const std::string& name, int nops, const Lines& extra = {}) {
  Lines out = {"fn " + name};
  out.insert(out.end(), extra.begin(), extra.end());
  for (int i = 0; i < nops; ++i) out.push_back("NOP");
  out.push_back("RETURN");
  out.push_back("end");
  return out;
}

int32_t RomOf(TLinkerBench& b, const std::string& name) { return b.Linker.FindFunction(name)->RomAddress; }

TEST_F(LinkerPassTest, LargestFunctionsArePlacedFirstAtTheLowestFreeAddress) {
  for (const char* name : {"main", "small", "big"}) AddFunction(name);
  Code(Body("small", 1));
  Code(Body("big", 9));
  Code(Body("main", 0, {"CALL _small", "CALL _big"}));
  Linker.PlaceFunctions();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(RomOf(*this, "big"), 4);  // page 0 starts above the reset code
  EXPECT_EQ(RomOf(*this, "main"), 14);
  EXPECT_EQ(RomOf(*this, "small"), 17);
  EXPECT_EQ(Linker.FindFunction("small")->LastOffset, 1);
  EXPECT_EQ(DumpFunction("main", true), (Lines{"14 CALL _small", "15 CALL _big", "16 RETURN"}));
  EXPECT_EQ(DumpFunction("small", true), (Lines{"17 NOP", "18 RETURN"}));
  EXPECT_EQ(Linker.Output[0].Ints[6], 17);  // the begin record carries the address too
  EXPECT_EQ(Linker.CodeEnd, 17);            // after the last instruction of the list
}

TEST_F(LinkerPassTest, FixedAddressFunctionsStayAndOthersFitAroundThem) {
  for (const char* name : {"main", "small", "fixed"}) AddFunction(name);
  Linker.FunctionOrgs["fixed"] = 8;
  Code(Body("fixed", 9));
  Code(Body("main", 1));
  Code(Body("small", 1));
  Linker.PlaceFunctions();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(RomOf(*this, "fixed"), 8);
  EXPECT_TRUE(Linker.FindFunction("fixed")->HasOrg);
  EXPECT_EQ(RomOf(*this, "main"), 4);     // 4..5 and a free word after it
  EXPECT_EQ(RomOf(*this, "small"), 18);   // 6..7 would touch the fixed block at 8
  EXPECT_EQ(DumpFunction("fixed", true).front(), "8 NOP");
}

TEST(LinkerRomPlacement, PlacementErrors) {
  struct Case {
    std::string What;
    std::function<void(TLinkerBench&)> Setup;
    Lines Expected;
  };
  const std::vector<Case> cases = {
      {"crosses a page", [](TLinkerBench& b) {
         b.Linker.FunctionOrgs["main"] = 2046;
         b.Code(Body("main", 4));
       }, {"Routine exceeds page boundaries 2046"}},
      {"two fixed functions overlap: the second is reported",
       [](TLinkerBench& b) {
         b.AddFunction("f");
         b.Linker.FunctionOrgs["main"] = 256;
         b.Linker.FunctionOrgs["f"] = 258;
         b.Code(Body("main", 4));
         b.Code(Body("f", 4));
       }, {"Invalid ORG  258"}},
      {"larger than every page", [](TLinkerBench& b) { b.Code(Body("main", 2048)); }, {"Routine too large "}},
      {"fixed below the first page", [](TLinkerBench& b) {
         b.Linker.FunctionOrgs["main"] = 2;
         b.Code(Body("main", 0));
       }, {"Routine address cannot fit  2"}},
      {"two fixed addresses for one function", [](TLinkerBench& b) {
         b.Linker.FindFunction("main")->RomAddress = 300;
         b.Linker.FunctionOrgs["main"] = 400;
         b.Code(Body("main", 0));
       }, {"attempt to change org for function main "}},
      {"code of an unknown function", [](TLinkerBench& b) { b.Code(Body("ghost", 0)); }, {"Routine not found  ghost"}},
  };
  for (const Case& c : cases) {
    TLinkerBench b(kFourPages);
    b.AddFunction("main");
    c.Setup(b);
    b.Linker.PlaceFunctions();
    EXPECT_EQ(b.Messages, c.Expected) << c.What;
  }
}

TEST_F(LinkerPassTest, AProgramLargerThanTheRomIsPlacedPastItsEndAndReported) {
  AddFunction("main");
  AddFunction("f");
  Code(Body("f", 1199));
  Code(Body("main", 899));
  Linker.PlaceFunctions();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(RomOf(*this, "f"), 4);
  EXPECT_EQ(RomOf(*this, "main"), 1204);  // right after f, running past the last address
  Linker.CheckRomSize();
  EXPECT_EQ(Messages, (Lines{"NOT ENOUGH ROM "}));
}

TEST(LinkerRomPlacement, CallsIntoAnotherPageSwitchPclathAroundTheCall) {
  TLinkerBench b(kFourPages);
  for (const char* name : {"main", "near", "far"}) b.AddFunction(name);
  b.Linker.FunctionOrgs["far"] = 0x1800;  // page 3
  b.Code(Body("far", 0));
  b.Code(Body("near", 0));
  b.Code(Body("main", 0, {"CALL _far", "CALL _near", "CALL _far"}));
  b.Linker.PlaceFunctions();
  EXPECT_TRUE(b.Messages.empty());
  EXPECT_EQ(b.DumpFunction("main"),
            (Lines{"BSF PCLATH,3", "BSF PCLATH,4", "CALL _far", "BCF PCLATH,3", "BCF PCLATH,4", "CALL _near",
                   "BSF PCLATH,3", "BSF PCLATH,4", "CALL _far", "BCF PCLATH,3", "BCF PCLATH,4", "RETURN"}));
  const TLinkerIntermediateObj& main = *b.Linker.FindFunction("main");
  EXPECT_EQ(main.RomEnd - main.RomAddress + 1, 12);
  // Room for the switches was kept, and what was not used is closed up: near follows main.
  EXPECT_EQ(RomOf(b, "near"), main.RomEnd + 1);
  EXPECT_EQ(b.DumpFunction("near", true), (Lines{std::to_string(main.RomEnd + 1) + " RETURN"}));
}

TEST(LinkerRomPlacement, ACallerInAHigherPageSwitchesBackToItsOwnPage) {
  TLinkerBench b(kFourPages);
  for (const char* name : {"main", "low"}) b.AddFunction(name);
  b.Linker.FunctionOrgs["main"] = 0x1000;  // page 2
  b.Linker.FunctionOrgs["low"] = 0x0100;   // page 0
  b.Code(Body("low", 0));
  b.Code(Body("main", 0, {"CALL _low"}));
  b.Linker.PlaceFunctions();
  EXPECT_EQ(b.DumpFunction("main", true), (Lines{"4096 BCF PCLATH,3", "4097 BCF PCLATH,4", "4098 CALL _low",
                                                 "4099 BSF PCLATH,4", "4100 RETURN"}));
}

TEST(LinkerRomPlacement, GapsLeftByUnusedPageRoomAreClosed) {
  TLinkerBench b(kFourPages);
  for (const char* name : {"main", "g"}) b.AddFunction(name);
  b.Code(Body("g", 3));
  b.Code(Body("main", 0, {"CALL _g"}));
  b.Linker.PlaceFunctions();
  // main reserves 2 + 4 words and is placed first; g, first put after that room, moves down.
  EXPECT_EQ(b.DumpFunction("main", true), (Lines{"4 CALL _g", "5 RETURN"}));
  EXPECT_EQ(b.DumpFunction("g", true), (Lines{"6 NOP", "7 NOP", "8 NOP", "9 RETURN"}));
}

}  // namespace
}  // namespace dedavi
