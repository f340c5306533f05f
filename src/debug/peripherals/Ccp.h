#pragma once
// One capture/compare/PWM module. Capture latches TMR1 into CCPRx on the chosen edges of its
// pin; compare sets CCPxIF when TMR1 reaches CCPRx and sets, clears or toggles the pin; PWM
// drives the pin high at each timer-2 period start and low once the 10-bit duty (CCPRxL and
// DCxB) has passed, the duty written taking effect from the next period. Nothing ticks per
// cycle: the pin's level follows from timer 2 whenever it is read.

#include "debug/peripherals/ChipVariant.h"
#include "debug/peripherals/Peripheral.h"
#include "debug/peripherals/Ports.h"
#include "debug/peripherals/PrescaledCounter.h"

namespace dedavi {

class TCcp final : public TPeripheral, public TPinUser {
 public:
  // `timer1` and `timer2` may be null on a chip without them.
  TCcp(const TCcpRegisters& registers, TRegisterBit flag, const TPrescaledCounter* timer1,
       const TPrescaledCounter* timer2)
      : Regs_(registers), Flag_(flag), Timer1_(timer1), Timer2_(timer2) {}

  std::vector<std::uint32_t> Cells() const override;
  void Reset(TRegisterCells& r) override;
  void Sync(TRegisterCells& r, std::uint64_t cycle) override;
  void Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) override;
  std::uint64_t NextEvent() const override;

  std::optional<bool> DrivenLevel(int port, int bit, std::uint64_t cycle) const override;
  void InputChanged(TRegisterCells& r, int port, int bit, bool level, std::uint64_t cycle) override;

 private:
  bool Compare() const { return (Mode_ >= 8 && Mode_ <= 11) || Mode_ == 2; }
  bool Pwm() const { return Mode_ >= 12; }
  unsigned DutyAt(std::uint64_t cycle) const;
  void Raise(TRegisterCells& r) {
    if (Flag_.Present()) r.SetBit(static_cast<std::uint32_t>(Flag_.Register), Flag_.Bit, true);
  }

  TCcpRegisters Regs_;
  TRegisterBit Flag_;
  const TPrescaledCounter* Timer1_;
  const TPrescaledCounter* Timer2_;
  unsigned Mode_ = 0;
  std::uint32_t Target_ = 0;       // CCPRxH:CCPRxL for compare
  std::uint64_t Checked_ = 0;      // compare matches up to here are done
  bool Output_ = false;            // the compare output
  unsigned Edges_ = 0;             // capture prescaler
  unsigned Duty_ = 0, NextDuty_ = 0;
  std::uint64_t DutyWritten_ = 0;  // NextDuty_ takes over at the first period start after this
  bool DutyPending_ = false;
};

}  // namespace dedavi
