#pragma once
// Timer 2: an 8-bit counter on the instruction clock with a prescaler of 1, 4 or 16 that starts
// again at 0 after matching PR2; every match counts towards the postscaler (1 to 16), and the
// postscaler's end sets TMR2IF.

#include "debug/peripherals/ChipVariant.h"
#include "debug/peripherals/Peripheral.h"
#include "debug/peripherals/PrescaledCounter.h"

namespace dedavi {

class TTimer2 final : public TPeripheral {
 public:
  TTimer2(const TTimerRegisters& registers, TRegisterBit flag) : Regs_(registers), Flag_(flag) {}

  std::vector<std::uint32_t> Cells() const override;
  void Reset(TRegisterCells& r) override;
  void Sync(TRegisterCells& r, std::uint64_t cycle) override;
  void Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) override;
  std::uint64_t NextEvent() const override { return Counter_.NextWrap(); }
  // For the CCP modules that compare with it or time a PWM period by it.
  const TPrescaledCounter& Counter() const { return Counter_; }

 private:
  void CountMatches(TRegisterCells& r, std::uint64_t cycle);
  void Configure(TRegisterCells& r, std::uint64_t cycle);

  TTimerRegisters Regs_;
  TRegisterBit Flag_;
  TPrescaledCounter Counter_;
  unsigned Postscale_ = 1;
  unsigned Matches_ = 0;  // since the postscaler last ended
};

}  // namespace dedavi
