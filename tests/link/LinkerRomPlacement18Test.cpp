// PIC18 ROM passes: placement in bytes with two-word instructions, the reset code and both
// interrupt vectors, jump shortening to BRA and the conditional branches, and constants placed
// in program memory with their initial data.
#include <gtest/gtest.h>

#include "LinkerPassFixture.h"
#include "Pic18TestMap.h"
#include "compiler/TVLRecordKinds.h"
#include "project/TempDir.h"

namespace dedavi {
namespace {

using Lines = std::vector<std::string>;

class LinkerRom18Test : public LinkerPassTest {
 protected:
  void SetUp() override {
    LinkerPassTest::SetUp();
    UseDevice("P18F452", P18F452TestMap());
    Ram("x", 0x020);
    Ram("y", 0x1A5);
  }
  int32_t RomOf(const std::string& name) { return Linker.FindFunction(name)->RomAddress; }

  // n NOPs between a jump and its label, on the given side.
  Lines JumpOver(const Lines& jump, int nops, bool forward) {
    Lines out = {"fn main"};
    if (!forward) out.push_back("L:");
    if (forward) out.insert(out.end(), jump.begin(), jump.end());
    for (int i = 0; i < nops; ++i) out.push_back("NOP");
    if (forward) out.push_back("L:");
    if (!forward) out.insert(out.end(), jump.begin(), jump.end());
    out.push_back("RETURN");
    out.push_back("end");
    return out;
  }
};

TEST_F(LinkerRom18Test, BothVectorsByteAddressesAndAFarCall) {
  for (const char* name : {"main", "interrupt", "interrupt_low", "f", "far"}) AddFunction(name);
  Linker.FindFunction("main")->CallEdges = {{"f", 1}, {"far", 2}};
  Linker.FunctionOrgs["far"] = 0x6000;
  Code({"fn interrupt_low", "MOVFF x,y", "RETFIE 1", "end"});
  Code({"fn interrupt", "NOP", "RETFIE 1", "end"});
  Code({"fn f", "LFSR 0,x", "RETURN", "end"});
  Code({"fn far", "RETURN", "end"});
  Code({"fn main", "CALL _f", "CALL _far", "L1:", "MOVLW 1", "GOTO L1", "end"});
  Linker.WalkCallGraph();
  Linker.PlaceFunctions();
  Linker.InsertResetVector();
  Linker.ResolveLabels();
  ASSERT_TRUE(Messages.empty()) << Messages[0];

  // The low-priority routine sits on its vector; the high one is reached by a GOTO at 8.
  EXPECT_EQ(RomOf("interrupt_low"), 0x18);
  EXPECT_EQ(Dump(true)[0], "0 GOTO _main");
  EXPECT_EQ(Dump(true)[1], "8 GOTO _interrupt");
  EXPECT_EQ(DumpFunction("interrupt_low", true), (Lines{"24 MOVFF x,y", "28 RETFIE 1"}));
  EXPECT_EQ(Linker.FindFunction("interrupt_low")->LastOffset, 5);
  // Everything else fits around the vectors, at even addresses, 0x0C being the first free.
  for (const char* name : {"interrupt", "f", "main"}) {
    EXPECT_EQ(RomOf(name) % 2, 0) << name;
    EXPECT_GE(RomOf(name), 12) << name;
    EXPECT_TRUE(RomOf(name) >= 0x18 + 6 || RomOf(name) + Linker.FindFunction(name)->LastOffset < 0x18) << name;
  }
  const int32_t main = RomOf("main");
  EXPECT_EQ(DumpFunction("main", true),
            (Lines{std::to_string(main) + " CALL _f", std::to_string(main + 4) + " CALL _far",
                   std::to_string(main + 8) + " L1:", std::to_string(main + 8) + " MOVLW 1",
                   std::to_string(main + 10) + " GOTO L1"}));
  EXPECT_EQ(Linker.LabelAddress("_far"), 0x6000);
  EXPECT_EQ(Linker.LabelAddress("L1"), main + 8);
  EXPECT_EQ(Linker.CodeEnd, 0x6002);  // after far's RETURN
}

TEST_F(LinkerRom18Test, ShortenedJumps) {
  struct Case {
    Lines Jump;
    int Nops;
    bool Forward;
    Lines Expected;  // the jump's records afterwards
  } cases[] = {
      {{"BTFSC STATUS,Z", "GOTO L"}, 20, true, {"BZ L"}},
      {{"BTFSS STATUS,C", "GOTO L"}, 20, true, {"BNC L"}},
      {{"BTFSC STATUS,OV", "GOTO L"}, 20, false, {"BOV L"}},
      {{"BTFSS STATUS,N", "GOTO L"}, 120, true, {"BNN L"}},
      {{"BTFSS STATUS,N", "GOTO L"}, 126, true, {"BTFSS STATUS,N", "BRA L"}},  // beyond a branch's reach
      {{"BTFSC x,3", "GOTO L"}, 1, true, {"BTFSS x,3"}},                       // only jumps one word
      {{"BTFSC x,3", "GOTO L"}, 20, true, {"BTFSC x,3", "BRA L"}},
      {{"GOTO L"}, 500, true, {"BRA L"}},
      {{"GOTO L"}, 500, false, {"BRA L"}},
      {{"GOTO L"}, 2000, true, {"GOTO L"}},
      // a skip under another skip keeps both skips and its GOTO's place
      {{"BTFSS x,1", "BTFSC STATUS,Z", "GOTO L"}, 1, true, {"BTFSS x,1", "BTFSC STATUS,Z", "BRA L"}},
      {{"GOTO $+3"}, 5, true, {"BRA $+3"}},
      // removing the skip would move the target of the function's other "$" jump
      {{"BTFSC STATUS,Z", "GOTO L", "BRA $"}, 20, true, {"BTFSC STATUS,Z", "BRA L", "BRA $"}},
  };
  AddFunction("main");
  for (const Case& c : cases) {
    Linker.Output.Clear();
    Code(JumpOver(c.Jump, c.Nops, c.Forward));
    Linker.ShortenJumps();
    Lines got = DumpFunction("main");
    std::erase(got, "NOP");
    std::erase(got, "L:");
    std::erase(got, "RETURN");
    EXPECT_EQ(got, c.Expected) << c.Jump.front() << " over " << c.Nops;
  }
  EXPECT_TRUE(Messages.empty());
}

TEST_F(LinkerRom18Test, JumpsIntoOtherFunctionsStayAndBadTargetsAreReported) {
  AddFunction("main");
  AddFunction("f");
  Code({"fn f", "L:", "RETURN", "end"});
  Code({"fn main", "GOTO L", "GOTO _f", "RETURN", "end"});
  Linker.ShortenJumps();
  EXPECT_EQ(DumpFunction("main"), (Lines{"GOTO L", "GOTO _f", "RETURN"}));  // placement may move them apart
  EXPECT_TRUE(Messages.empty());

  Code({"fn main", "GOTO nowhere", "end"});
  Linker.ShortenJumps();
  EXPECT_EQ(Messages, (Lines{"nowhere: label not found "}));
  Messages.clear();
  Linker.Output.Clear();
  Code({"fn main", "GOTO $+x", "end"});
  Linker.ShortenJumps();
  EXPECT_EQ(Messages, (Lines{"Invalid asm instruction  $+x"}));
}

class LinkerRomConstants18Test : public LinkerRom18Test {
 protected:
  void SetUp() override {
    LinkerRom18Test::SetUp();
    Project.ProjectDir = Dir.Path();
    AddFunction("main");
  }

