/*
 * Turns the link's result codes into the user's error texts, and runs the link between the
 * debugger and one family driver. SelectDevice builds a new driver through the factory and gives
 * it a host whose Post callback appends to a message queue. Poll lets the driver work and then
 * drains that queue through HandleMessage. HandleMessage updates the active, busy, running,
 * read-pending and stop-reported flags and calls the host's callbacks. Wait, WaitForRead and
 * WaitForStop repeat the transport's wait and Poll, so a caller blocks until a flag changes or a
 * round limit runs out.
 */
#include "icd/Form_Dbg.h"

namespace dedavi {

namespace {

// Indexed by family number. IcdFamilyName checks the range before indexing.
constexpr const char* kFamilyNames[kIcdFamilies] = {"PIC16F",   "PIC18F",   "PIC24FJ",       "PIC24HJ",
                                                    "dsPIC33FJ", "dsPIC30F", "dsPIC30F-SMPS", "PIC18FJ"};
// The index of "dsPIC30F" in kFamilyNames. The EEPROM read check uses it.
constexpr int kDsPic30F = 5;

// A read that no poll answers within this many rounds of 10 ms has been lost with the link.
constexpr int kReadWaitRounds = 3000;
// Like reads, a stop wait is at least 3000 × 10 ms = 30 s, plus the time the polls take.
constexpr int kStopWaitRounds = 3000;

std::string Unknown(int code) { return "Unknown Error: (" + std::to_string(code) + ")"; }

// -7 becomes the EP3 text only when transferCode is set. A halt passes false, so its -7 reads
// "Unknown Error: (-7)".
std::string RunControlText(const char* what, int result, bool transferCode) {
  std::string reason;
  if (result == -7 && transferCode) reason = "EP3 Buffer Transfer Error.";
  else if (result == -1) reason = "ICD disabled.";
  else reason = Unknown(result);
  return std::string("TavraICD:\r\n- Error ") + what + " Debugger\r\n- " + reason;
}

// Only called for results -1 and -2. -2 means running, and anything else falls to "Disabled".
std::string ReadText(const char* what, int result, int family) {
  const char* reason = result == -2 ? "TavraICD Running." : "TavraICD Disabled.";
  return std::string("TavraICD for ") + IcdFamilyName(family) + ":\r\n- " + what + " Error\r\n- " + reason;
}

}  // namespace

// An out-of-range family gives "", so ReadText would then print "TavraICD for :".
const char* IcdFamilyName(int family) {
  return family >= 0 && family < kIcdFamilies ? kFamilyNames[family] : "";
}

// The empty string for 0 lets callers test the text for emptiness instead of the code.
std::string IcdStartErrorText(int code) {
  if (code == 0) return {};
  std::string reason;
  switch (code) {
    case -8: reason = "PIC Clock Error."; break;
    case -5: reason = "ICD Firmware is old."; break;
    case -4: reason = "Old Firmware (ICD not supported)."; break;
    case -3: reason = "Firmware doesn't exist."; break;
    case -2: reason = "ICD Mode already activated."; break;
    case -1: reason = "Can't open USB Driver."; break;
    default: reason = Unknown(code); break;
  }
  return "TavraICD:\r\n- Error Starting Debugger\r\n- " + reason;
}

// Picks the text by message kind. Any message it does not name, the halt among them, yields "".
std::string IcdCompletionErrorText(int message, int result, int family) {
  switch (message) {
    case kIcdMsgStopDone:
      if (result == 0) return {};
      return "TavraICD:\r\n- Error Stopping Debugger\r\n- " +
             std::string(result == -2   ? "USB Driver already closed."
                         : result == -1 ? "ICD Mode already deactivated."
                                        : Unknown(result));
    case kIcdMsgRunDone:
      return result == 0 ? std::string() : RunControlText("Running", result, true);
    case kIcdMsgHaltDone:
      return result == 0 ? std::string() : RunControlText("Pausing", result, false);
    case kIcdMsgStepDone:
      // Step failures share the run wording's EP3 case but are worded as "Resetting".
      return result == 0 ? std::string() : RunControlText("Resetting", result, true);
    case kIcdMsgRamRead:
    case kIcdMsgCodeRead:
    case kIcdMsgEepromRead: {
      // Read failures other than -1 and -2 bring no text, so they pass silently.
      if (result != -1 && result != -2) return {};
      // EEPROM read errors are reported only for the PIC16F, PIC18F and dsPIC30F families.
      if (message == kIcdMsgEepromRead && family != kIcdFamilyPic16F && family != kIcdFamilyPic18F &&
          family != kDsPic30F)
        return {};
      const char* what = message == kIcdMsgRamRead    ? "Reading RAM"
                         : message == kIcdMsgCodeRead ? "Reading CODE"
                                                      : "Reading DATA";
      return ReadText(what, result, family);
    }
    default: return {};
  }
}

// The transport and database are held by reference and must outlive the link. Host is public and
// may be replaced after construction.
TForm_Dbg::TForm_Dbg(TIcdTransport& transport, TDeviceDatabase& database, TIcdDriverFactory makeDriver,
                     TIcdLinkHost host)
    : Host(std::move(host)), transport_(transport), database_(database), makeDriver_(std::move(makeDriver)) {}

TForm_Dbg::~TForm_Dbg() = default;

// Every callback captures this. The driver that receives them is owned by driver_, so it dies with
// the link. Post only queues, so handlers run after the driver's poll has returned.
TIcdDriverHost TForm_Dbg::DriverHost() {
  TIcdDriverHost h;
  h.Post = [this](int message, int result) { messages_.emplace_back(message, result); };
  h.PcChanged = [this](uint32_t pc) { reportedPc_ = pc; };
  h.ShowError = [this](const std::string& title, const std::string& text) {
    // An error titled "Error" always goes to the error box. Other titles go to the warning box
    // when one is set, and to the error box otherwise.
    if (Host.ShowWarning && title != "Error") Host.ShowWarning(title, text);
    else Error(text);
  };
  h.Announce = [] {};
  return h;
}

void TForm_Dbg::Error(const std::string& text) {
  if (Host.ShowError) Host.ShowError(text);
}

bool TForm_Dbg::SelectDevice(const std::string& deviceName) {
  // A negative family or a missing entry means the device is unknown. Nothing is changed in that
  // case.
  const int family = database_.FindDevice(deviceName);
  const ADEVchipData* entry = database_.Entry();
  if (family < 0 || !entry) return false;
  // A new driver for every selection: its mirrors and advanced record start afresh.
  driver_.reset();
  messages_.clear();
  family_ = family;
  // The tables and the transport take the new family before the factory makes the driver that uses
  // them.
  tables_.SetFamily(family);
  transport_.SetFamily(family);
  if (makeDriver_) driver_ = makeDriver_(family, transport_, tables_, DriverHost());
  // Here family_ and the tables have already switched but driver_ is empty, so every later request
  // is ignored.
  if (!driver_) return false;
  driver_->SelectDevice(*entry);
  active_ = busy_ = running_ = readPending_ = stopReported_ = false;
  return true;
}

// Without a driver, the text for code -1 ("Can't open USB Driver.") is shown and -1 is returned.
int TForm_Dbg::StartFamily() {
  if (!driver_) {
    Error(IcdStartErrorText(-1));
    return -1;
  }
  const int result = driver_->Start();
  if (result != 0) {
    Error(IcdStartErrorText(result));
    return result;
  }
  active_ = true;
  stopReported_ = false;
  return 0;
}

void TForm_Dbg::RequestStop() {
  // Cleared first, so WaitForStop waits for this stop's report and not for an earlier one.
  stopReported_ = false;
  if (driver_) driver_->RequestStop();
}

void TForm_Dbg::RequestRun(int mode, uint32_t stopAddress) {
  if (!driver_) return;
  mode_ = mode;
  // busy_ stays set until a halt message arrives or the run is refused.
  busy_ = true;
  driver_->RequestRun(mode, stopAddress);
}

void TForm_Dbg::RequestStep(int mode, uint32_t stopAddress) {
  if (!driver_) return;
  mode_ = mode;
  busy_ = true;
  driver_->RequestStep(mode, stopAddress);
}

// A halt request leaves busy_ alone. running_ is cleared only when HaltDone reports 0.
void TForm_Dbg::RequestHalt() {
  if (driver_) driver_->RequestHalt();
}

void TForm_Dbg::RequestReadRam(uint32_t first, uint32_t last, bool withSfr) {
  if (!driver_) return;
  // Set before the request, so WaitForRead blocks. Any read completion message clears it, whatever
  // its result.
  readPending_ = true;
  driver_->RequestReadRam(first, last, withSfr);
}

void TForm_Dbg::RequestReadCode(uint32_t first, uint32_t last) {
  if (!driver_) return;
  readPending_ = true;
  driver_->RequestReadCode(first, last);
}

void TForm_Dbg::RequestReadEeprom(uint32_t first, uint32_t last) {
  if (!driver_) return;
  readPending_ = true;
  driver_->RequestReadEeprom(first, last);
}

void TForm_Dbg::Poll() {
  if (driver_) driver_->Poll();
  DeliverMessages();
}

void TForm_Dbg::DeliverMessages() {
  // One at a time: a handler may wait, and the wait delivers the messages posted meanwhile.
  while (!messages_.empty()) {
    // Copied before pop_front, which would invalidate a reference into the deque.
    const auto [message, result] = messages_.front();
    messages_.pop_front();
    HandleMessage(message, result);
  }
}

void TForm_Dbg::RunRefused() {
  busy_ = false;
  running_ = false;
  if (Host.OnRunFailed) Host.OnRunFailed();
}

void TForm_Dbg::HandleMessage(int message, int result) {
  // Computed for every message. For kIcdMsgHalted it is empty.
  const std::string text = IcdCompletionErrorText(message, result, family_);
  switch (message) {
    case kIcdMsgHalted:
      busy_ = false;
      running_ = false;
      if (Host.OnHalted) Host.OnHalted();
      return;
    case kIcdMsgStopDone:
      if (result == 0) {
        // Waits up to 10 × 0.2 s = 2 s for the transport to close. Each Wait also delivers any
        // messages queued meanwhile.
        for (int i = 0; i < 10 && transport_.IsOpen(); ++i) Wait(0.2);
        if (transport_.IsOpen() && Host.ShowWarning) Host.ShowWarning(kIcdOpenHandlesTitle, kIcdOpenHandles);
      } else {
        Error(text);
      }
      // Every stop result ends the session: the mode or the driver is gone either way, and the
      // main window must not wait for a second report.
      active_ = busy_ = running_ = readPending_ = false;
      stopReported_ = true;
      if (Host.OnStopped) Host.OnStopped();
      return;
    // A successful run or step only sets running_. busy_ stays set until the chip reports the
    // halt.
    case kIcdMsgRunDone:
    case kIcdMsgStepDone:
      if (result == 0) {
        running_ = true;
      } else {
        Error(text);
        RunRefused();
      }
      return;
    case kIcdMsgHaltDone:
      if (result == 0) running_ = false;
      else Error(text);
      return;
    case kIcdMsgRamRead:
    case kIcdMsgCodeRead:
    case kIcdMsgEepromRead:
      // A read clears readPending_ on success and on failure alike, so waiters never block on a
      // failed read.
      if (!text.empty()) Error(text);
      readPending_ = false;
      return;
    default: return;
  }
}

void TForm_Dbg::Wait(double seconds) {
  transport_.WaitSeconds(seconds);
  DeliverMessages();
}

// Each round polls, then waits 10 ms if still pending. At 3000 rounds this is roughly 30 s or
// more.
bool TForm_Dbg::WaitForRead() {
  for (int round = 0; readPending_ && round < kReadWaitRounds; ++round) {
    Poll();
    if (readPending_) Wait(0.01);
  }
  if (!readPending_) return true;
  // Cleared on timeout, so the next request's wait does not start from this stale flag.
  readPending_ = false;
  return false;
}

// Returns false only when all rounds pass without a stop message.
bool TForm_Dbg::WaitForStop() {
  for (int round = 0; !stopReported_ && round < kStopWaitRounds; ++round) {
    Poll();
    if (!stopReported_) Wait(0.01);
  }
  return stopReported_;
}

}  // namespace dedavi
