#pragma once
// Timer 0: an 8-bit counter (PIC18: 8 or 16 bits) on the instruction clock with a prescaler of
// 2 to 256 when assigned to it; its overflow sets the timer-0 interrupt flag. Counting from the
// T0CKI pin is not simulated: the timer then stands still.

#include "debug/peripherals/ChipVariant.h"
#include "debug/peripherals/Peripheral.h"
#include "debug/peripherals/PrescaledCounter.h"

namespace dedavi {

class TTimer0 final : public TPeripheral {
 public:
  TTimer0(const TTimerRegisters& registers, TRegisterBit flag, bool pic18)
      : Regs_(registers), Flag_(flag), Pic18_(pic18) {}

  std::vector<std::uint32_t> Cells() const override;
  void Reset(TRegisterCells& r) override;
  void Sync(TRegisterCells& r, std::uint64_t cycle) override;
  void Read(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) override;
  void Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) override;
  std::uint64_t NextEvent() const override { return Counter_.NextWrap(); }

 private:
  void Configure(TRegisterCells& r, std::uint64_t cycle);
  // Sets the interrupt flag for the overflows up to `cycle`.
  void RaiseFlag(TRegisterCells& r, std::uint64_t cycle);
  bool Wide() const { return Pic18_ && !Wide8_; }

  TTimerRegisters Regs_;
  TRegisterBit Flag_;
  bool Pic18_;
  bool Wide8_ = true;         // PIC18 T08BIT
  unsigned HighBuffer_ = 0;   // PIC18: TMR0H as written, taken into the counter with TMR0L
  TPrescaledCounter Counter_;
};

}  // namespace dedavi
