/*
 * Binds the link's host hooks and the poll timer to this session in the constructor. Start builds
 * a debugger object for the project's device, loads its .tlk definitions and debug information,
 * and starts the chip. Only after that do debug mode and the timer come on. Execute sends one
 * command while the chip is halted. HandleHalt runs from the link's halt hook and either refreshes
 * the views or stops the session.
 */
#include "icd/IcdSession.h"

#include "icd/IcdDebuggerFactory.h"
#include "project/Paths.h"
#include "project/ProgramFolder.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"
#include "project/UserPrompt.h"

namespace dedavi {

TIcdSession::TIcdSession(TForm_Dbg& link, TProjectInfo& project, IUserPrompt& prompt)
    : Link_(link), Project_(project), Prompt_(prompt) {
  Link_.Host.ShowError = [this](const std::string& text) { Prompt_.ShowMessage(TPromptIcon::Error, text); };
  Link_.Host.ShowWarning = [this](const std::string&, const std::string& text) {
    Prompt_.ShowMessage(TPromptIcon::Warning, text);
  };
  Link_.Host.OnHalted = [this] { HandleHalt(); };
  // The link reported the stop itself, so debug mode and the timer are turned off without calling
  // Stop.
  Link_.Host.OnStopped = [this] {
    DebugMode_ = false;
    Timer.Stop();
  };
  Link_.Host.OnRunFailed = [this] {
    if (Debugger_) Debugger_->Running = false;
  };
  // Polls only while a debugger exists and debug mode is on.
  Timer.OnTimer = [this] {
    if (Debugger_ && DebugMode_) Debugger_->Poll();
  };
}

// The hooks capture this, so they are cleared before the session goes away.
TIcdSession::~TIcdSession() { Link_.Host = {}; }

bool TIcdSession::Start() {
  const std::string dbg = Project_.DbgFileName;
  if (dbg.empty() || !FileExists(dbg)) {
    Prompt_.ShowMessage(TPromptIcon::Warning, kDbgNotFound);
    return false;
  }
  // A new start first stops a running session.
  if (DebugMode_) Stop();
  Debugger_.reset();
  const std::string folder = Project_.AppDir.empty() ? ProgramFolder() : Project_.AppDir;
  // Reads <folder>/Defs/<DeviceName>.tlk, using the program folder when AppDir is empty.
  McuInfo_.LoadFromFile(IncludeTrailingSlash(folder) + "Defs/" + Project_.DeviceName + ".tlk");
  Debugger_ = MakeIcdDebugger(UpperCase(Project_.DeviceName), Link_, &McuInfo_);
  Debugger_->SetBreakpointView(Breakpoints);
  if (!Debugger_->LoadDebugInfo(dbg)) {
    Prompt_.ShowMessage(TPromptIcon::Error, "Could not read the debug information " + dbg + ": " + Debugger_->LoadProblem());
    Debugger_.reset();
    return false;
  }
  if (!SameText(Debugger_->DeviceName, Project_.DeviceName)) {
    // Whatever the answer, the debugger is dropped and the start fails.
    Prompt_.Ask(kMcuChanged, TPromptButtons::YesNo, TPromptAnswer::No);
    Debugger_.reset();
    return false;
  }
  Debugger_->SetPeripheralFreeze(PeripheralFreeze);
  Debugger_->AsmView = AsmViewSetting;
  Debugger_->DeviceTitle = IcdDeviceTitle(UpperCase(Project_.DeviceName));
  const int result = Debugger_->Start();
  if (result != 0) {
    // A result of 2 shows the release-build text; any other nonzero result shows the hardware
    // text.
    Prompt_.ShowMessage(TPromptIcon::Error, result == 2 ? kIcdReleaseBuild : kIcdHardwareNotFound);
    return false;
  }
  DebugMode_ = true;
  Timer.Start();
  return true;
}

void TIcdSession::Stop() {
  if (!DebugMode_) return;
  if (Debugger_) Debugger_->Halt();  // asks for the stop
  else Link_.RequestStop();
  // After the wait, the timer and debug mode go off whatever the link reported.
  Link_.WaitForStop();
  Timer.Stop();
  DebugMode_ = false;
  if (Debugger_) Debugger_->Running = false;
}

bool TIcdSession::Execute(TDebugCommand command, const std::string& fileName, int line) {
  if (!DebugMode_ || !Debugger_) return false;
  TAbstractDebuger& d = *Debugger_;
  // While the chip runs, only RunPause is accepted, as a pause.
  if (command == TDebugCommand::RunPause && d.Running) {
    d.RunPause();  // asks for a halt
    return true;
  }
  // One request at a time: a step while the chip runs would be lost.
  if (d.Running) return false;
  // While advanced breakpoints are on, every command other than RunPause is refused.
  if (command != TDebugCommand::RunPause && d.AdvancedBreakpointsOn()) return false;
  d.AsmView = AsmViewSetting;
  d.ClearChanged();
  switch (command) {
    case TDebugCommand::StepInto: d.StepInto(); break;
    case TDebugCommand::StepOver: d.StepOver(); break;
    case TDebugCommand::StepOut:
      // Nothing is sent when the current position does not allow a step out.
      if (!d.CanStepOut()) return false;
      d.StepOut();
      break;
    case TDebugCommand::RunPause: d.RunPause(); break;
    case TDebugCommand::RunToCursor: d.RunToCursor(fileName, line); break;
  }
  return true;
}

void TIcdSession::HandleHalt() {
  if (!Debugger_) return;
  // A true result ends the session with the out-of-scope error.
  if (Debugger_->SyncAfterHalt()) {
    Prompt_.ShowMessage(TPromptIcon::Error, kIcdPcOutOfScope);
    Stop();
    return;
  }
  Debugger_->SelectViewAfterBreak();
  // The view the halt chose is kept, so the next Execute passes it back.
  AsmViewSetting = Debugger_->AsmView;
  if (OnRefresh) OnRefresh();
}

}  // namespace dedavi
