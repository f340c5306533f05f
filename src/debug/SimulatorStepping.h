#pragma once
// The step operations of the software simulators (step into, step over, step out, run, run to
// cursor). Each runs a bounded chunk of instructions and returns 1 when it must be called again,
// so that the main window can process events between chunks; 0 when it has finished.

#include <cstddef>
#include <string>

#include "debug/AbstractDebugger.h"

namespace dedavi {

class TSimulatorStepping : public TAbstractDebuger {
 public:
  static constexpr int kStepIntoChunk = 800;
  static constexpr int kStepOverChunk = 1800;
  static constexpr int kStepOutChunk = 1800;
  static constexpr int kRunChunk = 400;
  static constexpr int kRunToCursorChunk = 1800;

  bool StepFresh = true;
  std::size_t StartDepth = 0;
  int StartFileIndex = -1;
  int StartLine = 0;

  int StepInto() override;
  int StepOver() override;
  int StepOut() override;
  int RunPause() override;
  int RunToCursor(const std::string& fileName, int line) override;

 protected:
  // Number of return addresses on the call stack.
  virtual std::size_t CallStackDepth() const = 0;
  // Executes up to `budget` instructions (at least one) while nothing observes single ones (no
  // breakpoint, no resume line, no trace): stops after a failed instruction and after the one at
  // which the run must end (paused, cycle limit). Returns how many ran.
  virtual int RunInstructions(int budget);
  // RunInstructions while breakpoints are set: also stops after an instruction that arrives where
  // a breakpoint row might stop the run (a listing address, or a line of that number in any
  // file), so that the tests of the step operation decide there. 0: this simulator has none.
  virtual int RunToBreakpoint(int /*budget*/) { return 0; }

 private:
  bool AtStartPosition() const {
    return CurrentRecord && CurrentRecord->FileIndex == StartFileIndex && CurrentRecord->Line == StartLine;
  }
  void TakeStartPosition();
  bool Unobserved() const { return !HasBreakpoints() && ResumeLine == -1 && !OnTrace; }
  bool OnlyBreakpointsObserve() const { return ResumeLine == -1 && !OnTrace; }
  void BeginResume();
  // The address test is skipped only for the first instruction of an operation, so that the
  // breakpoint the user stands on does not stop it at once; a chunk boundary skips nothing.
  bool AddressTestDue_ = false;
};

}  // namespace dedavi
