#pragma once
// The watchdog timer: when the configuration word leaves it on, it resets the chip (wakes it
// from SLEEP) a nominal period after it was last cleared, times the prescaler when that is
// assigned to it. It has no registers of its own; the bus tells it of CLRWDT, SLEEP and
// prescaler changes.

#include <cstdint>

#include "debug/peripherals/Peripheral.h"

namespace dedavi {

class TWatchdog {
 public:
  // `periodCycles`: the nominal period (18 ms) in instruction cycles; off when not `on`.
  void Configure(bool on, std::uint64_t periodCycles) {
    On_ = on;
    Period_ = periodCycles;
  }
  bool On() const { return On_ && Period_ > 0; }
  void Clear(std::uint64_t cycle) { Start_ = cycle; }
  // A new prescale restarts the count: the prescaler is cleared with the reassignment.
  void SetPrescale(std::uint32_t prescale, std::uint64_t cycle) {
    if (prescale == Prescale_) return;
    Prescale_ = prescale;
    Start_ = cycle;
  }
  // The cycle at which it expires; kNoEvent when off.
  std::uint64_t Due() const { return On() ? Start_ + Period_ * Prescale_ : kNoEvent; }

 private:
  bool On_ = false;
  std::uint64_t Period_ = 0;
  std::uint32_t Prescale_ = 1;
  std::uint64_t Start_ = 0;
};

}  // namespace dedavi
