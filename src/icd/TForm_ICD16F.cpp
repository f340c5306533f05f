/*
 * Drives a PIC16F unit. It keeps in-memory copies of its RAM, code and EEPROM and marks edited
 * EEPROM bytes and RAM as dirty. Before each run it writes dirty EEPROM bytes one at a time and
 * dirty 128-byte RAM blocks. It then sends the breakpoint table block through the write pipe,
 * followed by a run packet carrying counts, mode, stop address and the block's checksum. Reads
 * fetch 256-byte answers page by page into the copies and report progress. abort_ ends a read
 * between pages.
 */
#include "icd/TForm_ICD16F.h"

#include <algorithm>

namespace dedavi {

namespace {

constexpr uint32_t kPageBytes = 256;
constexpr uint32_t kCodePageWords = 128;
constexpr uint32_t kEepromPiece = 64;
constexpr uint32_t kRamBlock = 128;

}  // namespace

TForm_ICD16F::TForm_ICD16F(TIcdTransport& transport, const TIcdLinkTables& tables,
                           TIcdDriverHost host)
    : TIcdDriverBase(transport, tables, std::move(host)),
      ram_(kRamSize, {{3, 0}, {4, 1}, {10, 2}}, kContextSpan) {
  ResetMirrors();
}

TIcdDriverBase::TStartProfile TForm_ICD16F::Profile() const {
  return {"QUENDRIX prog", 0x0706070F, 0x07FFFFFF, 0x0106070E};
}

// A new device clears any advanced breakpoint that was set.
void TForm_ICD16F::SelectDevice(const ADEVchipData& entry) {
  device_ = entry;
  AdvancedBreakpoint = {};
}

void TForm_ICD16F::ResetMirrors() {
  ram_.Reset();
  ram_.Apply(device_);
  // Code words start at 0x3FFF and EEPROM bytes at 0xFF until they are read.
  code_.fill(0x3FFF);
  eeprom_.fill(0xFF);
  eepromDirty_.reset();
  haltedPc_ = 0;
}

void TForm_ICD16F::SetEepromAt(uint32_t address, uint8_t value) {
  if (address >= kEepromSize) return;
  // A byte is marked for writing only when the new value differs from the copy.
  eepromDirty_[address] = eeprom_[address] != value;
  eeprom_[address] = value;
}

// ---- writes ----

bool TForm_ICD16F::WriteEeprom() {
  // Before the unit is started nothing is written, and dirty flags stay set for a later run.
  if (!started_ || !HasEeprom()) return true;
  for (uint32_t a = 0; a < kEepromSize; ++a) {
    if (!eepromDirty_[a]) continue;
    // Each byte goes out in its own packet of value, address and command 0x60. Its flag is cleared
    // only after that send succeeds, so a failed run retries from that byte.
    if (!Send({0x04, eeprom_[a], uint8_t(a), 0x60})) return false;
    eepromDirty_[a] = false;
  }
  return true;
}

bool TForm_ICD16F::WriteRamBlocks() {
  // Block b covers b*128 and is sent to 0x4000 + b*128. For example, block 2 covers 0x100 to 0x17F
  // and goes to 0x4100.
  for (uint32_t b = 0; b < kRamSize / kRamBlock; ++b)
    if (ram_.AnyDirty(b * kRamBlock, kRamBlock) &&
        !SendRamBlock(ram_, b * kRamBlock, 0x4000 + b * kRamBlock))
      return false;
  return true;
}

// ---- run and step ----

int TForm_ICD16F::DoRun(int mode, uint32_t stopAddress, bool afterStart) {
  if (!WriteEeprom() || !WriteRamBlocks()) return kIcdTransferError;
  const bool singleStep = SingleStep(mode);
  uint8_t flags = 0, low = 0;
  // With advanced breakpoints, 0x5F and 0xFF mean none is set. An enabled address 0x1234 gives
  // flags 0x12 + 0x40 = 0x52 and low 0x34.
  if (AdvancedBreakpoints) {
    flags = 0x5F, low = 0xFF;
    if (AdvancedBreakpoint.Enabled)
      flags = uint8_t(((AdvancedBreakpoint.Address >> 8) & 0x1F) + 0x40),
      low = uint8_t(AdvancedBreakpoint.Address);
  } else {
    const auto& bps = tables_.Breakpoints();
    const auto first = std::find_if(bps.begin(), bps.end(), [](const auto& e) { return e.Enabled; });
    // The first enabled table breakpoint is placed only when not single-stepping. Bit 0x20 marks a
    // single step and bit 0x40 freezes peripherals.
    if (first != bps.end() && !singleStep)
      flags = (first->Address >> 8) & 0x1F, low = uint8_t(first->Address);
    if (singleStep) flags |= 0x20;
    if (PeripheralFreeze) flags |= 0x40;
  }

  std::array<uint8_t, TIcdLinkTables::kBlockSize> block{};
  uint8_t breakpoints = 0, callReturns = 0;
  // With advanced breakpoints, the block and both counts stay zero.
  if (!AdvancedBreakpoints) {
    block = tables_.Block();
    breakpoints = uint8_t(tables_.EnabledBreakpoints());
    callReturns = uint8_t(tables_.UsedCallReturns());
  }
  // The checksum covers exactly the block written to the pipe.
  const uint16_t sum = TIcdLinkTables::Checksum(block);
  if (!transport_.WritePipe(block)) return kIcdTransferError;

  const uint8_t tail[] = {breakpoints,         callReturns,   uint8_t(mode),
                          uint8_t(stopAddress), uint8_t(stopAddress >> 8),
                          uint8_t(sum),         uint8_t(sum >> 8)};
  // After start, the packet opens with 0x06 0x07 low flags, otherwise with 0x04 low flags 0x80.
  // The seven tail bytes follow, with the stop address and checksum low byte first.
  std::vector<uint8_t> packet =
      afterStart ? std::vector<uint8_t>{0x06, 0x07, low, flags}
                 : std::vector<uint8_t>{0x04, low, flags, 0x80};
  packet.insert(packet.end(), std::begin(tail), std::end(tail));
  // A nonzero Result in the answer counts as a transfer error, like a failed send.
  if (!Send(packet) || Answers().Result != 0) return kIcdTransferError;
  running_ = true;
  ForgetStatus();
  return kIcdOk;
}

bool TForm_ICD16F::ReadStatus(bool& halted, std::array<uint32_t, 4>& status, uint32_t& pc) {
  // A 4-byte answer such as {0x02, 0x31, 0x34, 0x12} reads as halted, with status {2, 1, 3,
  // 0x1234} and PC 0x1234.
  if (!Send({0x05}, 4)) return false;
  const auto& d = Answers().Data;
  halted = d[0] & 0x02;
  pc = uint32_t(d[2] | d[3] << 8);
  status = {d[0], uint32_t(d[1] & 0x0F), uint32_t(d[1] >> 4), pc};
  return true;
}

// ---- reads ----

int TForm_ICD16F::DoReadRam(uint32_t first, uint32_t last, bool) {
  // The first answer holds the saved W, then the context address low byte first.
  if (!Send({0x04, 0x00, 0x00, 0x10}, 3)) return kIcdTransferError;
  const auto& d = Answers().Data;
  const uint8_t w = d[0];
  ram_.SetContextAddress(uint32_t(d[1] | d[2] << 8));

  last = std::min(last, kRamSize - 1);
  const uint32_t pages = kRamSize / kPageBytes;
  // Page p is requested with 0x30 + p. For example, first 0x80 and last 0x1FF read pages 0 and 1,
  // copying from 0x80.
  for (uint32_t page = first / kPageBytes; page <= last / kPageBytes && page < pages; ++page) {
    if (abort_) break;
    if (!Send({0x04, 0x00, 0x00, uint8_t(0x30 + page)}, kPageBytes)) return kIcdTransferError;
    const auto& data = Answers().Data;
    for (uint32_t a = std::max(first, page * kPageBytes); a <= last && a < (page + 1) * kPageBytes; ++a)
      if (ram_.Access(a) != TIcdRamMirror::kUnimplemented) ram_.Load(a, data[a - page * kPageBytes]);
    SetProgress(page - first / kPageBytes + 1, last / kPageBytes - first / kPageBytes + 1);
  }
  // The banks' copies of the saved registers show what the program sees.
  for (const auto& [reg, offset] : ram_.ContextRegisters())
    for (uint32_t bank = 0; bank < 4; ++bank) ram_.Load(reg + bank * 0x80, ram_.Context(offset));
  // The saved W is placed at kWAddress after all pages are read, so the live byte there is
  // replaced.
  ram_.Load(kWAddress, w);
  return kIcdOk;
}

int TForm_ICD16F::DoReadCode(uint32_t first, uint32_t last) {
  last = std::min(last, kCodeWords - 1);
  if (first > last) return kIcdOk;
  // Each page holds 128 words in a 256-byte answer. For example, page 3 is requested with 3 as its
  // second byte and fills words 384 to 511.
  const uint32_t firstPage = first / kCodePageWords, lastPage = last / kCodePageWords;
  for (uint32_t page = firstPage; page <= lastPage; ++page) {
    if (abort_) break;
    if (!Send({0x04, uint8_t(page), 0x00, 0x70}, kPageBytes)) return kIcdTransferError;
    const auto& d = Answers().Data;
    for (uint32_t i = 0; i < kCodePageWords; ++i)
      code_[page * kCodePageWords + i] = uint16_t(d[2 * i] << 8 | d[2 * i + 1]);
    SetProgress(page - firstPage + 1, lastPage - firstPage + 1);
  }
  return kIcdOk;
}

int TForm_ICD16F::DoReadEeprom(uint32_t first, uint32_t last) {
  last = std::min(last, kEepromSize - 1);
  if (!HasEeprom() || first > last) return kIcdOk;
  const uint32_t firstPiece = first / kEepromPiece, lastPiece = last / kEepromPiece;
  for (uint32_t piece = firstPiece; piece <= lastPiece; ++piece) {
    if (abort_) break;
    if (!Send({0x04, 0x00, 0x00, 0x50}, kPageBytes)) return kIcdTransferError;
    const auto& d = Answers().Data;
    // The answer is indexed by absolute EEPROM address, so piece 1 takes answer bytes 64 to 127.
    // Reading clears the dirty flags, so unsent edits in that piece are dropped.
    for (uint32_t a = piece * kEepromPiece; a < (piece + 1) * kEepromPiece; ++a) {
      eeprom_[a] = d[a];
      eepromDirty_[a] = false;
    }
    SetProgress(piece - firstPiece + 1, lastPiece - firstPiece + 1);
  }
  return kIcdOk;
}

}  // namespace dedavi
