#include "debug/Pic16Simulator.h"

#include "compiler/Pic16InstructionSet.h"

namespace dedavi {

TPic16Simulator::TPic16Simulator(const TPic16MemoryLayout& layout, const TMcuInfo* mcuInfo)
    : Map_(layout) {
  SetMcuInfo(mcuInfo);
  BuildAccessTable();
}

void TPic16Simulator::BuildAccessTable() {
  Access_.resize(TPic16AddressMap::kSize);
  for (std::uint32_t a = 0; a < TPic16AddressMap::kSize; ++a) {
    const std::uint32_t cell = Map_.Resolve(a);
    const bool special = cell == 0 || cell == 2 || cell == 3 || a == 3 || cell == StatusCell_ || cell == WAddress;
    Access_[a] = static_cast<std::uint16_t>(cell | (special ? kSpecialAccess : 0));
  }
}

void TPic16Simulator::SetStatusAddress(std::uint32_t address) {
  StatusAddress_ = address;
  const std::uint32_t cell = address < TPic16AddressMap::kSize ? Map_.Resolve(address) : 3;
  StatusCell_ = cell == 0 || cell == 2 ? 3 : cell;
  BuildAccessTable();
}

void TPic16Simulator::UpdateFlags(std::uint32_t a, std::uint32_t b, int kind) {
  UpdateStatusFlags(Status, a, b, kind, ByteWide != 0);
  StoreStatus();
}

// --- data memory ---------------------------------------------------------------------------

int TPic16Simulator::ReadDataAt(std::uint32_t address, std::uint32_t pclAhead) const {
  if (address >= TPic16AddressMap::kSize) return 0;
  std::uint32_t r = Map_.Resolve(address);
  if (r == 0) {
    // INDF: FSR = 0 reads 0, and so does an indirect address that leads to INDF again.
    const std::uint32_t indirect = IndirectAddress();
    if (indirect == 0) return 0;
    r = Map_.Resolve(indirect);
    if (r == 0) return 0;
  }
  if (r == 2) return (PC + pclAhead) & 0xFF;
  return Ram[r];
}

void TPic16Simulator::WriteData(std::uint32_t address, std::uint32_t value) {
  if (address >= TPic16AddressMap::kSize) return;
  std::uint32_t r = Map_.Resolve(address);
  if (r == 0) {
    // An indirect write reaches the same register a direct write of that address would.
    const std::uint32_t indirect = IndirectAddress();
    if (indirect == 0) return;
    r = Map_.Resolve(indirect);
    if (r == 0) return;
    address = indirect;
  }
  StoreCell(r, static_cast<std::uint16_t>(value));
  if (r == 2) {
    SetPC((value & 0xFF) + Ram[10] * 256u);
    PcWritable = false;  // the jump wins over the instruction's own PC update
  } else if (r == 3 || address == 3) {
    TakeFlagsFrom(value);
  }
}

void TPic16Simulator::SetRam(std::uint32_t address, std::uint32_t value) { WriteData(address, value); }

int TPic16Simulator::GetRam(std::uint32_t address) { return ReadDataAt(address, 0); }

// --- execution -----------------------------------------------------------------------------

// The state an instruction touches, copied out of the simulator for a run and back when it ends.
// The change marks are bytes and a byte store may alias anything, so handlers that worked on the
// members directly would reload every one of them after each store; locals stay in registers.
//
// Two forms. The general one keeps C, DC and Z apart from STATUS and rebuilds STATUS from them,
// as the debugger's own flag operations do. The fast one may assume FlagsInStep(): then STATUS
// alone holds the flags, and the bank bits change only through an access marked special, so the
// bank is cached. Both leave the same state behind.
template <bool kFast>
struct TPic16Simulator::TCore {
  // Result of one handler: done, a data word (failure, but the step completes), or a fault that
  // leaves the state as it is (return with an empty stack, unreadable word).
  enum TOutcome { kDone = 0, kDataWord = 1, kFault = 2 };
  // A file operand resolved once for its read and its write (bank, mirrors, INDF): Cell is the
  // register reached, 0 when none; Address the address it was reached by; Plain when the access
  // is a plain load or store.
  struct TOperand {
    std::uint32_t Cell;
    std::uint32_t Address;
    bool Plain;
  };

