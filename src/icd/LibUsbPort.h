#pragma once
// The USB port on a real bus through libusb: units are found by vendor and product id, the
// driver's control functions become vendor control requests and the two pipes bulk endpoints
// (the mapping is in docs/icd-usb.md).

#include <cstdint>
#include <map>
#include <string>

#include "icd/LibUsbApi.h"
#include "icd/UsbIds.h"
#include "icd/UsbPort.h"

namespace dedavi {

class TLibUsbPort final : public TUsbPort {
 public:
  static constexpr uint8_t kWriteEndpoint = 0x04;
  static constexpr uint8_t kReadEndpoint = 0x85;
  static constexpr int kInterface = 0;
  // Vendor requests to the interface, device-to-host and host-to-device.
  static constexpr uint8_t kVendorIn = 0xC1;
  static constexpr uint8_t kVendorOut = 0x41;
  static constexpr unsigned kControlTimeoutMs = 1000;
  static constexpr unsigned kWriteTimeoutMs = 1000;
  // Short, so the transport's one-second read window is kept.
  static constexpr unsigned kReadTimeoutMs = 250;
  static constexpr const char* kUdevRule = "udev/60-tavraicd.rules";

  explicit TLibUsbPort(TUsbIds ids = {}, const TLibUsbApi& api = SystemLibUsb());
  ~TLibUsbPort() override;
  TLibUsbPort(const TLibUsbPort&) = delete;
  TLibUsbPort& operator=(const TLibUsbPort&) = delete;

  bool ListDevices(std::vector<std::string>& paths) override;
  TUsbHandle OpenUnit(const std::string& path) override;
  TUsbHandle OpenPipe(const std::string& path, TUsbPipe pipe) override;
  void Close(TUsbHandle handle) override;
  bool Control(TUsbHandle unit, uint16_t function, std::span<const uint8_t> input,
               std::span<uint8_t> output, size_t& returned) override;
  bool WritePipe(TUsbHandle pipe, std::span<const uint8_t> data) override;
  bool ReadPipe(TUsbHandle pipe, std::span<uint8_t> buffer, size_t& got) override;
  void SetHotplugHandler(std::function<void()> handler) override { hotplug_ = std::move(handler); }
  void ProcessEvents(int timeoutMs) override;
  std::string LastError() const override { return lastError_; }

  bool HotplugSupported() const { return hotplugRegistered_; }

 private:
  enum class TKind { Unit, WritePipe, ReadPipe };
  struct TOpenDevice {
    libusb_device_handle* Handle = nullptr;
    int Users = 0;
    bool Kinds[3] = {};
  };
  struct THandle {
    std::string Path;
    TKind Kind;
  };
  static int HotplugCallback(libusb_context*, libusb_device*, libusb_hotplug_event, void* self);

  TUsbHandle Open(const std::string& path, TKind kind);
  libusb_device_handle* HandleOf(TUsbHandle handle, TKind kind);
  bool Fail(const std::string& text);
  bool Fail(int code, const std::string& path = {});
  bool Ok();

  const TLibUsbApi& api_;
  TUsbIds ids_;
  libusb_context* context_ = nullptr;
  std::string initError_;
  bool hotplugRegistered_ = false;
  libusb_hotplug_callback_handle hotplugHandle_ = 0;
  bool hotplugPending_ = false;
  std::function<void()> hotplug_;
  std::map<std::string, TOpenDevice> devices_;
  std::map<TUsbHandle, THandle> handles_;
  TUsbHandle nextHandle_ = 1;
  std::string lastError_;
};

}  // namespace dedavi
