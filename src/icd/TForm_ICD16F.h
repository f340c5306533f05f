#pragma once
// The PIC16F family driver: 512 bytes of RAM with the debug code's context (STATUS, FSR,
// PCLATH), 0x4000 program words, 256 EEPROM bytes, and its run, step and memory packets.

#include <array>
#include <bitset>

#include "icd/IcdDriverBase.h"
#include "icd/IcdRamMirror.h"

namespace dedavi {

class TForm_ICD16F : public TIcdDriverBase {
 public:
  static constexpr uint32_t kRamSize = 512;
  static constexpr uint32_t kCodeWords = 0x4000;
  static constexpr uint32_t kEepromSize = 256;
  static constexpr uint32_t kContextSpan = 13;
  static constexpr uint32_t kWAddress = 0x7F;  // where the saved W is shown

  // The one-breakpoint page the IDE never shows; used with advanced breakpoints on.
  struct TAdvancedBreakpoint {
    bool Enabled = false;
    uint32_t Address = 0x1FFF;
  };

  TForm_ICD16F(TIcdTransport& transport, const TIcdLinkTables& tables, TIcdDriverHost host);

  int Family() const override { return kIcdFamilyPic16F; }
  void SelectDevice(const ADEVchipData& entry) override;
  void WriteDirtyEeprom() override { WriteEeprom(); }

  uint8_t ReadRam(uint32_t address) const override { return ram_.Read(address); }
  void WriteRam(uint32_t address, uint8_t value) override { ram_.Write(address, value); }
  uint16_t CodeAt(uint32_t address) const override {
    return address < kCodeWords ? code_[address] : 0x3FFF;
  }
  uint8_t EepromAt(uint32_t address) const override {
    return address < kEepromSize ? eeprom_[address] : 0xFF;
  }
  void SetEepromAt(uint32_t address, uint8_t value) override;
  uint32_t HaltedPc() const override { return haltedPc_; }

  const TIcdRamMirror& Ram() const { return ram_; }
  bool EepromDirty(uint32_t address) const { return address < kEepromSize && eepromDirty_[address]; }

  TAdvancedBreakpoint AdvancedBreakpoint;

 protected:
  TStartProfile Profile() const override;
  void ResetMirrors() override;
  int DoRun(int mode, uint32_t stopAddress, bool afterStart) override;
  int DoReadRam(uint32_t first, uint32_t last, bool withSfr) override;
  int DoReadCode(uint32_t first, uint32_t last) override;
  int DoReadEeprom(uint32_t first, uint32_t last) override;
  bool ReadStatus(bool& halted, std::array<uint32_t, 4>& status, uint32_t& pc) override;

 private:
  bool HasEeprom() const { return device_.eedata.High > device_.eedata.Low; }
  bool WriteEeprom();
  bool WriteRamBlocks();

  TIcdRamMirror ram_;
  std::array<uint16_t, kCodeWords> code_{};
  std::array<uint8_t, kEepromSize> eeprom_{};
  std::bitset<kEepromSize> eepromDirty_;
};

}  // namespace dedavi
