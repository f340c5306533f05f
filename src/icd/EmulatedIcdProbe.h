#pragma once
// A TavraICD unit that exists only in this program: one unit ("emulated:0") on a USB port of
// its own, answering the driver requests and pipes of docs/icd-usb.md like the hardware, with
// the program of a HEX file running on an emulated chip. Machines without the hardware prove
// the in-circuit path end to end against it; faults can be switched on to reach every failure.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "icd/EmulatedIcdChip.h"
#include "icd/EmulatedIcdExecutive.h"
#include "icd/UsbPort.h"

namespace dedavi {

struct TEmulatedIcdFaults {
  bool NoDevice = false;   // the bus lists no unit
  bool OpenFails = false;  // the unit is listed but cannot be opened
  // Empty: "QUENDRIX prog" ("Harken18 prog" for PIC18FJ devices).
  std::string IdentityText;
  std::string FirmwareName;  // empty: the identity text
  uint32_t FirmwareVersion = 0x07060710;
  // A command-channel send whose packet (after the family prefix, PIC18FJ: after 0x09 0x05)
  // begins with these bytes fails:
  // with FailResult 0 as a USB transfer error, otherwise answered with that result byte. Each
  // match uses up one of FailTimes.
  std::vector<uint8_t> FailPacket;
  uint8_t FailResult = 0;
  int FailTimes = 1;
  // The unit leaves after this many packets have been answered; -1: never.
  int DisappearAfterPackets = -1;
};

class TEmulatedIcdProbe final : public TUsbPort {
 public:
  static constexpr const char* kPath = "emulated:0";
  static constexpr uint32_t kDriverVersion = 0x01020003;
  static constexpr const char* kTransferError = "USB error: Input/Output Error";
  static constexpr const char* kGone = "The unit is no longer attached.";
  static constexpr const char* kInUse = "The unit is in use by another program.";

  explicit TEmulatedIcdProbe(std::unique_ptr<TEmulatedIcdChip> chip);
  ~TEmulatedIcdProbe() override;

  TEmulatedIcdFaults Faults;
  TEmulatedIcdChip& Chip() { return *chip_; }
  TEmulatedIcdExecutive& Executive() { return executive_; }
  // The identification text of the device's family.
  std::string IdentityText() const;

  // The unit is pulled out (or put back): the hot-plug handler runs at the next ProcessEvents,
  // and calls on the old handles fail.
  void Unplug();
  void Replug();
  bool Attached() const { return attached_; }
  int PacketsAnswered() const { return packets_; }

  bool ListDevices(std::vector<std::string>& paths) override;
  TUsbHandle OpenUnit(const std::string& path) override;
  TUsbHandle OpenPipe(const std::string& path, TUsbPipe pipe) override;
  void Close(TUsbHandle handle) override;
  bool Control(TUsbHandle unit, uint16_t function, std::span<const uint8_t> input, std::span<uint8_t> output,
               size_t& returned) override;
  bool WritePipe(TUsbHandle pipe, std::span<const uint8_t> data) override;
  bool ReadPipe(TUsbHandle pipe, std::span<uint8_t> buffer, size_t& got) override;
  void SetHotplugHandler(std::function<void()> handler) override { hotplug_ = std::move(handler); }
  // Delivers a pending arrival or removal and lets a running chip go on for one slice.
  void ProcessEvents(int timeoutMs) override;
  std::string LastError() const override { return lastError_; }

 private:
  enum THandleKind { kUnit = 1, kWritePipe = 2, kReadPipe = 3 };
  bool Fail(const std::string& text);
  bool Ok();
  TUsbHandle Open(const std::string& path, THandleKind kind);
  bool Valid(TUsbHandle handle, THandleKind kind);
  std::vector<uint8_t> DeviceInfoBlock() const;
  // The command channel: every command of one send, answered in turn.
  bool Send(std::span<const uint8_t> bytes);

  std::unique_ptr<TEmulatedIcdChip> chip_;
  TEmulatedIcdExecutive executive_;
  bool attached_ = true;
  bool hotplugPending_ = false;
  std::function<void()> hotplug_;
  std::string lastError_;
  // Open handles with their kind.
  std::vector<std::pair<TUsbHandle, THandleKind>> open_;
  TUsbHandle next_ = 1;
  std::vector<uint8_t> identStatus_, commandStatus_, pipe_;
  int packets_ = 0;
};

// The emulated unit with `hexPath` on a `deviceName` chip (memory map from Defs/<device>.tlk of
// `defsFolder`, or of the program folder). Null with `error` set when the program cannot be read.
std::unique_ptr<TEmulatedIcdProbe> MakeEmulatedIcdProbe(const std::string& hexPath, const std::string& deviceName,
                                                        std::string& error, const std::string& defsFolder = {});

}  // namespace dedavi
