#pragma once
// The main window's in-circuit side without the windows: start (debug information, the
// debugger object, its start result), one operation per command, the halt handling that brings
// PC and RAM back, and stop. The poll timer drives the link; whoever runs the event loop ticks
// it. The IDE fills the hooks with its windows; the command line with a terminal.

#include <functional>
#include <memory>
#include <string>

#include "debug/AbstractDebugger.h"
#include "debug/RunController.h"
#include "icd/Form_Dbg.h"
#include "icd/IcdPollTimer.h"
#include "link/McuInfo.h"

namespace dedavi {

class IUserPrompt;
class TProjectInfo;

inline constexpr const char* kIcdReleaseBuild = "Build type Release,ICD build required for debugging";
inline constexpr const char* kIcdHardwareNotFound = "Brennvik ICD \r\nhardware not found";
inline constexpr const char* kIcdPcOutOfScope =
    "Debug error: PC out of scope. Please reprogram chip and restart debugger. ";

class TIcdSession {
 public:
  // The link's host hooks become the session's; set the prompt's texts through `prompt`.
  TIcdSession(TForm_Dbg& link, TProjectInfo& project, IUserPrompt& prompt);
  ~TIcdSession();

  IBreakpointView* Breakpoints = nullptr;
  bool PeripheralFreeze = false;
  bool AsmViewSetting = false;
  std::function<void()> OnRefresh;  // after a halt: repaint, show the execution line
  TIcdPollTimer Timer;

  TAbstractDebuger* Debugger() const { return Debugger_.get(); }
  bool DebugMode() const { return DebugMode_; }
  TForm_Dbg& Link() { return Link_; }

  // "&Start Debugger" with the in-circuit debugger. False when debug mode is not on afterwards
  // (the reason went through the prompt).
  bool Start();
  // "Stop Debugger": asks the chip to leave ICD mode and waits for the link's report.
  void Stop();
  // A step or run command: the operation once; the halt arrives through the timer.
  bool Execute(TDebugCommand command, const std::string& fileName = {}, int line = 0);
  // The message 0x432.
  void HandleHalt();

 private:
  TForm_Dbg& Link_;
  TProjectInfo& Project_;
  IUserPrompt& Prompt_;
  TMcuInfo McuInfo_;
  std::unique_ptr<TAbstractDebuger> Debugger_;
  bool DebugMode_ = false;
};

}  // namespace dedavi
