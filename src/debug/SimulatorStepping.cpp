#include "debug/SimulatorStepping.h"

#include "project/TextUtil.h"

namespace dedavi {

void TSimulatorStepping::TakeStartPosition() {
  StartFileIndex = CurrentFileIndex();
  StartLine = CurrentRecord ? CurrentRecord->Line : 0;
}

void TSimulatorStepping::BeginResume() {
  StepFresh = false;
  ResumeLine = CurrentLine;
  ResumeFileIndex = CurrentFileIndex();
  AddressTestDue_ = false;
}

int TSimulatorStepping::StepInto() {
  TakeStartPosition();
  int i = 0;
  for (;;) {
    ExecuteInstruction();
    if (++i > kStepIntoChunk) return 1;
    if (!Running || AsmView) break;
    if (!AtStartPosition()) break;
  }
  StepFresh = true;
  return 0;
}

int TSimulatorStepping::StepOver() {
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
    if (AddressTestDue_ && AddressBreakpointHit()) break;
    AddressTestDue_ = true;
    ExecuteInstruction();
    if (++i > kStepOverChunk) return 1;
    if (!Running || SourceBreakpointHit()) break;
    const std::size_t depth = CallStackDepth();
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
    if (!Running || SourceBreakpointHit()) break;
    if (CallStackDepth() < StartDepth) break;
  }
  StepFresh = true;
  return 0;
}

int TSimulatorStepping::RunPause() {
  if (StepFresh) BeginResume();
  int i = 0;
  for (;;) {
    if (AddressTestDue_ && AddressBreakpointHit()) break;
    AddressTestDue_ = true;
    ExecuteInstruction();
    if (++i > kRunChunk) return 1;
    if (SourceBreakpointHit() || !Running) break;
  }
  StepFresh = true;
  return 0;
}

int TSimulatorStepping::RunToCursor(const std::string& fileName, int line) {
  int targetFile = -1;
  const std::string name = fileName.substr(fileName.find_last_of('/') + 1);
  for (std::size_t k = 0; k < FileNames.size(); ++k)
    if (SameText(FileNames[k], name)) {
      targetFile = static_cast<int>(k);
      break;
    }
  int i = 0;
  for (;;) {
    if (AsmView && PC == static_cast<std::uint32_t>(line)) break;
    ExecuteInstruction();
    if (++i > kRunToCursorChunk) return 1;
    if (!Running) break;
    if (CurrentRecord && CurrentRecord->FileIndex == targetFile && CurrentRecord->Line == line) break;
  }
  StepFresh = true;
  return 0;
}

}  // namespace dedavi
