/*
 * Emulates the debug executive behind the probe's command packets. Answer and AnswerFJ check the
 * packet length and the chip family, let Common handle ICD mode, status and halt, and then
 * dispatch to the PIC16F, PIC18F or PIC18FJ handler; each handler returns a result byte with
 * optional data and status bytes. The 256-byte block taken by TakeBlock is shared state: runs,
 * steps and RAM writes use it only after its 16-bit byte sum matches the checksum carried in the
 * packet. StartRun turns run and step packets into a TIcdRunRequest, with breakpoints, call
 * returns and a range read from the block, and hardware breaks read from the PIC18F slots or the
 * PIC18FJ register image.
 */
#include "icd/EmulatedIcdExecutive.h"

#include <algorithm>

#include "icd/EmulatedIcdChip.h"

namespace dedavi {

namespace {

// An address equal to one of these marks an unused breakpoint entry or stop address; PIC18 values
// are compared after masking to 21 bits.
constexpr uint32_t kPic16NoAddress = 0x1FFF;
constexpr uint32_t kPic18NoAddress = 0x1FFFFE;
// Set in the first status byte when the chip is not running.
constexpr uint8_t kHaltedBit = 0x02;
// Reset value of each PIC18F slot: Pic18Slots skips any slot whose address bytes are 0xFF 0xFF and
// whose flags' low nibble is 0x0F, so a slot holding this value counts as free.
constexpr std::array<uint8_t, 4> kFreeSlot = {0x00, 0xFF, 0xFF, 0x0F};

// Builds an answer with no data; the default result byte is the generic failure.
TIcdPacketAnswer Failed(uint8_t result = kIcdAnswerFailed) {
  TIcdPacketAnswer a;
  a.Result = result;
  return a;
}

// Little-endian reads starting at byte i; the caller must keep i+1 (or i+2 for Le24) inside the
// span, and for packet offsets the length checks in Answer and AnswerFJ cover this.
uint32_t Le16(std::span<const uint8_t> c, size_t i) { return c[i] | uint32_t(c[i + 1]) << 8; }
uint32_t Le24(std::span<const uint8_t> c, size_t i) { return Le16(c, i) | uint32_t(c[i + 2]) << 16; }

}  // namespace

// Bytes beyond 256 are dropped and a shorter block is zero-padded, so the checksum always covers
// the full 256 bytes; a 3-byte block {1,2,3}, for example, sums to 6.
void TEmulatedIcdExecutive::TakeBlock(std::span<const uint8_t> bytes) {
  block_.fill(0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), block_.size()), block_.begin());
}

// At most 256 * 255 = 65280, so truncating to 16 bits never changes the sum.
uint16_t TEmulatedIcdExecutive::BlockSum() const {
  uint32_t sum = 0;
  for (uint8_t b : block_) sum += b;
  return static_cast<uint16_t>(sum);
}

std::optional<TIcdPacketAnswer> TEmulatedIcdExecutive::Common(std::span<const uint8_t> c) {
  // Firmware query, answered in any mode: four version bytes big-endian, then at most 124 text
  // bytes, in a zeroed 128-byte buffer; the result byte counts the meaningful bytes, so a
  // 20-character text gives 24.
  if (c[0] == 0x10) {
    TIcdPacketAnswer a;
    a.Data.assign(128, 0);
    for (int i = 0; i < 4; ++i) a.Data[size_t(i)] = uint8_t(IcdVersion >> (24 - 8 * i));
    const size_t text = std::min<size_t>(IcdText.size(), 124);
    std::copy_n(IcdText.begin(), text, a.Data.begin() + 4);
    a.Result = uint8_t(4 + text);
    return a;
  }
  if (c[0] == 0x01 && c[1] == 0x01) {
    // Entering debug mode resets the chip, which waits at the reset vector.
    chip_.Reset();
    // Resetting the slots to the free pattern and clearing the FJ image ensures breakpoints from
    // an earlier session never carry over into the new one.
    slots_.fill(kFreeSlot);
    image_.fill(0);
    fjOneInstruction_ = false;
    icdMode_ = true;
    return TIcdPacketAnswer{};
  }
  if (c[0] == 0x01 && c[1] == 0x02) {
    PowerOff();
    return TIcdPacketAnswer{};
  }
  // Everything below needs ICD mode; outside it, only 0x10 and the two mode packets above are
  // answered.
  if (!icdMode_) return Failed();
  if (c[0] == 0x05) return Status();
  if (c[0] == 0x02) {
    chip_.Halt();
    return TIcdPacketAnswer{};
  }
  // nullopt tells the caller to try the family-specific handler.
  return std::nullopt;
}

