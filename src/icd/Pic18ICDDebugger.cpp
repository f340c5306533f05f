/*
 * Binds the shared ICD debugger to PIC18 traits, where code addresses are bytes. It adds the start
 * address decoded from the GOTO at the reset vector and sets a breakpoint there before the first
 * run. Step-out is offered only when the driver allows it. After a halt, RAM is read only over the
 * merged variable ranges collected at start. It also chooses between assembly and source view
 * after a break.
 */
#include "icd/Pic18ICDDebugger.h"

#include <algorithm>

#include "icd/Form_Dbg.h"
#include "link/McuInfo.h"
#include "project/IniFile.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

constexpr int kGoto = 49;
constexpr int kCall = 46;
constexpr uint32_t kDefaultSfrStart = 0xF80;

constexpr TIcdFamilyTraits kPic18Traits{
    .PclAddress = 0xFF9, .GotoOpcode = kGoto, .CallOpcode = kCall, .CallLength = 4,
    .LastRamAddress = 4094, .EepromExtra = 0, .CodeExtra = 1};

// The trimmed text is parsed with a 0x prefix, so " 1A " gives 0x1A. A failed parse gives 0.
uint32_t HexWord(const std::string& text) {
  int64_t v = 0;
  return ParseInteger("0x" + Trim(text), v) ? static_cast<uint32_t>(v) : 0;
}

}  // namespace

TPic18ICDDebugger::TPic18ICDDebugger(TForm_Dbg& link, const TMcuInfo* mcuInfo)
    : TIcdDebugger(link, mcuInfo, kPic18Traits, true) {}

bool TPic18ICDDebugger::CanStepOut() {
  TIcdFamilyDriver* driver = Link_.Driver();
  return driver && driver->CanStepOut();
}

// Takes the start of the access bank's high part from the chip data when it has an access split,
// otherwise 0xF80.
uint32_t TPic18ICDDebugger::SfrStart() const {
  const TMcuInfo* info = GetMcuInfo();
  if (info && info->HasAccessSplit()) return static_cast<uint32_t>(info->AccessHighFirst());
  return kDefaultSfrStart;
}

void TPic18ICDDebugger::CollectVarRanges() {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  const uint32_t sfr = SfrStart();
  // Only variables with a non-negative address below the special-function area count, and a size
  // of 0 is taken as one byte.
  for (const auto& [key, watch] : Variables)
    if (watch->Address >= 0 && static_cast<uint32_t>(watch->Address) < sfr)
      ranges.emplace_back(watch->Address, watch->Address + std::max(watch->Size, 1) - 1);
  std::sort(ranges.begin(), ranges.end());
  VarRanges.clear();
  for (const auto& r : ranges) {
    // Sorted ranges merge when they overlap or touch. For example, {0x20,0x21}, {0x22,0x25} and
    // {0x30,0x30} become {0x20,0x25} and {0x30,0x30}.
    if (!VarRanges.empty() && r.first <= VarRanges.back().second + 1)
      VarRanges.back().second = std::max(VarRanges.back().second, r.second);
    else
      VarRanges.push_back(r);
  }
}

int TPic18ICDDebugger::Start() {
  if (const int r = BeginStart()) return r;
  CollectVarRanges();
  PC = 0;
  if (Records.size() > 1 && Records[0].Kind != 0 && Records[0].Opcode == kGoto) {
    // GOTO k: k7..0 in the first word, k19..8 in the second; k counts words.
    const uint32_t low = HexWord(Records[0].CodeWord) & 0xFF;
    const uint32_t high = HexWord(Records[1].CodeWord) & 0xFFF;
    // For example, a low byte of 0x10 and a high part of 0x001 give k = 0x110 words, so PC is
    // 0x220.
    PC = ((high << 8) | low) * 2;
  }
  SetPosition();
  if (!Link_.SelectDevice(DeviceTitle)) return 1;
  Link_.Wait(0.1);
  if (Link_.StartFamily() != 0) return 1;
  Link_.Wait(0.1);
  // The breakpoint at the decoded start address makes the first run halt there.
  Link_.Tables().AddBreakpoint(PC);
  Link_.RequestStep(kIcdRun, Link_.Tables().NoAddress());
  // This stops SelectViewAfterBreak from changing the view at the first halt.
  ViewSwitchAllowed = false;
  Running = true;
  return 0;
}

int TPic18ICDDebugger::RunPause() {
  if (!Running) {
    Link_.Wait(0.1);
    // When halted, if a read is still pending after a short wait, the call returns without
    // running.
    if (Link_.ReadPending()) return 0;
  }
  return TIcdDebugger::RunPause();
}

int TPic18ICDDebugger::StepOut() {
  if (!CanStepOut()) return 0;
  ViewSwitchAllowed = false;
  RequestRun(kIcdStepOut, Link_.Tables().NoAddress());
  // The link counts the step out as a plain step once it is under way.
  Link_.SetMode(kIcdStep);
  return 0;
}

void TPic18ICDDebugger::ReadRamAfterHalt() {
  // With no variable ranges, a single request asks for the special-function area only.
  if (VarRanges.empty()) {
    Link_.RequestReadRam(0, 0, true);
    Link_.WaitForRead();
    return;
  }
  for (size_t i = 0; i < VarRanges.size(); ++i) {
    // Only the first range also requests the special-function area, and each read completes before
    // the next is requested.
    Link_.RequestReadRam(VarRanges[i].first, VarRanges[i].second, i == 0);
    Link_.WaitForRead();
  }
}

void TPic18ICDDebugger::SelectViewAfterBreak() {
  if (!ViewSwitchAllowed) return;
  const IBreakpointView* view = BreakpointView();
  bool listed = false;
  if (view)
    for (int i = 0; i < view->RowCount(); ++i)
      if (view->Row(i).Data == -static_cast<int>(PC)) listed = true;
  if (listed) {
    AsmView = true;
    return;
  }
  // Otherwise, an enabled link breakpoint at PC takes the display out of assembly view.
  if (!AsmView) return;
  for (const TIcdTableEntry& e : Link_.Tables().Breakpoints())
    if (e.Enabled && e.Address == PC) {
      AsmView = false;
      return;
    }
}

}  // namespace dedavi