  TIntermObj* Constant(const std::string& asmName, int32_t size, int32_t address = -1) {
    TIntermObj* c = Linker.NewObject();
    c->Ident = asmName.substr(1);
    c->AsmName = asmName;
    c->Size = size;
    c->Address = address;
    c->Storage = skReadOnly;
    c->FileName = "tab.c";
    c->Line = 3;
    Linker.Globals.Append(c->Ident, c);
    Linker.UsedConsts.AddBack(asmName);
    return c;
  }
  void Unit(const std::vector<std::vector<std::string>>& records) {
    // Each record: kind, then fields "S0=..", "I1=..".
    TNewTVLFile unit;
    for (const auto& fields : records) {
      TTVLStructure& r = unit.Add(std::stoi(fields[0]));
      for (size_t k = 1; k < fields.size(); ++k) {
        const std::string& f = fields[k];
        const size_t slot = static_cast<size_t>(f[1] - '0');
        if (f[0] == 'S') r.Strs[slot] = f.substr(3);
        else r.Ints[slot] = std::stoi(f.substr(3));
      }
    }
    ASSERT_EQ(unit.SaveToFile(Dir / "tab.tvl"), 0);
  }
  Lines DataRecords() const {
    Lines out;
    for (const TTVLStructure& r : Linker.RomConstRecords)
      out.push_back(std::to_string(r.Ints[6]) + " " + r.Strs[0] + " " + r.Strs[5]);
    return out;
  }