  std::uint16_t* const Ram;
  std::uint8_t* const Changed;
  const std::uint16_t* const Access;
  const std::uint32_t StatusCell;
  std::vector<std::uint32_t>& CallStack;
  std::uint32_t PC;
  std::uint64_t Cycles;
  std::uint32_t LastCycles;
  int CallDepth;
  TStatusRegister Status;
  std::uint32_t Bank = 0;  // kFast: RP1:RP0 * 128
  // Instructions begun, and the one that last wrote PCL (the latch is closed after it).
  int N = 0;
  int PclWrittenBy = -1;
  const bool PcWritableBefore;

  explicit TCore(TPic16Simulator& sim)
      : Ram(sim.Ram.data()),
        Changed(sim.Changed.data()),
        Access(sim.Access_.data()),
        StatusCell(sim.StatusCell_),
        CallStack(sim.CallStack),
        PC(sim.PC),
        Cycles(sim.Cycles),
        LastCycles(sim.LastCycles),
        CallDepth(sim.CallDepth),
        Status(sim.Status),
        PcWritableBefore(sim.PcWritable) {
    if constexpr (kFast) TakeBank();
  }

  void SaveTo(TPic16Simulator& sim) const {
    sim.PC = PC;
    sim.Cycles = Cycles;
    sim.LastCycles = LastCycles;
    sim.CallDepth = CallDepth;
    sim.PcWritable = N == 0 ? PcWritableBefore : PclWrittenBy != N;
    sim.Status = Status;
    if constexpr (kFast) {
      sim.Status.C = Ram[3] & 1;
      sim.Status.DC = (Ram[3] >> 1) & 1;
      sim.Status.Z = (Ram[3] >> 2) & 1;
    }
  }

  [[gnu::always_inline]] void StoreCell(std::uint32_t cell, std::uint16_t value) {
    if (Ram[cell] != value) {
      Changed[cell] = 1;
      Ram[cell] = value;
    }
  }
  // Handlers count their cycles before they write: a write to PCL adds one (see WriteSpecial).
  [[gnu::always_inline]] void AddCycles(std::uint32_t n) {
    Cycles += n;
    LastCycles = n;
  }
  // The latch is still open here: a handler writes PCL only after advancing.
  [[gnu::always_inline]] void Advance(std::uint32_t words) { PC += words; }
  [[gnu::always_inline]] std::uint32_t PageBase() const { return ((Ram[10] >> 3) & 3) * 2048u; }
  [[gnu::always_inline]] void TakeBank() { Bank = ((Ram[StatusCell] >> 5) & 3) * 128u; }
  [[gnu::always_inline]] unsigned W() const { return static_cast<std::uint8_t>(Ram[WAddress]); }
  [[gnu::always_inline]] void WriteW(unsigned value) { StoreCell(WAddress, static_cast<std::uint16_t>(value & 0xFF)); }

  // Sets the flags of `mask` (STATUS bits C 1, DC 2, Z 4) to `bits`.
  [[gnu::always_inline]] void SetFlags(unsigned mask, unsigned bits) {
    if constexpr (kFast) {
      StoreCell(3, static_cast<std::uint16_t>((Ram[3] & (0xFFu & ~mask)) | bits));
    } else {
      if (mask & 1) Status.C = bits & 1;
      if (mask & 2) Status.DC = (bits >> 1) & 1;
      if (mask & 4) Status.Z = (bits >> 2) & 1;
      StoreCell(3, static_cast<std::uint16_t>(Status.C | (Status.DC << 1) | (Status.Z << 2) | (Ram[3] & 0xF8)));
    }
  }
  [[gnu::always_inline]] void SetZ(bool zero) { SetFlags(4, zero ? 4 : 0); }
  [[gnu::always_inline]] unsigned Carry() const {
    if constexpr (kFast)
      return Ram[3] & 1;
    else
      return Status.C;
  }

