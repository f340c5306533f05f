#pragma once
// The analog-to-digital converter: setting GO/DONE with ADON on starts a conversion of the
// selected channel; after the conversion time (TAD from the clock select, times 12 TAD, or 11
// plus the acquisition time where ADCON2 sets one) the result lands in ADRESH:ADRESL, left or
// right justified by ADFM, GO/DONE clears and ADIF is set. The channel's value is the
// converter's result as the outside inputs give it.

#include "debug/peripherals/ChipVariant.h"
#include "debug/peripherals/Peripheral.h"
#include "debug/peripherals/PeripheralInputs.h"

namespace dedavi {

class TAdc final : public TPeripheral {
 public:
  TAdc(const TAdcRegisters& registers, TRegisterBit flag, const TPeripheralInputs* inputs)
      : Regs_(registers), Flag_(flag), Inputs_(inputs) {}

  std::vector<std::uint32_t> Cells() const override;
  void Reset(TRegisterCells& r) override;
  void Sync(TRegisterCells& r, std::uint64_t cycle) override;
  void Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) override;
  std::uint64_t NextEvent() const override { return DoneAt_; }

  // Instruction cycles from GO to the result with the settings in the registers now.
  std::uint64_t ConversionCycles(const TRegisterCells& r) const;
  // A conversion started by the module itself (a CCP special event trigger).
  void Start(TRegisterCells& r, std::uint64_t cycle);

 private:
  unsigned Channel(const TRegisterCells& r) const;

  TAdcRegisters Regs_;
  TRegisterBit Flag_;
  const TPeripheralInputs* Inputs_;
  std::uint64_t DoneAt_ = kNoEvent;
};

}  // namespace dedavi
