#pragma once
// The stopwatch's arithmetic: instruction cycles as time at the project's clock (four clock
// periods per cycle), and the marks from which its deltas count.

#include <cstdint>
#include <string>

namespace dedavi {

// 4·n / clock µs as "%1.2f us", or in milliseconds above 1000 µs. A clock of 0 or less shows
// "-" (no time can be given).
std::string StopwatchTimeText(uint64_t cycles, double clockMHz);
// The count with thousands separators: 1234567 -> "1,234,567".
std::string CycleCountText(uint64_t cycles);

class TStopwatch {
 public:
  double Clock = 8.0;  // MHz
  uint64_t ResetMark = 0;
  uint64_t ActionMark = 0;

  // After a debugger action: the delta counts from the previous action.
  uint64_t Delta(uint64_t cycles) const { return cycles - ActionMark; }
  uint64_t SinceReset(uint64_t cycles) const { return cycles - ResetMark; }
  void ActionDone(uint64_t cycles) { ActionMark = cycles; }
  void ResetToZero(uint64_t cycles) { ResetMark = cycles; }
  void Start(double clockMHz) {
    Clock = clockMHz;
    ResetMark = ActionMark = 0;
  }
};

}  // namespace dedavi
