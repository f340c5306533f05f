/*
 * Simulates the asynchronous USART with event times instead of bit ticks. ShiftEnd_ marks when the
 * shifting byte is gone, Pending_ with PendingByte_ stands for TXREG, and Incoming_ queues
 * received bytes with their arrival cycles. Sync finishes transmissions due by the given cycle,
 * starting the waiting byte or setting TRMT, and then moves at most one due byte into RCREG.
 * Written starts a shift at once when idle, and a read of RCREG frees it for the next byte.
 */
#include "debug/peripherals/Usart.h"

namespace dedavi {

std::vector<std::uint32_t> TUsart::Cells() const {
  std::vector<std::uint32_t> cells;
  for (std::int32_t r : {Regs_.Txsta, Regs_.Rcsta, Regs_.Txreg, Regs_.Rcreg, Regs_.Spbrg, Regs_.Spbrgh, Regs_.Baudcon})
    if (r != kNoRegister) cells.push_back(Cell(r));
  return cells;
}

void TUsart::Reset(TRegisterCells& r) {
  r.Set(Cell(Regs_.Txsta), 0x02);  // TRMT: the shift register is empty
  Pending_ = false;
  ShiftEnd_ = kNoEvent;
  Incoming_.clear();
  RcregFull_ = false;
}

std::uint64_t TUsart::FrameCycles(const TRegisterCells& r) const {
  const unsigned txsta = r.Get(Cell(Regs_.Txsta));
  const bool brgh = txsta & 0x04;
  // BRG16 is BAUDCON bit 3; only with it does SPBRGH supply the high byte of the divider.
  const bool brg16 = Regs_.Baudcon != kNoRegister && (r.Get(Cell(Regs_.Baudcon)) & 0x08);
  std::uint64_t divider = r.Get(Cell(Regs_.Spbrg));
  if (brg16 && Regs_.Spbrgh != kNoRegister) divider |= r.Get(Cell(Regs_.Spbrgh)) << 8;
  // Instruction cycles per bit: 64, 16 or 4 oscillator periods per count.
  const std::uint64_t perCount = brg16 ? (brgh ? 1 : 4) : (brgh ? 4 : 16);
  const std::uint64_t bits = (txsta & 0x40) ? 11 : 10;  // start, 8 or 9 data, stop
  // E.g. 8-bit mode, BRGH clear, SPBRG 25 gives 10 × 16 × 26 = 4160 cycles per frame.
  return bits * perCount * (divider + 1);
}

void TUsart::StartShift(TRegisterCells& r, std::uint64_t cycle) {
  Pending_ = false;
  // Kept so Receive spaces incoming bytes by the last transmit frame, 160 before any transmission.
  Frame_ = FrameCycles(r);
  ShiftEnd_ = cycle + Frame_;
  // The byte has left TXREG: TRMT clears while it shifts and TXIF says TXREG takes another.
  r.SetBit(Cell(Regs_.Txsta), 1, false);  // TRMT
  if (TxFlag_.Present()) r.SetBit(Cell(TxFlag_.Register), TxFlag_.Bit, true);
  if (OnTransmit) OnTransmit(PendingByte_, cycle);
}

void TUsart::Sync(TRegisterCells& r, std::uint64_t cycle) {
  // Loops because an ending shift can start the waiting byte, whose own end may also fall before
  // `cycle`.
  while (ShiftEnd_ <= cycle) {
    const std::uint64_t end = ShiftEnd_;
    ShiftEnd_ = kNoEvent;
    if (Pending_)
      StartShift(r, end);
    else
      r.SetBit(Cell(Regs_.Txsta), 1, true);
  }
  if (Regs_.Rcreg == kNoRegister || Regs_.Rcsta == kNoRegister) return;
  // A byte that arrived goes to RCREG once the program has taken the one before.
  const bool on = (r.Get(Cell(Regs_.Rcsta)) & 0x90) == 0x90;  // SPEN and CREN
  // One byte per Sync at most; the next waits until the program reads RCREG.
  if (!RcregFull_ && on && !Incoming_.empty() && Incoming_.front().second <= cycle) {
    r.Set(Cell(Regs_.Rcreg), Incoming_.front().first);
    Incoming_.pop_front();
    RcregFull_ = true;
    if (RxFlag_.Present()) r.SetBit(Cell(RxFlag_.Register), RxFlag_.Bit, true);
  }
}

void TUsart::Read(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) {
  Sync(r, cycle);
  if (cell == Cell(Regs_.Rcreg) && RcregFull_) {
    // The program takes the byte with this read; RCIF falls unless another is there.
    RcregFull_ = false;
    if (RxFlag_.Present()) r.SetBit(Cell(RxFlag_.Register), RxFlag_.Bit, false);
    // An overdue next byte is dated to this read, so NextEvent does not report a cycle already
    // past.
    if (!Incoming_.empty() && Incoming_.front().second < cycle) Incoming_.front().second = cycle;
  }
}

void TUsart::Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) {
  Sync(r, cycle);
  if (cell == Cell(Regs_.Txsta) && (r.Get(cell) & 0x20) && !Pending_ && TxFlag_.Present())
    r.SetBit(Cell(TxFlag_.Register), TxFlag_.Bit, true);  // TXEN: TXREG is free
  if (cell != Cell(Regs_.Txreg)) return;
  // TXEN is needed and, where RCSTA exists, SPEN too; otherwise the written byte is dropped.
  const bool enabled = (r.Get(Cell(Regs_.Txsta)) & 0x20) &&
                       (Regs_.Rcsta == kNoRegister || (r.Get(Cell(Regs_.Rcsta)) & 0x80));  // TXEN, SPEN
  if (!enabled) return;
  PendingByte_ = static_cast<std::uint8_t>(r.Get(cell));
  Pending_ = true;
  // Idle transmitter: the byte goes straight to the shift register; otherwise it waits as TXREG.
  if (ShiftEnd_ == kNoEvent) {
    StartShift(r, cycle);
  } else if (TxFlag_.Present()) {
    r.SetBit(Cell(TxFlag_.Register), TxFlag_.Bit, false);  // TXREG full until the shift register frees
  }
}

std::uint64_t TUsart::NextEvent() const {
  std::uint64_t next = ShiftEnd_;
  // An arrival counts only while RCREG is empty, since Sync cannot deliver before then.
  if (!RcregFull_ && !Incoming_.empty() && Incoming_.front().second < next) next = Incoming_.front().second;
  return next;
}

void TUsart::Receive(const std::vector<std::uint8_t>& bytes, std::uint64_t cycle) {
  // Bytes queue behind any still waiting: e.g. Frame_ 160, empty queue, cycle 1000 gives arrivals
  // 1160, 1320 and so on.
  std::uint64_t at = Incoming_.empty() ? cycle : std::max(cycle, Incoming_.back().second);
  for (std::uint8_t b : bytes) {
    at += Frame_;
    Incoming_.emplace_back(b, at);
  }
}

}  // namespace dedavi
