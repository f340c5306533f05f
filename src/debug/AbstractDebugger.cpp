/*
 * The shared debugger frame's out-of-line parts. RAM reads and writes are bounds-checked against
 * kRamCells, and writes go through StoreCell so the watch windows see change marks. Loading debug
 * information replaces the program records and resets the record pointers. The slow breakpoint
 * scans run only after the inline header checks find rows or a pending resume position; source
 * rows match line and file caption, address rows hold the negated PC.
 */
#include "debug/AbstractDebugger.h"

#include <algorithm>

#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {

const char* DebugFaultText(TDebugFault fault) {
  switch (fault) {
    case TDebugFault::DataWord: return "a data word was reached";
    case TDebugFault::EmptyStack: return "return with an empty call stack";
    case TDebugFault::BadWord: return "the code word cannot be read";
    case TDebugFault::OutsideProgram: return "the program counter left the program";
    case TDebugFault::WriteOutsideData: return "an indirect write through FSR beyond the data memory";
    case TDebugFault::Asleep: return "SLEEP, and nothing is simulated that would wake the chip";
    default: return "none";
  }
}

TAbstractDebuger::TAbstractDebuger(const TMcuInfo* mcuInfo)
    : Ram(kRamCells, 0), Changed(kChangedMarks, 0), McuInfo_(mcuInfo) {}

void TAbstractDebuger::UpdateFlags(std::uint32_t a, std::uint32_t b, int kind) {
  UpdateStatusFlags(Status, a, b, kind, ByteWide != 0);
}

void TAbstractDebuger::SetPC(std::uint32_t value) { PC = value; }

// Writes at or beyond kRamCells are dropped; the matching read returns 0.
void TAbstractDebuger::SetRam(std::uint32_t address, std::uint32_t value) {
  if (address < kRamCells) StoreCell(address, static_cast<std::uint16_t>(value));
}

int TAbstractDebuger::GetRam(std::uint32_t address) { return address < kRamCells ? Ram[address] : 0; }

void TAbstractDebuger::ClearChanged() { std::fill(Changed.begin(), Changed.end(), 0); }

bool TAbstractDebuger::LoadDebugInfo(const std::string& fileName) {
  LoadProblem_.clear();
  // A missing file keeps the loaded program and reports success.
  if (!FileExists(fileName)) return true;
  TNewTVLFile file;
  const bool readable = file.LoadFromFile(fileName) == 0;
  if (!readable) LoadProblem_ = file.LastError();
  // Even an unreadable file is normalised, so whatever was read replaces the old program.
  TDebugInfo info = NormaliseDebugInfo(file, ByteAddressedCode, TypeObjects_);
  IcdBuild = info.IcdBuild;
  DeviceName = info.DeviceName;
  FileNames = std::move(info.FileNames);
  Records = std::move(info.Records);
  CodeLines = std::move(info.CodeLines);
  Variables = std::move(info.Variables);
  // Both pointed into the Records vector just replaced.
  CurrentRecord = NextRecord = nullptr;
  ProgramLoaded();
  return readable;
}

int TAbstractDebuger::FileIndexOf(const std::string& fileName) const {
  const std::string name = ExtractFileName(ToLocalPath(fileName));
  // The first match wins when two paths share a file name.
  for (std::size_t k = 0; k < FileNames.size(); ++k)
    if (SameText(ExtractFileName(ToLocalPath(FileNames[k])), name)) return static_cast<int>(k);
  return -1;
}

bool TAbstractDebuger::SourceBreakpointHitSlow() {
  bool hit = false;
  for (const TBreakpointRow& row : Breakpoints_)
    if (row.Data == CurrentLine && SameText(row.Caption, CurrentFile)) {
      hit = true;
      break;
    }
  // Checked after the scan: a hit on the resume line is suppressed until execution leaves it, and
  // leaving clears the resume position for good.
  if (ResumeLine != -1) {
    if (CurrentLine == ResumeLine && CurrentFileIndex() == ResumeFileIndex) return false;
    ResumeLine = ResumeFileIndex = -1;
  }
  if (hit && AsmView) AsmView = false;
  return hit;
}

bool TAbstractDebuger::AddressBreakpointHitSlow() {
  for (const TBreakpointRow& row : Breakpoints_)
    if (row.Data == -static_cast<std::int64_t>(PC)) {
      if (!AsmView) AsmView = true;
      return true;
    }
  return false;
}

}  // namespace dedavi
