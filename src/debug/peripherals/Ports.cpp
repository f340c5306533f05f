/*
 * Simulates the port pins with three values per port: Latch_ holds what the program wrote,
 * Outside_ holds the levels applied from outside, and Shown_ holds the merged pin value that Show
 * puts into each PORT cell. Sync applies stimulus changes in list order up to the current cycle
 * through ChangeInput. ChangeInput updates Outside_, raises the INT0 and port-B change flags, and
 * tells each TPinUser. Show then recomputes every port from TRIS. Read, Written and SetInput all
 * run Sync first, so the cells are current before the access is handled.
 */
#include "debug/peripherals/Ports.h"

namespace dedavi {

namespace {
std::uint32_t CellOf(std::int32_t r) { return static_cast<std::uint32_t>(r); }
// Returns a default-constructed TRegisterBit when the variant lacks the source; ChangeInput tests
// Present() before setting either flag.
TRegisterBit FlagOf(const TChipVariant& v, const char* source) {
  const TInterruptSource* s = v.Source(source);
  return s ? s->Flag : TRegisterBit();
}
}  // namespace

TPorts::TPorts(const TChipVariant& variant, const TPeripheralInputs* inputs)
    : V_(variant),
      Latch_(variant.Ports.size(), 0),
      Outside_(variant.Ports.size(), 0),
      Shown_(variant.Ports.size(), 0),
      PortB_(variant.PortIndex('B')),
      Int0Flag_(FlagOf(variant, "int0")),
      ChangeFlag_(FlagOf(variant, "portb")) {
  // Changes for ports the variant lacks are dropped here, so Sync never passes a negative index
  // from PortIndex to ChangeInput.
  if (inputs)
    for (const TPinLevelChange& c : inputs->PinChanges)
      if (V_.PortIndex(c.Port) >= 0) Stimulus_.push_back(c);
}

std::vector<std::uint32_t> TPorts::Cells() const {
  std::vector<std::uint32_t> cells;
  for (const TPortRegisters& p : V_.Ports) {
    cells.push_back(CellOf(p.Port));
    cells.push_back(CellOf(p.Tris));
    if (p.Latch != kNoRegister) cells.push_back(CellOf(p.Latch));
  }
  return cells;
}

void TPorts::Reset(TRegisterCells& r) {
  Next_ = 0;
  PortBSeen_ = 0;
  for (std::size_t i = 0; i < V_.Ports.size(); ++i) {
    Latch_[i] = Outside_[i] = 0;
    // TRIS comes up 0xFF, so every pin starts as an input showing its outside level, which was
    // just cleared to 0.
    r.Set(CellOf(V_.Ports[i].Tris), 0xFF);
  }
  Show(r, 0);
}

unsigned TPorts::Directions(const TRegisterCells& r, int port) const {
  return r.Get(CellOf(V_.Ports[static_cast<std::size_t>(port)].Tris));
}

// Starts from the latch and lets each TPinUser override output bits, a later user winning over an
// earlier one. Input bits then come from Outside_. E.g. TRIS 0x0F, latch 0xA5, outside 0x03 gives
// (0x03 & 0x0F) | (0xA5 & 0xF0) = 0xA3.
unsigned TPorts::Value(const TRegisterCells& r, int port, std::uint64_t cycle) const {
  const auto i = static_cast<std::size_t>(port);
  const unsigned inputs = Directions(r, port);
  unsigned out = Latch_[i];
  for (int bit = 0; bit < 8; ++bit) {
    if (inputs >> bit & 1) continue;
    for (const TPinUser* u : Users_)
      if (std::optional<bool> level = u->DrivenLevel(port, bit, cycle))
        out = *level ? out | 1u << bit : out & ~(1u << bit);
  }
  return ((Outside_[i] & inputs) | (out & ~inputs)) & 0xFF;
}

void TPorts::Show(TRegisterCells& r, std::uint64_t cycle) {
  for (std::size_t i = 0; i < V_.Ports.size(); ++i) {
    Shown_[i] = Value(r, static_cast<int>(i), cycle);
    r.Set(CellOf(V_.Ports[i].Port), Shown_[i]);
    if (V_.Ports[i].Latch != kNoRegister) r.Set(CellOf(V_.Ports[i].Latch), Latch_[i]);
  }
}

void TPorts::ChangeInput(TRegisterCells& r, int port, int bit, bool level, std::uint64_t cycle) {
  const auto i = static_cast<std::size_t>(port);
  const bool was = Outside_[i] >> bit & 1;
  // The stored level changes even on an output pin, so it appears once TRIS makes the pin an
  // input; the flags and users below see only real edges on input pins.
  Outside_[i] = level ? Outside_[i] | 1u << bit : Outside_[i] & ~(1u << bit);
  // An output pin does not see the outside.
  if (was == level || !(Directions(r, port) >> bit & 1)) return;
  // With no edge-select bit only rising edges count; otherwise a set INTEDG bit selects rising and
  // a clear one falling.
  if (port == PortB_ && bit == 0 && Int0Flag_.Present()) {
    const bool rising = !V_.IntEdge.Present() || r.Bit(CellOf(V_.IntEdge.Register), V_.IntEdge.Bit);
    if (level == rising) r.SetBit(CellOf(Int0Flag_.Register), Int0Flag_.Bit, true);
  }
  // Only an edge on RB7:RB4 is checked, and only input bits among them are compared with PORTB as
  // last read. E.g. seen 0x10, outside 0x30, TRIS 0xF0 differ at bit 5 and set the flag.
  if (port == PortB_ && bit >= 4 && ChangeFlag_.Present()) {
    const unsigned watched = Directions(r, port) & 0xF0;
    if ((Outside_[i] & watched) != (PortBSeen_ & watched)) r.SetBit(CellOf(ChangeFlag_.Register), ChangeFlag_.Bit, true);
  }
  for (TPinUser* u : Users_) u->InputChanged(r, port, bit, level, cycle);
}

void TPorts::Sync(TRegisterCells& r, std::uint64_t cycle) {
  // Each due change is applied at its own recorded cycle; the loop stops at the first later one,
  // and only Reset moves Next_ back.
  for (; Next_ < Stimulus_.size() && Stimulus_[Next_].Cycle <= cycle; ++Next_) {
    const TPinLevelChange& c = Stimulus_[Next_];
    ChangeInput(r, V_.PortIndex(c.Port), c.Bit, c.Level, c.Cycle);
  }
  Show(r, cycle);
}

void TPorts::Read(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) {
  Sync(r, cycle);
  // Taken after Sync, so the change interrupt's reference includes every change up to this read.
  if (PortB_ >= 0 && cell == CellOf(V_.Ports[static_cast<std::size_t>(PortB_)].Port)) PortBSeen_ = Shown_[static_cast<std::size_t>(PortB_)];
}

void TPorts::Written(TRegisterCells& r, std::uint32_t cell, std::uint64_t cycle) {
  // A write to PORT or LAT both set the latch from the byte now in the cell.
  for (std::size_t i = 0; i < V_.Ports.size(); ++i)
    if (cell == CellOf(V_.Ports[i].Port) || (V_.Ports[i].Latch != kNoRegister && cell == CellOf(V_.Ports[i].Latch)))
      Latch_[i] = r.Get(cell);
  // Sync then overwrites PORT with the pin value, so input bits read back the outside, not the
  // latch.
  Sync(r, cycle);
}

void TPorts::SetInput(TRegisterCells& r, int port, int bit, bool level, std::uint64_t cycle) {
  if (port < 0 || static_cast<std::size_t>(port) >= V_.Ports.size() || bit < 0 || bit > 7) return;
  // Due stimulus is applied first so the user's change lands after it; Show makes it visible at
  // once.
  Sync(r, cycle);
  ChangeInput(r, port, bit, level, cycle);
  Show(r, cycle);
}

std::uint64_t TPorts::NextEvent() const { return Next_ < Stimulus_.size() ? Stimulus_[Next_].Cycle : kNoEvent; }

}  // namespace dedavi