TIcdPacketAnswer TEmulatedIcdExecutive::Answer(uint8_t prefix, std::span<const uint8_t> c) {
  // Every handler reads fixed offsets up to byte 28, so shorter packets fail before any index is
  // read.
  if (c.size() < 29) return Failed();
  // A packet of another family reaches a chip that cannot follow it.
  const bool mine = prefix == 0x13 ? chip_.Pic18() && !chip_.Pic18FJ() : !chip_.Pic18();
  if (!mine && c[0] != 0x10) return Failed();
  if (std::optional<TIcdPacketAnswer> a = Common(c)) return *a;
  return chip_.Pic18() ? Pic18(c) : Pic16(c);
}

TIcdPacketAnswer TEmulatedIcdExecutive::Status() {
  // Status polling is what moves a running program forward: the chip runs one slice before its
  // state is sampled. PIC16F reports the 16-bit PC; PIC18F reports the byte PC halved, in three
  // bytes, so 0x200 is reported as 0x100; PIC18FJ reports the same halved value after two extra
  // zero bytes.
  chip_.Advance(Slice);
  TIcdPacketAnswer a;
  const uint8_t flags = chip_.Running() ? 0 : kHaltedBit;
  const uint32_t pc = chip_.Pc();
  if (chip_.Pic18FJ())
    a.Data = {flags, 0, 0, 0, uint8_t(pc / 2), uint8_t(pc / 2 >> 8), uint8_t(pc / 2 >> 16), 0};
  else if (chip_.Pic18())
    a.Data = {flags, 0, uint8_t(pc / 2), uint8_t(pc / 2 >> 8), uint8_t(pc / 2 >> 16)};
  else
    a.Data = {flags, 0, uint8_t(pc), uint8_t(pc >> 8)};
  return a;
}

// Reads count entries of 2 (PIC16F) or 3 (PIC18F) little-endian bytes from offset. PIC18F values
// are masked to 21 bits and doubled into byte addresses, so bytes 00 01 00 give 0x200. Entries
// equal to the no-address value are skipped, so the result can be shorter than count.
std::vector<uint32_t> TEmulatedIcdExecutive::BlockAddresses(size_t offset, size_t count) const {
  const bool pic18 = chip_.Pic18();
  const size_t width = pic18 ? 3 : 2;
  std::vector<uint32_t> out;
  for (size_t i = 0; i < count; ++i) {
    const std::span<const uint8_t> b(block_);
    uint32_t a = pic18 ? Le24(b, offset + i * width) & 0x1FFFFF : Le16(b, offset + i * width);
    if (a == (pic18 ? kPic18NoAddress : kPic16NoAddress)) continue;
    out.push_back(pic18 ? a * 2 : a);
  }
  return out;
}

