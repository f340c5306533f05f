// PIC18 RAM allocation on a P18F452 map: globals and frames spread over banks 0..5, scalars never
// split across a bank or out of the access half, and the scratch registers in the access bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "LinkerRamFixture.h"
#include "Pic18TestMap.h"

namespace dedavi {
namespace {

TEST(LinkerRamAllocation18, GlobalsAndFramesSpreadOverTheBanks) {
  const std::string map = P18F452TestMap();
  TRamLinkerState s("P18F452", map);
  std::vector<TIntermObj*> objects;
  for (int i = 0; i < 3; ++i) objects.push_back(s.Global("buf" + std::to_string(i), 250));  // arrays: anywhere
  for (int i = 0; i < 12; ++i) objects.push_back(s.Global("l" + std::to_string(i), 4));
  for (int i = 0; i < 9; ++i) objects.push_back(s.Global("c" + std::to_string(i), 1));
  TLinkerIntermediateObj* main = s.Function(s.Linker.MainTree, "main", 0, 0x3);
  TLinkerIntermediateObj* f = s.Function(s.Linker.MainTree, "f", 1);
  TLinkerIntermediateObj* g = s.Function(s.Linker.MainTree, "g", 1);
  objects.push_back(s.Local(main, "big", 200));
  for (int i = 0; i < 30; ++i) objects.push_back(s.Local(f, "v" + std::to_string(i), 4));
  for (int i = 0; i < 30; ++i) objects.push_back(s.Local(g, "w" + std::to_string(i), 2));
  s.Allocate();
  ASSERT_TRUE(s.Messages.empty()) << s.MessageTexts()[0];

  std::vector<std::pair<int32_t, int32_t>> blocks;  // first, last of everything but f's and g's shared frames
  int32_t highestBank = 0;
  for (const TIntermObj* o : objects) {
    const int32_t first = s.Address(o->AsmName);
    ASSERT_GE(first, 0) << o->AsmName;
    const int32_t last = first + o->Size - 1;
    EXPECT_LE(last, 0x5FF) << o->AsmName;
    highestBank = std::max(highestBank, s.Map.BankOf(last));
    if (!o->IsArray && o->TypeCode != tcArray) {
      EXPECT_EQ(s.Map.BankOf(first), s.Map.BankOf(last)) << o->AsmName;
      EXPECT_FALSE(s.Map.InAccessBank(first) && !s.Map.InAccessBank(last)) << o->AsmName;
    }
    if (o->Owner != f && o->Owner != g) blocks.emplace_back(first, last);
  }
  EXPECT_GE(highestBank, 3);
  // f and g lie at one depth and share their frame; main's lies elsewhere.
  EXPECT_EQ(f->LocalBlock, g->LocalBlock);
  blocks.emplace_back(f->LocalBlock, f->LocalBlock + std::max(f->LocalSize, g->LocalSize) - 1);
  std::sort(blocks.begin(), blocks.end());
  for (size_t i = 1; i < blocks.size(); ++i) EXPECT_GT(blocks[i].first, blocks[i - 1].second) << blocks[i].first;
  // The scratch registers main uses sit in the access half, where no MOVLB is needed.
  for (const char* r : {"STACK_0", "STACK_1"}) {
    ASSERT_GE(s.Address(r), 0) << r;
    EXPECT_TRUE(s.Map.InStackRange(s.Address(r)));
    EXPECT_TRUE(s.Map.InAccessBank(s.Address(r)));
  }
}

TEST(LinkerRamAllocation18, WhatDoesNotFitIsReportedByName) {
  TRamLinkerState s("P18F452", P18F452TestMap());
  // 1408 bytes from 0x80 on and 96 below the scratch registers: an array needs one run.
  for (int i = 0; i < 5; ++i) s.Global("page" + std::to_string(i), 250);
  s.Global("one_more", 200);
  s.Allocate();
  EXPECT_EQ(s.MessageTexts(), std::vector<std::string>{"Not enough RAM  one_more"});
}

}  // namespace
}  // namespace dedavi
