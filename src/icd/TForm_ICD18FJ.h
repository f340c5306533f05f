#pragma once
// The PIC18FJ family driver: the PIC18F mirrors without EEPROM, plus the image of the chip's
// debug registers (0xFA0..0xFDF) through which runs set the hardware breakpoints and the
// hardware stopwatch is read. Its packets are of the 16-bit families' framing.

#include <array>

#include "icd/TForm_ICD18F.h"

namespace dedavi {

class TForm_ICD18FJ : public TForm_ICD18F {
 public:
  static constexpr uint32_t kImageAddress = 0xFA0;
  static constexpr uint32_t kImageSize = 64;
  static constexpr size_t kSlots = 5;
  // Offsets of the five breakpoint slots in the image.
  static constexpr uint32_t kSlotOffsets[kSlots] = {22, 17, 13, 26, 30};

  using TForm_ICD18F::TForm_ICD18F;

  int Family() const override { return kIcdFamilyPic18FJ; }
  void WriteDirtyEeprom() override {}
  uint8_t EepromAt(uint32_t) const override { return 0xFF; }
  void SetEepromAt(uint32_t, uint8_t) override {}
  bool CanStepOut() const override { return stateByte_ > 0; }

  const std::array<uint8_t, kImageSize>& DebugImage() const { return image_; }
  // The hardware stopwatch count of the last halt.
  uint32_t Stopwatch() const {
    return uint32_t(image_[7] | image_[8] << 8 | image_[9] << 16 | uint32_t(image_[10]) << 24);
  }

 protected:
  TStartProfile Profile() const override;
  int CheckAfterIcdMode() override;
  void ResetMirrors() override;
  int DoRun(int mode, uint32_t stopAddress, bool afterStart) override;
  int DoReadRam(uint32_t first, uint32_t last, bool withSfr) override;
  int DoReadCode(uint32_t first, uint32_t last) override;
  int DoReadEeprom(uint32_t, uint32_t) override { return kIcdOk; }
  bool ReadStatus(bool& halted, std::array<uint32_t, 4>& status, uint32_t& pc) override;
  void OnHalted() override { ReadImage(); }

 private:
  bool ReadImage();
  // Writes `count` image bytes from `offset` to the chip at kImageAddress + offset.
  bool WriteImage(uint32_t offset, uint32_t count);
  bool ReadRamRange(uint32_t first, uint32_t count);
  bool WriteRamRuns();

  std::array<uint8_t, kImageSize> image_{};
  uint8_t stateByte_ = 0;
};

}  // namespace dedavi
