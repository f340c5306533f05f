#pragma once
// The main window's side of the debugger without the windows: start and stop of the software
// simulator, the rebuild questions, and the running loop that calls a step operation while it
// asks to be called again, lets the caller process events between chunks and always refreshes
// at the end. The IDE fills the hooks with its windows; the command-line driver with a terminal.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "debug/peripherals/PeripheralInputs.h"
#include "debug/AbstractDebugger.h"
#include "debug/DisassemblyMap.h"
#include "debug/Stopwatch.h"
#include "link/McuInfo.h"

namespace dedavi {

class IUserPrompt;
class TPeripheralBus;
class TProjectInfo;

inline constexpr const char* kClockIsZero = "Device clock cannot be zero.";
inline constexpr const char* kDbgNotFound = "Could not start debugger. .dbg file was not found.";
inline constexpr const char* kMcuChanged = "MCU has been changed. \r\nDo you want to rebuild the project?";
inline constexpr const char* kSourceChanged = "Source code has changed. \r\nDo you want to rebuild the project?";

enum class TDebugCommand { StepInto, StepOver, StepOut, RunPause, RunToCursor };

// Where the editor shows the execution line after an action.
struct TExecutionPosition {
  std::string File;  // absolute; the project's .asm listing in the disassembly view
  int Line = -1;     // 1-based editor line, -1 for none
};

class TRunController {
 public:
  TRunController(TProjectInfo& project, IUserPrompt& prompt);
  ~TRunController();

  // Hooks of the front end; any may be left empty.
  std::function<void()> ProcessEvents;  // between two chunks of a run
  std::function<void()> OnPrepare;      // before an action: stop repainting, hide the execution line
  std::function<void()> OnRefresh;      // after an action: repaint, show ExecutionPosition()
  std::function<bool()> Rebuild;        // leave debug mode and build; true when the build succeeded
  std::function<void(const std::string&)> OnTrace;  // routed to the new debugger at each start

  IBreakpointView* Breakpoints = nullptr;
  bool SourcesChanged = false;  // the sources were edited since the last build
  bool AsmViewSetting = false;  // the "DisAssembly View" check
  // General-purpose RAM starts filled with this byte instead of zero (see TAbstractDebuger).
  std::optional<std::uint8_t> RamFill;
  // Timers, interrupts and the other peripherals the device definition shows; off, the core
  // alone runs, as exact as before peripherals were simulated.
  bool SimulatePeripherals = true;
  // Pin stimulus and analog values fed to the peripherals; the clock is filled in at start.
  std::shared_ptr<TPeripheralInputs> PeripheralInputs = std::make_shared<TPeripheralInputs>();
  TStopwatch Stopwatch;
  TDisAssmList Disassembly;

  TAbstractDebuger* Debugger() const { return Debugger_.get(); }
  // The simulated peripherals; null for the exact mode or a device without a definition.
  TPeripheralBus* Peripherals() const;
  bool DebugMode() const { return DebugMode_; }
  bool Busy() const { return Busy_; }

  // "&Start Debugger" with the software simulator. False when debug mode is not on afterwards
  // (the reason was shown through the prompt).
  bool StartSimulator();
  // The in-circuit start once the caller has created and loaded `debugger`: the result of its
  // Start, debug mode being on only for 0. Its commands are requests the chip answers later, so
  // an action stays busy until HaltDone.
  int StartInCircuit(std::unique_ptr<TAbstractDebuger> debugger);
  bool InCircuit() const { return InCircuit_; }
  // The chip halted and the debugger has read it back: busy ends and the windows refresh.
  void HaltDone();
  // "Stop Debugger".
  void Stop();
  // A step or run command in the running loop. False when it did not run: debug mode is off, or
  // the user chose to rebuild the changed sources instead. "Run/Pause" while running pauses.
  bool Execute(TDebugCommand command, const std::string& fileName = {}, int line = 0);
  // The running loop on any operation: prepare, call it while it returns 1, refresh.
  void RunLoop(const std::function<int()>& operation);
  // "Run/Pause" while an action runs.
  void Pause();

  TExecutionPosition ExecutionPosition() const;

 private:
  void Prepare();
  void Refresh();
  bool StartOnce(bool mayRebuild);

  TProjectInfo& Project_;
  IUserPrompt& Prompt_;
  TMcuInfo McuInfo_;
  std::unique_ptr<TAbstractDebuger> Debugger_;
  bool DebugMode_ = false;
  bool Busy_ = false;
  bool InCircuit_ = false;
};

}  // namespace dedavi
