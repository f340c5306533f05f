/*
 * Drives a PIC18F unit, which addresses code by bytes and the target by 16-bit words. Before each
 * run it writes dirty EEPROM bytes and the dirty RAM blocks of the banks the device has. It then
 * loads three hardware breakpoint slots into debug registers, sends the table block through the
 * write pipe and sends the run packet with a 24-bit stop word and checksum. A RAM read first
 * fetches the saved context and the return stack, then plain pages and, if asked, the
 * special-function page, and finally places the saved context over the registers it belongs to.
 */
#include "icd/TForm_ICD18F.h"

#include <algorithm>

namespace dedavi {

namespace {

constexpr uint32_t kPageBytes = 256;
constexpr uint32_t kRamBlock = 128;
// Bank 15 holds the special-function area and is written even when NumBanks is smaller.
constexpr uint32_t kLastBank = 15;
// Registers of slots A, B and C, in the order value, address low, address high, flags.
constexpr uint8_t kSlotRegisters[3][4] = {
    {0xB6, 0xB7, 0xB8, 0xB9}, {0xB1, 0xB2, 0xB3, 0xB4}, {0xAD, 0xAE, 0xAF, 0xB0}};

}  // namespace

// The pairs tie register addresses to offsets in the saved context, which PlaceContext copies back
// after each RAM read.
TForm_ICD18F::TForm_ICD18F(TIcdTransport& transport, const TIcdLinkTables& tables,
                           TIcdDriverHost host)
    : TIcdDriverBase(transport, tables, std::move(host)),
      ram_(kRamSize,
           {{0xFE8, 0}, {0xFD8, 1}, {0xFE0, 2}, {0xFE9, 3}, {0xFEA, 4}, {0xFFA, 5}, {0xFFB, 6}},
           kContextSpan),
      code_(kCodeBytes, 0xFF) {
  ResetMirrors();
}

TIcdDriverBase::TStartProfile TForm_ICD18F::Profile() const {
  return {"QUENDRIX prog", 0x0706070F, 0x07FFFFFF, 0x0106070E};
}

// A new device resets the advanced breakpoint slots.
void TForm_ICD18F::SelectDevice(const ADEVchipData& entry) {
  device_ = entry;
  Advanced.Reset();
}

void TForm_ICD18F::ResetMirrors() {
  ram_.Reset();
  ram_.Apply(device_);
  // Banks the device lacks, below its special-function area.
  const uint32_t banks = uint32_t(TrailingZeros(device_.UnusedBankMask));
  if (banks > 0 && banks <= 16)
    for (uint32_t a = kRamSize - 256 * banks; a < SfrStart(); ++a)
      ram_.SetAccess(a, TIcdRamMirror::kUnimplemented);
  std::fill(code_.begin(), code_.end(), 0xFF);
  eeprom_.fill(0xFF);
  eepromDirty_.reset();
  stack_.fill(0);
  stackPointer_ = 0;
  haltedPc_ = 0;
}

// Any of the top four bits of the 16-bit answer means a clock error. For example, 0x1F80 fails and
// 0x0F80 passes.
int TForm_ICD18F::CheckAfterIcdMode() {
  if (!Send({0x04, 0x00, 0x00, 0x10}, 2)) return kIcdTransferError;
  const auto& d = Answers().Data;
  return (d[0] | d[1] << 8) & 0xF000 ? kIcdClockError : kIcdOk;
}

void TForm_ICD18F::SetEepromAt(uint32_t address, uint8_t value) {
  if (address >= kEepromSize) return;
  eepromDirty_[address] = eeprom_[address] != value;
  eeprom_[address] = value;
}

// ---- writes ----

bool TForm_ICD18F::WriteEeprom() {
  if (!started_ || !HasEeprom()) return true;
  for (uint32_t a = 0; a < kEepromSize; ++a) {
    if (!eepromDirty_[a]) continue;
    // Bits 8 and 9 of the address go into the command byte, so address 0x1A3 sends 0xA3 and 0x61.
    if (!Send({0x04, eeprom_[a], uint8_t(a), uint8_t(0x60 + ((a >> 8) & 3))})) return false;
    eepromDirty_[a] = false;
  }
  return true;
}

bool TForm_ICD18F::WriteRamBlocks() {
  for (uint32_t j = 0; j < kRamSize / kRamBlock; ++j) {
    const uint32_t bank = j / 2;
    // Each bank has two 128-byte blocks, so j = 5 is bank 2. Blocks of banks the device lacks are
    // skipped, except bank 15.
    if (bank >= device_.NumBanks && bank != kLastBank) continue;
    if (ram_.AnyDirty(j * kRamBlock, kRamBlock) &&
        !SendRamBlock(ram_, j * kRamBlock, 0x4000 + j * kRamBlock))
      return false;
  }
  return true;
}

// ---- run and step ----

std::array<THardwareSlot18F, 3> TForm_ICD18F::HardwareSlots(bool singleStep) const {
  // Advanced slots are used as they are. Otherwise every slot starts reset, and a single step
  // leaves them all reset.
  if (AdvancedBreakpoints) return Advanced.Slots();
  std::array<THardwareSlot18F, 3> slots;
  slots.fill(kHardwareSlotReset);
  if (singleStep) return slots;
  for (size_t i = 0; i < slots.size(); ++i) {
    // Requires the breakpoint table to hold at least three entries, one per slot.
    const TIcdTableEntry& e = tables_.Breakpoints()[i];
    if (!e.Enabled) continue;
    // The byte address is halved into a word address. For example, 0x1234 gives word 0x91A, sent
    // as 0x1A and 0x09. Slot 0 uses flags 0x00 and the others 0x10.
    const uint32_t word = e.Address / 2;
    slots[i] = {0x00, uint8_t(word), uint8_t(word >> 8), uint8_t(i == 0 ? 0x00 : 0x10)};
  }
  return slots;
}

int TForm_ICD18F::DoRun(int mode, uint32_t stopAddress, bool afterStart) {
  if (!WriteEeprom() || !WriteRamBlocks()) return kIcdTransferError;
  const bool singleStep = SingleStep(mode);

  // After the header and count, each slot sends four pairs of value and target register, so three
  // slots add 24 bytes.
  std::vector<uint8_t> slotsPacket = {0x04, 0x00, 0x00, 0x90, uint8_t(NumHWBP() * 4)};
  const auto slots = HardwareSlots(singleStep);
  for (size_t s = 0; s < slots.size(); ++s)
    for (size_t i = 0; i < 4; ++i) slotsPacket.insert(slotsPacket.end(), {slots[s][i], kSlotRegisters[s][i]});
  if (!Send(slotsPacket)) return kIcdTransferError;

  std::array<uint8_t, TIcdLinkTables::kBlockSize> block{};
  uint8_t breakpoints = 0, callReturns = 0;
  // With advanced breakpoints the flags stay 0x88. Otherwise they are 0x80 plus 0x04 for a single
  // step and 0x08 for a peripheral freeze.
  uint8_t flags = 0x88;
  if (!AdvancedBreakpoints) {
    block = tables_.Block();
    breakpoints = uint8_t(tables_.EnabledBreakpoints());
    callReturns = uint8_t(tables_.UsedCallReturns());
    flags = uint8_t(0x80 + (singleStep ? 0x04 : 0) + (PeripheralFreeze ? 0x08 : 0));
  }
  const uint16_t sum = TIcdLinkTables::Checksum(block);
  if (!transport_.WritePipe(block)) return kIcdTransferError;

  const uint32_t stop = StopWord(stopAddress);
  // After start, the packet opens with 0x06 0x06, otherwise with 0x04 0x00 0x00. Ten bytes follow,
  // with the stop word in three bytes low first.
  std::vector<uint8_t> packet = afterStart ? std::vector<uint8_t>{0x06, 0x06}
                                           : std::vector<uint8_t>{0x04, 0x00, 0x00};
  packet.insert(packet.end(), {flags, breakpoints, callReturns, uint8_t(mode), uint8_t(NumHWBP()),
                               uint8_t(stop), uint8_t(stop >> 8), uint8_t(stop >> 16),
                               uint8_t(sum), uint8_t(sum >> 8)});
  if (!Send(packet) || Answers().Result != 0) return kIcdTransferError;
  running_ = true;
  ForgetStatus();
  return kIcdOk;
}

bool TForm_ICD18F::ReadStatus(bool& halted, std::array<uint32_t, 4>& status, uint32_t& pc) {
  if (!Send({0x05}, 5)) return false;
  const auto& d = Answers().Data;
  halted = d[0] & 0x02;
  // The answer gives PC as a 24-bit word address, so bytes 0x10, 0x01, 0x00 give word 0x110 and
  // byte address 0x220.
  pc = uint32_t(d[2] | d[3] << 8 | d[4] << 16) * 2;
  status = {d[0], d[1], pc, 0};
  return true;
}

// ---- reads ----

void TForm_ICD18F::CopyPage(uint32_t page, std::span<const uint8_t> data, uint32_t first,
                            uint32_t last) {
  // Copies only the part of [first, last] that lies in this page, skipping unimplemented
  // addresses.
  for (uint32_t a = std::max(first, page * kPageBytes); a <= last && a < (page + 1) * kPageBytes; ++a)
    if (ram_.Access(a) != TIcdRamMirror::kUnimplemented) ram_.Load(a, data[a - page * kPageBytes]);
}

void TForm_ICD18F::PlaceContext() {
  for (const auto& [reg, offset] : ram_.ContextRegisters()) ram_.Load(reg, ram_.Context(offset));
  // PCL gets the low byte of the stack entry at the pointer, capped at kStackEntries. Because
  // stack_[0] is 0, a pointer of 0 gives 0.
  ram_.Load(kPcl, uint8_t(stack_[std::min<size_t>(stackPointer_, kStackEntries)]));
}

int TForm_ICD18F::DoReadRam(uint32_t first, uint32_t last, bool withSfr) {
  if (!Send({0x04, 0x00, 0x00, 0x10}, 2)) return kIcdTransferError;
  {
    const auto& d = Answers().Data;
    // The context address is masked to 12 bits.
    ram_.SetContextAddress((d[0] | d[1] << 8) & 0xFFF);
  }
  const uint32_t context = ram_.ContextAddress();
  const uint32_t contextEnd = std::min(context + kContextSpan - 1, kRamSize - 1);
  // The context can cross a page boundary, so one or two pages are read. Its bytes are loaded
  // without checking access.
  for (uint32_t page = context / kPageBytes; page <= contextEnd / kPageBytes; ++page) {
    if (!Send({0x04, 0x00, 0x00, uint8_t(0x30 + page)}, kPageBytes)) return kIcdTransferError;
    const auto& d = Answers().Data;
    for (uint32_t a = std::max(context, page * kPageBytes); a <= contextEnd && a < (page + 1) * kPageBytes; ++a)
      ram_.Load(a, d[a - page * kPageBytes]);
  }

  // Entry i comes from answer bytes (i-1)*3 to (i-1)*3+2, low byte first, and the stack pointer is
  // at byte 93. stack_[0] stays 0.
  if (!Send({0x04, 0x00, 0x00, 0x20}, 94)) return kIcdTransferError;
  {
    const auto& d = Answers().Data;
    stack_[0] = 0;
    for (size_t i = 1; i <= kStackEntries; ++i)
      stack_[i] = uint32_t(d[(i - 1) * 3] | d[(i - 1) * 3 + 1] << 8 | d[(i - 1) * 3 + 2] << 16);
    stackPointer_ = d[93];
  }

  // Plain pages stop just below SfrStart. For example, first 0 and last 0x2FF read pages 0 to 2,
  // and withSfr adds one more step, giving a total of 4.
  const uint32_t plainLast = std::min(last, SfrStart() - 1);
  const uint32_t pages = first <= plainLast ? plainLast / kPageBytes - first / kPageBytes + 1 : 0;
  const uint32_t total = pages + (withSfr ? 1 : 0);
  for (uint32_t i = 0; i < pages && !abort_; ++i) {
    const uint32_t page = first / kPageBytes + i;
    if (!Send({0x04, 0x00, 0x00, uint8_t(0x30 + page)}, kPageBytes)) return kIcdTransferError;
    CopyPage(page, Answers().Data, first, plainLast);
    SetProgress(i + 1, total);
  }
  if (withSfr && !abort_) {
    if (!Send({0x04, 0x00, 0x00, 0x3F}, kPageBytes)) return kIcdTransferError;
    CopyPage(kLastBank, Answers().Data, SfrStart(), kRamSize - 1);
    SetProgress(total, total);
  }
  // The saved context is placed after all pages are read, so it replaces the live values read for
  // those registers.
  PlaceContext();
  return kIcdOk;
}

int TForm_ICD18F::DoReadCode(uint32_t first, uint32_t last) {
  last = std::min(last, kCodeBytes - 1);
  if (first > last) return kIcdOk;
  const uint32_t firstPage = first / kPageBytes, lastPage = last / kPageBytes;
  for (uint32_t page = firstPage; page <= lastPage && !abort_; ++page) {
    const uint32_t a = page * kPageBytes;
    // Address bits 0 to 15 go in two bytes and bits 16 to 19 into the command. For example, page
    // 0x123 sends 0x00, 0x23, 0x71.
    if (!Send({0x04, uint8_t(a), uint8_t(a >> 8), uint8_t(0x70 + ((a >> 16) & 0x0F))}, kPageBytes))
      return kIcdTransferError;
    std::copy_n(Answers().Data.begin(), kPageBytes, code_.begin() + a);
    SetProgress(page - firstPage + 1, lastPage - firstPage + 1);
  }
  return kIcdOk;
}

int TForm_ICD18F::DoReadEeprom(uint32_t first, uint32_t last) {
  if (!HasEeprom() || first > last) return kIcdOk;
  // Reads always start at page 0 and take as many pages as the span from first to last covers,
  // capped at the EEPROM size.
  const uint32_t pages = std::min(last / kPageBytes - first / kPageBytes + 1, kEepromSize / kPageBytes);
  for (uint32_t page = 0; page < pages && !abort_; ++page) {
    if (!Send({0x04, 0x00, 0x00, uint8_t(0x50 + page)}, kPageBytes)) return kIcdTransferError;
    const auto& d = Answers().Data;
    for (uint32_t i = 0; i < kPageBytes; ++i) {
      eeprom_[page * kPageBytes + i] = d[i];
      // Reading clears the dirty flags, so unsent edits in those pages are dropped.
      eepromDirty_[page * kPageBytes + i] = false;
    }
    SetProgress(page + 1, pages);
  }
  return kIcdOk;
}

}  // namespace dedavi
