#pragma once
// What the three family drivers share: the request counters and the poll that carries them out
// in order, the start sequence (identification, firmware checks, ICD mode) and the packet
// helpers. The families fill in their packets and mirrors.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "icd/IcdFamilyDriver.h"
#include "icd/IcdRamMirror.h"

namespace dedavi {

// Results of the start sequence and of the requests, as the link shows them.
enum TIcdResult : int {
  kIcdOk = 0,
  kIcdNotStarted = -1,      // start: "Can't open USB Driver."; requests: ICD disabled
  kIcdAlreadyStarted = -2,  // start; reads: the chip runs; stop: the device is closed
  kIcdNoFirmware = -3,
  kIcdOldFirmware = -4,
  kIcdOldIcdFirmware = -5,
  kIcdModeFailed = -6,      // the packet switching ICD mode on did not get through
  kIcdTransferError = -7,
  kIcdClockError = -8,
};

class TIcdDriverBase : public TIcdFamilyDriver {
 public:
  using TIcdFamilyDriver::TIcdFamilyDriver;

  int Start() override;

  void RequestStop() override;
  void RequestRun(int mode, uint32_t stopAddress) override;
  void RequestHalt() override { ++haltRequests_; }
  void RequestStep(int mode, uint32_t stopAddress) override;
  void RequestReadRam(uint32_t first, uint32_t last, bool withSfr) override;
  void RequestReadCode(uint32_t first, uint32_t last) override;
  void RequestReadEeprom(uint32_t first, uint32_t last) override;

  void Poll() override;

  // The start check texts, as the boxes show them.
  static constexpr const char* kNewFirmwareRequired = "New firmware revision required.";
  static constexpr const char* kFirmwareTooNew = "Firmware revision is higher than expected.";

  // Of the selected device.
  int NumHWBP() const { return int(device_.NumHWBP); }
  const ADEVchipData& Device() const { return device_; }
  // True when a stop request arrived while a read was under way.
  bool Aborted() const { return abort_; }
  // The ICD firmware text of the last start.
  const std::string& IcdFirmwareText() const { return icdFirmwareText_; }

 protected:
  struct TStartProfile {
    const char* ExpectedText;  // in the device information block and the firmware name
    uint32_t FirmwareMin, FirmwareMax;
    uint32_t IcdFirmwareAbove;
  };
  virtual TStartProfile Profile() const = 0;
  // After ICD mode is on: a family's own check (the chip clock); 0 or a negative code.
  virtual int CheckAfterIcdMode() { return kIcdOk; }
  // Mirrors, status and flags at every start.
  virtual void ResetMirrors() = 0;

  // The operations the poll carries out; each returns the result posted with its message.
  virtual int DoRun(int mode, uint32_t stopAddress, bool afterStart) = 0;
  virtual int DoReadRam(uint32_t first, uint32_t last, bool withSfr) = 0;
  virtual int DoReadCode(uint32_t first, uint32_t last) = 0;
  virtual int DoReadEeprom(uint32_t first, uint32_t last) = 0;
  // Sends the status packet; false when the transport failed. `halted` from the flags; `status`
  // the values compared with the last status; `pc` in the family's unit.
  virtual bool ReadStatus(bool& halted, std::array<uint32_t, 4>& status, uint32_t& pc) = 0;
  // Before the halt message is posted.
  virtual void OnHalted() {}

  // One framed packet, executed at once; false when the transport dropped it.
  bool Send(std::span<const uint8_t> command, uint32_t dataLength = 0, uint32_t statusLength = 1);
  bool Send(std::initializer_list<uint8_t> command, uint32_t dataLength = 0,
            uint32_t statusLength = 1) {
    return Send(std::span<const uint8_t>(command.begin(), command.size()), dataLength, statusLength);
  }
  TIcdFamilyAnswers& Answers() { return transport_.Answers(Family()); }
  // The single-step rule of runs and steps.
  bool SingleStep(int mode) const;
  // Sets the progress of a read running over `done` of `total` pieces.
  void SetProgress(size_t done, size_t total) {
    progress_ = total ? int(done * 100 / total) : 100;
  }
  // Leaves ICD mode and closes the device after a failed check of the start.
  int CloseWith(int result, bool leaveIcdMode);
  void ForgetStatus() { statusValid_ = false; }
  // Carries the 128 bytes from `first` with their dirty marks to the chip (raw block, then
  // 0x04 0x00 address checksum); the marks are cleared once it got through.
  bool SendRamBlock(TIcdRamMirror& ram, uint32_t first, uint32_t address);

  ADEVchipData device_;
  bool abort_ = false;
  uint32_t haltedPc_ = 0;

 private:
  int DoStop();
  int DoHalt();
  void PollStatus();
  template <typename F>
  int Read(F&& read);

  int stopRequests_ = 0, runRequests_ = 0, haltRequests_ = 0, stepRequests_ = 0;
  int ramRequests_ = 0, codeRequests_ = 0, eepromRequests_ = 0;
  int runMode_ = kIcdRun, stepMode_ = kIcdRun;
  uint32_t runStop_ = 0, stepStop_ = 0;
  uint32_t ramFirst_ = 0, ramLast_ = 0, codeFirst_ = 0, codeLast_ = 0;
  uint32_t eepromFirst_ = 0, eepromLast_ = 0;
  bool ramWithSfr_ = false;
  bool statusValid_ = false;
  std::array<uint32_t, 4> status_{};
  std::string icdFirmwareText_;
};

}  // namespace dedavi
