#pragma once
// One simulated peripheral, working on the simulator's data memory. A peripheral keeps its own
// state in simulated time and brings its registers up to date only when asked (a read of one of
// them, the end of a run); between those the run loop pays nothing for it.

#include <cstdint>
#include <limits>
#include <vector>

namespace dedavi {

inline constexpr std::uint64_t kNoEvent = std::numeric_limits<std::uint64_t>::max();

// The simulator's data memory with its change marks, as the peripherals see it.
class TRegisterCells {
 public:
  TRegisterCells(std::uint16_t* ram, std::uint8_t* changed) : Ram_(ram), Changed_(changed) {}
  unsigned Get(std::uint32_t cell) const { return Ram_[cell] & 0xFF; }
  void Set(std::uint32_t cell, unsigned value) {
    const auto v = static_cast<std::uint16_t>(value & 0xFF);
    if (Ram_[cell] != v) {
      Ram_[cell] = v;
      Changed_[cell] = 1;
    }
  }
  bool Bit(std::uint32_t cell, int bit) const { return (Get(cell) >> bit) & 1; }
  void SetBit(std::uint32_t cell, int bit, bool on) {
    Set(cell, on ? Get(cell) | (1u << bit) : Get(cell) & ~(1u << bit));
  }

 private:
  std::uint16_t* Ram_;
  std::uint8_t* Changed_;
};

class TPeripheral {
 public:
  virtual ~TPeripheral() = default;
  // The registers whose reads and writes concern it.
  virtual std::vector<std::uint32_t> Cells() const = 0;
  // Power-on register values; counting starts at cycle 0.
  virtual void Reset(TRegisterCells& r) = 0;
  // Registers and flags as they are at `cycle` (never earlier than the last call).
  virtual void Sync(TRegisterCells& r, std::uint64_t cycle) = 0;
  // Before the program reads `cell`: a latch may need more than Sync.
  virtual void Read(TRegisterCells& r, std::uint32_t /*cell*/, std::uint64_t cycle) { Sync(r, cycle); }
  // After the program (or the user) stored a value in `cell`, at the end of the instruction.
  virtual void Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) = 0;
  // The next cycle at which it changes a flag on its own; kNoEvent when none is coming.
  virtual std::uint64_t NextEvent() const = 0;
};

}  // namespace dedavi
