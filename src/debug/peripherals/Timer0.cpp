#include "debug/peripherals/Timer0.h"

namespace dedavi {

namespace {
// A write to the counter holds it for two cycles: the chip's input synchronisation.
constexpr std::uint64_t kWriteDelay = 2;
}  // namespace

std::vector<std::uint32_t> TTimer0::Cells() const {
  std::vector<std::uint32_t> cells = {static_cast<std::uint32_t>(Regs_.Low), static_cast<std::uint32_t>(Regs_.Control)};
  if (Regs_.High != kNoRegister) cells.push_back(static_cast<std::uint32_t>(Regs_.High));
  return cells;
}

void TTimer0::Reset(TRegisterCells& r) {
  // OPTION_REG and T0CON come up all ones: counting from the pin, prescaler elsewhere.
  r.Set(static_cast<std::uint32_t>(Regs_.Control), 0xFF);
  HighBuffer_ = 0;
  Counter_ = TPrescaledCounter();
  Configure(r, 0);
}

void TTimer0::Configure(TRegisterCells& r, std::uint64_t cycle) {
  const unsigned control = r.Get(static_cast<std::uint32_t>(Regs_.Control));
  // PIC16 OPTION_REG: T0CS bit 5, PSA bit 3, PS2:0; PIC18 T0CON adds TMR0ON bit 7, T08BIT bit 6.
  const bool fromClock = !(control & 0x20);
  const bool on = Pic18_ ? (control & 0x80) != 0 : true;
  const std::uint32_t prescale = (control & 0x08) ? 1 : 2u << (control & 7);
  if (Pic18_) Wide8_ = (control & 0x40) != 0;
  Counter_.Configure(on && fromClock, prescale, Wide() ? 65536 : 256, cycle);
}

void TTimer0::RaiseFlag(TRegisterCells& r, std::uint64_t cycle) {
  if (Counter_.TakeWraps(cycle) && Flag_.Present()) r.SetBit(static_cast<std::uint32_t>(Flag_.Register), Flag_.Bit, true);
}

void TTimer0::Sync(TRegisterCells& r, std::uint64_t cycle) {
  RaiseFlag(r, cycle);
  r.Set(static_cast<std::uint32_t>(Regs_.Low), Counter_.ValueAt(cycle) & 0xFF);
}

void TTimer0::Read(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) {
  Sync(r, cycle);
  // Reading TMR0L latches the high byte into TMR0H.
  if (cell == static_cast<std::uint32_t>(Regs_.Low) && Regs_.High != kNoRegister)
    r.Set(static_cast<std::uint32_t>(Regs_.High), Wide() ? Counter_.ValueAt(cycle) >> 8 : 0);
}

void TTimer0::Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) {
  if (cell == static_cast<std::uint32_t>(Regs_.High)) {
    HighBuffer_ = r.Get(cell);
    return;
  }
  if (cell == static_cast<std::uint32_t>(Regs_.Low)) {
    const unsigned value = r.Get(cell) | (Wide() ? HighBuffer_ << 8 : 0);
    RaiseFlag(r, cycle);
    Counter_.Load(value, cycle + kWriteDelay);
    Configure(r, cycle + kWriteDelay);
  } else {
    Sync(r, cycle);
    Configure(r, cycle);
  }
}

}  // namespace dedavi
