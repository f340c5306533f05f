// RAM allocation of the linker: frames overlaid by call depth within a thread, threads apart,
// fixed addresses, static locals, scratch registers, banks and the access bank, and the
// messages when RAM runs out or an absolute address is bad.

#include <gtest/gtest.h>

#include "LinkerRamFixture.h"
#include "compiler/Pic16InstructionSet.h"
#include "compiler/TVLRecordKinds.h"

namespace dedavi {
namespace {

TEST(LinkerRamAllocation, FunctionsOfOneDepthShareTheirFramesAndDeeperOnesLieAbove) {
  TRamLinkerState s("P16F877A");
  auto* main = s.Function(s.Linker.MainTree, "main", 0);
  s.Local(main, "i", 2);
  auto* a = s.Function(s.Linker.MainTree, "a", 1);
  s.Local(a, "x", 1);
  s.Local(a, "y", 3);
  auto* b = s.Function(s.Linker.MainTree, "b", 1);
  s.Local(b, "z", 4);
  // c is called from main and from a: its longest path makes it depth 2.
  auto* c = s.Function(s.Linker.MainTree, "c", 2);
  s.Param(c, "p", 2);
  s.Local(c, "t", 1);

  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0) << testing::PrintToString(s.MessageTexts());

  EXPECT_EQ(s.Address("FLOC_main"), 0x20);
  EXPECT_EQ(s.Address("FLOC_a"), 0x22);
  EXPECT_EQ(s.Address("FLOC_b"), 0x22);
  EXPECT_EQ(s.Address("FARG_c"), 0x26);  // above both depth-1 frames
  EXPECT_EQ(s.Address("FLOC_c"), 0x28);
  EXPECT_EQ(a->LocalSize, 4);
  EXPECT_EQ(b->LocalSize, 4);
  EXPECT_EQ(c->ArgSize, 2);
  // Automatic locals in declaration order inside their block.
  EXPECT_EQ(s.Address("main_i"), 0x20);
  EXPECT_EQ(s.Address("a_x"), 0x22);
  EXPECT_EQ(s.Address("a_y"), 0x23);
  EXPECT_EQ(s.Address("b_z"), 0x22);
  EXPECT_EQ(s.Address("c_t"), 0x28);
  EXPECT_EQ(s.Address("FARG_c+1"), 0x27);
}

TEST(LinkerRamAllocation, InterruptFramesNeverMeetTheFramesOfMain) {
  TRamLinkerState s("P16F877A");
  auto* isr = s.Function(s.Linker.IntTree, "interrupt", 0);
  s.Local(isr, "s", 3);
  auto* helper = s.Function(s.Linker.IntTree, "helper", 1);
  s.Local(helper, "h", 2);
  auto* main = s.Function(s.Linker.MainTree, "main", 0);
  s.Local(main, "m", 2);
  auto* f = s.Function(s.Linker.MainTree, "f", 1);
  s.Param(f, "q", 1);
  s.Local(f, "v", 2);

  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0);
  // The interrupt thread first, then main's, each stacked by depth.
  EXPECT_EQ(s.Address("FLOC_interrupt"), 0x20);
  EXPECT_EQ(s.Address("FLOC_helper"), 0x23);
  EXPECT_EQ(s.Address("FLOC_main"), 0x25);
  EXPECT_EQ(s.Address("FARG_f"), 0x27);
  EXPECT_EQ(s.Address("FLOC_f"), 0x28);
}

TEST(LinkerRamAllocation, FixedAddressesAreKeptAndLeftOutOfLaterBlocks) {
  TRamLinkerState s("P16F877A");
  s.Global("PORTB", 1, 0x06);  // a register below general-purpose RAM
  s.Global("flags", 2, 0x20);
  s.Global("flagsLow", 1, 0x20);  // two names for one address are allowed
  s.Global("counter", 1);
  auto* main = s.Function(s.Linker.MainTree, "main", 0);
  s.Local(main, "reg", 1, 0x22);
  s.Local(main, "i", 1);

  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0) << testing::PrintToString(s.MessageTexts());
  EXPECT_EQ(s.Address("_PORTB"), 0x06);
  EXPECT_EQ(s.Address("_flags"), 0x20);
  EXPECT_EQ(s.Address("_flagsLow"), 0x20);
  EXPECT_EQ(s.Address("main_reg"), 0x22);
  EXPECT_EQ(s.Address("_counter"), 0x23);
  EXPECT_EQ(s.Address("FLOC_main"), 0x24);
  EXPECT_EQ(main->LocalSize, 1);  // the fixed local is not part of the frame
  EXPECT_EQ(s.Address("main_i"), 0x24);
}

