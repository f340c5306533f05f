/*
 * Starts a PIC16 or PIC18 simulator, or takes over an in-circuit debugger, and drives it through
 * step, run and pause commands. StartOnce checks the clock and debug file, builds the simulator
 * with an optional peripheral bus, loads the debug information and checks its device name,
 * offering one rebuild and retry. Simulated commands run through RunLoop, which puts the
 * debugger's repeated operation between Prepare and Refresh. In-circuit commands send one request
 * and end in HaltDone. DebugMode_, Busy_ and InCircuit_ decide whether a command is accepted and
 * whether RunPause pauses or runs.
 */
#include "debug/RunController.h"

#include "debug/Pic16MemoryLayout.h"
#include "debug/Pic16Simulator.h"
#include "debug/Pic18MemoryLayout.h"
#include "debug/Pic18Simulator.h"
#include "debug/peripherals/DeviceRegisterFile.h"
#include "debug/peripherals/PeripheralBus.h"
#include "link/IntelHex.h"
#include "project/Paths.h"
#include "project/ProgramFolder.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"
#include "project/UserPrompt.h"

namespace dedavi {

namespace {
// The watchdog as the HEX's configuration word leaves it: a word the file does not give is
// erased, and erased means on. Its nominal period is 18 ms.
void SetWatchdogFromHex(TPeripheralBus& bus, const std::string& hexFile, double clockMhz) {
  const TChipVariant& v = bus.Variant();
  // A missing configuration word or a clock that is not positive, NaN included, leaves the bus's
  // watchdog as it is.
  if (v.WatchdogConfigWord == kNoRegister || !(clockMhz > 0)) return;
  TIntelHexImage hex;
  std::string error;
  // An unreadable HEX also leaves the watchdog alone, and its error text is dropped.
  if (!LoadIntelHexFile(hexFile, hex, error)) return;
  const std::uint32_t word = hex.WordAt(static_cast<std::uint32_t>(v.WatchdogConfigWord)).value_or(0x3FFF);
  // The period is in instruction cycles, four clocks each, rounded: at 4 MHz, 0.018 * 4e6 / 4 =
  // 18000 cycles.
  bus.SetWatchdog((word & v.WatchdogConfigBits) != 0, static_cast<std::uint64_t>(18e-3 * clockMhz * 1e6 / 4 + 0.5));
}
}  // namespace

TRunController::TRunController(TProjectInfo& project, IUserPrompt& prompt) : Project_(project), Prompt_(prompt) {}

TRunController::~TRunController() = default;

bool TRunController::StartSimulator() { return StartOnce(true); }

bool TRunController::StartOnce(bool mayRebuild) {
  if (!(Project_.DeviceClock > 0)) {
    Prompt_.ShowMessage(TPromptIcon::Error, kClockIsZero);
    return false;
  }
  const std::string dbg = Project_.DbgFileName;
  if (dbg.empty() || !FileExists(dbg)) {
    Prompt_.ShowMessage(TPromptIcon::Warning, kDbgNotFound);
    return false;
  }
  // A running session is stopped and its debugger dropped before anything is loaded, so every
  // failure below leaves Debugger_ empty.
  if (DebugMode_) Stop();
  Debugger_.reset();
  InCircuit_ = false;
  const std::string folder = Project_.AppDir.empty() ? ProgramFolder() : Project_.AppDir;
  // A device without its memory map still simulates; only the mirrored areas (PIC16) or the
  // access-bank split (PIC18, then 0x80) are missing.
  McuInfo_.LoadFromFile(IncludeTrailingSlash(folder) + "Defs/" + Project_.DeviceName + ".tlk");
  // The peripherals come from the device definition's register and bit names; a device without
  // one simulates its core alone.
  TDeviceRegisterFile registers;
  // Because of the short-circuit, the register definition is read only when peripheral simulation
  // is switched on.
  const bool withPeripherals =
      SimulatePeripherals && registers.LoadFromFile(IncludeTrailingSlash(folder) + "Defs/" + Project_.DeviceName + ".c");
  if (PeripheralInputs && Project_.DeviceClock > 0) PeripheralInputs->ClockMhz = Project_.DeviceClock;
  std::unique_ptr<TAbstractDebuger> simulator;
  // Any device name without "P18" is taken as PIC16, and only that path sets the watchdog from the
  // HEX.
  if (UpperCase(Project_.DeviceName).find("P18") != std::string::npos) {
    auto pic18 = std::make_unique<TPic18Simulator>(Pic18MemoryLayoutOf(McuInfo_), &McuInfo_);
    if (withPeripherals) pic18->AttachPeripherals(std::make_unique<TPeripheralBus>(ChipVariantOf(registers, true), PeripheralInputs));
    simulator = std::move(pic18);
  } else {
    auto pic16 = std::make_unique<TPic16Simulator>(Pic16MemoryLayoutOf(McuInfo_), &McuInfo_);
    if (withPeripherals) {
      auto bus = std::make_unique<TPeripheralBus>(ChipVariantOf(registers, false), PeripheralInputs);
      SetWatchdogFromHex(*bus, ChangeFileExt(dbg, ".hex"), Project_.DeviceClock);
      pic16->AttachPeripherals(std::move(bus));
    }
    simulator = std::move(pic16);
  }
  simulator->SetBreakpointView(Breakpoints);
  simulator->OnTrace = OnTrace;
  simulator->RamFill = RamFill;
  // The simulator becomes Debugger_ only after its debug information loads and holds code;
  // otherwise it is destroyed here.
  if (!simulator->LoadDebugInfo(dbg)) {
    Prompt_.ShowMessage(TPromptIcon::Error,
                        "Could not read the debug information " + dbg + ": " + simulator->LoadProblem());
    return false;
  }
  if (simulator->Records.empty()) {
    Prompt_.ShowMessage(TPromptIcon::Error, "The debug information " + dbg + " holds no code.");
    return false;
  }
  Debugger_ = std::move(simulator);

  // On "Yes" the debugger is dropped and one rebuild is tried; mayRebuild false stops a second
  // retry. On "No", Debugger_ stays loaded but DebugMode_ stays false, so Execute refuses
  // commands.
  if (!SameText(Debugger_->DeviceName, Project_.DeviceName)) {
    if (Prompt_.Ask(kMcuChanged, TPromptButtons::YesNo, TPromptAnswer::No) == TPromptAnswer::Yes) {
      Debugger_.reset();
      if (mayRebuild && Rebuild && Rebuild()) return StartOnce(false);
    }
    return false;
  }

  // Prepare marks the debugger running and busy before Start, and Refresh then clears both and
  // reports the first position.
  Stopwatch.Start(Project_.DeviceClock);
  Prepare();
  Disassembly.Clear();
  Disassembly.LoadFromFile(ChangeFileExt(dbg, ".dlt"));
  DebugMode_ = true;
  Debugger_->Start();
  Refresh();
  return true;
}

// Only the two simulator types carry a bus; an in-circuit debugger, or none, gives null.
TPeripheralBus* TRunController::Peripherals() const {
  if (auto* pic16 = dynamic_cast<TPic16Simulator*>(Debugger_.get())) return pic16->Peripherals();
  if (auto* pic18 = dynamic_cast<TPic18Simulator*>(Debugger_.get())) return pic18->Peripherals();
  return nullptr;
}

// Returns 1 for a null debugger, otherwise the debugger's own Start result; a nonzero result
// leaves DebugMode_ false.
int TRunController::StartInCircuit(std::unique_ptr<TAbstractDebuger> debugger) {
  if (DebugMode_) Stop();
  Debugger_ = std::move(debugger);
  InCircuit_ = Debugger_ != nullptr;
  if (!Debugger_) return 1;
  const int result = Debugger_->Start();
  if (result != 0) return result;
  Disassembly.Clear();
  Disassembly.LoadFromFile(ChangeFileExt(Project_.DbgFileName, ".dlt"));
  DebugMode_ = true;
  // The start asked the chip for its first stop; the halt that answers it ends this.
  Busy_ = true;
  return 0;
}

void TRunController::HaltDone() {
  if (!Debugger_) return;
  // Running is the chip's, already settled by the debugger's read-back.
  Busy_ = false;
  AsmViewSetting = Debugger_->AsmView;
  if (OnRefresh) OnRefresh();
}

void TRunController::Stop() {
  if (!DebugMode_) return;
  DebugMode_ = false;
  if (Debugger_) Debugger_->Halt();
}

bool TRunController::Execute(TDebugCommand command, const std::string& fileName, int line) {
  if (!DebugMode_ || !Debugger_) return false;
  // During a simulated run this is the pause request: it only clears Running, and the RunLoop
  // already underway ends and refreshes.
  if (command == TDebugCommand::RunPause && Busy_ && !InCircuit_) {
    Pause();
    return true;
  }
  // Asked only while idle. "Yes" stops, rebuilds and restarts, and the command is dropped; "No"
  // clears the flag so the question is not repeated.
  if (SourcesChanged && !Busy_) {
    if (Prompt_.Ask(kSourceChanged, TPromptButtons::YesNo, TPromptAnswer::No) == TPromptAnswer::Yes) {
      Stop();
      if (Rebuild && Rebuild()) StartSimulator();
      return false;
    }
    SourcesChanged = false;
  }
  TAbstractDebuger& d = *Debugger_;
  if (InCircuit_) {
    // One request to the chip; a run answered by a halt, a halt while running by its own.
    if (!(command == TDebugCommand::RunPause && Busy_)) {
      Busy_ = true;
      d.AsmView = AsmViewSetting;
      d.ClearChanged();
      if (OnPrepare) OnPrepare();
    }
    switch (command) {
      case TDebugCommand::StepInto: d.StepInto(); break;
      case TDebugCommand::StepOver: d.StepOver(); break;
      case TDebugCommand::StepOut: d.StepOut(); break;
      case TDebugCommand::RunPause: d.RunPause(); break;
      case TDebugCommand::RunToCursor: d.RunToCursor(fileName, line); break;
    }
    return true;
  }
  switch (command) {
    case TDebugCommand::StepInto: RunLoop([&] { return d.StepInto(); }); break;
    case TDebugCommand::StepOver: RunLoop([&] { return d.StepOver(); }); break;
    case TDebugCommand::StepOut: RunLoop([&] { return d.StepOut(); }); break;
    case TDebugCommand::RunPause: RunLoop([&] { return d.RunPause(); }); break;
    case TDebugCommand::RunToCursor: RunLoop([&] { return d.RunToCursor(fileName, line); }); break;
  }
  return true;
}

// Repeats the operation while it returns 1, calling ProcessEvents between steps so a Pause can
// arrive. Refresh always runs, even after an exception.
void TRunController::RunLoop(const std::function<int()>& operation) {
  if (!Debugger_) return;
  Prepare();
  try {
    while (operation() == 1)
      if (ProcessEvents) ProcessEvents();
  } catch (...) {
    // An exception ends the action like a pause; the refresh below shows where it stopped.
  }
  Refresh();
}

void TRunController::Pause() {
  if (Debugger_) Debugger_->Running = false;
}

// Needs a non-null Debugger_, which both callers ensure before calling.
void TRunController::Prepare() {
  Busy_ = true;
  TAbstractDebuger& d = *Debugger_;
  d.Running = true;
  d.AsmView = AsmViewSetting;
  d.LastFault = TDebugFault::None;
  d.ClearChanged();
  if (OnPrepare) OnPrepare();
}

void TRunController::Refresh() {
  Busy_ = false;
  if (Debugger_) {
    Debugger_->Running = false;
    AsmViewSetting = Debugger_->AsmView;  // a breakpoint may have switched the view
  }
  if (OnRefresh) OnRefresh();
  // The stopwatch gets the cycle count after OnRefresh, at the end of each action.
  if (Debugger_) Stopwatch.ActionDone(Debugger_->Cycles);
}

TExecutionPosition TRunController::ExecutionPosition() const {
  TExecutionPosition at;
  if (!Debugger_) return at;
  if (AsmViewSetting) {
    at.File = Project_.AsmFileName;
    const int32_t line = Disassembly.LineOf(Debugger_->PC);
    at.Line = line < 0 ? -1 : line + 1;
    return at;
  }
  const std::string file = ToLocalPath(Debugger_->CurrentFile);
  // A relative source path is joined to the project folder; an empty or absolute one is used as it
  // is.
  at.File = file.empty() || IsAbsolutePath(file) ? file : Project_.ProjectDir + file;
  at.Line = Debugger_->CurrentLine;
  return at;
}

}  // namespace dedavi
