#pragma once
// The I/O ports: each pin reads back its output latch where TRIS makes it an output (or the
// level a CCP module drives there), and the outside level where it is an input. Outside levels
// come from a pin stimulus in time or from the user; their edges raise INT (RB0, by INTEDG),
// the port-B change interrupt (RB7:RB4 against the value last read) and reach the modules that
// watch a pin (capture).

#include <optional>
#include <vector>

#include "debug/peripherals/ChipVariant.h"
#include "debug/peripherals/Peripheral.h"
#include "debug/peripherals/PeripheralInputs.h"

namespace dedavi {

// A module sitting on a pin: what it drives there, and the input edges it sees.
class TPinUser {
 public:
  virtual ~TPinUser() = default;
  // Its level on an output pin at `cycle`; nullopt when it leaves the pin to the latch.
  virtual std::optional<bool> DrivenLevel(int port, int bit, std::uint64_t cycle) const = 0;
  virtual void InputChanged(TRegisterCells& r, int port, int bit, bool level, std::uint64_t cycle) = 0;
};

class TPorts final : public TPeripheral {
 public:
  TPorts(const TChipVariant& variant, const TPeripheralInputs* inputs);

  void AddUser(TPinUser* user) { Users_.push_back(user); }

  std::vector<std::uint32_t> Cells() const override;
  void Reset(TRegisterCells& r) override;
  void Sync(TRegisterCells& r, std::uint64_t cycle) override;
  void Read(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) override;
  void Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) override;
  std::uint64_t NextEvent() const override;

  // The user sets an input level at `cycle` (a click in the pins window).
  void SetInput(TRegisterCells& r, int port, int bit, bool level, std::uint64_t cycle);
  // Pin levels and directions (set bit = input) as of the last Sync.
  unsigned Levels(int port) const { return Shown_[static_cast<std::size_t>(port)]; }
  unsigned Directions(const TRegisterCells& r, int port) const;
  std::size_t Count() const { return V_.Ports.size(); }
  char Letter(int port) const { return V_.Ports[static_cast<std::size_t>(port)].Letter; }

 private:
  unsigned Value(const TRegisterCells& r, int port, std::uint64_t cycle) const;
  void ChangeInput(TRegisterCells& r, int port, int bit, bool level, std::uint64_t cycle);
  void Show(TRegisterCells& r, std::uint64_t cycle);

  const TChipVariant& V_;
  std::vector<TPinLevelChange> Stimulus_;
  std::size_t Next_ = 0;              // the first stimulus change not yet applied
  std::vector<unsigned> Latch_, Outside_, Shown_;
  unsigned PortBSeen_ = 0;            // PORTB as last read: the change interrupt's reference
  std::vector<TPinUser*> Users_;
  int PortB_ = -1;
  TRegisterBit Int0Flag_, ChangeFlag_;
};

}  // namespace dedavi
