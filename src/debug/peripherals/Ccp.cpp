#include "debug/peripherals/Ccp.h"

namespace dedavi {

namespace {
std::uint32_t CellOf(std::int32_t r) { return static_cast<std::uint32_t>(r); }
// The match is seen in the cycle after TMR1 reached CCPRx.
constexpr std::uint64_t kMatchDelay = 1;
}  // namespace

std::vector<std::uint32_t> TCcp::Cells() const { return {CellOf(Regs_.Control), CellOf(Regs_.Low), CellOf(Regs_.High)}; }

void TCcp::Reset(TRegisterCells& r) {
  r.Set(CellOf(Regs_.Control), 0);
  Mode_ = 0;
  Target_ = 0;
  Checked_ = 0;
  Output_ = false;
  Edges_ = 0;
  Duty_ = NextDuty_ = 0;
  DutyPending_ = false;
}

unsigned TCcp::DutyAt(std::uint64_t cycle) const {
  if (!DutyPending_ || !Timer2_) return Duty_;
  // Latched as timer 2 passes PR2: the first period after starting the timer runs the old duty.
  const std::uint64_t wrap = Timer2_->LastWrap(cycle);
  return wrap != kNoEvent && wrap > DutyWritten_ ? NextDuty_ : Duty_;
}

std::optional<bool> TCcp::DrivenLevel(int port, int bit, std::uint64_t cycle) const {
  if (port != Regs_.PinPort || bit != Regs_.PinBit) return std::nullopt;
  if (Compare() && Mode_ != 10 && Mode_ != 11) return Output_;
  if (!Pwm() || !Timer2_) return std::nullopt;
  // Duty in oscillator periods (quarter cycles) scaled by the prescaler; a cycle reads high only
  // when the pin is high all through it. `cycle` is the end of the reading cycle (after the
  // timer's count in it), so the period position is taken where that cycle began.
  const std::uint64_t into = Timer2_->CyclesIntoPeriod(cycle > 0 ? cycle - 1 : 0);
  return 4 * (into + 1) <= std::uint64_t{DutyAt(cycle)} * Timer2_->Prescale();
}

void TCcp::InputChanged(TRegisterCells& r, int port, int bit, bool level, std::uint64_t cycle) {
  if (port != Regs_.PinPort || bit != Regs_.PinBit || Mode_ < 4 || Mode_ > 7) return;
  if (level != (Mode_ != 4)) return;  // mode 4 captures falling edges, 5 to 7 rising ones
  static constexpr unsigned kEvery[8] = {0, 0, 0, 0, 1, 1, 4, 16};
  if (++Edges_ < kEvery[Mode_]) return;
  Edges_ = 0;
  const std::uint32_t captured = Timer1_ ? Timer1_->ValueAt(cycle) : 0;
  r.Set(CellOf(Regs_.Low), captured & 0xFF);
  r.Set(CellOf(Regs_.High), captured >> 8);
  Raise(r);
}

std::uint64_t TCcp::NextEvent() const {
  if (!Compare() || !Timer1_) return kNoEvent;
  const std::uint64_t match = Timer1_->NextValue(Target_, Checked_);
  return match == kNoEvent ? kNoEvent : match + kMatchDelay;
}

void TCcp::Sync(TRegisterCells& r, std::uint64_t cycle) {
  if (Compare() && Timer1_) {
    for (std::uint64_t match; (match = Timer1_->NextValue(Target_, Checked_)) + kMatchDelay <= cycle;) {
      Checked_ = match;
      if (Mode_ == 8) Output_ = true;
      else if (Mode_ == 9) Output_ = false;
      else if (Mode_ == 2) Output_ = !Output_;
      Raise(r);
    }
  }
  // Matches due in the delay are still to come.
  if (cycle >= kMatchDelay && cycle - kMatchDelay > Checked_) Checked_ = cycle - kMatchDelay;
  if (Pwm()) {
    if (DutyPending_ && DutyAt(cycle) == NextDuty_) {
      Duty_ = NextDuty_;
      DutyPending_ = false;
    }
    r.Set(CellOf(Regs_.High), Duty_ >> 2);  // the duty's latch, read-only in PWM mode
  }
}

void TCcp::Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) {
  Sync(r, cycle);
  const unsigned control = r.Get(CellOf(Regs_.Control));
  if (cell == CellOf(Regs_.Control)) {
    const unsigned mode = control & 0x0F;
    if (mode != Mode_) {
      Edges_ = 0;
      // Compare modes start the pin at the level opposite to the one the match gives.
      if (mode == 8) Output_ = false;
      if (mode == 9) Output_ = true;
      Checked_ = cycle;
    }
    Mode_ = mode;
  }
  Target_ = r.Get(CellOf(Regs_.High)) << 8 | r.Get(CellOf(Regs_.Low));
  if (Pwm() && (cell == CellOf(Regs_.Control) || cell == CellOf(Regs_.Low))) {
    NextDuty_ = r.Get(CellOf(Regs_.Low)) << 2 | (control >> 4 & 3);
    DutyWritten_ = cycle;
    DutyPending_ = true;
  }
}

}  // namespace dedavi