TEST(LinkerRamAllocation, BadAbsoluteAddresses) {
  struct Case {
    const char* what;
    int32_t address;
    int32_t size;
    int32_t maxRam;  // -1: the device defines no MaxRam
    bool accepted;
  };
  const Case cases[] = {
      {"inside RAM", 0x010, 4, 4095, true},
      {"in unimplemented RAM", 0x185, 1, 4095, false},
      {"last byte in unimplemented RAM", 0x17F, 2, 4095, false},
      {"special register above RAM, under MaxRam", 0xF81, 1, 4095, true},
      {"special register above RAM, no MaxRam", 0xF81, 1, -1, false},
      {"last byte beyond MaxRam", 0xFFF, 2, 4095, false},
      {"last byte at MaxRam", 0xFFE, 2, 4095, true},
  };
  for (const Case& c : cases) {
    TRamLinkerState s("P18F452", kSmallPic18Map);
    if (c.maxRam >= 0) s.Constant("MaxRam", c.maxRam);
    s.Function(s.Linker.MainTree, "main", 0);
    TIntermObj* reg = s.Global("LATB", c.size, c.address);
    reg->Line = 42;
    s.Linker.AllocateRam();
    if (c.accepted) {
      EXPECT_EQ(s.Linker.ErrorCount(), 0) << c.what;
      continue;
    }
    ASSERT_EQ(s.Messages.size(), 1u) << c.what;
    EXPECT_EQ(s.Messages[0].Text, "Bad absolute address  LATB") << c.what;
    EXPECT_EQ(s.Messages[0].Line, 42) << c.what;
    EXPECT_EQ(s.Messages[0].Unit, "prog.c") << c.what;
    EXPECT_EQ(s.Messages[0].Kind, mkError) << c.what;
  }
}

TEST(LinkerRamAllocation, EachSymbolThatFindsNoRoomIsReported) {
  TRamLinkerState s("P16F877A");
  s.Global("buffer", 20);  // no 16-byte range holds it
  auto* main = s.Function(s.Linker.MainTree, "main", 0);
  s.Local(main, "big", 17);
  s.Local(main, "second", 1);
  auto* g = s.Function(s.Linker.MainTree, "g", 1);
  g->ArgSize = 20;  // raised by a call through a pointer
  s.Param(g, "p1", 1);
  s.Param(g, "p2", 1);
  s.Local(g, "ok", 1);

  s.Linker.AllocateRam();
  EXPECT_EQ(s.MessageTexts(),
            (std::vector<std::string>{"Not enough RAM  buffer", "Not enough RAM  big", "Not enough RAM  p1"}));
  EXPECT_EQ(s.Linker.ErrorCount(), 3);
  EXPECT_EQ(s.Messages[0].Line, 5);
  EXPECT_EQ(s.Messages[0].Unit, "prog.c");
  EXPECT_EQ(g->ArgBlock, -1);
  EXPECT_GE(g->LocalBlock, 0);  // what fits is still placed
}

TEST(LinkerRamAllocation, FullBanksPushVariablesAndFramesIntoTheNextBanks) {
  TRamLinkerState s("P16F877A", "");
  ASSERT_TRUE(s.Map.LoadFromFile(CommittedDeviceMap("P16F877A")));
  s.Global("screen", 80);  // the whole of bank 0
  s.Global("table", 80);   // the whole of bank 1
  s.Global("total", 2);
  auto* main = s.Function(s.Linker.MainTree, "main", 0);
  s.Local(main, "sum", 4);
  auto* f = s.Function(s.Linker.MainTree, "f", 1);
  // Scalars, 91 bytes: one more than bank 2 has left (arrays could not go up there at all).
  for (int i = 0; i < 22; ++i) s.Local(f, "history" + std::to_string(i), 4);
  for (int i = 0; i < 3; ++i) s.Local(f, "last" + std::to_string(i), 1);
  auto* g = s.Function(s.Linker.MainTree, "g", 1);
  s.Local(g, "n", 2);

  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0) << testing::PrintToString(s.MessageTexts());
  EXPECT_EQ(s.Address("_screen"), 0x20);
  EXPECT_EQ(s.Address("_table"), 0xA0);
  EXPECT_EQ(s.Address("_total"), 0x110);
  EXPECT_EQ(s.Address("FLOC_main"), 0x112);
  EXPECT_EQ(s.Address("FLOC_f"), 0x190);
  EXPECT_EQ(s.Address("FLOC_g"), 0x116);
}

