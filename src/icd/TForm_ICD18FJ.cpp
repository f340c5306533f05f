/*
 * Drives a PIC18FJ target through the base driver's Send and the transport's pipe. Before every
 * run, pending RAM edits are packed into address/length/data runs and written to the chip. Then
 * the 64-byte debug-register image is read, its breakpoint slots and flags are edited, and chosen
 * ranges are written back before the run packet goes out. Memory reads fill the mirrors inherited
 * from TForm_ICD18F. RAM and code are read in 256-byte pages. A RAM read first fetches the return
 * stack and the context address, so the saved registers can be placed after the raw bytes are in.
 */
#include "icd/TForm_ICD18FJ.h"

#include <algorithm>

namespace dedavi {

namespace {

constexpr uint32_t kPageBytes = 256;
constexpr uint32_t kContextBytes = 24;

}  // namespace

TIcdDriverBase::TStartProfile TForm_ICD18FJ::Profile() const {
  return {"Harken18 prog", 0x0107090F, 0x07FFFFFF, 0x0107090E};
}

// Clears the debug image along with the inherited mirrors, so Stopwatch reads 0 until a halt reads
// the image again.
void TForm_ICD18FJ::ResetMirrors() {
  TForm_ICD18F::ResetMirrors();
  image_.fill(0);
}

// A failed send reports a transfer error. The second reply must be at least six bytes long, with
// status[1] zero and a nonzero 32-bit count in status[2..5]; otherwise the result is a clock
// error.
int TForm_ICD18FJ::CheckAfterIcdMode() {
  transport_.WaitSeconds(0.1);
  if (!Send({0x04, 0x0F}, 0, 2)) return kIcdTransferError;
  const auto& state = Answers().Status;
  // A reply shorter than two bytes leaves stateByte_ at 0, and CanStepOut then answers false.
  stateByte_ = state.size() > 1 ? state[1] : 0;
  transport_.WaitSeconds(0.25);
  if (!Send({0x04, 0x00}, 0, 6)) return kIcdTransferError;
  const auto& s = Answers().Status;
  if (s.size() < 6) return kIcdClockError;
  // The count is little-endian, so status bytes 2..5 of {0x10, 0x27, 0, 0} give 10000 (0x2710).
  const uint32_t count = uint32_t(s[2] | s[3] << 8 | s[4] << 16 | uint32_t(s[5]) << 24);
  return s[1] != 0 || count == 0 ? kIcdClockError : kIcdOk;
}

// ---- debug-register image ----

bool TForm_ICD18FJ::ReadImage() {
  // Fetches all 64 image bytes from kImageAddress in one request, with the address sent high byte
  // first.
  if (!Send({0x04, 0x04, uint8_t(kImageAddress >> 8), uint8_t(kImageAddress)}, kImageSize))
    return false;
  std::copy_n(Answers().Data.begin(), kImageSize, image_.begin());
  return true;
}

// Sends the slice as a zero-padded 256-byte block through the write pipe, then a packet carrying
// the block checksum, target address and count. Success also needs a zero Result. For example,
// WriteImage(0x07, 19) writes image bytes 7..25 to 0xFA7..0xFB9.
bool TForm_ICD18FJ::WriteImage(uint32_t offset, uint32_t count) {
  std::array<uint8_t, 256> block{};
  std::copy_n(image_.begin() + offset, count, block.begin());
  const uint16_t sum = TIcdLinkTables::Checksum(block);
  const uint32_t address = kImageAddress + offset;
  return transport_.WritePipe(block) &&
         Send({0x04, 0x05, uint8_t(sum), uint8_t(sum >> 8), uint8_t(address >> 8), uint8_t(address),
               uint8_t(count)}) &&
         Answers().Result == 0;
}

// ---- run and step ----

int TForm_ICD18FJ::DoRun(int mode, uint32_t stopAddress, bool afterStart) {
  // Dirty RAM bytes reach the chip before anything else, so the run starts from the edited values.
  if (!WriteRamRuns()) return kIcdTransferError;
  // Step-out is handled as a single step here: no breakpoint slots are filled, and the step bit is
  // set in the run flags.
  const bool singleStep = SingleStep(mode) || mode == kIcdStepOut;
  // Right after start the session is opened with a different packet than on later runs; the later
  // packet carries 1 for step-out.
  const bool opened = afterStart ? Send({0x03, 0x01})
                                 : Send({0x04, 0x0A, uint8_t(mode == kIcdStepOut ? 1 : 0)});
  if (!opened || !ReadImage()) return kIcdTransferError;

  // Fixed control bytes are set, and bytes 7..10, which Stopwatch reads, are zeroed;
  // WriteImage(0x07, 19) carries the zeros to the chip too.
  image_[0] = 0x88;
  image_[11] = 0x80;
  image_[12] = 0;
  image_[21] = 1;
  std::fill(image_.begin() + 7, image_.begin() + 11, 0);
  // Every slot is reset first, so a slot filled on an earlier run does not carry over.
  for (uint32_t offset : kSlotOffsets)
    std::copy(kHardwareSlotReset.begin(), kHardwareSlotReset.end(), image_.begin() + offset);
  if (!singleStep) {
    // Chips with more than three hardware breakpoints use all five slots, others only the first
    // three; table entry i goes to slot kSlotOffsets[i].
    const size_t usable = NumHWBP() > 3 ? kSlots : 3;
    for (size_t i = 0; i < usable; ++i) {
      const TIcdTableEntry& e = tables_.Breakpoints()[i];
      if (!e.Enabled) continue;
      // A breakpoint at byte address 0x1234 gives word 0x091A, stored low byte first as {0x00,
      // 0x1A, 0x09, flag}. Only slot 0 has flag 0x00; it sets bit 0x10 of image byte 12 instead.
      const uint32_t word = e.Address / 2;
      const uint8_t slot[4] = {0x00, uint8_t(word), uint8_t(word >> 8), uint8_t(i == 0 ? 0x00 : 0x10)};
      std::copy(std::begin(slot), std::end(slot), image_.begin() + kSlotOffsets[i]);
      if (i == 0) image_[12] |= 0x10;
    }
  }
  // Byte 0x15 goes first and byte 0 second. Then come bytes 7..25, which hold the stopwatch, byte
  // 12 and the slots at 13, 17 and 22. Bytes 26..62, with the slots at 26 and 30, go only when the
  // chip has more than three hardware breakpoints.
  if (!WriteImage(0x15, 1) || !WriteImage(0x00, 1) || !WriteImage(0x07, 19) ||
      (NumHWBP() > 3 && !WriteImage(0x1A, 37)))
    return kIcdTransferError;

  // The link tables' block goes through the pipe, and its checksum travels in the run packet.
  const auto block = tables_.Block();
  const uint16_t sum = TIcdLinkTables::Checksum(block);
  if (!transport_.WritePipe(block)) return kIcdTransferError;
  const uint32_t stop = StopWord(stopAddress);
  // A free run without peripheral freeze sends flags 6; a single step with freeze sends 6 + 2 + 1
  // = 9.
  const uint8_t flags = uint8_t(6 + (singleStep ? 2 : 0) + (PeripheralFreeze ? 1 : 0));
  // The stop address goes as three bytes, low byte first, already halved by StopWord unless it is
  // the no-address value.
  if (!Send({0x04, flags, uint8_t(tables_.EnabledBreakpoints()), uint8_t(tables_.UsedCallReturns()),
             uint8_t(mode), uint8_t(NumHWBP()), uint8_t(stop), uint8_t(stop >> 8),
             uint8_t(stop >> 16), uint8_t(sum), uint8_t(sum >> 8)}) ||
      Answers().Result != 0)
    return kIcdTransferError;
  // The driver counts as running only once the chip has accepted the packet with Result 0.
  running_ = true;
  ForgetStatus();
  return kIcdOk;
}

// Bit 1 of byte 0 is the halt flag. Bytes 4..6 hold a word address that is doubled into the byte
// PC, so 0x000800 gives PC 0x1000. Bytes 1..3 and byte 7 are passed on in status[1] and status[3].
bool TForm_ICD18FJ::ReadStatus(bool& halted, std::array<uint32_t, 4>& status, uint32_t& pc) {
  if (!Send({0x05}, 8)) return false;
  const auto& d = Answers().Data;
  halted = d[0] & 0x02;
  pc = uint32_t(d[4] | d[5] << 8 | d[6] << 16) * 2;
  status = {d[0], uint32_t(d[1] | d[2] << 8 | d[3] << 16), pc, d[7]};
  return true;
}

// ---- memory ----

bool TForm_ICD18FJ::ReadRamRange(uint32_t first, uint32_t count) {
  // Reads count bytes starting at first in one request. Bytes past the end of RAM, and addresses
  // the mirror marks unimplemented, are dropped rather than stored.
  if (!Send({0x04, 0x02, uint8_t(first >> 8), uint8_t(first), uint8_t(count)}, count)) return false;
  const auto& d = Answers().Data;
  for (uint32_t i = 0; i < count && first + i < kRamSize; ++i)
    if (ram_.Access(first + i) != TIcdRamMirror::kUnimplemented) ram_.Load(first + i, d[i]);
  return true;
}

int TForm_ICD18FJ::DoReadRam(uint32_t first, uint32_t last, bool withSfr) {
  // The first reply holds 31 return-stack entries of three bytes each, high byte first. The stack
  // pointer follows at byte 93, and the context address at bytes 94..95, masked to 12 bits.
  if (!Send({0x04, 0x0C}, 96)) return kIcdTransferError;
  {
    const auto& d = Answers().Data;
    stack_[0] = 0;
    for (size_t i = 1; i <= kStackEntries; ++i)
      stack_[i] = uint32_t(d[(i - 1) * 3] << 16 | d[(i - 1) * 3 + 1] << 8 | d[(i - 1) * 3 + 2]);
    stackPointer_ = d[93];
    ram_.SetContextAddress((d[94] << 8 | d[95]) & 0xFFF);
  }
  const uint32_t context = ram_.ContextAddress();
  // The saved context is read on its own, clipped at the end of RAM; a context at 0xFF0 reads only
  // 16 bytes.
  if (!ReadRamRange(context, std::min(kContextBytes, kRamSize - context))) return kIcdTransferError;

  // Plain RAM stops below the SFR area and is read page by page, each page clipped to [first,
  // plainLast]. For example, first 0x050 and last 0x2FF, with SfrStart above that, read
  // 0x050..0x0FF, 0x100..0x1FF and 0x200..0x2FF.
  const uint32_t plainLast = std::min(last, SfrStart() - 1);
  const uint32_t pages = first <= plainLast ? plainLast / kPageBytes - first / kPageBytes + 1 : 0;
  // The SFR read, when asked for, counts as one more progress step.
  const uint32_t total = pages + (withSfr ? 1 : 0);
  // An abort stops between pages and skips the SFR read, but the context is still placed and the
  // result is still success.
  for (uint32_t i = 0; i < pages && !abort_; ++i) {
    const uint32_t from = std::max(first, (first / kPageBytes + i) * kPageBytes);
    const uint32_t to = std::min(plainLast, (first / kPageBytes + i + 1) * kPageBytes - 1);
    if (!ReadRamRange(from, to - from + 1)) return kIcdTransferError;
    SetProgress(i + 1, total);
  }
  if (withSfr && !abort_) {
    if (!ReadRamRange(SfrStart(), kRamSize - SfrStart())) return kIcdTransferError;
    SetProgress(total, total);
  }
  // Comes after all reads, so the saved registers are placed on top of the raw values just loaded.
  PlaceContext();
  return kIcdOk;
}

// Packs dirty mirror bytes into 256-byte blocks of runs, each a high address byte, a low address
// byte, a length and the data. Bytes are marked clean only after their block is sent, so a failed
// send leaves them dirty.
bool TForm_ICD18FJ::WriteRamRuns() {
  std::array<uint8_t, 256> block{};
  size_t fill = 0;
  std::vector<uint32_t> inBlock;
  auto flush = [&] {
    if (fill == 0) return true;
    const uint16_t sum = TIcdLinkTables::Checksum(block);
    if (!transport_.WritePipe(block) || !Send({0x04, 0x03, uint8_t(sum), uint8_t(sum >> 8)}))
      return false;
    for (uint32_t a : inBlock) ram_.ClearDirty(a);
    block.fill(0);
    fill = 0;
    inBlock.clear();
    return true;
  };
  for (uint32_t a = 0; a < kRamSize;) {
    if (!ram_.Dirty(a)) {
      ++a;
      continue;
    }
    // Fewer than four free bytes cannot hold a header plus one data byte, so the block is sent
    // first.
    if (block.size() - fill < 4 && !flush()) return false;
    // A run of dirty bytes, as long as the block and the length byte allow.
    const size_t room = std::min<size_t>(block.size() - fill - 3, 255);
    uint32_t length = 0;
    while (a + length < kRamSize && ram_.Dirty(a + length) && length < room) ++length;
    block[fill++] = uint8_t(a >> 8);
    block[fill++] = uint8_t(a);
    block[fill++] = uint8_t(length);
    for (uint32_t i = 0; i < length; ++i) {
      block[fill++] = ram_.Raw(a + i);
      inBlock.push_back(a + i);
    }
    a += length;
  }
  // Sends the last partly filled block; with no dirty bytes nothing is sent.
  return flush();
}

// Clamps the range to program memory and reads whole 256-byte pages, so bytes outside [first,
// last] in the same pages are refreshed too. An empty range returns success without any traffic.
int TForm_ICD18FJ::DoReadCode(uint32_t first, uint32_t last) {
  last = std::min(last, kCodeBytes - 1);
  if (first > last) return kIcdOk;
  const uint32_t firstPage = first / kPageBytes, lastPage = last / kPageBytes;
  for (uint32_t page = firstPage; page <= lastPage && !abort_; ++page) {
    const uint32_t a = page * kPageBytes;
    // The page address goes as three bytes, high byte first, with the top byte masked to 6 bits.
    if (!Send({0x04, 0x0B, uint8_t((a >> 16) & 0x3F), uint8_t(a >> 8), uint8_t(a), 0x80}, kPageBytes))
      return kIcdTransferError;
    std::copy_n(Answers().Data.begin(), kPageBytes, code_.begin() + a);
    SetProgress(page - firstPage + 1, lastPage - firstPage + 1);
  }
  return kIcdOk;
}

}  // namespace dedavi
