/*
 * Runs each step command in chunks on top of the debugger's single-instruction execution: a call
 * returns 1 once its chunk is used up and 0 when its stop test fires, setting StepFresh back to
 * true. StepOver, StepOut and RunPause set StepFresh false through BeginResume on their first
 * chunk, so continuation chunks keep the start depth and resume position. BeginResume also clears
 * AddressTestDue_, so only the operation's first instruction skips the address breakpoint test.
 */
#include "debug/SimulatorStepping.h"

namespace dedavi {

void TSimulatorStepping::TakeStartPosition() {
  StartFileIndex = CurrentFileIndex();
  // Without a current record the line is 0, and AtStartPosition is false whenever there is no
  // current record.
  StartLine = CurrentRecord ? CurrentRecord->Line : 0;
}

void TSimulatorStepping::BeginResume() {
  StepFresh = false;
  // While ResumeLine is not -1, Unobserved and OnlyBreakpointsObserve are false, so RunPause
  // executes one instruction at a time.
  ResumeLine = CurrentLine;
  ResumeFileIndex = CurrentFileIndex();
  AddressTestDue_ = false;
}

int TSimulatorStepping::RunInstructions(int budget) {
  int n = 0;
  while (n < budget) {
    // Counted before executing, so the failing or final instruction is included in the result.
    ++n;
    if (ExecuteInstruction() != 0 || !KeepRunning()) break;
  }
  return n;
}

int TSimulatorStepping::StepInto() {
  TakeBreakpoints();
  TakeStartPosition();
  int i = 0;
  for (;;) {
    ExecuteInstruction();
    // The check follows the instruction, so a full chunk is kStepIntoChunk + 1 instructions.
    if (++i > kStepIntoChunk) return 1;
    // In the disassembly view a single instruction is the step; otherwise the step continues while
    // still on the start line.
    if (!KeepRunning() || AsmView) break;
    if (!AtStartPosition()) break;
  }
  StepFresh = true;
  return 0;
}

int TSimulatorStepping::StepOver() {
  TakeBreakpoints();
  if (StepFresh) {
    ClearChanged();
    StartDepth = CallStackDepth();
    BeginResume();
    // Taken once per step: a chunk that ends inside a called routine must not move the line
    // the step is leaving.
    TakeStartPosition();
  }
  int i = 0;
  for (;;) {
    // False only before the operation's first instruction; once set it stays set across chunk
    // boundaries.
    if (AddressTestDue_ && AddressBreakpointHit()) break;
    AddressTestDue_ = true;
    ExecuteInstruction();
    if (++i > kStepOverChunk) return 1;
    if (!KeepRunning() || SourceBreakpointHit()) break;
    const std::size_t depth = CallStackDepth();
    // In the disassembly view the step ends on returning to the start depth or shallower; in
    // source view deeper calls never end it.
    if (AsmView) {
      if (depth <= StartDepth) break;
      continue;
    }
    if (depth > StartDepth) continue;
    if (!AtStartPosition()) break;
  }
  StepFresh = true;
  return 0;
}

int TSimulatorStepping::StepOut() {
  TakeBreakpoints();
  if (StepFresh) {
    StartDepth = CallStackDepth();
    BeginResume();
  }
  int i = 0;
  for (;;) {
    if (AddressTestDue_ && AddressBreakpointHit()) break;
    AddressTestDue_ = true;
    ExecuteInstruction();
    if (++i > kStepOutChunk) return 1;
    if (!KeepRunning() || SourceBreakpointHit()) break;
    // Strictly shallower: the routine the step began in has returned.
    if (CallStackDepth() < StartDepth) break;
  }
  StepFresh = true;
  return 0;
}

int TSimulatorStepping::RunPause() {
  TakeBreakpoints();
  if (StepFresh) BeginResume();
  int i = 0;
  for (;;) {
    if (AddressTestDue_ && AddressBreakpointHit()) break;
    AddressTestDue_ = true;
    if (Unobserved()) {
      // No test below can stop the run before the chunk ends, the limit or a fault.
      i += RunInstructions(kRunChunk + 1 - i);
    } else {
      // The tests below are false wherever RunToBreakpoint passes without stopping.
      int ran = OnlyBreakpointsObserve() ? RunToBreakpoint(kRunChunk + 1 - i) : 0;
      // 0 also comes from a simulator without RunToBreakpoint, which then falls back to one
      // instruction.
      if (ran == 0) {
        ExecuteInstruction();
        ran = 1;
      }
      i += ran;
    }
    if (i > kRunChunk) return 1;
    if (SourceBreakpointHit() || !KeepRunning()) break;
  }
  StepFresh = true;
  return 0;
}

int TSimulatorStepping::RunToCursor(const std::string& fileName, int line) {
  const int targetFile = FileIndexOf(fileName);
  int i = 0;
  for (;;) {
    // Tested before executing, so a cursor address equal to PC stops without running anything.
    if (AsmView && PC == static_cast<std::uint32_t>(line)) break;
    ExecuteInstruction();
    if (++i > kRunToCursorChunk) return 1;
    if (!KeepRunning()) break;
    if (CurrentRecord && CurrentRecord->FileIndex == targetFile && CurrentRecord->Line == line) break;
  }
  StepFresh = true;
  return 0;
}

}  // namespace dedavi
