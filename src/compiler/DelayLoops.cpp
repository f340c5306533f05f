// Delays are built from the largest loop that fits the time left, then again on what remains,
// down to single NOPs. Each form's time is what it really takes on the chip, so the remainder
// the next step fills is exact and the whole delay is right to the nearest instruction cycle.
//
// Times are in microseconds; F × t / 4 is the number of instruction cycles.

#include "compiler/DelayLoops.h"

#include <cmath>

namespace dedavi {

namespace {

std::string Count(double n) { return std::to_string(static_cast<long long>(n)); }

// 3n + 1 cycles.
void SingleLoop(std::vector<std::string>& lines, double n) {
  lines.push_back("MOVLW\t" + Count(n));
  lines.push_back("MOVWF\tSTACK_10");
  lines.push_back("DECFSZ\tSTACK_10,F");
  lines.push_back("GOTO\t$-1");
}

// The middle and inner counters (STACK_11, STACK_10) counted down together, as both nested loop
// forms end.
void InnerLoops(std::vector<std::string>& lines) {
  lines.push_back("DECFSZ\tSTACK_11,F");
  lines.push_back("GOTO\t$+2");
  lines.push_back("GOTO\t$+4");
  lines.push_back("DECFSZ\tSTACK_10,F");
  lines.push_back("GOTO\t$-1");
  lines.push_back("GOTO\t$-5");
}

// 772m + 5 cycles: the inner loop runs 255 times on the first pass and 256 on each later one
// (its counter is left at 0).
void DoubleLoop(std::vector<std::string>& lines, double m) {
  lines.push_back("MOVLW\t" + Count(m + 1));
  lines.push_back("MOVWF\tSTACK_11");
  lines.push_back("MOVLW\t255");
  lines.push_back("MOVWF\tSTACK_10");
  InnerLoops(lines);
}

void TripleLoop(std::vector<std::string>& lines, double k) {
  if (k > 1) {
    lines.push_back("MOVLW\t" + Count(k));
    lines.push_back("MOVWF\tSTACK_12");
  }
  lines.push_back("MOVLW\t255");
  lines.push_back("MOVWF\tSTACK_11");
  lines.push_back("MOVLW\t255");
  lines.push_back("MOVWF\tSTACK_10");
  if (k > 1) {
    lines.push_back("DECFSZ\tSTACK_12,F");
    lines.push_back("GOTO\t$+2");
    lines.push_back("GOTO\t$+8");
  }
  InnerLoops(lines);
  if (k > 1) lines.push_back("GOTO\t$-9");
}

// Cycles of the three nested loops. The first pass of the middle loop runs 254 times; the
// counters are left at 0, so each later pass runs 255 times with 256 inner turns each:
// 196866 cycles, and 3 more for the outer test. The outer counter alone costs 196093 (k = 1)
// or 196104 (k = 2) and then 196869 per further pass.
constexpr double kTriplePass = 196869;
constexpr double kTripleBase = 197634;  // k passes take kTriplePass × k − kTripleBase (k ≥ 2)
constexpr double kTripleSingle = 196093;

}  // namespace

TDelayLoops DelayLoopLines(double clockMHz, double microseconds) {
  TDelayLoops out;
  const double f = clockMHz;
  double t = microseconds;
  if (!(f > 0) || !(t > 0)) return out;
  for (;;) {
    const double cycles = f * t / 4;
    const double n = std::trunc((cycles - 1) / 3);
    if (n <= 0) {
      // What remains is below one loop: NOPs, to the nearest cycle (halves to even).
      const double nops = std::nearbyint(cycles);
      for (double i = 0; i < nops; ++i) out.Lines.push_back("nop");
      return out;
    }
    if (n <= 255) {
      SingleLoop(out.Lines, n);
      const double spent = (12 * n + 4) / f;
      if (t - spent <= 0) return out;
      t -= spent;
      continue;
    }
    const double m = std::trunc((cycles - 5) / 772);
    if (m <= 0) {
      SingleLoop(out.Lines, 255);
      t -= 3064 / f;
      continue;
    }
    if (m <= 254) {
      DoubleLoop(out.Lines, m);
      t -= (3088 * m + 20) / f;
      continue;
    }
    // The largest number of passes whose time does not exceed what is left.
    const double k = std::trunc((cycles + kTripleBase) / kTriplePass);
    if (k > 255) {
      out.Lines.clear();
      out.OutOfRange = true;
      return out;
    }
    TripleLoop(out.Lines, k);
    const double spent = k < 2 ? kTripleSingle : kTriplePass * k - kTripleBase;
    t -= 4 * spent / f;
  }
}

}  // namespace dedavi
