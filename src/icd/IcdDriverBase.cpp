/*
 * Holds the driver logic the families share. Start opens the transport, checks the firmware and
 * enters ICD mode, closing the device again at the first failed check. Request methods only count
 * requests and record their latest arguments. Each Poll carries out at most one request in a fixed
 * order (stop, run, halt, step, RAM, code, EEPROM) and posts its result to the host. With nothing
 * pending while running, it reads the chip's status and posts a halt when the chip stops.
 */
#include "icd/IcdDriverBase.h"

#include <algorithm>
#include <vector>

#include "icd/IcdRamBlock.h"

namespace dedavi {

namespace {

constexpr double kAnnounceWait = 0.25;
constexpr double kAfterLeavingIcd = 0.1;
constexpr double kAfterHalt = 0.25;

// Reads the first four bytes, most significant first: {0, 0, 1, 2} gives 258.
uint32_t BigEndian32(std::span<const uint8_t> b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

}  // namespace

bool TIcdDriverBase::Send(std::span<const uint8_t> command, uint32_t dataLength,
                          uint32_t statusLength) {
  // Succeeds only when the packet is both queued and executed. Note QueuePacket takes the status
  // length before the data length.
  return transport_.QueuePacket(Family(), command, statusLength, dataLength) &&
         transport_.ExecuteQueue(TIcdChannel::Command);
}

bool TIcdDriverBase::SingleStep(int mode) const {
  if (mode == kIcdStepRange || mode == kIcdStep || mode == kIcdStepOverCall) return true;
  // A run single-steps only when more breakpoints are enabled than the hardware holds, for example
  // 3 enabled with NumHWBP 1.
  return mode == kIcdRun && tables_.EnabledBreakpoints() > NumHWBP();
}

bool TIcdDriverBase::SendRamBlock(TIcdRamMirror& ram, uint32_t first, uint32_t address) {
  const auto block = IcdRamBlock(ram, first);
  const uint16_t sum = TIcdLinkTables::Checksum(block);
  // The address and checksum go low byte first: address 0x180 is sent as 0x80, 0x01.
  if (!transport_.WritePipe(block) ||
      !Send({0x04, 0x00, uint8_t(address), uint8_t(address >> 8), uint8_t(sum), uint8_t(sum >> 8)}))
    return false;
  // Dirty marks are cleared only after both transfers succeed, so a failed send leaves the 128
  // bytes dirty.
  for (uint32_t a = first; a < first + 128; ++a) ram.ClearDirty(a);
  return true;
}

// Returns result unchanged, so each failure path can end with a single return CloseWith(...).
int TIcdDriverBase::CloseWith(int result, bool leaveIcdMode) {
  if (leaveIcdMode) {
    Send({0x01, 0x02});
    transport_.WaitSeconds(kAfterLeavingIcd);
  }
  transport_.CloseDevice();
  return result;
}

// ---- start ----

int TIcdDriverBase::Start() {
  // The announce and its 0.25 s wait happen even when the driver is already started.
  if (host_.Announce) host_.Announce();
  transport_.WaitSeconds(kAnnounceWait);
  if (started_) return kIcdAlreadyStarted;
  transport_.SetFamily(Family());
  if (!transport_.OpenDevice()) return kIcdNotStarted;

  const TStartProfile p = Profile();
  // Checks up to here close without leaving ICD mode. Only a failure after entering the mode,
  // below, sends the leave command.
  if (!transport_.ReadDeviceInfo(p.ExpectedText)) return CloseWith(kIcdNoFirmware, false);

  // A failed exchange leaves the former answers behind; they must not pass for this unit's.
  if (!transport_.ReadFirmwareId()) return CloseWith(kIcdOldFirmware, false);
  const uint32_t version = transport_.FirmwareVersion();
  bool ok = true;
  auto box = [&](const std::string& text) {
    ok = false;
    if (host_.ShowError) host_.ShowError("Error", text);
  };
  // All three checks run, so every mismatch shows its own box before the single close.
  if (transport_.FirmwareName() != p.ExpectedText)
    box("[" + std::string(p.ExpectedText) + "] Not detected!");
  if (version < p.FirmwareMin) box(kNewFirmwareRequired);
  if (version > p.FirmwareMax) box(kFirmwareTooNew);
  if (!ok) return CloseWith(kIcdOldFirmware, false);

  if (!Send({0x10}, 128)) return CloseWith(kIcdOldIcdFirmware, false);
  const TIcdFamilyAnswers& a = Answers();
  // A Result of 20 gives 16 text bytes after the 4-byte version, capped at 124.
  const size_t textLength = a.Result > 4 ? std::min<size_t>(a.Result - 4, 124) : 0;
  icdFirmwareText_.assign(a.Data.begin() + 4, a.Data.begin() + 4 + textLength);
  if (BigEndian32(a.Data) <= p.IcdFirmwareAbove) return CloseWith(kIcdOldIcdFirmware, false);

  if (!Send({0x01, 0x01})) return CloseWith(kIcdModeFailed, false);
  if (const int check = CheckAfterIcdMode(); check != kIcdOk) return CloseWith(check, true);

  ResetMirrors();
  // Requests made before the start are dropped here.
  stopRequests_ = runRequests_ = haltRequests_ = stepRequests_ = 0;
  ramRequests_ = codeRequests_ = eepromRequests_ = 0;
  statusValid_ = false;
  abort_ = false;
  running_ = false;
  progress_ = 0;
  started_ = true;
  return kIcdOk;
}

// ---- requests ----

void TIcdDriverBase::RequestStop() {
  ++stopRequests_;
  // abort_ is raised here and lowered when DoStop runs.
  abort_ = true;
}

void TIcdDriverBase::RequestRun(int mode, uint32_t stopAddress) {
  // Repeated requests are counted but only the latest arguments are kept. Two RequestRun calls
  // give two runs, both with the second call's mode and stop.
  ++runRequests_;
  runMode_ = mode;
  runStop_ = stopAddress;
}

void TIcdDriverBase::RequestStep(int mode, uint32_t stopAddress) {
  ++stepRequests_;
  stepMode_ = mode;
  stepStop_ = stopAddress;
}

void TIcdDriverBase::RequestReadRam(uint32_t first, uint32_t last, bool withSfr) {
  ++ramRequests_;
  ramFirst_ = first, ramLast_ = last, ramWithSfr_ = withSfr;
}

void TIcdDriverBase::RequestReadCode(uint32_t first, uint32_t last) {
  ++codeRequests_;
  codeFirst_ = first, codeLast_ = last;
}

void TIcdDriverBase::RequestReadEeprom(uint32_t first, uint32_t last) {
  ++eepromRequests_;
  eepromFirst_ = first, eepromLast_ = last;
}

// ---- poll ----

void TIcdDriverBase::Poll() {
  // Transfers process events, so a poll can be re-entered from inside one.
  if (busy_ || transport_.QueueCount(TIcdChannel::Command) != 0) return;
  // busy_ is raised for the whole poll, so a re-entered poll returns at once.
  busy_ = true;
  auto post = [&](int message, int result) {
    if (host_.Post) host_.Post(message, result);
  };
  if (stopRequests_ > 0) {
    --stopRequests_;
    statusValid_ = false;
    post(kIcdMsgStopDone, DoStop());
  } else if (runRequests_ > 0) {
    --runRequests_;
    statusValid_ = false;
    // Without a start, the run is answered kIcdNotStarted and DoRun is not called.
    post(kIcdMsgRunDone, started_ ? DoRun(runMode_, runStop_, false) : kIcdNotStarted);
  } else if (haltRequests_ > 0) {
    --haltRequests_;
    statusValid_ = false;
    post(kIcdMsgHaltDone, DoHalt());
  } else if (stepRequests_ > 0) {
    --stepRequests_;
    statusValid_ = false;
    post(kIcdMsgStepDone, started_ ? DoRun(stepMode_, stepStop_, true) : kIcdNotStarted);
  } else if (ramRequests_ > 0) {
    --ramRequests_;
    statusValid_ = false;
    post(kIcdMsgRamRead, Read([&] { return DoReadRam(ramFirst_, ramLast_, ramWithSfr_); }));
  } else if (codeRequests_ > 0) {
    --codeRequests_;
    statusValid_ = false;
    post(kIcdMsgCodeRead, Read([&] { return DoReadCode(codeFirst_, codeLast_); }));
  } else if (eepromRequests_ > 0) {
    --eepromRequests_;
    statusValid_ = false;
    post(kIcdMsgEepromRead, Read([&] { return DoReadEeprom(eepromFirst_, eepromLast_); }));
  } else if (started_ && running_) {
    PollStatus();
  }
  busy_ = false;
}

template <typename F>
int TIcdDriverBase::Read(F&& read) {
  if (!started_) return kIcdNotStarted;
  if (running_) return kIcdAlreadyStarted;
  progress_ = 0;
  const int result = read();
  progress_ = 0;
  return result;
}

int TIcdDriverBase::DoStop() {
  abort_ = false;
  if (!started_) return kIcdNotStarted;
  // When the transport is already closed, the flags are cleared without sending anything.
  if (!transport_.IsOpen()) {
    started_ = running_ = false;
    return kIcdAlreadyStarted;
  }
  CloseWith(kIcdOk, true);
  started_ = running_ = false;
  return kIcdOk;
}

int TIcdDriverBase::DoHalt() {
  if (!started_) return kIcdNotStarted;
  // Running stays set: the status poll sees the halted bit and posts the halt.
  return Send({0x02}) ? kIcdOk : kIcdTransferError;
}

void TIcdDriverBase::PollStatus() {
  bool halted = false;
  std::array<uint32_t, 4> status{};
  uint32_t pc = 0;
  if (!ReadStatus(halted, status, pc)) return;
  // The host hears of a PC change only when the status words differ from the last poll or the
  // status was invalidated. A running chip reports NoAddress.
  if (!statusValid_ || status != status_) {
    statusValid_ = true;
    status_ = status;
    if (halted) haltedPc_ = pc;
    if (host_.PcChanged) host_.PcChanged(halted ? pc : tables_.NoAddress());
  }
  // running_ is cleared before posting, so each halt is posted once. OnHalted runs 0.25 s after
  // the halt is seen, before the message is posted.
  if (running_ && halted) {
    haltedPc_ = pc;
    running_ = false;
    transport_.WaitSeconds(kAfterHalt);
    OnHalted();
    if (host_.Post) host_.Post(kIcdMsgHalted, kIcdOk);
  }
}

}  // namespace dedavi
