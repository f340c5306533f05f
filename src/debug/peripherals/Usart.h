#pragma once
// The USART's asynchronous transmitter and receiver at the baud rate of SPBRG (SPBRGH with
// BRG16), BRGH and TXSTA: a byte written to TXREG moves to the shift register when that is
// free, and leaves the chip a frame later; TXIF says TXREG is free again, TRMT that the shift
// register is. Bytes received from outside arrive a frame apart in RCREG, with RCIF.

#include <deque>
#include <functional>

#include "debug/peripherals/ChipVariant.h"
#include "debug/peripherals/Peripheral.h"

namespace dedavi {

class TUsart final : public TPeripheral {
 public:
  // A byte as it starts on the TX line, at that cycle.
  using TSink = std::function<void(std::uint8_t byte, std::uint64_t cycle)>;

  TUsart(const TUsartRegisters& registers, TRegisterBit txFlag, TRegisterBit rxFlag)
      : Regs_(registers), TxFlag_(txFlag), RxFlag_(rxFlag) {}

  TSink OnTransmit;
  // Bytes that arrive on RX from `cycle` on, a frame apart, while the receiver is on.
  void Receive(const std::vector<std::uint8_t>& bytes, std::uint64_t cycle);

  std::vector<std::uint32_t> Cells() const override;
  void Reset(TRegisterCells& r) override;
  void Sync(TRegisterCells& r, std::uint64_t cycle) override;
  void Read(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) override;
  void Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) override;
  std::uint64_t NextEvent() const override;

 private:
  std::uint64_t FrameCycles(const TRegisterCells& r) const;
  void StartShift(TRegisterCells& r, std::uint64_t cycle);
  std::uint32_t Cell(std::int32_t reg) const { return static_cast<std::uint32_t>(reg); }

  TUsartRegisters Regs_;
  TRegisterBit TxFlag_, RxFlag_;
  bool Pending_ = false;        // a byte waits in TXREG
  std::uint8_t PendingByte_ = 0;
  std::uint64_t ShiftEnd_ = kNoEvent;  // when the byte in the shift register has left
  std::uint64_t Frame_ = 160;          // the last frame length, for bytes received
  std::deque<std::pair<std::uint8_t, std::uint64_t>> Incoming_;  // byte and its arrival
  bool RcregFull_ = false;
};

}  // namespace dedavi
