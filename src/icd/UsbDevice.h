#pragma once
// One attached in-circuit debugger unit as the transport's device list keeps it.

#include <chrono>
#include <cstdint>
#include <string>

namespace dedavi {

struct TDevice {
  std::string DevicePath;   // identifies the unit
  std::string DeviceText;   // empty until the unit has been queried
  uint32_t DriverVersion = 0;  // major bits 24..31, minor 16..23, build 0..15
  std::chrono::system_clock::time_point ConnectedAt;
  bool Selected = false;
};

}  // namespace dedavi
