#pragma once
// The peripherals of one chip variant behind a simulator: which data-memory cells belong to
// them, the next cycle at which one of them acts, the registers brought up to date on demand,
// and the interrupt due. The simulator's cores call it only on those cells and at those cycles.

#include <cstdint>
#include <memory>
#include <vector>

#include "debug/peripherals/ChipVariant.h"
#include "debug/peripherals/InterruptController.h"
#include "debug/peripherals/Peripheral.h"
#include "debug/peripherals/PeripheralInputs.h"
#include "debug/peripherals/Ports.h"
#include "debug/peripherals/Usart.h"
#include "debug/peripherals/Watchdog.h"

namespace dedavi {

class TPeripheralBus {
 public:
  // `inputs` (pin stimulus, analog values) may be null: inputs then stay low, channels read 0.
  explicit TPeripheralBus(const TChipVariant& variant, std::shared_ptr<const TPeripheralInputs> inputs = nullptr);
  TPeripheralBus(const TPeripheralBus&) = delete;
  TPeripheralBus& operator=(const TPeripheralBus&) = delete;

  const TChipVariant& Variant() const { return Variant_; }
  // The memory the peripherals work on; `cells` entries.
  void Attach(std::uint16_t* ram, std::uint8_t* changed, std::uint32_t cells);
  // Power-on values; simulated time starts at cycle 0.
  void Reset();

  bool Owns(std::uint32_t cell) const { return cell < Owner_.size() && Owner_[cell] != kFree; }
  // Before the program reads an owned cell and after it wrote one. Written returns the cycle by
  // which the run must end: 0 when an interrupt is due now, else the next event.
  void Read(std::uint32_t cell, std::uint64_t cycle);
  std::uint64_t Written(std::uint32_t cell, std::uint64_t cycle);
  // Every register as it is at `cycle`.
  void Sync(std::uint64_t cycle);
  // The first cycle at which a peripheral acts on its own.
  std::uint64_t NextEvent() const { return NextEvent_; }

  // The watchdog as the program's configuration word leaves it; `periodCycles` is its nominal
  // period in instruction cycles.
  void SetWatchdog(bool on, std::uint64_t periodCycles) {
    Watchdog_.Configure(on, periodCycles);
    FindNextEvent();
  }
  bool WatchdogOn() const { return Watchdog_.On(); }
  // CLRWDT and SLEEP at `cycle`.
  void ClearWatchdog(std::uint64_t cycle) {
    Watchdog_.Clear(cycle);
    FindNextEvent();
  }
  std::uint64_t WatchdogDue() const { return Watchdog_.Due(); }
  // The registers as a reset leaves them, simulated time going on from `cycle`.
  void ResetAt(std::uint64_t cycle);

  // The USART, null when the chip has none.
  TUsart* Usart() const { return Usart_; }

  // The ports, for the pins window and the debugger; null on a chip without any.
  TPorts* Ports() const { return Ports_; }
  // The user sets an input pin's outside level, taking effect at `cycle`.
  void SetInput(int port, int bit, bool level, std::uint64_t cycle) {
    if (!Ports_) return;
    Ports_->SetInput(Cells_, port, bit, level, cycle);
    FindNextEvent();
  }
  const TRegisterCells& Cells() const { return Cells_; }

  int PendingInterrupt() const { return Interrupts_.Pending(Cells_); }
  bool WakeUp() const { return Interrupts_.WakeUp(Cells_); }
  void EnterInterrupt(int vector) { Interrupts_.Enter(Cells_, vector); }
  // RETFIE; true when an interrupt is due at once.
  bool ReturnFromInterrupt() {
    Interrupts_.Return(Cells_);
    Returned_ = PendingInterrupt() != TInterruptController::kNone;
    return Returned_;
  }
  // Whether RETFIE ran since the last call: an interrupt already due is then taken in its
  // second cycle.
  bool TakeReturned() {
    const bool r = Returned_;
    Returned_ = false;
    return r;
  }

 private:
  static constexpr std::int8_t kFree = -1, kInterruptOnly = -2;

  TChipVariant Variant_;
  std::vector<std::unique_ptr<TPeripheral>> Peripherals_;
  TUsart* Usart_ = nullptr;
  TInterruptController Interrupts_;
  std::vector<std::int8_t> Owner_;  // per cell: index into Peripherals_, or kFree / kInterruptOnly
  TRegisterCells Cells_{nullptr, nullptr};
  std::shared_ptr<const TPeripheralInputs> Inputs_;
  TPorts* Ports_ = nullptr;
  void FindNextEvent();
  // PIC16: OPTION_REG's PSA gives the prescaler to the watchdog.
  void TakeWatchdogPrescale(std::uint64_t cycle);
  TWatchdog Watchdog_;

  std::uint64_t Synced_ = 0;
  std::uint64_t NextEvent_ = kNoEvent;
  bool Returned_ = false;
};

}  // namespace dedavi
