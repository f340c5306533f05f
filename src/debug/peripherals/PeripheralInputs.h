#pragma once
// What the world outside the chip feeds its peripherals: the clock (for the converter's own RC
// clock), the pin levels of a stimulus in time, and the voltage on each analog channel as the
// converter's result. The IDE's tables change the analog values while a run goes on.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace dedavi {

struct TPinLevelChange {
  std::uint64_t Cycle = 0;
  char Port = 'A';
  int Bit = 0;
  bool Level = false;
};

class TPeripheralInputs {
 public:
  static constexpr unsigned kChannels = 32;
  static constexpr unsigned kFullScale = 1023;

  double ClockMhz = 20;
  // In time order; a stimulus file's lines.
  std::vector<TPinLevelChange> PinChanges;

  // A 10-bit result, clamped to full scale; channels past the last are ignored.
  void SetAnalog(unsigned channel, unsigned value) {
    if (channel < kChannels) Analog_[channel].store(static_cast<std::uint16_t>(value > kFullScale ? kFullScale : value));
  }
  unsigned Analog(unsigned channel) const { return channel < kChannels ? Analog_[channel].load() : 0; }

 private:
  std::array<std::atomic<std::uint16_t>, kChannels> Analog_{};
};

}  // namespace dedavi
