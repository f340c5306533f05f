#pragma once
// The PIC18 output writer: operand resolution and encoding of the 76 instructions with byte
// addresses throughout, and the HEX layout of program memory (extended linear address records
// above 64 KiB), EEPROM data at 0xF00000 and configuration bytes at 0x300000.

#include "link/Tvl2HexVM.h"

namespace dedavi {

class Ttvl2hex18 : public Ttvl2hexVM {
 public:
  using Ttvl2hexVM::Ttvl2hexVM;

  void WriteHex() override;

  static constexpr uint32_t kEepromHexAddress = 0xF00000;
  static constexpr uint32_t kConfigHexAddress = 0x300000;

 protected:
  int OpcodeCount() const override;
  std::string Encode(TTVLStructure& record) override;
  int32_t WordIndex(int32_t address) const override { return address / 2; }
  int32_t ImageWords() const override { return 0x100000; }  // 2 MiB of program memory
  std::string ErasedWord() const override { return "FFFF"; }

 private:
  int32_t FileRegister(const TTVLStructure& record);
  int32_t Destination(const TTVLStructure& record);
  int32_t BitNumber(const TTVLStructure& record);
  int32_t AccessBit(const TTVLStructure& record) const;
  int64_t PrefixedLiteral(const TTVLStructure& record);
  int64_t PlainLiteral(const TTVLStructure& record, const std::string& truncated);
  int64_t NumberOrConstant(const std::string& text, bool& found);
  // Code address of a jump target: a "$" form (counted in instruction records) or a label.
  int64_t JumpTarget(const TTVLStructure& record, bool dollarForms, bool numbers);
  // The word offset of a relative branch, reported when it does not fit `bits`.
  int32_t BranchOffset(const TTVLStructure& record, int bits);
  void WriteLinearAddress(uint32_t upper);
  uint32_t CurrentUpper = 0;
};

}  // namespace dedavi
