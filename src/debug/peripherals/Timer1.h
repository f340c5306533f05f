#pragma once
// Timer 1: a 16-bit counter on the instruction clock with a prescaler of 1 to 8; its overflow
// sets TMR1IF. Counting from its own oscillator or the T1CKI pin is not simulated: the timer
// then stands still.

#include "debug/peripherals/ChipVariant.h"
#include "debug/peripherals/Peripheral.h"
#include "debug/peripherals/PrescaledCounter.h"

namespace dedavi {

class TTimer1 final : public TPeripheral {
 public:
  TTimer1(const TTimerRegisters& registers, TRegisterBit flag) : Regs_(registers), Flag_(flag) {}

  std::vector<std::uint32_t> Cells() const override;
  void Reset(TRegisterCells& r) override;
  void Sync(TRegisterCells& r, std::uint64_t cycle) override;
  void Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) override;
  std::uint64_t NextEvent() const override { return Counter_.NextWrap(); }
  // For the CCP modules that compare with it or time a PWM period by it.
  const TPrescaledCounter& Counter() const { return Counter_; }

 private:
  void RaiseFlag(TRegisterCells& r, std::uint64_t cycle);
  void Configure(TRegisterCells& r, std::uint64_t cycle);

  TTimerRegisters Regs_;
  TRegisterBit Flag_;
  TPrescaledCounter Counter_;
};

}  // namespace dedavi