  [[gnu::always_inline]] TOperand Operand(std::uint16_t code) const {
    const std::uint32_t address =
        (code & 0x7F) + (kFast ? Bank : ((Ram[StatusCell] >> 5) & 3) * 128u);
    const std::uint32_t entry = Access[address];
    if (!(entry & kSpecialAccess)) [[likely]]
      return {entry, address, true};
    if (entry != kSpecialAccess) return {entry & ~kSpecialAccess, address, false};
    // INDF: the register FSR leads to; none for FSR = 0 or an indirect address that is INDF again.
    const std::uint32_t indirect = ((Ram[3] >> 7) & 1) * 256u + Ram[4];
    if (indirect == 0 || indirect >= TPic16AddressMap::kSize) return {0, 0, false};
    const std::uint32_t target = Access[indirect];
    return {target & ~kSpecialAccess, indirect, !(target & kSpecialAccess)};
  }
  [[gnu::always_inline]] unsigned Read(TOperand op) const {
    if (op.Plain) [[likely]]
      return Ram[op.Cell];
    if (op.Cell == 2) return (PC + 1) & 0xFF;  // read ahead, as in ReadDataAt
    return op.Cell == 0 ? 0 : Ram[op.Cell];
  }
  [[gnu::always_inline]] void Write(TOperand op, std::uint32_t value) {
    if (op.Plain) [[likely]]
      StoreCell(op.Cell, static_cast<std::uint16_t>(value));
    else
      WriteSpecial(op, value);
  }
  [[gnu::always_inline]] void WriteSpecial(TOperand op, std::uint32_t value) {
    if (op.Cell == 0) return;
    StoreCell(op.Cell, static_cast<std::uint16_t>(value));
    if (op.Cell == 2) {
      // The jump wins over the instruction's own PC update, and refills the pipeline: one
      // cycle more, as on the chip.
      PC = (value & 0xFF) + Ram[10] * 256u;
      ++Cycles;
      ++LastCycles;
      PclWrittenBy = N;
    } else if (op.Cell == 3 || op.Address == 3) {
      if constexpr (!kFast) {
        Status.C = value & 1;
        Status.DC = (value >> 1) & 1;
        Status.Z = (value >> 2) & 1;
      }
    }
    if constexpr (kFast) TakeBank();
  }
  // d = 1: the file register; d = 0: W.
  [[gnu::always_inline]] void WriteDest(std::uint16_t code, TOperand file, unsigned value) {
    if (code & 0x80)
      Write(file, value & 0xFF);
    else
      WriteW(value);
  }

  [[gnu::always_inline]] TOutcome Return() {
    if (CallStack.empty()) return kFault;
    PC = CallStack.back();  // the latch is open: no return writes PCL
    CallStack.pop_back();
    --CallDepth;
    AddCycles(2);
    return kDone;
  }

