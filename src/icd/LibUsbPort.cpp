/*
 * Implements the USB port on libusb. The constructor opens a context and, where hot-plug is
 * supported, registers a callback filtered to the configured vendor and product ids. That callback
 * only sets a flag, which ProcessEvents turns into one call of the handler. Units are named by a
 * /dev/bus/usb path built from bus number and address. Open shares one claimed libusb handle per
 * path among the unit and its two pipes and counts users, so Close releases the interface and
 * closes the handle when the last user goes. Every public call records its outcome in lastError_
 * through Ok or Fail.
 */
#include "icd/LibUsbPort.h"

#include <cstdio>

namespace dedavi {

namespace {

// Bus 1 and address 5 become "/dev/bus/usb/001/005". ListDevices and Open both build paths here,
// so a listed path matches again when it is opened.
std::string NodePath(uint8_t bus, uint8_t address) {
  char path[32];
  std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", bus, address);
  return path;
}

}  // namespace

TLibUsbPort::TLibUsbPort(TUsbIds ids, const TLibUsbApi& api) : api_(api), ids_(ids) {
  // If init fails, context_ stays null and every later call fails with initError_ without touching
  // libusb. Hot-plug registration passes flags 0, so units already attached raise no event and
  // only ListDevices reports them.
  if (const int rc = api_.init(&context_); rc < 0) {
    context_ = nullptr;
    initError_ = std::string("USB access could not start: ") + api_.strerror(rc);
    return;
  }
  // Without hot-plug support the list is only read at start and on request.
  if (api_.has_capability(LIBUSB_CAP_HAS_HOTPLUG))
    hotplugRegistered_ =
        api_.hotplug_register_callback(
            context_, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, 0,
            ids_.VendorId, ids_.ProductId, LIBUSB_HOTPLUG_MATCH_ANY, &HotplugCallback, this,
            &hotplugHandle_) == LIBUSB_SUCCESS;
}

// Nothing was acquired if init failed. Otherwise the callback goes first, then each device still
// open has its interface released and its handle closed, and the context is closed last.
TLibUsbPort::~TLibUsbPort() {
  if (!context_) return;
  if (hotplugRegistered_) api_.hotplug_deregister_callback(context_, hotplugHandle_);
  for (auto& [path, device] : devices_) {
    api_.release_interface(device.Handle, kInterface);
    api_.close(device.Handle);
  }
  api_.exit(context_);
}

// libusb forbids most calls inside its callback, so the handler runs from ProcessEvents.
int TLibUsbPort::HotplugCallback(libusb_context*, libusb_device*, libusb_hotplug_event,
                                 void* self) {
  // Returning 0 keeps the callback registered with libusb.
  static_cast<TLibUsbPort*>(self)->hotplugPending_ = true;
  return 0;
}

void TLibUsbPort::ProcessEvents(int timeoutMs) {
  if (!context_) return;
  // Splits milliseconds into seconds and microseconds, for example 1500 ms becomes {1, 500000}.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  // Callbacks fire inside this call, so the flag is checked only afterwards. Several events in one
  // call still lead to a single handler call.
  api_.handle_events_timeout_completed(context_, &tv, nullptr);
  if (hotplugPending_) {
    hotplugPending_ = false;
    if (hotplug_) hotplug_();
  }
}

// Success clears lastError_, so LastError always describes the most recent call.
bool TLibUsbPort::Ok() {
  lastError_.clear();
  return true;
}

bool TLibUsbPort::Fail(const std::string& text) {
  lastError_ = text;
  return false;
}

// The path is used only in the permission message. Codes not listed fall back to libusb's own
// text.
bool TLibUsbPort::Fail(int code, const std::string& path) {
  switch (code) {
    case LIBUSB_ERROR_ACCESS:
      return Fail("No permission to use the unit at " + path + ". Install the udev rule " +
                  kUdevRule + " of the program folder into /etc/udev/rules.d, then unplug and " +
                  "replug the unit.");
    case LIBUSB_ERROR_NO_DEVICE:
      return Fail("The unit is no longer attached.");
    case LIBUSB_ERROR_BUSY:
      return Fail("The unit is in use by another program.");
    case LIBUSB_ERROR_TIMEOUT:
      return Fail("The unit did not answer in time.");
    default:
      return Fail(std::string("USB error: ") + api_.strerror(code));
  }
}

// paths is cleared first, so a failing call leaves it empty. A device whose descriptor cannot be
// read is skipped rather than failing the listing.
bool TLibUsbPort::ListDevices(std::vector<std::string>& paths) {
  paths.clear();
  if (!context_) return Fail(initError_);
  libusb_device** list = nullptr;
  const ssize_t count = api_.get_device_list(context_, &list);
  if (count < 0) return Fail(int(count));
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor d{};
    if (api_.get_device_descriptor(list[i], &d) == 0 && d.idVendor == ids_.VendorId &&
        d.idProduct == ids_.ProductId)
      paths.push_back(NodePath(api_.get_bus_number(list[i]), api_.get_device_address(list[i])));
  }
  // Unref 1 drops the list's device references, which is fine here because only bus and address
  // numbers are kept.
  api_.free_device_list(list, 1);
  return Ok();
}

