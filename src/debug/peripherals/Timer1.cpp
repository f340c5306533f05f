/*
 * Keeps Timer 1 as a TPrescaledCounter with a 65536 modulus configured from T1CON. TMR1L and TMR1H
 * are recomputed from the counter on each Sync instead of ticking. A T1CON write syncs and
 * reconfigures; a data write reloads the counter. Wraps are taken into the flag before any reload,
 * so overflows before the write still set TMR1IF.
 */
#include "debug/peripherals/Timer1.h"

namespace dedavi {

std::vector<std::uint32_t> TTimer1::Cells() const {
  return {static_cast<std::uint32_t>(Regs_.Low), static_cast<std::uint32_t>(Regs_.High),
          static_cast<std::uint32_t>(Regs_.Control)};
}

void TTimer1::Reset(TRegisterCells& r) {
  Counter_ = TPrescaledCounter();
  Configure(r, 0);
}

void TTimer1::Configure(TRegisterCells& r, std::uint64_t cycle) {
  // T1CON: TMR1ON bit 0, TMR1CS bit 1, T1CKPS1:0 bits 5:4.
  const unsigned control = r.Get(static_cast<std::uint32_t>(Regs_.Control));
  // The counter runs only with TMR1ON set and TMR1CS clear; the external clock leaves it stopped.
  const bool on = (control & 1) && !(control & 2);
  // E.g. T1CKPS bits 5:4 of 3 give a prescale of 1 << 3 = 8.
  Counter_.Configure(on, 1u << ((control >> 4) & 3), 65536, cycle);
}

void TTimer1::RaiseFlag(TRegisterCells& r, std::uint64_t cycle) {
  if (Counter_.TakeWraps(cycle) && Flag_.Present()) r.SetBit(static_cast<std::uint32_t>(Flag_.Register), Flag_.Bit, true);
}

void TTimer1::Sync(TRegisterCells& r, std::uint64_t cycle) {
  RaiseFlag(r, cycle);
  const std::uint32_t value = Counter_.ValueAt(cycle);
  r.Set(static_cast<std::uint32_t>(Regs_.Low), value & 0xFF);
  r.Set(static_cast<std::uint32_t>(Regs_.High), value >> 8);
}

void TTimer1::Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) {
  if (cell == static_cast<std::uint32_t>(Regs_.Control)) {
    Sync(r, cycle);
    Configure(r, cycle);
    return;
  }
  // A write to one half keeps the other half's count.
  const std::uint32_t low = static_cast<std::uint32_t>(Regs_.Low), high = static_cast<std::uint32_t>(Regs_.High);
  const unsigned written = r.Get(cell);
  RaiseFlag(r, cycle);
  const std::uint32_t now = Counter_.ValueAt(cycle);
  // E.g. count 0x12F0 with 0x34 written to TMR1H gives 0x34F0.
  const std::uint32_t value = cell == low ? (now & 0xFF00) | written : (now & 0xFF) | written << 8;
  r.Set(low, value & 0xFF);
  r.Set(high, value >> 8);
  Counter_.Load(value, cycle);  // and the prescaler starts empty
}

}  // namespace dedavi
