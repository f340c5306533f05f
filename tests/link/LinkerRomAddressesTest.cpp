// After placement: the reset code in front of the program, label addresses, and the lookups the
// output writers make by name.
#include <gtest/gtest.h>

#include "LinkerPassFixture.h"

namespace dedavi {
namespace {

using Lines = std::vector<std::string>;

// The records in front of the first function.
Lines ResetCode(const TLinkerBench& b) {
  // Collects the addressed dump lines up to the first function's begin record, so only what
  // InsertResetVector put ahead of the program is compared.
  Lines out;
  for (const std::string& line : b.Dump(true)) {
    if (line.rfind("fn ", 0) == 0) break;
    out.push_back(line);
  }
  return out;
}

TEST(LinkerRomAddresses, ResetCodeSelectsThePageOfMain) {
  // Each page of 0x800 words adds one PCLATH bit set before the GOTO: 0x0800 is page 1 (bit 3),
  // 0x1000 page 2 (bit 4), 0x1800 page 3 (both), and each BSF shifts the GOTO down a word.
  const std::vector<std::pair<int32_t, Lines>> cases = {
      {0x0010, {"0 GOTO _main"}},
      {0x0800, {"0 BSF PCLATH,3", "1 GOTO _main"}},
      {0x1000, {"0 BSF PCLATH,4", "1 GOTO _main"}},
      {0x1800, {"0 BSF PCLATH,4", "1 BSF PCLATH,3", "2 GOTO _main"}},
  };
  for (const auto& [address, expected] : cases) {
    // A fresh bench per case keeps one case's placement and output records from leaking into the
    // next.
    TLinkerBench b(kFourPages);
    b.AddFunction("main");
    b.Linker.FunctionOrgs["main"] = address;
    b.Code({"fn main", "NOP", "RETURN", "end"});
    b.Linker.PlaceFunctions();
    b.Linker.InsertResetVector();
    EXPECT_EQ(ResetCode(b), expected) << address;
    EXPECT_TRUE(b.Messages.empty());
  }
}

TEST_F(LinkerPassTest, WithoutMainThereIsNoResetCode) {
  AddFunction("other");
  Code({"fn other", "RETURN", "end"});
  Linker.InsertResetVector();
  EXPECT_EQ(Messages, (Lines{" main not found _INTERNAL_ERROR"}));
  EXPECT_EQ(Linker.Output.Count(), 4u);
}

TEST_F(LinkerPassTest, LabelsTakeTheAddressOfTheNextInstruction) {
  AddFunction("main");
  AddFunction("f");
  // L1 and L2 stand back to back with no instruction between them, so both take the address of
  // GOTO L1.
  Code({"fn f", "NOP", "RETURN", "end",
        "fn main", "CALL _f", "L1:", "L2:", "GOTO L1", "RETURN", "end"});
  Linker.PlaceFunctions();
  Linker.InsertResetVector();
  Linker.ResolveLabels();
  EXPECT_TRUE(Messages.empty());
  // Addresses are read from the placement rather than fixed, so the checks hold wherever main
  // lands.
  const int32_t main = Linker.FindFunction("main")->RomAddress;
  EXPECT_EQ(Linker.LabelAddress("_main"), main);
  EXPECT_EQ(Linker.LabelAddress("l1"), main + 1);  // names compare without regard to case
  EXPECT_EQ(Linker.LabelAddress("L2"), main + 1);
  EXPECT_EQ(Linker.LabelAddress("_f"), Linker.FindFunction("f")->RomAddress);
  EXPECT_EQ(Linker.FunctionRomAddress("f"), Linker.FindFunction("f")->RomAddress);
  // A name with no function behind it yields -1 rather than a message.
  EXPECT_EQ(Linker.FunctionRomAddress("table__nothing"), -1);
  EXPECT_EQ(DumpFunction("main", true), (Lines{std::to_string(main) + " CALL _f", std::to_string(main + 1) + " L1:",
                                               std::to_string(main + 1) + " L2:", std::to_string(main + 1) + " GOTO L1",
                                               std::to_string(main + 2) + " RETURN"}));
  // An unknown label both returns -1 and reports the name, which the message check below relies
  // on.
  EXPECT_EQ(Linker.LabelAddress("nowhere"), -1);
  EXPECT_EQ(Messages, (Lines{"nowhere: label not found "}));
}

TEST_F(LinkerPassTest, ALabelDefinedTwiceIsReported) {
  AddFunction("main");
  // The second L1 would label RETURN at 5; main is placed at 4, above the reset code.
  Code({"fn main", "L1:", "NOP", "L1:", "RETURN", "end"});
  Linker.PlaceFunctions();
  Linker.ResolveLabels();
  EXPECT_EQ(Messages, (Lines{"duplicated labels  L1"}));
  EXPECT_EQ(Linker.LabelAddress("L1"), 4);  // the first one counts
}

TEST_F(LinkerPassTest, ConstantsAreFoundInTheFunctionFirstAndTakeTheLinkValue) {
  auto constant = [this](const std::string& name, const std::string& asmName, int64_t value) {
    TLinkerIntermediateObj* c = Linker.NewObject();
    c->Ident = name;
    c->AsmName = asmName;
    c->Storage = skReadOnly;
    c->SetValue(value);
    return c;
  };
  TLinkerIntermediateObj* main = AddFunction("main");
  Linker.Globals.Append("k", constant("k", "_k", 5));
  Linker.Globals.Append("pins", constant("pins", "_pins", 1));
  // The local k carries its own assembly name and value, so lookups scoped to main find 7 while
  // unscoped ones find the global 5.
  main->Locals.push_back(constant("k", "main_k", 7));
  TLinkerIntermediateObj* ram = Linker.NewObject();
  ram->Ident = "v";
  Linker.Globals.Append("v", ram);

  // The uppercase name still matches, and the function's locals are searched before the globals.
  EXPECT_EQ(Linker.FindConstant("K", "main")->Value, 7);
  EXPECT_EQ(Linker.FindConstant("k", "")->AsmName, "_k");
  EXPECT_EQ(Linker.FindConstant("k", "")->Value, 5);
  EXPECT_FALSE(Linker.FindConstant("v", "main"));  // RAM, not program memory
  EXPECT_FALSE(Linker.FindConstant("none", "main"));
  EXPECT_EQ(Linker.FindConstantByAsmName("MAIN_K")->Value, 7);

  // The link value replaces the stored one by case-insensitive name, and both lookup paths see the
  // new value.
  Linker.SetLinkConstants({{"PINS", 6}});
  EXPECT_EQ(Linker.FindConstant("pins", "main")->Value, 6);
  EXPECT_EQ(Linker.FindConstantByAsmName("_pins")->Value, 6);
}

}  // namespace
}  // namespace dedavi