TIcdPacketAnswer TEmulatedIcdExecutive::StartRun(bool one, uint8_t mode, bool singleStep, uint32_t stop,
                                                 uint16_t checksum, std::vector<TIcdHardwareBreak> hardware) {
  // The running check and the checksum check come before anything is built, so a mismatched block
  // never reaches the chip.
  if (chip_.Running()) return Failed(kIcdAnswerRunning);
  if (checksum != BlockSum()) return Failed(kIcdAnswerBadChecksum);
  const bool pic18 = chip_.Pic18();
  TIcdRunRequest r;
  r.Mode = mode;
  r.SingleStep = singleStep;
  r.OneInstruction = one;
  r.Hardware = std::move(hardware);
  const size_t width = pic18 ? 3 : 2;
  // Block layout: 16 breakpoint entries, then 8 call-return entries, then the two range ends; with
  // 3-byte PIC18F entries these start at offsets 0, 48 and 72, and with 2-byte PIC16F entries at
  // 0, 32 and 48.
  r.Breakpoints = BlockAddresses(0, 16);
  r.CallReturns = BlockAddresses(16 * width, 8);
  const std::vector<uint32_t> range = BlockAddresses(24 * width, 2);
  // A range is used only when both ends are present; ordering the ends lets the block give them in
  // either order.
  if (range.size() == 2) {
    r.HasRange = true;
    r.RangeFirst = std::min(range[0], range[1]);
    r.RangeLast = std::max(range[0], range[1]);
  }
  if (stop != (pic18 ? kPic18NoAddress : kPic16NoAddress)) {
    r.HasStop = true;
    // The PIC18F stop address arrives in word units and is doubled, like the block entries.
    r.StopAddress = pic18 ? stop * 2 : stop;
  }
  chip_.Run(r);
  return {};
}

TIcdPacketAnswer TEmulatedIcdExecutive::WriteRamBlock(uint32_t address, uint16_t checksum) {
  const uint32_t blocks = chip_.Pic18() ? 32 : 4;
  // Valid targets are 128-byte windows from 0x4000: 4 on PIC16F and 32 on PIC18F. For example,
  // 0x4080 is window 1 with RAM base 0x80, while 0x4040 fails because it is not aligned.
  if (address < 0x4000 || address % 128 || (address - 0x4000) / 128 >= blocks) return Failed();
  if (chip_.Running()) return Failed(kIcdAnswerRunning);
  if (checksum != BlockSum()) return Failed(kIcdAnswerBadChecksum);
  const uint32_t base = address - 0x4000;
  // 16 groups: a mask byte, then the group's eight bytes in address order.
  for (uint32_t g = 0; g < 16; ++g)
    for (uint32_t k = 0; k < 8; ++k)
      if (block_[9 * g] >> k & 1) chip_.WriteRam(base + 8 * g + k, block_[9 * g + 1 + k]);
  return {};
}

TIcdPacketAnswer TEmulatedIcdExecutive::Pic16(std::span<const uint8_t> c) {
  // Packet 0x06 0x07 is the single-instruction step; every other handled PIC16F packet starts with
  // 0x04 and is chosen by byte 3.
  if (c[0] == 0x06 && c[1] == 0x07)
    return StartRun(true, c[6], (c[3] & 0x20) != 0, Le16(c, 7), uint16_t(Le16(c, 9)), {});
  if (c[0] != 0x04) return Failed();
  const bool halted = !chip_.Running();
  TIcdPacketAnswer a;
  switch (c[3]) {
    case 0x80: {
      // The flags carry the one hardware breakpoint unless every instruction is stepped.
      const bool single = (c[2] & 0x20) != 0;
      const uint32_t hw = uint32_t(c[2] & 0x1F) << 8 | c[1];
      std::vector<TIcdHardwareBreak> hardware;
      // A hardware break is armed only when not single-stepping and the address is not the
      // no-address value; address 0 also needs byte 4 to be nonzero.
      if (!single && hw != kPic16NoAddress && (c[4] > 0 || hw != 0)) hardware.push_back({hw, 0});
      return StartRun(false, c[6], single, Le16(c, 7), uint16_t(Le16(c, 9)), std::move(hardware));
    }
    case 0x10:
      if (!halted) return Failed(kIcdAnswerRunning);
      // Saved W, then the context address little-endian.
      a.Data = {chip_.ReadRam(TEmulatedIcdChip::kPic16SavedW), uint8_t(chip_.ContextAddress()),
                uint8_t(chip_.ContextAddress() >> 8)};
      return a;
    case 0x30:
    case 0x31:
      if (!halted) return Failed(kIcdAnswerRunning);
      // Subcommands 0x30 and 0x31 read RAM pages 0 and 1, 256 bytes each.
      for (uint32_t i = 0; i < 256; ++i) a.Data.push_back(chip_.ReadRam((c[3] - 0x30u) * 256 + i));
      return a;
    case 0x50:
      if (!halted) return Failed(kIcdAnswerRunning);
      for (uint32_t i = 0; i < 256; ++i) a.Data.push_back(chip_.Eeprom(i));
      return a;
    case 0x70:
      if (!halted) return Failed(kIcdAnswerRunning);
      for (uint32_t i = 0; i < 128; ++i) {
        // Byte 1 selects a page of 128 words (page 2 starts at word 256), and each word goes out
        // high byte first.
        const uint16_t w = chip_.CodeWord(c[1] * 128u + i);
        a.Data.push_back(uint8_t(w >> 8));
        a.Data.push_back(uint8_t(w));
      }
      return a;
    case 0x60:
      if (!halted) return Failed(kIcdAnswerRunning);
      // Byte 2 is the EEPROM address and byte 1 the value; the answer carries no data.
      chip_.SetEeprom(c[2], c[1]);
      return a;
    case 0x40:
    case 0x41:
      return WriteRamBlock(Le16(c, 2), uint16_t(Le16(c, 4)));
    default:
      return Failed();
  }
}

