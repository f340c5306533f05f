#pragma once
// The in-circuit transport over a USB port: the unit list with its refresh, opening the chosen
// unit with its two pipes, the command channels' queues and reply buffers, packet framing and
// the identification exchanges.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "icd/IcdTransport.h"
#include "icd/UsbPort.h"

namespace dedavi {

// Time and the event loop, replaceable in tests.
struct TIcdHost {
  std::function<int64_t()> NowMs;                  // a steady clock
  std::function<void(int maxWaitMs)> ProcessEvents;  // run pending events, waiting at most this
  std::function<void(const std::string&)> ShowError;  // the error box
};

class TUsbTransport final : public TIcdTransport {
 public:
  // Control functions of the driver.
  static constexpr uint16_t kFnDriverVersion = 0x800;
  static constexpr uint16_t kFnString = 0x803;
  static constexpr uint16_t kFnTransferSize = 0x804;
  static constexpr uint16_t kFnTimeoutMs = 0x805;
  static constexpr uint16_t kFnTimeoutTenths = 0x806;
  static constexpr uint16_t kFnConnectedAt = 0x808;
  static constexpr uint16_t kFnIdentRead = 0x80A;
  static constexpr uint16_t kFnIdentSend = 0x80B;
  static constexpr uint16_t kFnCommandRead = 0x81A;
  static constexpr uint16_t kFnCommandSend = 0x81B;

  static constexpr const char* kCannotCommunicate =
      "Can not communicate with hardware !\r\n\r\nPlease ensure that device is attached to USB "
      "bus\r\nand that the drivers are correctly installed.";
  static constexpr const char* kDriverCallError = "Error in call to Device driver";
  static constexpr const char* kTimeoutError = "Device's response is timeout !";
  static constexpr const char* kListError = "SetupDiGetClassDevs";

  // Host parts left empty get the real clock, the port's event loop and stderr.
  TUsbTransport(TUsbPort& port, TIcdHost host = {});
  ~TUsbTransport() override;

  // Lists the units again (also run on every hot-plug event) and posts a refresh.
  void Enumerate();
  // Runs the port's events and a posted refresh.
  void ProcessEvents(int maxWaitMs = 0);

  const std::vector<TDevice>& Devices() const override { return devices_; }
  void SelectDevice(size_t index) override;
  std::string VersionLabel() const override;

  bool OpenDevice() override;
  void CloseDevice() override;
  bool IsOpen() const override { return unit_ != 0; }

  bool QueueCommand(TIcdChannel channel, std::span<const uint8_t> command, uint32_t statusLength,
                    uint32_t dataLength) override;
  bool QueuePacket(int family, std::span<const uint8_t> command, uint32_t statusLength,
                   uint32_t dataLength) override;
  bool ExecuteQueue(TIcdChannel channel) override;
  size_t QueueCount(TIcdChannel channel) const override {
    return Chan(channel).Queue.size() + (Chan(channel).Running ? 1 : 0);
  }
  std::span<const uint8_t> ReplyBuffer(TIcdChannel channel) const override {
    return Chan(channel).Reply;
  }

  bool WritePipe(std::span<const uint8_t> bytes) override;

  bool ReadDeviceInfo(const std::string& expected) override;
  bool ReadFirmwareId() override;
  std::string FirmwareName() const override;
  uint32_t FirmwareVersion() const override;

  // An unknown family number is ignored.
  void SetFamily(int family) override {
    if (family >= 0 && family < kIcdFamilies) family_ = family;
  }
  TIcdFamilyAnswers& Answers(int family) override { return answers_.at(family); }

  void WaitSeconds(double seconds) override;

  bool DeviceInfoAvailable() const { return infoAvailable_; }
  const std::array<uint8_t, kIcdDeviceInfoSize>& DeviceInfo() const { return info_; }

  // The 30-byte packet of `family` for `command`; empty when it does not fit.
  static std::vector<uint8_t> FramePacket(int family, std::span<const uint8_t> command);

 private:
  struct TEntry {
    std::vector<uint8_t> Command;
    uint32_t StatusLength = 0;
    uint32_t DataLength = 0;
  };
  struct TChannel {
    std::deque<TEntry> Queue;
    std::array<uint8_t, kIcdReplyBufferSize> Reply{};
    bool Running = false;  // an entry taken off the queue is being executed
  };
  TChannel& Chan(TIcdChannel c) { return c == TIcdChannel::Command ? command_ : ident_; }
  const TChannel& Chan(TIcdChannel c) const {
    return c == TIcdChannel::Command ? command_ : ident_;
  }

  void Refresh();
  void QueryDevice(TDevice& device);
  bool Control(TUsbHandle unit, uint16_t function, std::span<const uint8_t> input,
               std::span<uint8_t> output, size_t& returned);
  bool ControlValue(uint16_t function, uint32_t value);
  void DriverError(const std::string& text);
  bool ReadStatus(TIcdChannel channel, uint32_t length);
  bool ReadPipeData(uint32_t length);
  void Distribute(TIcdChannel channel, TEntry& entry);
  void ShiftReply(TChannel& channel, size_t count);

  TUsbPort& port_;
  TIcdHost host_;
  std::vector<TDevice> devices_;
  bool refreshPending_ = false;

  TUsbHandle unit_ = 0;
  TUsbHandle writePipe_ = 0;
  TUsbHandle readPipe_ = 0;
  std::string openPath_;

  TChannel ident_;
  TChannel command_;
  std::array<uint8_t, 2 * kIcdMaxDataLength> pipeData_{};  // room for a whole read past any fill
  size_t pipeGot_ = 0;  // bytes of the last pipe read, at most its DataLength
  int family_ = kIcdFamilyPic16F;
  std::array<TIcdFamilyAnswers, kIcdFamilies> answers_{};
  std::array<uint8_t, kIcdDeviceInfoSize> info_{};
  size_t infoFill_ = 0;
  bool infoAvailable_ = false;
};

}  // namespace dedavi
