/*
 * Models the converter on the shared register cells: a write to Control0 arms or cancels a
 * conversion by setting its completion cycle in DoneAt_, NextEvent reports that cycle, and Sync
 * lands the result once it is reached. Every write syncs first, so a pending conversion finishes
 * before the new settings count. Without Control2, clock select comes from Control0 bits 6 to 7
 * and Control1 bit 6 with a fixed 12 TAD; with it, select and acquisition time come from Control2.
 */
#include "debug/peripherals/Adc.h"

#include <cmath>

namespace dedavi {

namespace {
std::uint32_t CellOf(std::int32_t r) { return static_cast<std::uint32_t>(r); }
// Oscillator periods per TAD by clock select; 0 is the converter's own RC clock.
constexpr unsigned kTadDivisor[8] = {2, 8, 32, 0, 4, 16, 64, 0};
constexpr unsigned kAcquisitionTads[8] = {0, 2, 4, 6, 8, 12, 16, 20};
// The RC clock's TAD, typical across the families.
constexpr double kRcTadMicroseconds = 4.0;
}  // namespace

std::vector<std::uint32_t> TAdc::Cells() const {
  std::vector<std::uint32_t> cells{CellOf(Regs_.Control0), CellOf(Regs_.Control1), CellOf(Regs_.ResultHigh)};
  // Optional registers are listed only where the variant has them.
  if (Regs_.Control2 != kNoRegister) cells.push_back(CellOf(Regs_.Control2));
  if (Regs_.ResultLow != kNoRegister) cells.push_back(CellOf(Regs_.ResultLow));
  return cells;
}

void TAdc::Reset(TRegisterCells& r) {
  r.Set(CellOf(Regs_.Control0), 0);
  r.Set(CellOf(Regs_.Control1), 0);
  if (Regs_.Control2 != kNoRegister) r.Set(CellOf(Regs_.Control2), 0);
  // A pending conversion is dropped; the result registers keep their contents.
  DoneAt_ = kNoEvent;
}

unsigned TAdc::Channel(const TRegisterCells& r) const {
  // A 4-bit channel field where Control2 exists, otherwise a 3-bit one.
  const unsigned mask = Regs_.Control2 != kNoRegister ? 15 : 7;
  return r.Get(CellOf(Regs_.Control0)) >> Regs_.ChannelShift & mask;
}

std::uint64_t TAdc::ConversionCycles(const TRegisterCells& r) const {
  unsigned select, tads;
  if (Regs_.Control2 != kNoRegister) {
    const unsigned c2 = r.Get(CellOf(Regs_.Control2));
    select = c2 & 7;
    tads = 11 + kAcquisitionTads[c2 >> 3 & 7];
  } else {
    select = (r.Get(CellOf(Regs_.Control0)) >> 6 & 3) | (r.Bit(CellOf(Regs_.Control1), 6) ? 4 : 0);
    tads = 12;
  }
  // Without inputs or a positive clock, 20 MHz is assumed.
  const double clockMhz = Inputs_ && Inputs_->ClockMhz > 0 ? Inputs_->ClockMhz : 20;
  // Divisor 32 with 12 TAD gives 12 * 32 / 4 = 96 cycles; the RC clock at 20 MHz gives 12 * 4.0 *
  // 20 / 4 = 240.
  const double cycles = kTadDivisor[select] ? tads * kTadDivisor[select] / 4.0 : tads * kRcTadMicroseconds * clockMhz / 4;
  // Rounded up, and never below one cycle.
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(cycles)));
}

void TAdc::Start(TRegisterCells& r, std::uint64_t cycle) {
  // Unlike Written, this counts from `cycle` itself and replaces any pending completion.
  if (!r.Bit(CellOf(Regs_.Control0), 0)) return;  // ADON
  r.SetBit(CellOf(Regs_.Control0), Regs_.GoBit, true);
  DoneAt_ = cycle + ConversionCycles(r);
}

void TAdc::Sync(TRegisterCells& r, std::uint64_t cycle) {
  if (DoneAt_ > cycle) return;
  DoneAt_ = kNoEvent;
  // Without inputs the result is 0.
  const unsigned value = Inputs_ ? Inputs_->Analog(Channel(r)) : 0;
  // The justify bit is in Control2 where present, otherwise in Control1.
  const std::int32_t justify = Regs_.Control2 != kNoRegister ? Regs_.Control2 : Regs_.Control1;
  const bool right = r.Bit(CellOf(justify), 7);  // ADFM
  // For 0x2A5, right justified gives high 0x02 and low 0xA5; left justified gives 0xA9 and 0x40.
  const unsigned high = right ? value >> 8 : value >> 2;
  const unsigned low = right ? value & 0xFF : (value & 3) << 6;
  r.Set(CellOf(Regs_.ResultHigh), high);
  if (Regs_.ResultLow != kNoRegister) r.Set(CellOf(Regs_.ResultLow), low);
  r.SetBit(CellOf(Regs_.Control0), Regs_.GoBit, false);
  if (Flag_.Present()) r.SetBit(CellOf(Flag_.Register), Flag_.Bit, true);
}

void TAdc::Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) {
  Sync(r, cycle);
  // Writes to other cells only bring a pending conversion up to date.
  if (cell != CellOf(Regs_.Control0)) return;
  const bool go = r.Bit(cell, Regs_.GoBit), on = r.Bit(cell, 0);
  if (!on || !go) {
    DoneAt_ = kNoEvent;  // clearing GO or ADON abandons a conversion
  } else if (DoneAt_ == kNoEvent) {
    // GO is set at the end of the writing instruction's cycle: the conversion counts from the next.
    DoneAt_ = cycle + 1 + ConversionCycles(r);
  }
}

}  // namespace dedavi