  [[gnu::always_inline]] TOutcome Execute(std::uint16_t code, std::uint8_t action);
};

template <bool kFast>
inline typename TPic16Simulator::TCore<kFast>::TOutcome TPic16Simulator::TCore<kFast>::Execute(std::uint16_t code,
                                                                                          std::uint8_t action) {
  switch (action) {
    case kPic16Data:
      return kDataWord;

    case kPic16ADDWF: {  // ADDWF 00 0111 dfff ffff
      const TOperand a = Operand(code);
      const unsigned f = Read(a), w = W(), r = w + f;
      AddCycles(1);
      Advance(1);
      WriteDest(code, a, r);
      Status.N = (r >> 7) & 1;
      const bool nw = w & 0x80, nf = f & 0x80, nr = r & 0x80;
      Status.OV = (!nw && !nf && nr) || (nw && nf && !nr);
      SetFlags(7, (r > 0xFF ? 1 : 0) | DigitCarryOfAdd(w, f) << 1 | ((r & 0xFF) == 0 ? 4 : 0));
      return kDone;
    }
    case kPic16ANDWF: {  // ANDWF 00 0101 dfff ffff
      const TOperand a = Operand(code);
      const unsigned r = Read(a) & W();
      AddCycles(1);
      Advance(1);
      WriteDest(code, a, r);
      SetZ(r == 0);
      return kDone;
    }
    case kPic16CLRF: {  // CLRF 00 0001 1fff ffff
      const TOperand a = Operand(code);
      AddCycles(1);
      Advance(1);
      Write(a, 0);
      SetZ(true);
      return kDone;
    }
    case kPic16CLRW:  // CLRW 00 0001 0xxx xxxx
      AddCycles(1);
      Advance(1);
      WriteW(0);
      SetZ(true);
      return kDone;
    case kPic16COMF: {  // COMF 00 1001 dfff ffff
      const TOperand a = Operand(code);
      const unsigned f = Read(a);
      AddCycles(1);
      Advance(1);
      WriteDest(code, a, f ^ 0xFF);
      SetZ(f == 0xFF);
      return kDone;
    }
    case kPic16DECF: {  // DECF 00 0011 dfff ffff
      const TOperand a = Operand(code);
      const unsigned f = Read(a);
      AddCycles(1);
      Advance(1);
      WriteDest(code, a, f - 1);
      SetZ(f == 1);
      return kDone;
    }
    case kPic16ActionDelayLoop: {  // DECFSZ f,F ; GOTO $-1 run to the end at once
      // The GOTO lands on this DECFSZ only while PCLATH selects this page.
      if (PageBase() == (PC & ~0x7FFu)) {
        const TOperand a = Operand(code);
        const unsigned v = Read(a);
        Cycles += v == 0 ? 3 * 255 + 2 : 3 * (v - 1) + 2;
        LastCycles = 1;
        Advance(2);
        WriteDest(code, a, 0);
        return kDone;
      }
      [[fallthrough]];
    }
    case kPic16DECFSZ: {  // DECFSZ 00 1011 dfff ffff
      const TOperand a = Operand(code);
      const unsigned r = (Read(a) - 1) & 0xFF;
      AddCycles(r == 0 ? 2 : 1);
      Advance(r == 0 ? 2 : 1);
      WriteDest(code, a, r);
      return kDone;
    }
    case kPic16INCF: {  // INCF 00 1010 dfff ffff
      const TOperand a = Operand(code);
      const unsigned f = Read(a);
      AddCycles(1);
      Advance(1);
      WriteDest(code, a, f + 1);
      SetZ(f == 0xFF);
      return kDone;
    }
    case kPic16INCFSZ: {  // INCFSZ 00 1111 dfff ffff
      const TOperand a = Operand(code);
      const unsigned f = Read(a);
      AddCycles(f == 0xFF ? 2 : 1);
      Advance(f == 0xFF ? 2 : 1);
      WriteDest(code, a, f + 1);
      return kDone;
    }
    case kPic16IORWF: {  // IORWF 00 0100 dfff ffff
      const TOperand a = Operand(code);
      const unsigned r = Read(a) | W();
      AddCycles(1);
      Advance(1);
      WriteDest(code, a, r);
      SetZ(r == 0);
      return kDone;
    }
    case kPic16MOVF: {  // MOVF 00 1000 dfff ffff
      const TOperand a = Operand(code);
      const unsigned f = Read(a);
      AddCycles(1);
      Advance(1);
      WriteDest(code, a, f);
      SetZ(f == 0);
      return kDone;
    }
    case kPic16MOVWF: {  // MOVWF 00 0000 1fff ffff
      const TOperand a = Operand(code);
      AddCycles(1);
      Advance(1);
      Write(a, W());
      return kDone;
    }
    case kPic16NOP:     // NOP 00 0000 0xx0 0000
    case kPic16CLRWDT:  // CLRWDT 00 0000 0110 0100 (no watchdog)
      AddCycles(1);
      Advance(1);
      return kDone;
    case kPic16RLF: {  // RLF 00 1101 dfff ffff
      const TOperand a = Operand(code);
      const unsigned f = Read(a);
      const unsigned carry = Carry();
      AddCycles(1);
      Advance(1);
      WriteDest(code, a, (f << 1) | carry);
      SetFlags(1, (f >> 7) & 1);
      return kDone;
    }
    case kPic16RRF: {  // RRF 00 1100 dfff ffff
      const TOperand a = Operand(code);
      const unsigned f = Read(a);
      const unsigned carry = Carry();
      AddCycles(1);
      Advance(1);
      WriteDest(code, a, (f >> 1) | (carry << 7));
      SetFlags(1, f & 1);
      return kDone;
    }
    case kPic16SUBWF: {  // SUBWF 00 0010 dfff ffff
      const TOperand a = Operand(code);
      const unsigned f = Read(a), w = W();
      const unsigned r = (f - w) & 0xFF;
      AddCycles(1);
      Advance(1);
      WriteDest(code, a, r);
      SetFlags(7, (f >= w ? 1 : 0) | DigitCarryOfSubtract(f, w) << 1 | (r == 0 ? 4 : 0));
      return kDone;
    }
    case kPic16SWAPF: {  // SWAPF 00 1110 dfff ffff
      const TOperand a = Operand(code);
      const unsigned f = Read(a);
      AddCycles(1);
      Advance(1);
      WriteDest(code, a, ((f << 4) | (f >> 4)) & 0xFF);
      return kDone;
    }
    case kPic16XORWF: {  // XORWF 00 0110 dfff ffff
      const TOperand a = Operand(code);
      const unsigned r = Read(a) ^ W();
      AddCycles(1);
      Advance(1);
      WriteDest(code, a, r);
      SetZ(r == 0);
      return kDone;
    }
    case kPic16BCF: {  // BCF 01 00bb bfff ffff
      const TOperand a = Operand(code);
      const unsigned f = Read(a);
      AddCycles(1);
      Advance(1);
      Write(a, f & ~(1u << Pic16Bit(code)) & 0xFF);
      return kDone;
    }
    case kPic16BSF: {  // BSF 01 01bb bfff ffff
      const TOperand a = Operand(code);
      const unsigned f = Read(a);
      AddCycles(1);
      Advance(1);
      Write(a, f | (1u << Pic16Bit(code)));
      return kDone;
    }
    case kPic16BTFSC:    // BTFSC 01 10bb bfff ffff
    case kPic16BTFSS: {  // BTFSS 01 11bb bfff ffff
      const unsigned bit = (Read(Operand(code)) >> Pic16Bit(code)) & 1;
      const bool skip = action == kPic16BTFSC ? bit == 0 : bit == 1;
      AddCycles(skip ? 2 : 1);
      Advance(skip ? 2 : 1);
      return kDone;
    }
    case kPic16ADDLW: {  // ADDLW 11 111x kkkk kkkk
      const unsigned w = W(), k = Pic16Literal(code), r = w + k;
      AddCycles(1);
      Advance(1);
      WriteW(r);
      SetFlags(7, (r > 0xFF ? 1 : 0) | DigitCarryOfAdd(w, k) << 1 | ((r & 0xFF) == 0 ? 4 : 0));
      return kDone;
    }
    case kPic16ANDLW: {  // ANDLW 11 1001 kkkk kkkk
      const unsigned r = W() & Pic16Literal(code);
      AddCycles(1);
      Advance(1);
      WriteW(r);
      SetZ(r == 0);
      return kDone;
    }
    case kPic16CALL:  // CALL 10 0kkk kkkk kkkk
      AddCycles(2);
      Advance(1);
      CallStack.push_back(PC);
      ++CallDepth;
      PC = PageBase() + Pic16Address(code);
      return kDone;
    case kPic16GOTO:  // GOTO 10 1kkk kkkk kkkk
      AddCycles(2);
      PC = PageBase() + Pic16Address(code);
      return kDone;
    case kPic16IORLW: {  // IORLW 11 1000 kkkk kkkk
      const unsigned r = W() | Pic16Literal(code);
      AddCycles(1);
      Advance(1);
      WriteW(r);
      SetZ(r == 0);
      return kDone;
    }
    case kPic16MOVLW:  // MOVLW 11 00xx kkkk kkkk
      AddCycles(1);
      Advance(1);
      WriteW(Pic16Literal(code));
      return kDone;
    case kPic16RETFIE:  // RETFIE 00 0000 0000 1001 (GIE is not modelled)
    case kPic16RETURN:  // RETURN 00 0000 0000 1000
      return Return();
    case kPic16RETLW:  // RETLW 11 01xx kkkk kkkk
      WriteW(Pic16Literal(code));
      return Return();
    case kPic16SLEEP:  // SLEEP 00 0000 0110 0011: stays here, there is nothing to wake it
      AddCycles(0);
      return kDone;
    case kPic16SUBLW: {  // SUBLW 11 110x kkkk kkkk
      const unsigned w = W(), k = Pic16Literal(code);
      const unsigned r = (k - w) & 0xFF;
      AddCycles(1);
      Advance(1);
      WriteW(r);
      SetFlags(7, (k >= w ? 1 : 0) | DigitCarryOfSubtract(k, w) << 1 | (r == 0 ? 4 : 0));
      return kDone;
    }
    case kPic16XORLW: {  // XORLW 11 1010 kkkk kkkk
      const unsigned r = W() ^ Pic16Literal(code);
      AddCycles(1);
      Advance(1);
      WriteW(r);
      SetZ(r == 0);
      return kDone;
    }
    default:
      return kFault;  // unreadable code word
  }
}

void TPic16Simulator::UpdatePosition(std::uint32_t pc) {
  SetRecordsAt(pc);
  const TPic16Word& word = Image_[pc];
  CurrentLine = word.Line;
  if (word.FileIndex != ShownFileIndex_) {
    ShownFileIndex_ = word.FileIndex;
    CurrentFile = word.FileIndex >= 0 && static_cast<std::size_t>(word.FileIndex) < FileNames.size()
                      ? FileNames[word.FileIndex]
                      : std::string();
  }
}

int TPic16Simulator::ExecuteInstruction() {
  const std::uint32_t pc = PC;
  if (pc >= ImageSize_) {
    LastFault = TDebugFault::OutsideProgram;
    return 1;
  }
  TCore<false> core(*this);
  ++core.N;
  const auto outcome = core.Execute(Image_[pc].Code, Image_[pc].Action);
  core.SaveTo(*this);
  if (outcome == TCore<false>::kFault) {
    NoteFault(Image_[pc]);
    SetRecordsAt(pc);
    return 1;
  }
  if (OnTrace) OnTrace(TraceText(Records[pc]));
  if (PC >= ImageSize_) {
    LastFault = TDebugFault::OutsideProgram;
    SetRecordsAt(pc);
    return 1;
  }
  UpdatePosition(PC);
  if (outcome == TCore<false>::kDone) return 0;
  LastFault = TDebugFault::DataWord;
  return 1;
}

bool TPic16Simulator::FlagsInStep() const {
  return Status.C <= 1 && Status.DC <= 1 && Status.Z <= 1 &&
         (Ram[3] & 7) == (Status.C | Status.DC << 1 | Status.Z << 2) && Map_.Resolve(3) == 3 &&
         StatusCell_ != WAddress;
}

int TPic16Simulator::RunInstructions(int budget) { return FlagsInStep() ? Run<true>(budget) : Run<false>(budget); }

// The instructions of ExecuteInstruction without its per-instruction bookkeeping: the source
// position is brought up to date once, at the end, to what the instruction-by-instruction path
// would have left (including NextRecord when the last position has no successor).
template <bool kFast>
int TPic16Simulator::Run(int budget) {
  using TRunCore = TCore<kFast>;
  const TPic16Word* const image = Image_.data();
  const std::uint32_t size = ImageSize_;
  const std::uint64_t limit = Running ? CycleLimit : 0;  // nothing inside can change Running
  std::uint32_t lastWithNext = UINT32_MAX;  // last position that had a record after it
  TRunCore core(*this);
  while (core.N < budget) {
    const std::uint32_t pc = core.PC;
    if (pc >= size) {
      core.SaveTo(*this);
      LastFault = TDebugFault::OutsideProgram;
      return core.N + 1;
    }
    ++core.N;
    const auto outcome = core.Execute(image[pc].Code, image[pc].Action);
    if (outcome == TRunCore::kFault) [[unlikely]] {
      core.SaveTo(*this);
      if (core.N > 1) SettlePosition(pc, lastWithNext);
      NoteFault(image[pc]);
      SetRecordsAt(pc);
      return core.N;
    }
    const std::uint32_t next = core.PC;
    if (next >= size) [[unlikely]] {
      core.SaveTo(*this);
      if (core.N > 1) SettlePosition(pc, lastWithNext);
      LastFault = TDebugFault::OutsideProgram;
      SetRecordsAt(pc);
      return core.N;
    }
    if (next + 1 < size) lastWithNext = next;
    if (outcome == TRunCore::kDataWord) [[unlikely]] {
      core.SaveTo(*this);
      SettlePosition(next, lastWithNext);
      LastFault = TDebugFault::DataWord;
      return core.N;
    }
    if (core.Cycles >= limit) break;
  }
  core.SaveTo(*this);
  SettlePosition(PC, lastWithNext);
  return core.N;
}

// The position the instruction-by-instruction path leaves at pc; `lastWithNext` is the last
// position it passed that had a record after it (NextRecord keeps that one at the last record).
void TPic16Simulator::SettlePosition(std::uint32_t pc, std::uint32_t lastWithNext) {
  UpdatePosition(pc);
  if (pc + 1 >= ImageSize_ && lastWithNext != UINT32_MAX) NextRecord = Records.data() + lastWithNext + 1;
}

void TPic16Simulator::NoteFault(const TPic16Word& word) {
  const bool isReturn = word.Action == kPic16RETURN || word.Action == kPic16RETLW || word.Action == kPic16RETFIE;
  LastFault = isReturn ? TDebugFault::EmptyStack : TDebugFault::BadWord;
}

// --- debugger operations --------------------------------------------------------------------

void TPic16Simulator::JumpToInterrupt(int /*vector*/) {
  PcWritable = true;
  SetPC(PC + 1);
  CallStack.push_back(PC);
  ++CallDepth;
  SetPC(kInterruptVector);
  AddCycles(2);
}

bool TPic16Simulator::LoadDebugInfo(const std::string& fileName) {
  const bool ok = TSimulatorStepping::LoadDebugInfo(fileName);
  auto status = Variables.find("STATUS");
  if (status != Variables.end() && status->second->Address >= 0)
    SetStatusAddress(static_cast<std::uint32_t>(status->second->Address));
  return ok;
}

void TPic16Simulator::ProgramLoaded() {
  Image_ = BuildPic16Image(Records);
  ImageSize_ = static_cast<std::uint32_t>(Image_.size());
  ShownFileIndex_ = -2;
  SetStatusAddress(StatusAddress_);
}

int TPic16Simulator::Start() {
  std::fill(Ram.begin(), Ram.begin() + 0x4000, 0);
  ClearChanged();
  StepFresh = true;
  CallStack.clear();
  CallDepth = 0;
  Status = TStatusRegister();
  LastFault = TDebugFault::None;
  PC = 0;
  ExecuteInstruction();
  if (PC < Records.size()) UpdatePosition(PC);
  ByteWide = 1;
  Cycles = 0;
  return 0;
}

std::string TPic16Simulator::TraceText(const TCodeRecord& record) {
  const TPic16Instruction* insn = Pic16Instruction(record.Opcode);
  std::string text = "\t\t";
  text += insn ? insn->Mnemonic : std::string_view("DATA");
  text += '\t';
  text += record.Operands[0];
  for (int i = 1; i < 3; ++i)
    if (!record.Operands[i].empty()) text += ", " + record.Operands[i];
  return text;
}

}  // namespace dedavi
