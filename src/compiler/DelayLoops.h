#pragma once
// Counted delay loops of Delay_us and Delay_ms: the assembler lines that spend a given time at
// a given clock, in one instruction cycle per four oscillator periods. Loop counters are the
// scratch registers STACK_10 to STACK_12.

#include <string>
#include <vector>

namespace dedavi {

struct TDelayLoops {
  std::vector<std::string> Lines;
  // The delay needs more than 255 passes of the longest loop; no lines then.
  bool OutOfRange = false;
};

// The lines for `microseconds` at `clockMHz`: nested loops for the bulk, then shorter loops
// and NOPs for what remains, to the nearest instruction cycle.
TDelayLoops DelayLoopLines(double clockMHz, double microseconds);

}  // namespace dedavi