std::vector<TIcdHardwareBreak> TEmulatedIcdExecutive::Pic18Slots() const {
  std::vector<TIcdHardwareBreak> out;
  for (const auto& s : slots_) {
    if (s[1] == 0xFF && s[2] == 0xFF && (s[3] & 0x0F) == 0x0F) continue;  // free
    if (s[3] & 0x80) continue;  // file-register breaks are not emulated
    // The two address bytes form a word address that is doubled into a byte address, so 0x34 0x12
    // gives 0x2468; byte 0 goes along as the break's second value.
    out.push_back({(s[1] | uint32_t(s[2]) << 8) * 2, s[0]});
  }
  return out;
}

TIcdPacketAnswer TEmulatedIcdExecutive::Pic18(std::span<const uint8_t> c) {
  if (c[0] == 0x06 && c[1] == 0x06)
    return StartRun(true, c[5], (c[2] & 0x04) != 0, Le24(c, 7) & 0x1FFFFF, uint16_t(Le16(c, 10)), Pic18Slots());
  if (c[0] != 0x04) return Failed();
  const bool halted = !chip_.Running();
  const bool plain = c[1] == 0 && c[2] == 0;  // packets whose address bytes are unused
  const uint8_t region = c[3];
  TIcdPacketAnswer a;
  // Regions 0x80 to 0x8F start a run; bit 0x04 of the region selects single-stepping, which drops
  // the slots' hardware breaks.
  if (region >= 0x80 && region <= 0x8F && plain) {
    const bool single = (region & 0x04) != 0;
    return StartRun(false, c[6], single, Le24(c, 8) & 0x1FFFFF, uint16_t(Le16(c, 11)),
                    single ? std::vector<TIcdHardwareBreak>{} : Pic18Slots());
  }
  if (region == 0x90 && plain) {
    // Twelve (value, register) pairs; the registers name a slot and its byte.
    for (size_t i = 0; i < 12; ++i) {
      const uint8_t value = c[5 + 2 * i], reg = c[6 + 2 * i];
      // Register 0xB5 and anything outside 0xAD to 0xB9 are ignored; register 0xB7, for example,
      // sets byte 1 of slot A.
      if (reg >= 0xB6 && reg <= 0xB9) slots_[0][reg - 0xB6] = value;
      else if (reg >= 0xB1 && reg <= 0xB4) slots_[1][reg - 0xB1] = value;
      else if (reg >= 0xAD && reg <= 0xB0) slots_[2][reg - 0xAD] = value;
    }
    return a;
  }
  // This comes before the halted check because WriteRamBlock validates the address first and then
  // checks for a running chip itself.
  if (region >= 0x40 && region <= 0x4F) return WriteRamBlock(Le16(c, 2), uint16_t(Le16(c, 4)));
  if (!halted) return Failed(kIcdAnswerRunning);
  if (region == 0x10 && plain) {
    // ClockError sets the 0xF000 bits on the context word.
    const uint32_t word = chip_.ContextAddress() | (ClockError ? 0xF000u : 0);
    a.Data = {uint8_t(word), uint8_t(word >> 8)};
  } else if (region == 0x20 && plain) {
    const std::vector<uint32_t> stack = chip_.ReturnStack();
    // Return address k takes three little-endian bytes at offset 3*k, and byte 93 holds the depth.
    a.Data.assign(94, 0);
    for (size_t k = 0; k < stack.size(); ++k)
      for (size_t i = 0; i < 3; ++i) a.Data[3 * k + i] = uint8_t(stack[k] >> (8 * i));
    a.Data[93] = uint8_t(stack.size());
  } else if (region >= 0x30 && region <= 0x3F && plain) {
    for (uint32_t i = 0; i < 256; ++i) a.Data.push_back(chip_.ReadRam((region - 0x30u) * 256 + i));
  } else if (region >= 0x50 && region <= 0x53 && plain) {
    for (uint32_t i = 0; i < 256; ++i) a.Data.push_back(chip_.Eeprom((region - 0x50u) * 256 + i));
  } else if (region >= 0x60 && region <= 0x63) {
    // The region's low bits supply EEPROM address bits 8 and 9 above byte 2, so region 0x62 with
    // byte 2 = 0x10 writes address 0x210.
    chip_.SetEeprom(c[2] | uint32_t(region - 0x60) << 8, c[1]);
  } else if (region >= 0x70 && region <= 0x7F) {
    // A 24-bit code byte address built from byte 1 (low), byte 2 (middle) and the region's low
    // nibble (high): region 0x71 with bytes 00 20 reads from 0x12000.
    const uint32_t base = c[1] | uint32_t(c[2]) << 8 | uint32_t(region - 0x70) << 16;
    for (uint32_t i = 0; i < 256; ++i) a.Data.push_back(chip_.CodeByte(base + i));
  } else {
    return Failed();
  }
  return a;
}

