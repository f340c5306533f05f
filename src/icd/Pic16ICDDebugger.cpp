/*
 * Binds the shared ICD debugger to PIC16 traits, with word-addressed code and RAM up to 512. It
 * starts at the reset-vector GOTO and reads the whole RAM, 0 to 511, after each halt.
 */
#include "icd/Pic16ICDDebugger.h"

#include "icd/Form_Dbg.h"

namespace dedavi {

namespace {

constexpr int kGoto = 27;
constexpr int kCall = 25;

constexpr TIcdFamilyTraits kPic16Traits{
    .PclAddress = 2, .GotoOpcode = kGoto, .CallOpcode = kCall, .CallLength = 1,
    .LastRamAddress = 512, .EepromExtra = 1, .CodeExtra = 0};

}  // namespace

TPic16ICDDebugger::TPic16ICDDebugger(TForm_Dbg& link, const TMcuInfo* mcuInfo)
    : TIcdDebugger(link, mcuInfo, kPic16Traits, false) {}

int TPic16ICDDebugger::Start() {
  if (const int r = BeginStart()) return r;
  // The reset vector jumps over the debug code's entry; start where that GOTO is.
  PC = 0;
  while (PC <= 3 && PC < Records.size() && !(Records[PC].Kind != 0 && Records[PC].Opcode == kGoto)) ++PC;
  if (PC > 3 || PC >= Records.size()) PC = 0;
  SetPosition();
  if (!Link_.SelectDevice(kLinkDevice)) return 1;
  if (Link_.StartFamily() != 0) return 1;
  // No breakpoint is set at the start address, so the program runs until a table breakpoint or a
  // pause stops it.
  Link_.RequestStep(kIcdRun, Link_.Tables().NoAddress());
  Running = true;
  return 0;
}

void TPic16ICDDebugger::ReadRamAfterHalt() {
  Link_.RequestReadRam(0, 511, false);
  Link_.WaitForRead();
}

}  // namespace dedavi
