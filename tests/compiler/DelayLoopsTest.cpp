#include "compiler/DelayLoops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace dedavi {
namespace {

using Lines = std::vector<std::string>;

// Runs delay lines as the chip would and counts instruction cycles: MOVLW, MOVWF, DECFSZ,
// GOTO $±n and NOP are all the generator writes. -1 for anything else.
long long RunCycles(const Lines& lines) {
  enum TOp { Nop, Movlw, Movwf, Decfsz, Goto };
  struct TStep {
    TOp Op;
    int Value;  // literal, register number or jump distance
  };
  std::vector<TStep> program;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string op, operand;
    in >> op >> operand;
    auto registerOf = [&] { return std::stoi(operand.substr(6, 2)); };  // STACK_nn
    if (op == "nop") program.push_back({Nop, 0});
    else if (op == "MOVLW") program.push_back({Movlw, std::stoi(operand)});
    else if (op == "MOVWF") program.push_back({Movwf, registerOf()});
    else if (op == "DECFSZ") program.push_back({Decfsz, registerOf()});
    else if (op == "GOTO" && operand.size() > 2 && operand[0] == '$')
      program.push_back({Goto, (operand[1] == '+' ? 1 : -1) * std::stoi(operand.substr(2))});
    else return -1;
  }
  int files[16] = {};
  int w = 0;
  long long cycles = 0;
  long long pc = 0;
  while (pc >= 0 && pc < static_cast<long long>(program.size())) {
    const TStep& s = program[static_cast<size_t>(pc)];
    switch (s.Op) {
      case Nop: ++cycles, ++pc; break;
      case Movlw: w = s.Value, ++cycles, ++pc; break;
      case Movwf: files[s.Value] = w, ++cycles, ++pc; break;
      case Decfsz: {
        int& f = files[s.Value];
        f = (f + 255) & 0xFF;
        cycles += f == 0 ? 2 : 1;
        pc += f == 0 ? 2 : 1;
        break;
      }
      case Goto: pc += s.Value, cycles += 2; break;
    }
  }
  return cycles;
}

TEST(DelayLoops, TakeTheirTimeToTheNearestCycle) {
  struct TCase {
    double ClockMHz, Microseconds;
  };
  // Every loop form at the common clocks, and clocks whose cycles are not whole microseconds.
  const TCase cases[] = {{4, 1},       {4, 3},         {4, 1000},      {4, 65535},    {4, 1000000},
                         {8, 1},       {8, 10},        {8, 385},       {8, 1000},     {8, 250000},
                         {20, 1},      {20, 7},        {20, 153},      {20, 39200},   {20, 39500},
                         {20, 80000},  {20, 1000000},  {20, 3000000},  {3.2768, 1},   {3.2768, 1000},
                         {3.2768, 250000}, {32.768, 13}, {32.768, 100000}, {0.032768, 100000}, {48, 500000}};
  for (const TCase& c : cases) {
    const TDelayLoops loops = DelayLoopLines(c.ClockMHz, c.Microseconds);
    ASSERT_FALSE(loops.OutOfRange) << c.ClockMHz << " MHz, " << c.Microseconds << " us";
    const double ideal = c.ClockMHz * c.Microseconds / 4;
    const long long cycles = RunCycles(loops.Lines);
    EXPECT_LE(std::fabs(static_cast<double>(cycles) - ideal), 0.5 + 1e-6)
        << c.ClockMHz << " MHz, " << c.Microseconds << " us: " << cycles << " cycles for " << ideal;
  }
}

TEST(DelayLoops, ChooseTheFormByTheTimeLeft) {
  EXPECT_EQ(DelayLoopLines(8, 1).Lines, (Lines{"nop", "nop"}));
  // 20 cycles: a loop of 6 (19 cycles), then one NOP.
  EXPECT_EQ(DelayLoopLines(8, 10).Lines,
            (Lines{"MOVLW\t6", "MOVWF\tSTACK_10", "DECFSZ\tSTACK_10,F", "GOTO\t$-1", "nop"}));
  // 2000 cycles: two nested loops with 2 outer passes (1549), then 150 and 0 left.
  const Lines oneMs = DelayLoopLines(8, 1000).Lines;
  ASSERT_GE(oneMs.size(), 10u);
  EXPECT_EQ(Lines(oneMs.begin(), oneMs.begin() + 10),
            (Lines{"MOVLW\t3", "MOVWF\tSTACK_11", "MOVLW\t255", "MOVWF\tSTACK_10", "DECFSZ\tSTACK_11,F", "GOTO\t$+2",
                   "GOTO\t$+4", "DECFSZ\tSTACK_10,F", "GOTO\t$-1", "GOTO\t$-5"}));
  // Past 255 × 772 cycles the three nested loops count the passes in STACK_12.
  const Lines second = DelayLoopLines(20, 1000000).Lines;
  ASSERT_GE(second.size(), 2u);
  EXPECT_EQ(second[0], "MOVLW\t26");
  EXPECT_EQ(second[1], "MOVWF\tSTACK_12");
}

TEST(DelayLoops, NothingForNoTimeAndNoClock) {
  EXPECT_TRUE(DelayLoopLines(20, 0).Lines.empty());
  EXPECT_TRUE(DelayLoopLines(0, 1000).Lines.empty());
  EXPECT_TRUE(DelayLoopLines(20, -5).Lines.empty());
}

TEST(DelayLoops, MoreThan255PassesOfTheLongestLoopIsOutOfRange) {
  // 255 passes are about 50 million cycles: 10 s at 20 MHz.
  EXPECT_FALSE(DelayLoopLines(20, 9.9e6).OutOfRange);
  const TDelayLoops tooLong = DelayLoopLines(20, 65535e3);
  EXPECT_TRUE(tooLong.OutOfRange);
  EXPECT_TRUE(tooLong.Lines.empty());
}

}  // namespace
}  // namespace dedavi
