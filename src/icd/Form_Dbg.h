#pragma once
// The in-circuit link: selects the device and its family driver, owns the breakpoint,
// call-return and step-range tables, hands requests to the driver and turns the driver's
// completion messages and result codes into state and the user's message texts. Messages are
// queued as the driver posts them and delivered after its poll has returned, as a window's
// posted messages would be, so a handler may wait for another request.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "icd/DeviceDatabase.h"
#include "icd/IcdFamilyDriver.h"
#include "icd/IcdLinkTables.h"
#include "icd/IcdTransport.h"

namespace dedavi {

// How the link reaches the program around it; any part may be left empty.
struct TIcdLinkHost {
  std::function<void(const std::string& text)> ShowError;
  std::function<void(const std::string& title, const std::string& text)> ShowWarning;
  // 0x432: the chip halted; the main window's halt handling.
  std::function<void()> OnHalted;
  // 0x434: the stop is done (whatever its result); debug mode ends.
  std::function<void()> OnStopped;
  // A run or step was refused: the chip stays halted.
  std::function<void()> OnRunFailed;
};

// Makes the driver of a family (0, 1, 7), or nothing for a family it does not know.
using TIcdDriverFactory = std::function<std::unique_ptr<TIcdFamilyDriver>(
    int family, TIcdTransport& transport, const TIcdLinkTables& tables, TIcdDriverHost host)>;

// "PIC16F", "PIC18F", ... for a family number; "" when out of range.
const char* IcdFamilyName(int family);
// The start sequence's result as the text of its error box; "" for 0.
std::string IcdStartErrorText(int code);
// The text of the error box a completion message brings with this result; "" when none.
std::string IcdCompletionErrorText(int message, int result, int family);

inline constexpr const char* kIcdOpenHandlesTitle = "Attention!";
inline constexpr const char* kIcdOpenHandles = "ICD Terminated with open handles to Device!";

class TForm_Dbg {
 public:
  TForm_Dbg(TIcdTransport& transport, TDeviceDatabase& database, TIcdDriverFactory makeDriver,
            TIcdLinkHost host = {});
  ~TForm_Dbg();
  TForm_Dbg(const TForm_Dbg&) = delete;
  TForm_Dbg& operator=(const TForm_Dbg&) = delete;

  TIcdLinkHost Host;

  // Looks the device up (its family becomes current), makes that family's driver and gives it
  // the device's facts. False when the device or its family's driver is unknown.
  bool SelectDevice(const std::string& deviceName);
  // The family's start sequence; a failure shows its message. 0 or the negative code.
  int StartFamily();

  // Requests, carried out by the driver's next poll.
  void RequestStop();
  void RequestRun(int mode, uint32_t stopAddress);
  void RequestStep(int mode, uint32_t stopAddress);
  void RequestHalt();
  void RequestReadRam(uint32_t first, uint32_t last, bool withSfr);
  void RequestReadCode(uint32_t first, uint32_t last);
  void RequestReadEeprom(uint32_t first, uint32_t last);

  // The timer's work: the driver's poll, then the messages it posted.
  void Poll();
  // Hands every queued message to HandleMessage, oldest first.
  void DeliverMessages();
  // A completion message with the driver's result.
  void HandleMessage(int message, int result);

  // Waits that keep events, the poll and the messages going.
  void Wait(double seconds);
  // Until the last read request is answered; false when it never was (the driver stopped
  // answering), so a caller does not hang on a dead link.
  bool WaitForRead();
  // Until the stop is reported; false when it never was.
  bool WaitForStop();

  TIcdLinkTables& Tables() { return tables_; }
  const TIcdLinkTables& Tables() const { return tables_; }
  TIcdFamilyDriver* Driver() { return driver_.get(); }
  TDeviceDatabase& Database() { return database_; }
  const TDeviceDatabase& Database() const { return database_; }
  TIcdTransport& Transport() { return transport_; }
  int Family() const { return family_; }

  bool Active() const { return active_; }    // ICD mode on, not stopped yet
  bool Busy() const { return busy_; }        // a run or step is under way
  bool Running() const { return running_; }  // the chip executes
  bool ReadPending() const { return readPending_; }
  int Mode() const { return mode_; }
  void SetMode(int mode) { mode_ = mode; }
  uint32_t ReportedPc() const { return reportedPc_; }

 private:
  TIcdDriverHost DriverHost();
  void Error(const std::string& text);
  void RunRefused();

  TIcdTransport& transport_;
  TDeviceDatabase& database_;
  TIcdDriverFactory makeDriver_;
  TIcdLinkTables tables_;
  std::unique_ptr<TIcdFamilyDriver> driver_;
  std::deque<std::pair<int, int>> messages_;
  int family_ = kIcdFamilyPic16F;
  int mode_ = 0;
  uint32_t reportedPc_ = 0;
  bool active_ = false;
  bool busy_ = false;
  bool running_ = false;
  bool readPending_ = false;
  bool stopReported_ = false;
};

}  // namespace dedavi
