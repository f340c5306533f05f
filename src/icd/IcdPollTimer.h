#pragma once
// The 300 ms timer that drives an in-circuit debugger's poll while debug mode is on. A plain
// object: whoever runs the event loop (the IDE's timer, the command line's wait) calls Tick with
// the time; a tick that comes while the previous one is still working does nothing.

#include <cstdint>
#include <functional>

namespace dedavi {

class TIcdPollTimer {
 public:
  static constexpr int64_t kIntervalMs = 300;

  std::function<void()> OnTimer;
  bool Enabled = false;

  // Fires when enabled and the interval has passed since the last firing.
  void Tick(int64_t nowMs) {
    if (!Enabled || inTick_ || !OnTimer) return;
    if (fired_ && nowMs - lastMs_ < kIntervalMs) return;
    fired_ = true;
    lastMs_ = nowMs;
    inTick_ = true;
    OnTimer();
    inTick_ = false;
  }
  void Start() { Enabled = true; fired_ = false; }
  void Stop() { Enabled = false; }

 private:
  int64_t lastMs_ = 0;
  bool fired_ = false;
  bool inTick_ = false;
};

}  // namespace dedavi
