#pragma once
// Timing helpers of the Qt benchmarks: wall time of one piece of work, median of repeats.

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace dedavi::bench {

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline double TimeMs(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace dedavi::bench
