/*
 * Reads and writes interrupt bits in data memory at the positions the chip variant gives. An
 * absent bit reads as off, and writes to it do nothing. Sources are checked in the variant's list
 * order.
 */
#include "debug/peripherals/InterruptController.h"

#include <algorithm>

namespace dedavi {

// Sorted and deduplicated, so INTCON appears once although many bits live there.
std::vector<std::uint32_t> TInterruptController::Cells() const {
  std::vector<std::uint32_t> cells;
  auto add = [&](const TRegisterBit& b) {
    if (b.Present()) cells.push_back(static_cast<std::uint32_t>(b.Register));
  };
  add(V_.GlobalEnable);
  add(V_.PeripheralEnable);
  add(V_.PriorityEnable);
  for (const TInterruptSource& s : V_.Interrupts) {
    add(s.Flag);
    add(s.Enable);
    add(s.Priority);
  }
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return cells;
}

void TInterruptController::Reset(TRegisterCells& r) {
  for (const TInterruptSource& s : V_.Interrupts) Set(r, s.Priority, true);
}

bool TInterruptController::WakeUp(const TRegisterCells& r) const {
  for (const TInterruptSource& s : V_.Interrupts)
    if (On(r, s.Flag) && On(r, s.Enable)) return true;
  return false;
}

// Without priorities, the first enabled and flagged source decides; a peripheral source also needs
// PEIE. With priorities, a flagged high source returns at once. Low sources need GIEL: a flagged
// low timer1 with GIEH and GIEL both set gives kLowVector.
int TInterruptController::Pending(const TRegisterCells& r) const {
  if (!On(r, V_.GlobalEnable)) return kNone;  // GIE, or GIEH which also gates the low priority
  if (!Priorities(r)) {
    const bool peripherals = On(r, V_.PeripheralEnable);
    for (const TInterruptSource& s : V_.Interrupts)
      if (On(r, s.Flag) && On(r, s.Enable) && (!s.Peripheral || peripherals))
        return V_.Pic18 ? kHighVector : kPic16Vector;
    return kNone;
  }
  bool low = false;
  for (const TInterruptSource& s : V_.Interrupts) {
    if (!On(r, s.Flag) || !On(r, s.Enable)) continue;
    // A source without a priority bit (INT0) is always high.
    if (!s.Priority.Present() || On(r, s.Priority)) return kHighVector;
    low = true;
  }
  return low && On(r, V_.PeripheralEnable) ? kLowVector : kNone;
}

void TInterruptController::Enter(TRegisterCells& r, int vector) {
  // In priority mode a low entry clears GIEL; every other entry clears GIE or GIEH.
  Set(r, vector == kLowVector && Priorities(r) ? V_.PeripheralEnable : V_.GlobalEnable, false);
}

void TInterruptController::Return(TRegisterCells& r) {
  // With priorities a low routine runs with GIEH set: GIEH clear means a high one is ending.
  if (Priorities(r) && On(r, V_.GlobalEnable))
    Set(r, V_.PeripheralEnable, true);
  else
    Set(r, V_.GlobalEnable, true);
}

}  // namespace dedavi
