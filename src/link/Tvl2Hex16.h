#pragma once
// The PIC16 (14-bit core) output writer: operand resolution and encoding of the 35 instructions,
// and the HEX layout of program memory, EEPROM data (byte address 0x4200) and configuration words.

#include "link/Tvl2HexVM.h"

namespace dedavi {

class Ttvl2hex16 : public Ttvl2hexVM {
 public:
  using Ttvl2hexVM::Ttvl2hexVM;

  void WriteHex() override;

  static constexpr uint32_t kEepromHexAddress = 0x4200;  // 0x2100 words

 protected:
  int OpcodeCount() const override;
  std::string Encode(TTVLStructure& record) override;
  int32_t WordIndex(int32_t address) const override { return address; }
  int32_t ImageWords() const override { return 0x2000; }
  std::string ErasedWord() const override { return "3FFF"; }

 private:
  int32_t FileRegister(const TTVLStructure& record);
  int32_t Destination(const TTVLStructure& record);
  int32_t BitNumber(const TTVLStructure& record);
  int64_t TableLiteral(const TTVLStructure& record);
  int64_t PlainLiteral(const TTVLStructure& record);
  int64_t JumpTarget(const TTVLStructure& record, bool dollarForms);
};

}  // namespace dedavi