// ---- PIC18FJ ----

namespace {
// Where the image holds the five hardware slots (value, address low, address high, flags).
constexpr size_t kFJSlotOffsets[] = {22, 17, 13, 26, 30};
}  // namespace

// Same decoding as Pic18Slots, but it reads the five 4-byte slots from the debug-register image at
// the listed offsets.
std::vector<TIcdHardwareBreak> TEmulatedIcdExecutive::FJSlots() const {
  std::vector<TIcdHardwareBreak> out;
  for (size_t offset : kFJSlotOffsets) {
    const uint8_t* s = image_.data() + offset;
    if (s[1] == 0xFF && s[2] == 0xFF && (s[3] & 0x0F) == 0x0F) continue;  // free
    if (s[3] & 0x80) continue;  // file-register breaks are not emulated
    out.push_back({(s[1] | uint32_t(s[2]) << 8) * 2, s[0]});
  }
  return out;
}

TIcdPacketAnswer TEmulatedIcdExecutive::AnswerFJ(std::span<const uint8_t> c) {
  // PIC18FJ commands follow 0x09 0x05, so they are one byte shorter than the others, hence 28; on
  // other chips only 0x10 gets through.
  if (c.size() < 28) return Failed();
  if (!chip_.Pic18FJ() && c[0] != 0x10) return Failed();
  if (std::optional<TIcdPacketAnswer> a = Common(c)) return *a;
  const bool halted = !chip_.Running();
  TIcdPacketAnswer a;
  if (c[0] == 0x03 && c[1] == 0x01) {  // the step after a start opens with this
    // Stays set until the next run packet or 0x04 0x0A, and makes that run a single-instruction
    // step.
    fjOneInstruction_ = true;
    return a;
  }
  if (c[0] != 0x04) return Failed();
  switch (c[1]) {
    case 0x0F:  // the state byte: above 0, step out is available
      a.Status = {1};
      return a;
    case 0x00:  // the clock check: a zero first byte and a running count
      a.Status = {0, 0x40, 0x9C, 0, 0};
      // ClockError replaces the running count with a nonzero first byte.
      if (ClockError) a.Status = {1, 0, 0, 0, 0};
      return a;
    case 0x0A:
      fjOneInstruction_ = false;
      return a;
    case 0x04: {
      // Reads from the given big-endian address to the end of the image. A start outside 0xFA0 to
      // 0xFDF yields no data; 0xFDC yields the last 4 bytes.
      const uint32_t from = uint32_t(c[2]) << 8 | c[3];
      for (uint32_t addr = from; addr >= kFJImageAddress && addr < kFJImageAddress + image_.size(); ++addr)
        a.Data.push_back(image_[addr - kFJImageAddress]);
      return a;
    }
    case 0x05: {
      const uint32_t to = uint32_t(c[4]) << 8 | c[5], count = c[6];
      // The checksum sits little-endian in bytes 2 and 3; block bytes whose target falls outside
      // the image are dropped.
      if (Le16(c, 2) != BlockSum()) return Failed(kIcdAnswerBadChecksum);
      for (uint32_t i = 0; i < count; ++i)
        if (to + i >= kFJImageAddress && to + i < kFJImageAddress + image_.size())
          image_[to + i - kFJImageAddress] = block_[i];
      return a;
    }
    case 0x0C: {
      if (!halted) return Failed(kIcdAnswerRunning);
      const std::vector<uint32_t> stack = chip_.ReturnStack();
      // Unlike the PIC18F layout, each stack entry is big-endian here, and bytes 94 and 95 carry
      // the context address, high byte first.
      a.Data.assign(96, 0);
      for (size_t k = 0; k < stack.size(); ++k)
        for (size_t i = 0; i < 3; ++i) a.Data[3 * k + i] = uint8_t(stack[k] >> (16 - 8 * i));
      a.Data[93] = uint8_t(stack.size());
      a.Data[94] = uint8_t(chip_.ContextAddress() >> 8);
      a.Data[95] = uint8_t(chip_.ContextAddress());
      return a;
    }
    case 0x02: {
      if (!halted) return Failed(kIcdAnswerRunning);
      // A count byte of 0 means 256.
      const uint32_t from = uint32_t(c[2]) << 8 | c[3], count = c[4] ? c[4] : 256;
      for (uint32_t i = 0; i < count; ++i) a.Data.push_back(chip_.ReadRam(from + i));
      return a;
    }
    case 0x03: {
      if (!halted) return Failed(kIcdAnswerRunning);
      if (Le16(c, 2) != BlockSum()) return Failed(kIcdAnswerBadChecksum);
      // Runs of (address high, address low, length, bytes); a zero length ends the block.
      for (size_t at = 0; at + 3 <= block_.size() && block_[at + 2] != 0;) {
        const uint32_t address = uint32_t(block_[at]) << 8 | block_[at + 1];
        const size_t length = block_[at + 2];
        at += 3;
        // A run that would pass the block's end is cut there. For example, 01 00 02 AA BB 00 00 00
        // writes 0xAA to 0x100 and 0xBB to 0x101, then stops at the zero length.
        for (size_t i = 0; i < length && at < block_.size(); ++i) chip_.WriteRam(address + uint32_t(i), block_[at++]);
      }
      return a;
    }
    case 0x0B: {
      if (!halted) return Failed(kIcdAnswerRunning);
      // The low 6 bits of byte 2 are the top of a 22-bit code byte address.
      const uint32_t base = uint32_t(c[2] & 0x3F) << 16 | uint32_t(c[3]) << 8 | c[4];
      for (uint32_t i = 0; i < 256; ++i) a.Data.push_back(chip_.CodeByte(base + i));
      return a;
    }
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09: {
      // The run itself: flags 6, + 2 single steps, + 1 peripheral freeze.
      const bool single = c[1] >= 8;
      const bool one = fjOneInstruction_;
      // The step request from 0x03 0x01 is consumed by this run only.
      fjOneInstruction_ = false;
      return StartRun(one, c[4], single, Le24(c, 6) & 0x1FFFFF, uint16_t(Le16(c, 9)),
                      single ? std::vector<TIcdHardwareBreak>{} : FJSlots());
    }
    default:
      return Failed();
  }
}

}  // namespace dedavi
