#pragma once
// The PIC18F family driver: 4096 bytes of RAM with the debug code's context (WREG, STATUS, BSR,
// FSR0, PCLATH, PCLATU), 0x80000 bytes of program memory, 1024 EEPROM bytes, the hardware
// return stack, the three hardware-breakpoint slots and its run, step and memory packets.

#include <array>
#include <bitset>
#include <vector>

#include "icd/AdvancedBreakpoints18F.h"
#include "icd/IcdDriverBase.h"
#include "icd/IcdRamMirror.h"

namespace dedavi {

class TForm_ICD18F : public TIcdDriverBase {
 public:
  static constexpr uint32_t kRamSize = 4096;
  static constexpr uint32_t kCodeBytes = 0x80000;
  static constexpr uint32_t kEepromSize = 1024;
  static constexpr uint32_t kContextSpan = 16;
  static constexpr size_t kStackEntries = 31;
  static constexpr uint32_t kPcl = 0xFF9;

  TForm_ICD18F(TIcdTransport& transport, const TIcdLinkTables& tables, TIcdDriverHost host);

  int Family() const override { return kIcdFamilyPic18F; }
  void SelectDevice(const ADEVchipData& entry) override;
  void WriteDirtyEeprom() override { WriteEeprom(); }

  uint8_t ReadRam(uint32_t address) const override { return ram_.Read(address); }
  void WriteRam(uint32_t address, uint8_t value) override { ram_.Write(address, value); }
  uint16_t CodeAt(uint32_t address) const override {
    return address < kCodeBytes ? code_[address] : 0xFF;
  }
  uint8_t EepromAt(uint32_t address) const override {
    return address < kEepromSize ? eeprom_[address] : 0xFF;
  }
  void SetEepromAt(uint32_t address, uint8_t value) override;
  uint32_t HaltedPc() const override { return haltedPc_; }

  const TIcdRamMirror& Ram() const { return ram_; }
  // The first address of the special-function area (the top of the last bank).
  uint32_t SfrStart() const { return kRamSize - (256 - (device_.AccessBankSplitOffset & 0xFF)); }
  // Entries 1..31 as word addresses (entry 0 is 0), and the pointer.
  const std::array<uint32_t, kStackEntries + 1>& ReturnStack() const { return stack_; }
  uint8_t StackPointer() const { return stackPointer_; }
  // The slots A, B, C a run with this single-step decision sends.
  std::array<THardwareSlot18F, 3> HardwareSlots(bool singleStep) const;

  // Edited on the advanced-breakpoint page; reset when a device is selected.
  TAdvancedBreakpoints18F Advanced;

 protected:
  TStartProfile Profile() const override;
  int CheckAfterIcdMode() override;
  void ResetMirrors() override;
  int DoRun(int mode, uint32_t stopAddress, bool afterStart) override;
  int DoReadRam(uint32_t first, uint32_t last, bool withSfr) override;
  int DoReadCode(uint32_t first, uint32_t last) override;
  int DoReadEeprom(uint32_t first, uint32_t last) override;
  bool ReadStatus(bool& halted, std::array<uint32_t, 4>& status, uint32_t& pc) override;

  bool HasEeprom() const { return device_.eedata.High > device_.eedata.Low; }
  bool WriteEeprom();
  bool WriteRamBlocks();
  // The saved registers into their places, PCL from the top of the return stack.
  void PlaceContext();
  // The stop address as the chip takes it: a word address, the no-address value as it is.
  uint32_t StopWord(uint32_t stopAddress) const {
    return stopAddress == tables_.NoAddress() ? stopAddress : stopAddress / 2;
  }
  void CopyPage(uint32_t page, std::span<const uint8_t> data, uint32_t first, uint32_t last);

  TIcdRamMirror ram_;
  std::vector<uint8_t> code_;
  std::array<uint8_t, kEepromSize> eeprom_{};
  std::bitset<kEepromSize> eepromDirty_;
  std::array<uint32_t, kStackEntries + 1> stack_{};
  uint8_t stackPointer_ = 0;
};

}  // namespace dedavi
