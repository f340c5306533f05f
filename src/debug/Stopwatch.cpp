/*
 * Formats stopwatch cycle counts as time and as grouped digits.
 */
#include "debug/Stopwatch.h"

#include <cstdio>

namespace dedavi {

std::string StopwatchTimeText(uint64_t cycles, double clockMHz) {
  if (!(clockMHz > 0)) return "-";
  // 2000 cycles at 8 MHz give 1000 µs, shown as "1000.00 us".
  double us = 4.0 * static_cast<double>(cycles) / clockMHz;
  char buf[64];
  if (us > 1000)
    std::snprintf(buf, sizeof buf, "%1.2f ms", us / 1000);
  else
    std::snprintf(buf, sizeof buf, "%1.2f us", us);
  return buf;
}

std::string CycleCountText(uint64_t cycles) {
  std::string digits = std::to_string(cycles), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // Commas go before each group of three counted from the right: "1234567" gets them before
    // indexes 1 and 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace dedavi