TUsbHandle TLibUsbPort::OpenUnit(const std::string& path) { return Open(path, TKind::Unit); }

TUsbHandle TLibUsbPort::OpenPipe(const std::string& path, TUsbPipe pipe) {
  return Open(path, pipe == TUsbPipe::Write ? TKind::WritePipe : TKind::ReadPipe);
}

// The unit and its pipes share one libusb handle; each of the three may be open once.
TUsbHandle TLibUsbPort::Open(const std::string& path, TKind kind) {
  // The comma expression returns 0, which is never a valid handle because nextHandle_ starts at 1.
  if (!context_) return Fail(initError_), 0;
  auto it = devices_.find(path);
  // A second open of the same kind on one path reports busy, while different kinds share the open
  // device.
  if (it != devices_.end() && it->second.Kinds[int(kind)]) return Fail(LIBUSB_ERROR_BUSY), 0;
  // On the first open of a path, the bus is scanned again for a device whose path and ids both
  // match, because a path carries only bus and address.
  if (it == devices_.end()) {
    libusb_device** list = nullptr;
    const ssize_t count = api_.get_device_list(context_, &list);
    if (count < 0) return Fail(int(count)), 0;
    libusb_device* found = nullptr;
    for (ssize_t i = 0; i < count && !found; ++i) {
      libusb_device_descriptor d{};
      if (NodePath(api_.get_bus_number(list[i]), api_.get_device_address(list[i])) == path &&
          api_.get_device_descriptor(list[i], &d) == 0 && d.idVendor == ids_.VendorId &&
          d.idProduct == ids_.ProductId)
        found = list[i];
    }
    libusb_device_handle* handle = nullptr;
    // open runs before the list is freed, because found points into it. A device that has left
    // becomes NO_DEVICE.
    int rc = found ? api_.open(found, &handle) : LIBUSB_ERROR_NO_DEVICE;
    api_.free_device_list(list, 1);
    // If claiming fails, the handle is closed at once and rc keeps the claim's error.
    if (rc == 0 && (rc = api_.claim_interface(handle, kInterface)) != 0) api_.close(handle);
    if (rc != 0) return Fail(rc, path), 0;
    it = devices_.emplace(path, TOpenDevice{handle}).first;
  }
  // For example, opening the unit and then the write pipe on one path gives Users 2, Kinds {true,
  // true, false} and handles 1 and 2.
  it->second.Kinds[int(kind)] = true;
  ++it->second.Users;
  handles_[nextHandle_] = {path, kind};
  Ok();
  // Handle numbers only increase, so a closed handle is never handed out again by this port.
  return nextHandle_++;
}