// A one-byte RAM pointer reaches only up to 0xFF: arrays, structs and whatever the code takes the
// address of are placed first, below it, or reported.
TEST(LinkerRamAllocation, WhatPointersReachStaysBelow0x100) {
  {
    TRamLinkerState s("P16F877A", "");
    ASSERT_TRUE(s.Map.LoadFromFile(CommittedDeviceMap("P16F877A")));
    s.Global("count", 2);
    s.Global("filler", 4);
    s.Global("pointed", 1);
    s.Global("table", 70);
    TTVLStructure& takesAddress = s.Linker.Output.Add(rkInstruction);
    takesAddress.Ints[1] = kPic16MOVLW;
    takesAddress.Strs[0] = "_pointed";
    s.Allocate();
    ASSERT_EQ(s.Linker.ErrorCount(), 0) << testing::PrintToString(s.MessageTexts());
    EXPECT_EQ(s.Address("_pointed"), 0x20);  // address taken: before the plain scalars
    EXPECT_EQ(s.Address("_table"), 0x21);
    EXPECT_GT(s.Address("_count"), 0x21 + 69);
  }
  {
    TRamLinkerState s("P16F877A", "");
    ASSERT_TRUE(s.Map.LoadFromFile(CommittedDeviceMap("P16F877A")));
    s.Global("scalar", 4);
    s.Global("lower", 80);
    s.Global("upper", 80);
    s.Global("third", 10);  // no room below 0x100 is left for this array
    auto* main = s.Function(s.Linker.MainTree, "main", 0);
    s.Local(main, "work", 8);  // nor for this one in the frame
    s.Linker.AllocateRam();
    EXPECT_EQ(s.MessageTexts(), (std::vector<std::string>{"Not enough RAM below 0x100 for what pointers reach:  third",
                                                          "Not enough RAM below 0x100 for what pointers reach:  main"}));
    EXPECT_EQ(s.Linker.Globals.Find("lower")->Address, 0x20);
    EXPECT_EQ(s.Linker.Globals.Find("upper")->Address, 0xA0);
  }
}

// The optimizer's spill area is an unnamed array only in form: no pointer reaches it, so a frame
// of scalars and temporaries may lie above 0x100.
TEST(LinkerRamAllocation, TheSpillAreaOfTemporariesIsNotWhatPointersReach) {
  TRamLinkerState s("P16F877A", "");
  ASSERT_TRUE(s.Map.LoadFromFile(CommittedDeviceMap("P16F877A")));
  s.Global("lower", 80);
  s.Global("upper", 80);
  auto* main = s.Function(s.Linker.MainTree, "main", 0);
  s.Local(main, "i", 1);
  TIntermObj* spill = s.Local(main, "", 4);
  spill->Ident.clear();
  spill->AsmName.clear();
  spill->StorageClass = scStatic;

  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0) << testing::PrintToString(s.MessageTexts());
  EXPECT_EQ(s.Address("FLOC_main"), 0x110);
}

// Plain scalars give the room below 0x100 to arrays and to frames that hold arrays when both do
// not fit there; when they do, the scalars keep their low addresses (and their cheaper banks).
TEST(LinkerRamAllocation, PlainScalarsGiveWayToWhatPointersReach) {
  struct Case {
    const char* what;
    int scalars;
    bool scalarsLow;
  };
  for (const Case c : {Case{"room for all", 10, true}, Case{"crowded", 120, false}}) {
    TRamLinkerState s("P16F877A", "");
    ASSERT_TRUE(s.Map.LoadFromFile(CommittedDeviceMap("P16F877A")));
    s.Global("a1", 60);
    s.Global("a2", 60);
    for (int k = 0; k < c.scalars; ++k) s.Global("g" + std::to_string(k), 1);
    auto* main = s.Function(s.Linker.MainTree, "main", 0);
    auto* test = s.Function(s.Linker.MainTree, "test", 1);
    s.Param(test, "n", 1);
    s.Local(test, "i", 1);
    s.Local(test, "buf", 10);
    (void)main;

    s.Allocate();
    ASSERT_EQ(s.Linker.ErrorCount(), 0) << c.what << testing::PrintToString(s.MessageTexts());
    EXPECT_LT(s.Address("_a2+59"), 0x100) << c.what;
    EXPECT_LT(s.Address("FLOC_test+10"), 0x100) << c.what;
    EXPECT_EQ(s.Address("_g0") < 0x100, c.scalarsLow) << c.what;
    EXPECT_EQ(s.Address("FARG_test") < 0x100, c.scalarsLow) << c.what;  // no pointer reaches n
  }
}

// A local block that holds scalars stays inside one bank (on PIC18 inside or outside the access
// bank), the spill area of temporaries counting as scalars: a multi-byte value must not change
// banks between its bytes.
TEST(LinkerRamAllocation, FramesWithScalarsStayInsideOneBank) {
  TRamLinkerState s("P18F452", kSmallPic18Map);
  s.Global("samples", 0x5E);
  auto* main = s.Function(s.Linker.MainTree, "main", 0);
  TIntermObj* spill = s.Local(main, "", 3);
  spill->Ident.clear();
  spill->AsmName.clear();
  spill->StorageClass = scStatic;

  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0) << testing::PrintToString(s.MessageTexts());
  EXPECT_EQ(s.Address("FLOC_main"), 0x60);  // at 0x5E it would leave the access bank
}

