// The breakpoint list: listing lines as addresses, toggling, the in-circuit limit; and the
// address map of the listing and the stopwatch's times, which the same windows read.

#include "debug/Breakpoints.h"

#include <gtest/gtest.h>

#include "debug/DisassemblyMap.h"
#include "debug/Stopwatch.h"
#include "project/UserPrompt.h"

namespace dedavi {
namespace {

// Each listing line gives its leading address negated: "$0012" gives -18 and "0x20" gives -32,
// leading spaces are skipped, and a line starting with a comment, a tab or non-hex digits gives
// none.
TEST(Breakpoints, ListingLinesGiveTheNegatedAddress) {
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {"$0012\t$3001\t\tMOVLW\t1", -18},
      {"  $0000\t$2805\t\tGOTO\tmain", 0},
      {"$00FF", -255},
      {"0x20\tstray", -32},
      {";  ASM code generated", std::nullopt},
      {"", std::nullopt},
      {"\t\tMOVLW\t1", std::nullopt},
      {"$ZZ\t$0000", std::nullopt},
  };
  for (const auto& [line, data] : cases) EXPECT_EQ(ListingBreakpointData(line), data) << line;
}

TEST(Breakpoints, ToggleAddsThenRemovesTheRowWithoutRegardToCase) {
  TBreakpointList list;
  TDefaultAnswerPrompt prompt;
  TBreakpointToggle toggle{list, prompt};
  // Toggle returns true when it adds a row and false when it removes one; the line is stored as
  // text in the row.
  EXPECT_TRUE(toggle.Toggle("/p/Main.c", 12, 12, 0));
  EXPECT_TRUE(toggle.Toggle("/p/prog.asm", 30, -18, 0));
  ASSERT_EQ(list.RowCount(), 2);
  EXPECT_EQ(list.Row(0).Line, "12");
  EXPECT_EQ(list.Row(1).Data, -18);
  // The path differs from the stored one only in case, so this removes the Main.c row rather than
  // adding one.
  EXPECT_FALSE(toggle.Toggle("/P/MAIN.C", 12, 12, 1));
  ASSERT_EQ(list.RowCount(), 1);
  EXPECT_EQ(list.Row(0).Caption, "/p/prog.asm");
  // Without the in-circuit flag no prompt is ever shown.
  EXPECT_TRUE(prompt.Shown.empty());
}

TEST(Breakpoints, InCircuitDebuggerAllowsSixteenPerEditor) {
  TBreakpointList list;
  TDefaultAnswerPrompt prompt;
  // The third argument turns on the in-circuit limit: a count of 15 may still add, while 16 is
  // refused with the message.
  TBreakpointToggle toggle{list, prompt, true};
  EXPECT_TRUE(toggle.Toggle("a.c", 1, 1, 15));
  EXPECT_FALSE(toggle.Toggle("a.c", 2, 2, 16));
  EXPECT_EQ(list.RowCount(), 1);
  EXPECT_EQ(prompt.Shown, std::vector<std::string>{kTooManyIcdBreakpoints});
  EXPECT_FALSE(toggle.Toggle("a.c", 1, 1, 16));  // removing is always allowed
  EXPECT_EQ(list.RowCount(), 0);
}

// Writes each value as four little-endian bytes, address then line, so {3, 12} becomes 03 00 00 00
// 0C 00 00 00.
std::string Pairs(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
  std::string out;
  for (auto [a, l] : pairs)
    for (int32_t v : {a, l})
      for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return out;
}

// Pairs in any order; addresses without a line read -1; a cut last pair is ignored, and so are
// addresses no program has.
TEST(DisassemblyMap, EntryIBelongsToAddressI) {
  TDisAssmList map;
  map.Decode(Pairs({{3, 12}, {0, 7}, {1, 8}, {-4, 1}, {0x7FFFFFFF, 2}}) + "\x05\x00\x00");
  ASSERT_EQ(map.Items.size(), 4u);
  const int32_t lines[] = {7, 8, -1, 12};
  for (uint32_t a = 0; a < 4; ++a) {
    EXPECT_EQ(map.Items[a].Address, static_cast<int32_t>(a));
    EXPECT_EQ(map.LineOf(a), lines[a]);
  }
  EXPECT_EQ(map.LineOf(99), -1);
  EXPECT_EQ(map.AddressOfLine(12), 3);
  EXPECT_EQ(map.AddressOfLine(99), -1);
  // A failed load leaves the map empty rather than keeping the earlier entries.
  EXPECT_FALSE(map.LoadFromFile("/nonexistent/prog.dlt"));
  EXPECT_TRUE(map.Items.empty());
}

TEST(Stopwatch, TimesAtTheClockSwitchToMillisecondsAbove1000Microseconds) {
  // 2000 cycles at 8.0 read 1000.00 us, four clock periods a cycle; 2020 cycles make 1010 us, past
  // 1000, so they show as 1.01 ms.
  EXPECT_EQ(StopwatchTimeText(2000, 8.0), "1000.00 us");
  EXPECT_EQ(StopwatchTimeText(2020, 8.0), "1.01 ms");
  EXPECT_EQ(StopwatchTimeText(5, 20.0), "1.00 us");
  EXPECT_EQ(StopwatchTimeText(0, 4.0), "0.00 us");
  EXPECT_EQ(StopwatchTimeText(100, 0), "-");
  EXPECT_EQ(CycleCountText(1234567), "1,234,567");
  EXPECT_EQ(CycleCountText(999), "999");
  TStopwatch watch;
  watch.Start(4.0);
  watch.ActionDone(100);
  watch.ResetToZero(40);
  // Delta counts from the last ActionDone (130 - 100), SinceReset from ResetToZero (130 - 40).
  EXPECT_EQ(watch.Delta(130), 30u);
  EXPECT_EQ(watch.SinceReset(130), 90u);
}

}  // namespace
}  // namespace dedavi
