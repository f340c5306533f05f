#pragma once
// Which interrupt the chip takes, from the flags, enables and priorities in data memory: the
// PIC16's one vector behind GIE and PEIE, the PIC18's two priorities behind GIEH and GIEL when
// IPEN is set (one vector at 0x08 otherwise); and what taking and leaving one does to the
// global enables.

#include "debug/peripherals/ChipVariant.h"
#include "debug/peripherals/Peripheral.h"

namespace dedavi {

class TInterruptController {
 public:
  static constexpr int kNone = -1;
  static constexpr int kPic16Vector = 4, kHighVector = 8, kLowVector = 0x18;

  explicit TInterruptController(const TChipVariant& variant) : V_(variant) {}

  // Power-on values: every priority bit set (high).
  void Reset(TRegisterCells& r);
  // Every register it reads: a write to one may make an interrupt due.
  std::vector<std::uint32_t> Cells() const;
  // The vector of the interrupt due now, or kNone.
  int Pending(const TRegisterCells& r) const;
  // Any enabled source flagged, whatever the global enables: what wakes the chip from SLEEP.
  bool WakeUp(const TRegisterCells& r) const;
  // Taking the interrupt of `vector` clears its global enable.
  void Enter(TRegisterCells& r, int vector);
  // RETFIE sets the global enable the routine's entry cleared.
  void Return(TRegisterCells& r);

 private:
  bool On(const TRegisterCells& r, const TRegisterBit& b) const {
    return b.Present() && r.Bit(static_cast<std::uint32_t>(b.Register), b.Bit);
  }
  void Set(TRegisterCells& r, const TRegisterBit& b, bool on) {
    if (b.Present()) r.SetBit(static_cast<std::uint32_t>(b.Register), b.Bit, on);
  }
  bool Priorities(const TRegisterCells& r) const { return V_.Pic18 && On(r, V_.PriorityEnable); }

  const TChipVariant& V_;
};

}  // namespace dedavi