TEST(LinkerRamAllocation, Pic18ScalarsStayInsideTheAccessBankOrOutOfIt) {
  TRamLinkerState s("P18F452", kSmallPic18Map);
  s.Global("samples", 0x5F);  // arrays may straddle; this one ends one byte below 0x5F
  s.Global("count", 2);       // at 0x5F it would leave the access bank
  s.Global("flag", 1);
  s.Function(s.Linker.MainTree, "main", 0);

  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0);
  EXPECT_EQ(s.Address("_samples"), 0x00);
  EXPECT_EQ(s.Address("_count"), 0x60);
  EXPECT_EQ(s.Address("_flag"), 0x5F);
}

TEST(LinkerRamAllocation, StaticLocalsGetTheirOwnPlaceOutsideTheFrames) {
  TRamLinkerState s("P16F877A");
  auto* main = s.Function(s.Linker.MainTree, "main", 0);
  s.StaticLocal(main, "calls", 1);
  s.Local(main, "i", 1);
  auto* a = s.Function(s.Linker.MainTree, "a", 1);
  s.StaticLocal(a, "seen", 1);
  s.Local(a, "t", 1);
  auto* b = s.Function(s.Linker.MainTree, "b", 1);
  s.StaticLocal(b, "seen", 1);
  s.Local(b, "t", 1);
  // Reached only from a unit's static initialisation.
  TLinkerIntermediateObj* init = s.Linker.NewObject();
  init->Ident = init->AsmName = "init";
  init->TypeCode = tcFunction;
  s.Linker.StaticIniCallees.Append("init", init);
  s.StaticLocal(init, "state", 2);

  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0);
  EXPECT_EQ(s.Address("main_calls"), 0x20);
  EXPECT_EQ(s.Address("a_seen"), 0x21);
  EXPECT_EQ(s.Address("b_seen"), 0x22);
  EXPECT_EQ(s.Address("init_state"), 0x23);
  EXPECT_EQ(s.Address("FLOC_main"), 0x25);
  EXPECT_EQ(s.Address("FLOC_a"), 0x26);
  EXPECT_EQ(s.Address("FLOC_b"), 0x26);
  EXPECT_EQ(a->LocalSize, 1);
}

TEST(LinkerRamAllocation, TheUnnamedSpillAreaOfTemporariesEndsTheLocalBlock) {
  TRamLinkerState s("P16F877A");
  auto* main = s.Function(s.Linker.MainTree, "main", 0);
  s.Local(main, "i", 1);
  // As a unit brings it: no name at all, and therefore read as hidden.
  TIntermObj* spill = s.Local(main, "", 3);
  spill->Ident.clear();
  spill->AsmName.clear();
  spill->StorageClass = scStatic;
  auto* f = s.Function(s.Linker.MainTree, "f", 1);
  s.Local(f, "v", 1);

  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0);
  EXPECT_EQ(main->LocalSize, 4);
  EXPECT_EQ(s.Address("FLOC_main+3"), 0x23);  // the last temporary
  EXPECT_EQ(s.Address("FLOC_f"), 0x24);
}

TEST(LinkerRamAllocation, ParameterBlockHoldsWhatACallEdgeCarriedPlusTheParameters) {
  TRamLinkerState s("P16F877A");
  s.Function(s.Linker.MainTree, "main", 0);
  auto* h = s.Function(s.Linker.MainTree, "h", 1);
  h->ArgSize = 3;
  s.Param(h, "p", 1);
  auto* k = s.Function(s.Linker.MainTree, "k", 2);
  s.Param(k, "r", 1);

  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0);
  EXPECT_EQ(h->ArgSize, 4);
  EXPECT_EQ(s.Address("FARG_h"), 0x20);
  EXPECT_EQ(s.Address("FARG_k"), 0x24);
}

TEST(LinkerRamAllocation, ScratchRegistersFillTheStackAreaAsGlobals) {
  TRamLinkerState s("P16F877A");
  s.Function(s.Linker.MainTree, "main", 0);
  s.Allocate();
  ASSERT_EQ(s.Linker.ErrorCount(), 0);
  for (int n = 0; n < 16; ++n) {
    const std::string name = "STACK_" + std::to_string(n);
    const TIntermObj* reg = s.Linker.Globals.Find("?" + name);
    ASSERT_NE(reg, nullptr) << name;
    EXPECT_EQ(reg->AsmName, name);
    EXPECT_EQ(reg->Size, 1);
    EXPECT_TRUE(s.Linker.UsedGlobals.Contains("?" + name));
    EXPECT_EQ(s.Address(name), 0x70 + n);
  }
  EXPECT_FALSE(s.Linker.Globals.Contains("?STACK_16"));
}

}  // namespace
}  // namespace dedavi
