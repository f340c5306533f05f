/*
 * Owns one model per peripheral the variant has, and maps each data-memory cell to its owning
 * peripheral. The bus must be constructed, then attached to memory with Attach, then reset before
 * use. Synced_ is the latest cycle the peripherals were brought to, and NextEvent_ is the earliest
 * cycle at which the watchdog or any peripheral acts. Read, Written and Sync advance the
 * peripherals in construction order and recompute NextEvent_; Written also reports whether an
 * interrupt is now due.
 */
#include "debug/peripherals/PeripheralBus.h"

#include <algorithm>

#include <string>

#include "debug/peripherals/Adc.h"
#include "debug/peripherals/Ccp.h"
#include "debug/peripherals/Timer0.h"
#include "debug/peripherals/Timer1.h"
#include "debug/peripherals/Timer2.h"

namespace dedavi {

namespace {
// Gives an absent bit when the variant dropped or never had the named source.
TRegisterBit FlagOf(const TChipVariant& v, const char* source) {
  const TInterruptSource* s = v.Source(source);
  return s ? s->Flag : TRegisterBit();
}
}  // namespace

TPeripheralBus::TPeripheralBus(const TChipVariant& variant, std::shared_ptr<const TPeripheralInputs> inputs)
    : Variant_(variant), Interrupts_(Variant_), Inputs_(std::move(inputs)) {
  if (Variant_.Timer0.Present())
    Peripherals_.push_back(std::make_unique<TTimer0>(Variant_.Timer0, FlagOf(Variant_, "timer0"), Variant_.Pic18));
  const TPrescaledCounter* timer1 = nullptr;
  const TPrescaledCounter* timer2 = nullptr;
  // Only a timer with a high register is modelled.
  if (Variant_.Timer1.Present() && Variant_.Timer1.High != kNoRegister) {
    auto t = std::make_unique<TTimer1>(Variant_.Timer1, FlagOf(Variant_, "timer1"));
    // Points into a model that Peripherals_ owns; it stays null when the timer is absent, and the
    // CCP models receive it.
    timer1 = &t->Counter();
    Peripherals_.push_back(std::move(t));
  }
  if (Variant_.Timer2.Present()) {
    auto t = std::make_unique<TTimer2>(Variant_.Timer2, FlagOf(Variant_, "timer2"));
    timer2 = &t->Counter();
    Peripherals_.push_back(std::move(t));
  }
  if (Variant_.Adc.Present())
    Peripherals_.push_back(std::make_unique<TAdc>(Variant_.Adc, FlagOf(Variant_, "adc"), Inputs_.get()));
  // The CCP modules before the ports: a capture's flag and a compare's pin are settled when
  // the ports show the levels.
  std::vector<TCcp*> ccps;
  for (const TCcpRegisters& c : Variant_.Ccps) {
    // Only ccp1 and ccp2 are interrupt sources in the variant, so CCP3 to CCP5 get an absent flag.
    auto ccp = std::make_unique<TCcp>(c, FlagOf(Variant_, ("ccp" + std::to_string(c.Number)).c_str()), timer1, timer2);
    ccps.push_back(ccp.get());
    Peripherals_.push_back(std::move(ccp));
  }
  if (!Variant_.Ports.empty()) {
    auto ports = std::make_unique<TPorts>(Variant_, Inputs_.get());
    for (TCcp* c : ccps) ports->AddUser(c);
    Ports_ = ports.get();
    Peripherals_.push_back(std::move(ports));
  }
  if (Variant_.Usart.Present()) {
    auto usart = std::make_unique<TUsart>(Variant_.Usart, FlagOf(Variant_, "transmit"), FlagOf(Variant_, "receive"));
    Usart_ = usart.get();
    Peripherals_.push_back(std::move(usart));
  }
}

// Cells at or beyond `cells` are ignored. Peripheral ownership overwrites kInterruptOnly, and a
// later peripheral overwrites an earlier one on a shared cell.
void TPeripheralBus::Attach(std::uint16_t* ram, std::uint8_t* changed, std::uint32_t cells) {
  Cells_ = TRegisterCells(ram, changed);
  Owner_.assign(cells, kFree);
  for (std::uint32_t c : Interrupts_.Cells())
    if (c < cells) Owner_[c] = kInterruptOnly;
  for (std::size_t i = 0; i < Peripherals_.size(); ++i)
    for (std::uint32_t c : Peripherals_[i]->Cells())
      if (c < cells) Owner_[c] = static_cast<std::int8_t>(i);
}

void TPeripheralBus::Reset() {
  // Zeroed so the max in ResetAt lands on cycle 0.
  Synced_ = 0;
  ResetAt(0);
}

void TPeripheralBus::ResetAt(std::uint64_t cycle) {
  // Never moves time backwards. The prescaler is read only after the peripherals have reset
  // OPTION_REG.
  Synced_ = std::max(Synced_, cycle);
  Interrupts_.Reset(Cells_);
  for (auto& p : Peripherals_) p->Reset(Cells_);
  Watchdog_.Clear(cycle);
  TakeWatchdogPrescale(cycle);
  FindNextEvent();
}

void TPeripheralBus::TakeWatchdogPrescale(std::uint64_t cycle) {
  if (Variant_.Pic18 || Variant_.Timer0.Control == kNoRegister) return;
  const unsigned option = Cells_.Get(static_cast<std::uint32_t>(Variant_.Timer0.Control));
  // With bit 3 set, the low three bits give the divider: an option value of 0x0B gives 8. With bit
  // 3 clear the divider is 1.
  Watchdog_.SetPrescale((option & 0x08) ? 1u << (option & 7) : 1u, cycle);
}

void TPeripheralBus::FindNextEvent() {
  NextEvent_ = Watchdog_.Due();
  for (const auto& p : Peripherals_) NextEvent_ = std::min(NextEvent_, p->NextEvent());
}

void TPeripheralBus::Sync(std::uint64_t cycle) {
  // Clamped so no peripheral is synced to an earlier cycle than before.
  cycle = std::max(cycle, Synced_);
  Synced_ = cycle;
  for (auto& p : Peripherals_) p->Sync(Cells_, cycle);
  FindNextEvent();
}

void TPeripheralBus::Read(std::uint32_t cell, std::uint64_t cycle) {
  // Flags change only at events, so a flag register read before the next one is up to date;
  // a polling loop then costs nothing more.
  if (cycle >= NextEvent_) Sync(cycle);
  // `cell` must be below the size given to Attach; free and interrupt-only cells are not
  // forwarded.
  const std::int8_t owner = Owner_[cell];
  if (owner < 0) return;
  Peripherals_[static_cast<std::size_t>(owner)]->Read(Cells_, cell, std::max(cycle, Synced_));
  FindNextEvent();
}

std::uint64_t TPeripheralBus::Written(std::uint32_t cell, std::uint64_t cycle) {
  const std::int8_t owner = Owner_[cell];
  cycle = std::max(cycle, Synced_);
  if (owner >= 0) {
    Peripherals_[static_cast<std::size_t>(owner)]->Written(Cells_, cell, cycle);
    if (cell == static_cast<std::uint32_t>(Variant_.Timer0.Control)) TakeWatchdogPrescale(cycle);
    FindNextEvent();
  }
  // A write to an interrupt-only cell skips the peripherals but can still make an interrupt due.
  // For example, setting GIE with a flagged, enabled source returns 0.
  return PendingInterrupt() != TInterruptController::kNone ? 0 : NextEvent_;
}

}  // namespace dedavi
