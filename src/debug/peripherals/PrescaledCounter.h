#pragma once
// A counter fed by the instruction clock through a prescaler, wrapping at a modulus: the value
// and the wraps at any cycle follow from where it was loaded, so nothing ticks per cycle.

#include <cstdint>

#include "debug/peripherals/Peripheral.h"

namespace dedavi {

class TPrescaledCounter {
 public:
  // From `value` at `cycle` with an empty prescaler; a later `cycle` holds the counter until then.
  void Load(std::uint32_t value, std::uint64_t cycle) {
    Value_ = value;
    Origin_ = cycle;
    Wraps_ = 0;
  }
  // New settings from `cycle` on, keeping the value reached (the prescaler starts empty).
  void Configure(bool running, std::uint32_t prescale, std::uint32_t modulus, std::uint64_t cycle) {
    if (cycle > Origin_) Load(ValueAt(cycle), cycle);
    Running_ = running;
    Prescale_ = prescale ? prescale : 1;
    Modulus_ = modulus ? modulus : 1;
    if (Value_ >= Modulus_) Value_ %= Modulus_;
  }
  std::uint32_t ValueAt(std::uint64_t cycle) const {
    return static_cast<std::uint32_t>((Value_ + Ticks(cycle)) % Modulus_);
  }
  // Wraps from the load up to `cycle` not yet taken; takes them.
  std::uint64_t TakeWraps(std::uint64_t cycle) {
    const std::uint64_t total = (Value_ + Ticks(cycle)) / Modulus_;
    if (total <= Wraps_) return 0;  // a later cycle was taken already
    const std::uint64_t fresh = total - Wraps_;
    Wraps_ = total;
    return fresh;
  }
  // The cycle of the next wrap not yet taken.
  std::uint64_t NextWrap() const {
    if (!Running_) return kNoEvent;
    return Origin_ + ((Wraps_ + 1) * Modulus_ - Value_) * Prescale_;
  }
  bool Running() const { return Running_; }
  std::uint32_t Prescale() const { return Prescale_; }
  std::uint32_t Modulus() const { return Modulus_; }
  // Cycles since the count last started again at 0, prescaler included: where in its period a
  // PWM output is.
  std::uint64_t CyclesIntoPeriod(std::uint64_t cycle) const {
    const std::uint64_t elapsed = Running_ && cycle > Origin_ ? cycle - Origin_ : 0;
    return (std::uint64_t{Value_} * Prescale_ + elapsed) % (std::uint64_t{Modulus_} * Prescale_);
  }
  // The cycle of the last wrap at or before `cycle` since the counter was loaded; kNoEvent
  // when there was none.
  std::uint64_t LastWrap(std::uint64_t cycle) const {
    const std::uint64_t total = Value_ + Ticks(cycle);
    if (total < Modulus_) return kNoEvent;
    return Origin_ + (total / Modulus_ * Modulus_ - Value_) * Prescale_;
  }
  // The first cycle after `after` at which the count steps to `target`; kNoEvent when stopped.
  std::uint64_t NextValue(std::uint32_t target, std::uint64_t after) const {
    if (!Running_ || target >= Modulus_) return kNoEvent;
    const std::uint64_t t = Ticks(after);
    const std::uint64_t now = (Value_ + t) % Modulus_;
    std::uint64_t ahead = (target + Modulus_ - now) % Modulus_;
    if (ahead == 0) ahead = Modulus_;
    return Origin_ + (t + ahead) * Prescale_;
  }

 private:
  std::uint64_t Ticks(std::uint64_t cycle) const {
    return Running_ && cycle > Origin_ ? (cycle - Origin_) / Prescale_ : 0;
  }

  bool Running_ = false;
  std::uint32_t Prescale_ = 1;
  std::uint32_t Modulus_ = 256;
  std::uint32_t Value_ = 0;
  std::uint64_t Origin_ = 0;
  std::uint64_t Wraps_ = 0;
};

}  // namespace dedavi
