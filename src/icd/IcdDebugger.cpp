/*
 * Runs the in-circuit debugger on top of the link. Memory, EEPROM and code are read by posting a
 * link request, waiting for the read, then copying the driver's mirrors into the frame's image and
 * views. Stepping and running first fill the link's tables: a step range from the current source
 * line, call returns for step over, and breakpoints from the breakpoints list. They then go
 * through RequestRun, which hands the advanced-breakpoint choice to the driver. After a halt,
 * SyncAfterHalt takes PC from the driver, repositions the current record and refreshes RAM.
 */
#include "icd/IcdDebugger.h"

#include <algorithm>

#include "icd/Form_Dbg.h"
#include "project/TextUtil.h"

namespace dedavi {

// byteAddressed sets the inherited ByteAddressedCode. AddressOf and IndexOf use it to map records
// to addresses, two bytes per record when set.
TIcdDebugger::TIcdDebugger(TForm_Dbg& link, const TMcuInfo* mcuInfo, const TIcdFamilyTraits& traits,
                           bool byteAddressed)
    : TAbstractDebuger(mcuInfo), Link_(link), Traits_(traits) {
  ByteAddressedCode = byteAddressed;
}

void TIcdDebugger::SetRam(uint32_t address, uint32_t value) {
  // Writes to the PCL address and addresses at or beyond kRamCells are dropped, leaving the image
  // and the mirror unchanged.
  if (address == Traits_.PclAddress || address >= kRamCells) return;
  // The mirror marks the byte dirty; the driver writes it before the next run or step.
  if (TIcdFamilyDriver* driver = Link_.Driver()) driver->WriteRam(address, static_cast<uint8_t>(value));
  // Only the low byte is kept. A value of 0x1234 stores 0x34.
  StoreCell(address, static_cast<uint16_t>(value & 0xFF));
}

void TIcdDebugger::SetPeripheralFreeze(bool on) {
  if (TIcdFamilyDriver* driver = Link_.Driver()) driver->PeripheralFreeze = on;
}

void TIcdDebugger::SetPosition() {
  const size_t index = IndexOf(PC);
  // When PC lies past the records, both record pointers are cleared but CurrentLine and
  // CurrentFile keep their old values.
  if (index >= Records.size()) {
    CurrentRecord = NextRecord = nullptr;
    return;
  }
  CurrentRecord = &Records[index];
  NextRecord = index + 1 < Records.size() ? &Records[index + 1] : nullptr;
  CurrentLine = CurrentRecord->Line;
  const int file = CurrentRecord->FileIndex;
  // A file index outside FileNames gives an empty file name rather than an out-of-range read.
  CurrentFile = file >= 0 && static_cast<size_t>(file) < FileNames.size() ? FileNames[static_cast<size_t>(file)] : std::string();
}

int TIcdDebugger::BeginStart() {
  // Returns 2 without touching anything when this is not an ICD build.
  if (!IcdBuild) return 2;
  std::fill(Ram.begin(), Ram.end(), 0);
  ClearChanged();
  Cycles = 0;
  Link_.Tables().Clear();
  return 0;
}

void TIcdDebugger::CopyChangedRam() {
  // Old marks are cleared first. Each cell from 0 through LastRamAddress then goes to StoreCell
  // with the mirror's byte. With no driver, the image is left as it was.
  ClearChanged();
  TIcdFamilyDriver* driver = Link_.Driver();
  if (!driver) return;
  for (uint32_t a = 0; a <= Traits_.LastRamAddress; ++a) StoreCell(a, driver->ReadRam(a));
}

void TIcdDebugger::ReadRamFromTarget() {
  Link_.RequestReadRam(0, Traits_.LastRamAddress, true);
  // The wait's result is not checked, so after a timeout the copy takes whatever the mirror holds.
  Link_.WaitForRead();
  CopyChangedRam();
  if (OnRamRead) OnRamRead();
}

size_t TIcdDebugger::EepromViewSize() const {
  // The database counts bytes, not the last address: a 256-byte EEPROM is 256 view bytes, not
  // one past the chip's end.
  return std::max<size_t>(Link_.Database().EepromSize(), size_t(255 + Traits_.EepromExtra));
}

void TIcdDebugger::ReadEeprom() {
  const size_t count = EepromViewSize();
  Link_.RequestReadEeprom(0, static_cast<uint32_t>(count - 1));
  Link_.WaitForRead();
  // The view starts at 0xFF and the change marks at 0. Without a driver, the view stays all 0xFF.
  EepromView.assign(count, 0xFF);
  EepromChanged.assign(count, 0);
  if (TIcdFamilyDriver* driver = Link_.Driver())
    for (size_t i = 0; i < count; ++i) EepromView[i] = driver->EepromAt(static_cast<uint32_t>(i));
}

void TIcdDebugger::WriteEeprom() {
  TIcdFamilyDriver* driver = Link_.Driver();
  if (!driver) return;
  // Limited to the smaller of the view and the device size. WriteDirtyEeprom then sends what
  // SetEepromAt marked.
  const size_t count = std::min(EepromView.size(), EepromViewSize());
  for (size_t i = 0; i < count; ++i) driver->SetEepromAt(static_cast<uint32_t>(i), EepromView[i]);
  driver->WriteDirtyEeprom();
}

void TIcdDebugger::ReadCode() {
  const uint32_t size = Link_.Database().ProgramSize();
  // CodeViewLast 0 means the whole program. For example, a ProgramSize of 8192 asks for 0..8191,
  // and a size of 0 asks for 0..0.
  const uint32_t last = CodeViewLast ? CodeViewLast : (size ? size - 1 : 0);
  Link_.RequestReadCode(CodeViewFirst, last);
  Link_.WaitForRead();
  // The view always covers addresses 0 to size + CodeExtra − 1, whatever range was requested.
  const size_t count = size_t(size) + Traits_.CodeExtra;
  CodeView.assign(count, 0);
  if (TIcdFamilyDriver* driver = Link_.Driver())
    for (size_t i = 0; i < count; ++i) CodeView[i] = driver->CodeAt(static_cast<uint32_t>(i));
}

std::pair<uint32_t, uint32_t> TIcdDebugger::CurrentLineRange() const {
  const size_t index = IndexOf(PC);
  if (AsmView || index >= Records.size()) return {PC, PC};
  const TCodeRecord& here = Records[index];
  // Only records with a nonzero Kind carry a source line. Kind 0 records never count as the same
  // line.
  auto sameLine = [&](const TCodeRecord& r) { return r.Kind != 0 && r.FileIndex == here.FileIndex && r.Line == here.Line; };
  // A second code word belongs to the instruction before it.
  auto secondWord = [](const TCodeRecord& r) { return r.Kind == 0 && r.Operands[0].empty(); };
  size_t first = index;
  // Moves first back over same-line records and steps over second words without moving first. It
  // stops at the first other record.
  for (size_t i = index; i > 0; --i) {
    if (sameLine(Records[i - 1])) first = i - 1;
    else if (!secondWord(Records[i - 1])) break;
  }
  size_t last = index;
  for (size_t i = index + 1; i < Records.size(); ++i) {
    if (sameLine(Records[i]) || (secondWord(Records[i]) && i == last + 1)) last = i;
    else if (!secondWord(Records[i])) break;
  }
  return {AddressOf(first), AddressOf(last)};
}

void TIcdDebugger::RefillBreakpoints() {
  Link_.Tables().ClearBreakpoints();
  AddListBreakpoints();
}

void TIcdDebugger::AddListBreakpoints() {
  TIcdLinkTables& tables = Link_.Tables();
  // Cleared even when no breakpoint view exists.
  ResumeLine = ResumeFileIndex = -1;
  const IBreakpointView* view = BreakpointView();
  if (!view) return;
  // At most kBreakpoints rows are read. Later rows are ignored.
  const int rows = std::min(view->RowCount(), int(TIcdLinkTables::kBreakpoints));
  for (int i = 0; i < rows; ++i) {
    const TBreakpointRow row = view->Row(i);
    // A negative Data is an absolute address: −0x40 adds a breakpoint at 0x40.
    if (row.Data < 0) {
      tables.AddBreakpoint(static_cast<uint32_t>(-row.Data));
    } else if (!row.Line.empty()) {
      // Otherwise Data is a line in the file named by Caption, compared with SameText. Only the
      // first code record of that line gets the breakpoint.
      for (size_t r = 0; r < Records.size(); ++r) {
        const TCodeRecord& rec = Records[r];
        if (rec.Kind == 0 || rec.Line != row.Data || rec.FileIndex < 0 || size_t(rec.FileIndex) >= FileNames.size()) continue;
        if (!SameText(FileNames[size_t(rec.FileIndex)], row.Caption)) continue;
        tables.AddBreakpoint(AddressOf(r));
        break;
      }
    }
  }
}

int TIcdDebugger::StepRangeTo(int mode) {
  // Runs with no stop address and always returns 0.
  RequestRun(mode, Link_.Tables().NoAddress());
  return 0;
}

std::pair<uint32_t, uint32_t> TIcdDebugger::EnterCurrentLineRange() {
  TIcdLinkTables& tables = Link_.Tables();
  // Both tables are emptied before the new range goes in, so no entry from the previous step
  // remains.
  tables.ClearStepRange();
  tables.ClearCallReturns();
  const auto range = CurrentLineRange();
  tables.AddStepRange(range.first);
  tables.AddStepRange(range.second);
  return range;
}

int TIcdDebugger::StepInto() {
  EnterCurrentLineRange();
  RefillBreakpoints();
  return StepRangeTo(kIcdStepRange);
}

int TIcdDebugger::StepOver() {
  TIcdLinkTables& tables = Link_.Tables();
  const auto [first, last] = EnterCurrentLineRange();
  // Every CALL inside the line's range becomes a call return. The loop steps 2 on byte-addressed
  // code and 1 otherwise.
  for (uint32_t a = first; a <= last; a += ByteAddressedCode ? 2 : 1) {
    const size_t index = IndexOf(a);
    if (index < Records.size() && Records[index].Kind != 0 && Records[index].Opcode == Traits_.CallOpcode)
      tables.AddCallReturn(a);
  }
  const size_t here = IndexOf(PC);
  const bool onCall = here < Records.size() && Records[here].Kind != 0 && Records[here].Opcode == Traits_.CallOpcode;
  int mode = kIcdStep;
  uint32_t stop = tables.NoAddress();
  if (onCall) {
    tables.AddCallReturn(PC);
    mode = kIcdStepOverCall;
    // The stop comes from the first call-return entry, which is the first CALL in the line's
    // range. With CallLength 1, a CALL at 0x100 stops at 0x101. A disabled first entry leaves no
    // stop address.
    const TIcdTableEntry& firstReturn = tables.CallReturns()[0];
    if (firstReturn.Enabled) stop = firstReturn.Address + Traits_.CallLength;
  }
  RefillBreakpoints();
  RequestRun(mode, stop);
  return 0;
}

int TIcdDebugger::RunPause() {
  // While running, the button only requests a halt. Breakpoints are refilled only when starting a
  // run.
  if (Running) {
    Link_.RequestHalt();
    return 0;
  }
  RefillBreakpoints();
  RequestRun(kIcdRun, Link_.Tables().NoAddress());
  return 0;
}

int TIcdDebugger::RunToCursor(const std::string& fileName, int line) {
  TIcdLinkTables& tables = Link_.Tables();
  tables.ClearBreakpoints();
  if (AsmView) {
    // In the disassembly view, line is used directly as the program address.
    tables.AddBreakpoint(static_cast<uint32_t>(line));
  } else {
    const int file = FileIndexOf(fileName);
    for (size_t r = 0; r < Records.size(); ++r)
      if (Records[r].Kind != 0 && Records[r].FileIndex == file && Records[r].Line == line) {
        tables.AddBreakpoint(AddressOf(r));
        break;
      }
  }
  // The list's breakpoints are added after the cursor's, so the cursor's comes first in the table.
  AddListBreakpoints();
  RequestRun(kIcdRun, tables.NoAddress());
  return 0;
}

// The main window's stop: the chip leaves ICD mode.
void TIcdDebugger::Halt() {
  // The stop is carried out by a later driver poll. The half-second Wait delivers messages already
  // queued.
  Link_.RequestStop();
  Link_.Wait(0.5);
}

void TIcdDebugger::RequestRun(int mode, uint32_t stopAddress) {
  if (TIcdFamilyDriver* driver = Link_.Driver()) driver->AdvancedBreakpoints = AdvancedBreakpoints;
  Link_.RequestRun(mode, stopAddress);
  // Set even without a driver, in which case the link ignores the request.
  Running = true;
}

void TIcdDebugger::Poll() { Link_.Poll(); }

bool TIcdDebugger::SyncAfterHalt() {
  // Returns false when no run was under way. Returns true when there is no driver or the halted PC
  // lies outside the records. Returns false after a full sync.
  if (!Running) return false;
  Running = false;
  TIcdFamilyDriver* driver = Link_.Driver();
  if (!driver) return true;
  PC = driver->HaltedPc();
  if (IndexOf(PC) >= Records.size()) return true;
  SetPosition();
  // The family's RAM reads each wait for their answer before the mirror is copied into the image.
  ReadRamAfterHalt();
  CopyChangedRam();
  return false;
}

}  // namespace dedavi
