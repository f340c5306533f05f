#pragma once
// The run state every debugger shares (memory image with change marks, program counter and its
// latch, cycle counter, flags, current source position, breakpoint tests) and the virtual
// operations the main window and the watch windows drive. The debugger frame that loads the debug
// information builds on this class; simulators and in-circuit drivers derive from it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "debug/CodeRecord.h"
#include "debug/StatusRegister.h"

namespace dedavi {

class TDebuggerCore {
 public:
  static constexpr std::uint32_t kRamCells = 32768;
  static constexpr std::uint32_t kChangedMarks = 32772;

  TDebuggerCore();
  virtual ~TDebuggerCore() = default;
  TDebuggerCore(const TDebuggerCore&) = delete;
  TDebuggerCore& operator=(const TDebuggerCore&) = delete;

  // Called after every simulated instruction with its trace text.
  std::function<void(const std::string&)> OnTrace;
  int ResumeLine = -1;
  int ResumeFileIndex = -1;
  bool PcWritable = true;
  int ByteWide = 1;
  std::uint32_t LastCycles = 0;
  std::uint32_t PC = 0;
  std::vector<std::uint16_t> Ram;
  TStatusRegister Status;
  bool AsmView = false;
  std::vector<std::string> FileNames;
  std::vector<TCodeRecord> Records;  // index = PC
  std::string CurrentFile;
  int CurrentLine = 0;
  const TCodeRecord* CurrentRecord = nullptr;
  const TCodeRecord* NextRecord = nullptr;
  std::vector<std::uint8_t> Changed;
  std::uint64_t Cycles = 0;
  bool Running = false;
  std::string DeviceName;
  // Stand-in for the breakpoints window's list until the window exists.
  std::vector<TBreakpointRow> Breakpoints;

  virtual void UpdateFlags(std::uint32_t a, std::uint32_t b, int kind);
  virtual void SetPC(std::uint32_t value);
  virtual void SetRam(std::uint32_t address, std::uint32_t value);
  virtual int GetRam(std::uint32_t address);
  // 0 = done, 1 = failed.
  virtual int ExecuteInstruction() = 0;
  virtual bool CanStepOut() { return true; }
  virtual void JumpToInterrupt(int vector) = 0;
  // Called once Records and FileNames hold the loaded program.
  virtual void ProgramLoaded() {}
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
  virtual bool SyncAfterHalt() { return false; }

  void AddCycles(std::uint32_t n) {
    Cycles += n;
    LastCycles = n;
  }
  void ClearChanged();

  // A breakpoint row on the current source line; the line a run resumed from does not count
  // until execution has left it. Switches a disassembly view back to the source.
  bool SourceBreakpointHit() {
    if (Breakpoints.empty() && ResumeLine == -1) return false;  // checked every instruction
    return SourceBreakpointHitSlow();
  }
  // A listing breakpoint at PC; switches the view to the disassembly.
  bool AddressBreakpointHit() { return !Breakpoints.empty() && AddressBreakpointHitSlow(); }

 protected:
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
};

}  // namespace dedavi
