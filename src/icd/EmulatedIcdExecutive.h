#pragma once
// The probe's in-circuit firmware with the debug executive on the chip: it answers the PIC16F,
// PIC18F and PIC18FJ packets (ICD mode, status, halt, run and step with the breakpoint block,
// the context, RAM, code and EEPROM pages, RAM and EEPROM writes, the return stack, the
// hardware-breakpoint slots and the PIC18FJ debug-register image) on an emulated chip.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "icd/EmulatedIcdChip.h"

namespace dedavi {

struct TIcdPacketAnswer {
  uint8_t Result = 0;
  std::vector<uint8_t> Data;    // what the read pipe delivers
  std::vector<uint8_t> Status;  // status bytes after the result (PIC18FJ)
};

// Result bytes other than 0.
inline constexpr uint8_t kIcdAnswerFailed = 1;      // not in ICD mode, or not understood
inline constexpr uint8_t kIcdAnswerRunning = 2;     // needs a halted chip
inline constexpr uint8_t kIcdAnswerBadChecksum = 3;  // the block in the write pipe does not match

class TEmulatedIcdExecutive {
 public:
  static constexpr uint32_t kDefaultIcdVersion = 0x01060710;
  static constexpr uint32_t kDefaultFJIcdVersion = 0x01070910;
  static constexpr uint32_t kFJImageAddress = 0xFA0;
  static constexpr int kDefaultSlice = 20000;

  explicit TEmulatedIcdExecutive(TEmulatedIcdChip& chip) : chip_(chip) {}

  // Answered by the ICD firmware packet: version big-endian, then the text.
  uint32_t IcdVersion = kDefaultIcdVersion;
  std::string IcdText = "TavraICD emulated executive";
  // PIC18F, PIC18FJ: the clock check reports that the chip's clock does not run.
  bool ClockError = false;
  // Instructions run per status poll or event round while the chip runs.
  int Slice = kDefaultSlice;

  // A raw block from the write pipe; the next run, step or RAM write takes it.
  void TakeBlock(std::span<const uint8_t> bytes);
  // `prefix` 0x12 (PIC16F) or 0x13 (PIC18F); `command` the packet after it.
  TIcdPacketAnswer Answer(uint8_t prefix, std::span<const uint8_t> command);
  // A PIC18FJ packet after 0x09 0x05.
  TIcdPacketAnswer AnswerFJ(std::span<const uint8_t> command);
  // Lets a running chip go on for one slice.
  void Advance() {
    if (icdMode_) chip_.Advance(Slice);
  }

  // The unit loses power: the chip stops, ICD mode ends.
  void PowerOff() {
    chip_.Halt();
    icdMode_ = false;
  }
  bool IcdMode() const { return icdMode_; }
  TEmulatedIcdChip& Chip() { return chip_; }

 private:
  TIcdPacketAnswer Pic16(std::span<const uint8_t> c);
  TIcdPacketAnswer Pic18(std::span<const uint8_t> c);
  TIcdPacketAnswer Status();
  // Run (one = false) or step packet: counts and the checksum as the packet carries them.
  TIcdPacketAnswer StartRun(bool one, uint8_t mode, bool singleStep, uint32_t stop, uint16_t checksum,
                            std::vector<TIcdHardwareBreak> hardware);
  TIcdPacketAnswer WriteRamBlock(uint32_t address, uint16_t checksum);
  uint16_t BlockSum() const;
  // Addresses of `count` slots of `width` bytes from `offset` of the block, empty ones left out.
  std::vector<uint32_t> BlockAddresses(size_t offset, size_t count) const;
  std::vector<TIcdHardwareBreak> Pic18Slots() const;
  std::vector<TIcdHardwareBreak> FJSlots() const;
  // Shared by the families: ICD mode on and off, status, halt; nothing when `c` is another one.
  std::optional<TIcdPacketAnswer> Common(std::span<const uint8_t> c);

  TEmulatedIcdChip& chip_;
  bool icdMode_ = false;
  std::array<uint8_t, 256> block_{};
  // PIC18F slots A, B, C: value, address low, address high, flags.
  std::array<std::array<uint8_t, 4>, 3> slots_{};
  // PIC18FJ: the debug registers at 0xFA0..0xFDF, and what the packet before a run asked for.
  std::array<uint8_t, 64> image_{};
  bool fjOneInstruction_ = false;
};

}  // namespace dedavi