  test::TempDir Dir;
};

TEST_F(LinkerRomConstants18Test, BytesPointersAndTheirWordsInProgramMemory) {
  Constant("_tab", 3);
  Constant("_ptrs", 5);
  Unit({{"2002", "S2=_tab"}, {"2005", "I1=1", "I2=2", "I3=3", "I5=3"},
        {"2002", "S2=_ptrs"}, {"2006", "I1=2", "S0=y"}, {"2006", "I1=3", "S0=_tab+1"}});
  Code({"fn main", "RETURN", "end"});
  Linker.PlaceFunctions();
  Linker.PlaceRomConstants(false);
  ASSERT_TRUE(Messages.empty()) << Messages[0];
  const int32_t tab = Linker.Globals.Find("tab")->Address;
  const int32_t ptrs = Linker.Globals.Find("ptrs")->Address;
  EXPECT_EQ(tab % 2, 0);
  char tabPlus1[8];
  std::snprintf(tabPlus1, sizeof tabPlus1, "%04X", tab + 1);
  EXPECT_EQ(DataRecords(), (Lines{std::to_string(tab) + " DATA _tab 0201", std::to_string(tab + 2) + " DATA FF03",
                                  std::to_string(ptrs) + " DATA _ptrs 01A5",
                                  std::to_string(ptrs + 2) + " DATA _ptrs " + tabPlus1,
                                  std::to_string(ptrs + 4) + " DATA FF00"}));
  // The blocks keep the space from later placement.
  EXPECT_TRUE(Linker.OverlapsOther("", tab, tab));
  EXPECT_NE(tab, ptrs);
}

TEST_F(LinkerRomConstants18Test, FixedAddressesAndTheirErrors) {
  Constant("_odd", 2, 0x101);
  Constant("_clash", 2, 0x200);
  Constant("_outside", 2, 0x9000);
  Unit({{"2002", "S2=_odd"}, {"2005", "I1=7", "I2=8", "I5=2"}, {"2002", "S2=_clash"}, {"2005", "I5=2"}});
  Linker.FunctionOrgs["main"] = 0x200;
  Code({"fn main", "RETURN", "end"});
  Linker.PlaceRomConstants(true);  // before the functions, as the link runs it
  Linker.PlaceFunctions();
  EXPECT_EQ(Linker.Globals.Find("odd")->Address, 0x102);  // table reads fetch whole words
  EXPECT_EQ(DataRecords(), (Lines{"258 DATA _odd 0807", "512 DATA _clash 0000"}));
  // The function with its org address meets the constant's block.
  EXPECT_EQ(Messages, (Lines{"Const address cannot fit  36864", "Invalid ORG  512"}));
}

}  // namespace
}  // namespace dedavi
