/*
 * Models Timer 2 as a TPrescaledCounter whose modulus is PR2 + 1, so each wrap is a PR2 match that
 * restarts the count at 0. CountMatches turns wraps into postscaler progress and sets TMR2IF.
 * Every write first counts matches up to its cycle and only then reloads or reconfigures, so
 * matches before the write are not lost.
 */
#include "debug/peripherals/Timer2.h"

namespace dedavi {

std::vector<std::uint32_t> TTimer2::Cells() const {
  return {static_cast<std::uint32_t>(Regs_.Low), static_cast<std::uint32_t>(Regs_.Period),
          static_cast<std::uint32_t>(Regs_.Control)};
}

void TTimer2::Reset(TRegisterCells& r) {
  r.Set(static_cast<std::uint32_t>(Regs_.Period), 0xFF);
  Counter_ = TPrescaledCounter();
  Matches_ = 0;
  Configure(r, 0);
}

void TTimer2::Configure(TRegisterCells& r, std::uint64_t cycle) {
  // T2CON: TOUTPS3:0 bits 6:3, TMR2ON bit 2, T2CKPS1:0 bits 1:0 (1, 4, 16, 16).
  const unsigned control = r.Get(static_cast<std::uint32_t>(Regs_.Control));
  static constexpr std::uint32_t kPrescale[4] = {1, 4, 16, 16};
  Postscale_ = ((control >> 3) & 15) + 1;
  // PR2 0xFF gives a modulus of 256; PR2 0 gives 1, so TMR2 stays 0 and wraps on every prescaled
  // tick.
  const std::uint32_t period = r.Get(static_cast<std::uint32_t>(Regs_.Period)) + 1;
  Counter_.Configure((control & 4) != 0, kPrescale[control & 3], period, cycle);
}

void TTimer2::CountMatches(TRegisterCells& r, std::uint64_t cycle) {
  // E.g. postscale 4, 2 matches held and 3 new: 5 >= 4 sets the flag and 1 is kept. Several full
  // rounds in one call still set the flag once.
  const std::uint64_t matches = Matches_ + Counter_.TakeWraps(cycle);
  if (matches >= Postscale_ && Flag_.Present()) r.SetBit(static_cast<std::uint32_t>(Flag_.Register), Flag_.Bit, true);
  Matches_ = static_cast<unsigned>(matches % Postscale_);
}

void TTimer2::Sync(TRegisterCells& r, std::uint64_t cycle) {
  CountMatches(r, cycle);
  r.Set(static_cast<std::uint32_t>(Regs_.Low), Counter_.ValueAt(cycle));
}

void TTimer2::Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) {
  const unsigned written = r.Get(cell);
  CountMatches(r, cycle);
  if (cell == static_cast<std::uint32_t>(Regs_.Low)) {
    // Writing TMR2 or T2CON clears the prescaler and the postscaler.
    Counter_.Load(written, cycle);
    Matches_ = 0;
    Configure(r, cycle);
    return;
  }
  // A PR2 write keeps Matches_. Configure keeps the value reached, reduced modulo the new period
  // when it lies beyond it.
  if (cell == static_cast<std::uint32_t>(Regs_.Control)) Matches_ = 0;
  r.Set(static_cast<std::uint32_t>(Regs_.Low), Counter_.ValueAt(cycle));
  Configure(r, cycle);
}

}  // namespace dedavi
