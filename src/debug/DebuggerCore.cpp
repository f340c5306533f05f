/*
 * Out-of-line parts of the shared debugger state: bounded memory access and the slow breakpoint
 * scans behind the inline fast checks.
 */
#include "debug/DebuggerCore.h"

#include <algorithm>

#include "project/TextUtil.h"

namespace dedavi {

TDebuggerCore::TDebuggerCore() : Ram(kRamCells, 0), Changed(kChangedMarks, 0) {}

void TDebuggerCore::UpdateFlags(std::uint32_t a, std::uint32_t b, int kind) {
  UpdateStatusFlags(Status, a, b, kind, ByteWide != 0);
}

void TDebuggerCore::SetPC(std::uint32_t value) { PC = value; }

void TDebuggerCore::SetRam(std::uint32_t address, std::uint32_t value) {
  // Writes beyond the memory image are ignored, and reads there give 0.
  if (address < kRamCells) StoreCell(address, static_cast<std::uint16_t>(value));
}

int TDebuggerCore::GetRam(std::uint32_t address) { return address < kRamCells ? Ram[address] : 0; }

void TDebuggerCore::ClearChanged() { std::fill(Changed.begin(), Changed.end(), 0); }

bool TDebuggerCore::SourceBreakpointHitSlow() {
  bool hit = false;
  for (const TBreakpointRow& row : Breakpoints)
    if (row.Data == CurrentLine && SameText(row.Caption, CurrentFile)) {
      hit = true;
      break;
    }
  // While still on the resume line in the same file, no breakpoint counts; the first instruction
  // elsewhere clears the resume mark.
  if (ResumeLine != -1) {
    if (CurrentLine == ResumeLine && CurrentFileIndex() == ResumeFileIndex) return false;
    ResumeLine = ResumeFileIndex = -1;
  }
  if (hit && AsmView) AsmView = false;
  return hit;
}

bool TDebuggerCore::AddressBreakpointHitSlow() {
  for (const TBreakpointRow& row : Breakpoints)
    if (row.Data == -static_cast<std::int64_t>(PC)) {
      if (!AsmView) AsmView = true;
      return true;
    }
  return false;
}

}  // namespace dedavi
