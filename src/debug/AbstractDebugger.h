#pragma once
// The frame every debugger shares (the simulators and the in-circuit drivers): the program as
// records indexed by program counter, the data-memory image with change marks, the program
// counter and its latch, the cycle counter, the flags, the watchable variables, the current
// source position and the breakpoint tests; and the virtual operations the main window and the
// watch windows drive.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compiler/IntermObj.h"
#include "compiler/TVLFile.h"
#include "debug/Breakpoints.h"
#include "debug/CodeRecord.h"
#include "debug/DebugInfo.h"
#include "debug/StatusRegister.h"
#include "debug/WatchClass.h"

namespace dedavi {

class TMcuInfo;

// Why the last instruction could not run; the step operations go on regardless (the running
// loop keeps executing the same record), so a front end that must stop looks here.
enum class TDebugFault { None, DataWord, EmptyStack, BadWord, OutsideProgram, WriteOutsideData, Asleep };
const char* DebugFaultText(TDebugFault fault);

class TAbstractDebuger {
 public:
  static constexpr std::uint32_t kRamCells = 32768;
  static constexpr std::uint32_t kChangedMarks = 32772;

  explicit TAbstractDebuger(const TMcuInfo* mcuInfo = nullptr);
  virtual ~TAbstractDebuger() = default;
  TAbstractDebuger(const TAbstractDebuger&) = delete;
  TAbstractDebuger& operator=(const TAbstractDebuger&) = delete;

  // Called after every simulated instruction with its trace text; unset for in-circuit drivers.
  std::function<void(const std::string&)> OnTrace;
  bool ViewSwitchAllowed = false;
  bool IcdBuild = false;
  // Where a run or step began; the breakpoint there does not stop it again. -1: none.
  int ResumeLine = -1;
  int ResumeFileIndex = -1;
  bool PcWritable = true;
  int ByteWide = 1;
  std::uint32_t LastCycles = 0;
  std::uint32_t PC = 0;
  std::vector<std::uint16_t> Ram;
  TStatusRegister Status;
  std::string DeviceTitle;
  bool AsmView = false;
  std::vector<std::string> FileNames;
  bool ByteAddressedCode = false;
  std::vector<TCodeRecord> Records;  // index = PC
  std::string CurrentFile;
  int CurrentLine = 0;
  const TCodeRecord* CurrentRecord = nullptr;
  const TCodeRecord* NextRecord = nullptr;
  std::vector<std::uint8_t> Changed;
  std::uint64_t Cycles = 0;
  TVarStringList Variables;
  std::vector<TCodeLine> CodeLines;  // sorted
  bool Running = false;
  std::string DeviceName;
  // A run stops once Cycles reaches this (scripted sessions); the user's runs have no limit.
  std::uint64_t CycleLimit = UINT64_MAX;
  TDebugFault LastFault = TDebugFault::None;
  // General-purpose RAM at start holds this byte instead of zero: a chip powers up with RAM in
  // no known state, and a test can show that the program does not rely on zeros it never wrote.
  std::optional<std::uint8_t> RamFill;

  virtual void UpdateFlags(std::uint32_t a, std::uint32_t b, int kind);
  virtual void SetPC(std::uint32_t value);
  virtual void SetRam(std::uint32_t address, std::uint32_t value);
  virtual int GetRam(std::uint32_t address);
  // 0 = done, 1 = failed.
  virtual int ExecuteInstruction() = 0;
  virtual bool CanStepOut() { return true; }
  virtual void JumpToInterrupt(int vector) = 0;
  // Loads and normalises the debug information; a missing file changes nothing. False when the
  // file exists but is not debug information (LoadProblem says why); what could be read stays.
  virtual bool LoadDebugInfo(const std::string& fileName);
  // 0 = started.
  virtual int Start() = 0;
  // 1 = not finished yet, call again; 0 = finished.
  virtual int StepOver() = 0;
  virtual int StepInto() = 0;
  virtual int StepOut() = 0;
  virtual int RunPause() = 0;
  virtual int RunToCursor(const std::string& fileName, int line) = 0;
  virtual void Halt() { Running = false; }
  virtual void Poll() {}
  // In-circuit: fetch PC and RAM after a halt; true = PC out of the program.
  virtual bool SyncAfterHalt() { return false; }
  // In-circuit only; the simulators have no chip to talk to.
  virtual void SelectViewAfterBreak() {}
  virtual void WriteRamToTarget() {}
  virtual void ReadRamFromTarget() {}
  virtual void ReadEeprom() {}
  virtual void WriteEeprom() {}
  virtual void ReadCode() {}
  virtual bool AdvancedBreakpointsOn() { return false; }
  virtual void SetPeripheralFreeze(bool) {}

  void AddCycles(std::uint32_t n) {
    Cycles += n;
    LastCycles = n;
  }
  void SetBreakpointView(IBreakpointView* view) { BreakpointView_ = view; }
  IBreakpointView* BreakpointView() const { return BreakpointView_; }
  const TMcuInfo* GetMcuInfo() const { return McuInfo_; }
  void ClearChanged();
  const std::string& LoadProblem() const { return LoadProblem_; }
  // Index of a file name (without its folder, compared without case) in FileNames, or -1.
  int FileIndexOf(const std::string& fileName) const;
  // The type objects of the variables; they live as long as the debugger.
  TIntermObjOwner& TypeObjects() { return TypeObjects_; }

  // A breakpoint row on the current source line; the line a run resumed from does not count
  // until execution has left it. Switches a disassembly view back to the source.
  bool SourceBreakpointHit() {
    if (Breakpoints_.empty() && ResumeLine == -1) return false;  // checked every instruction
    return SourceBreakpointHitSlow();
  }
  // A listing breakpoint at PC; switches the view to the disassembly.
  bool AddressBreakpointHit() { return !Breakpoints_.empty() && AddressBreakpointHitSlow(); }
  // Takes the rows of the breakpoint view for the per-instruction tests; the step operations
  // call it at the start of every chunk.
  void TakeBreakpoints() {
    // Refilled in place: a run takes them some hundred thousand times a second.
    const int n = BreakpointView_ ? BreakpointView_->RowCount() : 0;
    Breakpoints_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) Breakpoints_[static_cast<std::size_t>(i)] = BreakpointView_->Row(i);
  }
  bool HasBreakpoints() const { return !Breakpoints_.empty(); }
  const std::vector<TBreakpointRow>& BreakpointRows() const { return Breakpoints_; }
  // Running, and below the cycle limit.
  bool KeepRunning() const { return Running && Cycles < CycleLimit; }

  // Called once Records, FileNames and Variables hold the loaded program.
  virtual void ProgramLoaded() {}

 protected:
  void SetMcuInfo(const TMcuInfo* mcuInfo) { McuInfo_ = mcuInfo; }
  bool SourceBreakpointHitSlow();
  bool AddressBreakpointHitSlow();
  // Stores a cell and marks it changed when the value differs.
  void StoreCell(std::uint32_t address, std::uint16_t value) {
    std::uint16_t& cell = Ram[address];
    if (cell != value) {
      Changed[address] = 1;
      cell = value;
    }
  }
  int CurrentFileIndex() const { return CurrentRecord ? CurrentRecord->FileIndex : -1; }

 private:
  const TMcuInfo* McuInfo_ = nullptr;
  IBreakpointView* BreakpointView_ = nullptr;
  std::vector<TBreakpointRow> Breakpoints_;
  TIntermObjOwner TypeObjects_;
  std::string LoadProblem_;
};

}  // namespace dedavi
