#pragma once
// What the in-circuit link asks of a device-family driver: start and stop, requests carried out
// one at a time by the poll (each answered by a completion callback), the memory mirrors and the
// status of the chip. The PIC16F, PIC18F and PIC18FJ drivers derive from it.

#include <cstdint>
#include <functional>
#include <string>

#include "icd/DeviceDatabaseEntry.h"
#include "icd/IcdLinkTables.h"
#include "icd/IcdTransport.h"

namespace dedavi {

// Completion messages, in the link's numbering.
enum TIcdMessage : int {
  kIcdMsgHalted = 0x432,
  kIcdMsgStopDone = 0x434,
  kIcdMsgRunDone = 0x435,
  kIcdMsgHaltDone = 0x436,
  kIcdMsgStepDone = 0x437,
  kIcdMsgRamRead = 0x438,
  kIcdMsgCodeRead = 0x439,
  kIcdMsgEepromRead = 0x43A,
};

// Run modes.
enum TIcdRunMode : int {
  kIcdRun = 1,
  kIcdStepRange = 2,
  kIcdStep = 4,
  kIcdStepOverCall = 8,
  kIcdStepOut = 16,
};

// How the driver reaches the program around it (the link sets these).
struct TIcdDriverHost {
  // A completion message with the operation's result.
  std::function<void(int message, int result)> Post;
  // The status poll saw a new PC (the no-address value while running).
  std::function<void(uint32_t pc)> PcChanged;
  // An error box with a title ("Error", ...).
  std::function<void(const std::string& title, const std::string& text)> ShowError;
  // Tells other programs that the debugger starts ("QueNDRIX2 App ICD Msg", 63).
  std::function<void()> Announce;
};

class TIcdFamilyDriver {
 public:
  TIcdFamilyDriver(TIcdTransport& transport, const TIcdLinkTables& tables, TIcdDriverHost host)
      : transport_(transport), tables_(tables), host_(std::move(host)) {}
  virtual ~TIcdFamilyDriver() = default;
  TIcdFamilyDriver(const TIcdFamilyDriver&) = delete;
  TIcdFamilyDriver& operator=(const TIcdFamilyDriver&) = delete;

  virtual int Family() const = 0;
  // Takes NumHWBP, banks, access split and sizes from the entry; resets the advanced-breakpoint
  // record.
  virtual void SelectDevice(const ADEVchipData& entry) = 0;

  // 0, or the negative codes of the start sequence (-1 .. -8).
  virtual int Start() = 0;

  // Requests: each raises its counter; the next poll carries out the first pending one in the
  // order stop, run, halt, step, read RAM, read code, read EEPROM and posts its message.
  virtual void RequestStop() = 0;
  // The single-step decision is the driver's (modes 2, 4, 8, 16, or more enabled breakpoints
  // than hardware ones).
  virtual void RequestRun(int mode, uint32_t stopAddress) = 0;
  virtual void RequestHalt() = 0;
  virtual void RequestStep(int mode, uint32_t stopAddress) = 0;
  virtual void RequestReadRam(uint32_t first, uint32_t last, bool withSfr) = 0;
  virtual void RequestReadCode(uint32_t first, uint32_t last) = 0;
  virtual void RequestReadEeprom(uint32_t first, uint32_t last) = 0;
  // Carried out at once.
  virtual void WriteDirtyEeprom() = 0;

  virtual void Poll() = 0;

  // The mirrors, with the read and write rules of the family (context copies, translation,
  // dirty marks).
  virtual uint8_t ReadRam(uint32_t address) const = 0;
  virtual void WriteRam(uint32_t address, uint8_t value) = 0;
  // PIC16F: a 14-bit word by word address; PIC18: a byte by byte address, widened.
  virtual uint16_t CodeAt(uint32_t address) const = 0;
  virtual uint8_t EepromAt(uint32_t address) const = 0;
  virtual void SetEepromAt(uint32_t address, uint8_t value) = 0;

  // PIC16F: word address; PIC18: byte address.
  virtual uint32_t HaltedPc() const = 0;
  virtual bool CanStepOut() const { return false; }

  int Progress() const { return progress_; }
  bool Started() const { return started_; }
  bool IsRunning() const { return running_; }
  bool Busy() const { return busy_; }

  bool PeripheralFreeze = false;
  bool AdvancedBreakpoints = false;

 protected:
  TIcdTransport& transport_;
  const TIcdLinkTables& tables_;
  TIcdDriverHost host_;
  int progress_ = 0;
  bool started_ = false;
  bool running_ = false;
  bool busy_ = false;
};

}  // namespace dedavi