// An unknown or already closed handle is ignored. When the last user of a path closes, the
// interface is released, the handle closed and the entry removed.
void TLibUsbPort::Close(TUsbHandle handle) {
  auto h = handles_.find(handle);
  if (h == handles_.end()) return;
  // No end check, because a path stays in devices_ as long as any handle in handles_ refers to it.
  auto it = devices_.find(h->second.Path);
  it->second.Kinds[int(h->second.Kind)] = false;
  if (--it->second.Users == 0) {
    api_.release_interface(it->second.Handle, kInterface);
    api_.close(it->second.Handle);
    devices_.erase(it);
  }
  handles_.erase(h);
}

// Returns null for an unknown handle or one opened as another kind, so a pipe handle cannot be
// used for Control and the reverse.
libusb_device_handle* TLibUsbPort::HandleOf(TUsbHandle handle, TKind kind) {
  auto h = handles_.find(handle);
  if (h == handles_.end() || h->second.Kind != kind) return nullptr;
  // at cannot throw, because a registered handle's path is always present in devices_.
  return devices_.at(h->second.Path).Handle;
}

bool TLibUsbPort::Control(TUsbHandle unit, uint16_t function, std::span<const uint8_t> input,
                          std::span<uint8_t> output, size_t& returned) {
  returned = 0;
  libusb_device_handle* handle = HandleOf(unit, TKind::Unit);
  if (!handle) return Fail("The unit is not open.");
  // Driver functions 0x800 to 0x8FF become bRequest 0 to 0xFF, for example 0x812 sends request
  // 0x12.
  if (function < 0x800 || function > 0x8FF) return Fail("Unknown driver request.");
  const uint8_t request = uint8_t(function - 0x800);
  int rc;
  if (!output.empty()) {
    // An answering request carries its (small) input value in wValue.
    const uint16_t value = (input.size() > 0 ? input[0] : 0) | (input.size() > 1 ? input[1] << 8 : 0);
    // The length is capped at 0xFFFF because wLength has 16 bits. A non-negative rc is the number
    // of bytes received.
    rc = api_.control_transfer(handle, kVendorIn, request, value, kInterface, output.data(),
                               uint16_t(std::min<size_t>(output.size(), 0xFFFF)), kControlTimeoutMs);
  } else {
    // The input is copied because control_transfer takes a non-const data pointer.
    std::vector<uint8_t> data(input.begin(), input.end());
    rc = api_.control_transfer(handle, kVendorOut, request, 0, kInterface, data.data(), uint16_t(data.size()),
                               kControlTimeoutMs);
  }
  if (rc < 0) return Fail(rc);
  // Only an answering request reports a byte count. An outgoing one leaves returned at 0.
  if (!output.empty()) returned = size_t(rc);
  return Ok();
}

bool TLibUsbPort::WritePipe(TUsbHandle pipe, std::span<const uint8_t> data) {
  libusb_device_handle* handle = HandleOf(pipe, TKind::WritePipe);
  if (!handle) return Fail("The write pipe is not open.");
  // The data is copied because bulk_transfer takes a non-const pointer.
  std::vector<uint8_t> bytes(data.begin(), data.end());
  int sent = 0;
  const int rc = api_.bulk_transfer(handle, kWriteEndpoint, bytes.data(), int(bytes.size()), &sent,
                                    kWriteTimeoutMs);
  if (rc < 0) return Fail(rc);
  // A short write is reported as a failure even though libusb returned success.
  if (size_t(sent) != bytes.size()) return Fail("The unit took only part of the data.");
  return Ok();
}

bool TLibUsbPort::ReadPipe(TUsbHandle pipe, std::span<uint8_t> buffer, size_t& got) {
  got = 0;
  libusb_device_handle* handle = HandleOf(pipe, TKind::ReadPipe);
  if (!handle) return Fail("The read pipe is not open.");
  int received = 0;
  const int rc = api_.bulk_transfer(handle, kReadEndpoint, buffer.data(), int(buffer.size()),
                                    &received, kReadTimeoutMs);
  // A time-out is a short transfer: the caller decides when it has waited long enough.
  if (rc < 0 && rc != LIBUSB_ERROR_TIMEOUT) return Fail(rc);
  // After a time-out, received holds whatever arrived before it, possibly 0.
  got = size_t(received);
  return Ok();
}

}  // namespace dedavi
