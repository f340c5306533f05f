#pragma once
// The few USB operations the in-circuit transport needs, so its framing, queues and
// identification logic can be driven by a scripted port in tests and by libusb on a real bus.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace dedavi {

// 0 is never a valid handle.
using TUsbHandle = int;

enum class TUsbPipe { Write, Read };

class TUsbPort {
 public:
  virtual ~TUsbPort() = default;

  // Paths of every attached unit; false when the bus cannot be listed.
  virtual bool ListDevices(std::vector<std::string>& paths) = 0;
  // The unit itself, for reading and writing, not shared; 0 on failure.
  virtual TUsbHandle OpenUnit(const std::string& path) = 0;
  // One of the unit's two data pipes, not shared; 0 on failure.
  virtual TUsbHandle OpenPipe(const std::string& path, TUsbPipe pipe) = 0;
  virtual void Close(TUsbHandle handle) = 0;

  // One driver control request (function 0x800.., see docs/icd-usb.md). `returned` is the
  // number of bytes placed in `output`.
  virtual bool Control(TUsbHandle unit, uint16_t function, std::span<const uint8_t> input,
                       std::span<uint8_t> output, size_t& returned) = 0;
  virtual bool WritePipe(TUsbHandle pipe, std::span<const uint8_t> data) = 0;
  // A short or empty transfer is not a failure.
  virtual bool ReadPipe(TUsbHandle pipe, std::span<uint8_t> buffer, size_t& got) = 0;

  // Called (from ProcessEvents) when a unit arrives or leaves.
  virtual void SetHotplugHandler(std::function<void()> handler) = 0;
  // Delivers pending hot-plug events; waits at most `timeoutMs` for one.
  virtual void ProcessEvents(int timeoutMs) = 0;

  // The system's text for the most recent failed call, empty after a successful one.
  virtual std::string LastError() const = 0;
};

}  // namespace dedavi
