#pragma once
// The instructions of the PIC18 simulator, on a copy of the machine state held in locals for the
// length of a run or a step; only Pic18Simulator.cpp includes this.
//
// The core (PC, W, STATUS with the flags, the cycle counts) is a plain local of the run that
// the compiler keeps in registers: every member of it is inlined and its address never leaves
// the run. What only the rarer instructions touch (the return stack, the indirect channels'
// side effects, faults) lives in TSide, which the core's out-of-line paths get instead.

#include "compiler/Pic18InstructionSet.h"
#include "debug/Pic18Simulator.h"
#include "debug/peripherals/PeripheralBus.h"

namespace dedavi {

struct TPic18Simulator::TCore {
  static constexpr std::uint32_t kFirstSpecial = 0xFD8;  // STATUS; below it every cell is plain
  static constexpr unsigned kC = 1, kDC = 2, kZ = 4, kOV = 8, kN = 16;

  // Without a branch: whether a store changes its register is as good as random.
  [[gnu::always_inline]] static void StoreCell(std::uint16_t* ram, std::uint8_t* changed, std::uint32_t cell,
                                               unsigned value) {
    const std::uint16_t v = static_cast<std::uint16_t>(value & 0xFF);
    const std::uint8_t mark = changed[cell];
    changed[cell] = ram[cell] != v ? 1 : mark;
    ram[cell] = v;
  }

  // Channel of an indirect alias (PLUSW, PREINC, POSTDEC, POSTINC, INDF at base + 0..4), or -1.
  static int Channel(std::uint32_t a, unsigned& kind) {
    static constexpr std::uint32_t kBase[3] = {0xFEB, 0xFE3, 0xFDB};
    for (int n = 0; n < 3; ++n)
      if (a >= kBase[n] && a <= kBase[n] + 4) {
        kind = a - kBase[n];
        return n;
      }
    return -1;
  }
  static std::uint32_t FsrL(int n) { return n == 0 ? 0xFE9 : n == 1 ? 0xFE1 : 0xFD9; }

  // What a write to a special register leaves for the core to do.
  enum class TSpecialWrite { Done, Status, W, Pcl };

  struct TSide {
    std::uint16_t* const Ram;
    std::uint8_t* const Changed;
    const std::uint8_t* const Bytes;
    const std::size_t ByteCount;
    std::vector<std::uint32_t>& Stack;
    std::uint8_t& ShadowW;
    std::uint8_t& ShadowStatus;
    std::uint8_t& ShadowBsr;
    int CallDepth;
    // Per instruction: the channels with an increment or decrement due at its end, and those
    // already pre-incremented.
    unsigned PostInc = 0, PostDec = 0, PreIncDone = 0;
    // A PCL write's jump, taken at the end of the instruction in place of its own PC update.
    bool PclWritten = false;
    std::uint32_t PclTarget = 0;
    TDebugFault Fault = TDebugFault::None;
    // With peripherals: their bus, the first register that is not plain (lower than without
    // them, to reach the peripherals' registers), the cycle count of the access, and whether
    // the run must end after this instruction for the peripherals to be serviced.
    TPeripheralBus* const Bus;
    const std::uint32_t FirstSpecial;
    const std::uint64_t EventLimit;
    std::uint64_t Now = 0;
    bool StopRun = false;

    explicit TSide(TPic18Simulator& sim)
        : Ram(sim.Ram.data()),
          Changed(sim.Changed.data()),
          Bytes(sim.Image_.Bytes.data()),
          ByteCount(sim.Image_.Bytes.size()),
          Stack(sim.CallStack),
          ShadowW(sim.ShadowW_),
          ShadowStatus(sim.ShadowStatus_),
          ShadowBsr(sim.ShadowBsr_),
          CallDepth(sim.CallDepth),
          Bus(sim.Bus_.get()),
          FirstSpecial(sim.FirstSpecial_),
          EventLimit(sim.EventLimit_) {}

    void Store(std::uint32_t cell, unsigned value) { StoreCell(Ram, Changed, cell, value); }

    // --- indirect addressing -----------------------------------------------------------------

    std::uint32_t Fsr(int n) const { return Ram[FsrL(n)] + 256u * Ram[FsrL(n) + 1]; }
    void IncFsr(int n) {
      const std::uint32_t l = FsrL(n);
      const unsigned low = (Ram[l] + 1) & 0xFF;
      Store(l, low);
      if (low == 0) Store(l + 1, Ram[l + 1] + 1);
    }
    void DecFsr(int n) {
      const std::uint32_t l = FsrL(n);
      const unsigned low = Ram[l];
      Store(l, low - 1);
      if (low == 0) Store(l + 1, Ram[l + 1] - 1);
    }
    // The register an indirect alias reaches, with its side effects on FSR; kDataSize or more
    // when FSR leads out of data memory.
    std::uint32_t Indirect(int n, unsigned kind, unsigned w) {
      const unsigned bit = 1u << n;
      switch (kind) {
        case 0: return static_cast<std::uint32_t>(static_cast<std::int32_t>(Fsr(n)) + static_cast<std::int8_t>(w));
        case 1:
          if (!(PreIncDone & bit)) {
            IncFsr(n);
            PreIncDone |= bit;
          }
          break;
        case 2: PostDec |= bit; break;
        case 3: PostInc |= bit; break;
        default: break;
      }
      return Fsr(n);
    }
    // The increments and decrements due at the end of an instruction.
    void ApplyPostOperations() {
      for (int n = 0; n < 3; ++n)
        if (PostInc & (1u << n)) IncFsr(n);
      for (int n = 0; n < 3; ++n)
        if (PostDec & (1u << n)) DecFsr(n);
      PostInc = PostDec = PreIncDone = 0;
    }

    // --- special registers -------------------------------------------------------------------

    // `pc`, `w` and `status` are the core's.
    unsigned ReadSpecial(std::uint32_t a, std::uint32_t pc, unsigned w, unsigned status) {
      unsigned kind = 0;
      const int n = Channel(a, kind);
      if (n >= 0) {
        const std::uint32_t target = Indirect(n, kind, w);
        // Indirect reads of the aliases themselves, and outside data memory, read 0.
        if (target >= kDataSize || Channel(target, kind) >= 0) return 0;
        a = target;
      }
      if (a == PclAddress) {
        // The chip has counted past this instruction; reading PCL latches the upper bytes.
        const std::uint32_t next = pc + 2;
        Store(PclatHAddress, next >> 8);
        Store(PclatUAddress, (next >> 16) & 0x1F);
        return next & 0xFF;
      }
      if (a == WAddress) return w;
      if (a == StatusAddress) return status;
      // The chip reads in the instruction's cycle, after a timer's count in it.
      if (Bus && Bus->Owns(a)) Bus->Read(a, Now + 1);
      return Ram[a];
    }
    TSpecialWrite WriteSpecial(std::uint32_t a, unsigned v, unsigned w) {
      unsigned kind = 0;
      const int n = Channel(a, kind);
      if (n >= 0) {
        const std::uint32_t target = Indirect(n, kind, w);
        if (target >= kDataSize) {
          Fault = TDebugFault::WriteOutsideData;
          return TSpecialWrite::Done;
        }
        if (Channel(target, kind) >= 0) return TSpecialWrite::Done;  // no effect, as on the chip
        a = target;
        if (a < FirstSpecial) {
          Store(a, v);
          return TSpecialWrite::Done;
        }
      }
      switch (a) {
        case PclAddress: Store(a, v); return TSpecialWrite::Pcl;
        case StatusAddress: return TSpecialWrite::Status;
        case WAddress: return TSpecialWrite::W;
        case BsrAddress: Store(a, v & 0x0F); break;
        default:
          Store(a, v);
          // An interrupt due now, or a peripheral's next event moved earlier, ends the run.
          if (Bus && Bus->Owns(a) && Bus->Written(a, Now) < EventLimit) StopRun = true;
          break;
      }
      return TSpecialWrite::Done;
    }

    // --- return stack ------------------------------------------------------------------------

    void ShowTop() {
      const std::uint32_t top = Stack.empty() ? 0 : Stack.back();
      Store(TosLAddress, top);
      Store(TosHAddress, top >> 8);
      Store(TosUAddress, top >> 16);
      const std::size_t depth = Stack.size();
      Store(StkPtrAddress, (depth > kHardwareStackLevels ? 0x80u | kHardwareStackLevels : static_cast<unsigned>(depth)) |
                               (Ram[StkPtrAddress] & 0x40));
    }
    // Bit 0 of the program counter is always 0 on the chip, whatever TOSL holds.
    std::uint32_t TopOfStack() const {
      return (Ram[TosLAddress] + 256u * Ram[TosHAddress] + 65536u * Ram[TosUAddress]) & 0x1FFFFE;
    }
    void Push(std::uint32_t address) {
      if (!Stack.empty()) Stack.back() = TopOfStack();  // the program may have rewritten TOS
      Stack.push_back(address);
      ++CallDepth;
      ShowTop();
    }
    // False, and nothing changed, when the stack is empty.
    bool Pop(std::uint32_t& address) {
      if (Stack.empty()) {
        Fault = TDebugFault::EmptyStack;
        return false;
      }
      address = TopOfStack();
      Stack.pop_back();
      --CallDepth;
      ShowTop();
      return true;
    }
    void Reset() {
      Stack.clear();
      CallDepth = 0;
      ShowTop();
    }

    // --- table reads -------------------------------------------------------------------------

    // mode: 0 *, 1 *+, 2 *-, 3 +*; `read` TBLRD, else TBLWT (the holding registers and the
    // write to program memory are not modelled: only the pointer moves).
    void Table(unsigned mode, bool read) {
      std::uint32_t p = Ram[TblPtrLAddress] + 256u * Ram[TblPtrHAddress] + 65536u * Ram[TblPtrUAddress];
      if (mode == 3) p = (p + 1) & 0xFFFFFF;
      if (read) Store(TabLatAddress, p < ByteCount ? Bytes[p] : 0);
      if (mode == 1) p = (p + 1) & 0xFFFFFF;
      if (mode == 2) p = (p - 1) & 0xFFFFFF;
      if (mode != 0) {
        Store(TblPtrLAddress, p);
        Store(TblPtrHAddress, p >> 8);
        Store(TblPtrUAddress, p >> 16);
      }
    }
  };

  std::uint16_t* const Ram;
  std::uint8_t* const Changed;
  TSide& Side;
  const std::uint32_t Split;
  std::uint32_t PC;
  unsigned WReg;
  unsigned StatusReg;
  std::uint64_t Cycles;
  std::uint32_t LastCycles;
  // Per instruction: whether it wrote PCL (the latch then keeps its own PC update out), and
  // whether it went through TSide's special-register paths (which may leave work, a jump or a
  // fault).
  bool PcLocked = false;
  bool Special = false;
  const std::uint32_t FirstSpecial;  // kFirstSpecial, or lower with peripherals

  [[gnu::always_inline]] TCore(TPic18Simulator& sim, TSide& side)
      : Ram(sim.Ram.data()),
        Changed(sim.Changed.data()),
        Side(side),
        Split(sim.AccessSplit_),
        PC(sim.PC),
        WReg(sim.Ram[WAddress] & 0xFF),
        StatusReg(sim.Ram[StatusAddress] & 0x1F),
        Cycles(sim.Cycles),
        LastCycles(sim.LastCycles),
        FirstSpecial(side.FirstSpecial) {}

  [[gnu::always_inline]] void SaveTo(TPic18Simulator& sim) {
    Store(WAddress, WReg);
    Store(StatusAddress, StatusReg);
    sim.PC = PC;
    sim.Cycles = Cycles;
    sim.LastCycles = LastCycles;
    sim.CallDepth = Side.CallDepth;
    sim.PcWritable = !PcLocked;
    sim.TakeFlagsFromStatus();
  }
  [[gnu::always_inline]] TDebugFault Fault() const { return Side.Fault; }

  // --- machine -----------------------------------------------------------------------------

  [[gnu::always_inline]] void Store(std::uint32_t cell, unsigned value) { StoreCell(Ram, Changed, cell, value); }
  [[gnu::always_inline]] void AddCycles(std::uint32_t n) {
    Cycles += n;
    LastCycles = n;
  }
  // A PCL write replaces this at the end of the instruction, off the common path.
  [[gnu::always_inline]] void Advance(std::uint32_t bytes) { PC = (PC + bytes) & 0x1FFFFF; }
  [[gnu::always_inline]] unsigned W() const { return WReg; }
  [[gnu::always_inline]] void WriteW(unsigned value) { WReg = value & 0xFF; }
  [[gnu::always_inline]] unsigned Flags() const { return StatusReg; }
  [[gnu::always_inline]] unsigned Carry() const { return StatusReg & kC; }
  // Sets the flags of `mask` to `bits`.
  [[gnu::always_inline]] void SetFlags(unsigned mask, unsigned bits) {
    StatusReg = (StatusReg & ~mask & 0x1F) | (bits & mask);
  }
  [[gnu::always_inline]] void SetZN(unsigned r) { SetFlags(kZ | kN, ((r & 0xFF) == 0 ? kZ : 0) | ((r >> 3) & kN)); }

  // a + b + carry with the five flags of an addition; a subtraction a - b adds the complement
  // of b with carry 1 (C and DC are then "no borrow").
  [[gnu::always_inline]] static unsigned AddWithFlags(unsigned a, unsigned b, unsigned carry, unsigned& flags) {
    const unsigned r = a + b + carry;
    flags = (r > 0xFF ? kC : 0) | (((a & 0xF) + (b & 0xF) + carry) > 0xF ? kDC : 0) | ((r & 0xFF) == 0 ? kZ : 0) |
            ((~(a ^ b) & (a ^ r) & 0x80) ? kOV : 0) | ((r >> 3) & kN);
    return r & 0xFF;
  }
  [[gnu::always_inline]] static unsigned SubWithFlags(unsigned a, unsigned b, unsigned carry, unsigned& flags) {
    return AddWithFlags(a, ~b & 0xFF, carry, flags);
  }

  // The data address of an f,a operand.
  [[gnu::always_inline]] std::uint32_t Address(std::uint16_t code) const {
    const std::uint32_t f = code & 0xFF;
    if (code & 0x100) return f + (Ram[BsrAddress] & 0x0F) * 256u;
    return f < Split ? f : f + 0xF00;
  }

  // --- data access ---------------------------------------------------------------------------

  [[gnu::always_inline]] unsigned Read(std::uint32_t a) {
    if (a < FirstSpecial) [[likely]]
      return Ram[a];
    Special = true;
    Side.Now = Cycles;
    return Side.ReadSpecial(a, PC, WReg, StatusReg);
  }
  [[gnu::always_inline]] void Write(std::uint32_t a, unsigned v) {
    if (a < FirstSpecial) [[likely]] {
      Store(a, v);
      return;
    }
    Special = true;
    Side.Now = Cycles;
    switch (Side.WriteSpecial(a, v, WReg)) {
      case TSpecialWrite::Pcl:
        // A jump; the instruction's own PC update is kept out, and the pipeline refill costs a
        // cycle, as on the chip.
        Side.PclTarget = ((v & 0xFE) + 256u * Ram[PclatHAddress] + 65536u * Ram[PclatUAddress]) & 0x1FFFFF;
        Side.PclWritten = true;
        ++Cycles;
        ++LastCycles;
        break;
      case TSpecialWrite::Status: StatusReg = v & 0x1F; break;
      case TSpecialWrite::W: WReg = v & 0xFF; break;
      case TSpecialWrite::Done: break;
    }
  }
  // d = 1: the file register; d = 0: W.
  [[gnu::always_inline]] void WriteDest(std::uint16_t code, std::uint32_t a, unsigned value) {
    if (code & 0x200)
      Write(a, value);
    else
      WriteW(value);
  }

  // --- return stack --------------------------------------------------------------------------

  [[gnu::always_inline]] void Push(std::uint32_t address) { Side.Push(address); }
  [[gnu::always_inline]] bool Pop(std::uint32_t& address) { return Side.Pop(address); }
  [[gnu::always_inline]] void SaveShadows() {
    Side.ShadowW = static_cast<std::uint8_t>(W());
    Side.ShadowStatus = static_cast<std::uint8_t>(Flags());
    Side.ShadowBsr = static_cast<std::uint8_t>(Ram[BsrAddress]);
  }
  [[gnu::always_inline]] void RestoreShadows() {
    WriteW(Side.ShadowW);
    StatusReg = Side.ShadowStatus & 0x1Fu;
    Store(BsrAddress, Side.ShadowBsr);
  }

  // --- instructions --------------------------------------------------------------------------

  // A skip passes the next instruction, both words of a two-word one.
  [[gnu::always_inline]] void Skip(bool taken, const TPic18Word& word) {
    const unsigned words = taken ? (word.SkipsTwoWords ? 3 : 2) : 1;
    AddCycles(words);
    Advance(2 * words);
  }
  [[gnu::always_inline]] void Branch(bool taken, std::uint16_t code) {
    if (taken) {
      AddCycles(2);
      PC = (PC + 2 + 2 * Pic18Branch8(code)) & 0x1FFFFF;
    } else {
      AddCycles(1);
      Advance(2);
    }
  }
  [[gnu::always_inline]] void Table(unsigned mode, bool read) {
    Side.Table(mode, read);
    AddCycles(2);
    Advance(2);
  }
  // Decimal adjust of W after a BCD addition (C set by a carry out of the high digit).
  [[gnu::always_inline]] void DecimalAdjust() {
    const unsigned status = Flags();
    unsigned r = W();
    if ((r & 0x0F) > 9 || (status & kDC)) r += 0x06;
    if (((r >> 4) & 0x1F) > 9 || (status & kC)) r += 0x60;
    AddCycles(1);
    WriteW(r);
    SetFlags(kC, (r > 0xFF || (status & kC)) ? kC : 0);
    Advance(2);
  }

  // One instruction. False on a fault (Side.Fault says which); the state is then as the instruction
  // left it at that point and PC has not moved. Inlined where `action` is a constant, so that
  // a run has one handler of its own per instruction.
  [[gnu::always_inline]] inline bool Execute(const TPic18Word& word, std::uint8_t action);
};

inline bool TPic18Simulator::TCore::Execute(const TPic18Word& word, std::uint8_t action) {
  const std::uint16_t code = word.Code;
  const std::uint32_t start = PC;
  unsigned flags = 0;
  PcLocked = false;
  Special = false;
  // A delay loop whose counter has effects of its own runs as a plain DECFSZ, and so does every
  // one with peripherals: an interrupt may come inside it.
  if (action == kPic18ActionDelayLoop && (Address(code) >= FirstSpecial || Side.Bus)) action = kPic18DECFSZ;
  switch (action) {
    case kPic18Data:  // a second word or a gap: the chip runs it as a NOP
    case kPic18NOP:
    case kPic18CLRWDT:
      AddCycles(1);
      Advance(2);
      return true;
    case kPic18ADDWF:
    case kPic18ADDWFC:
    case kPic18SUBFWB:
    case kPic18SUBWF:
    case kPic18SUBWFB: {
      const std::uint32_t a = Address(code);
      const unsigned f = Read(a), w = W(), c = Carry();
      unsigned r;
      switch (action) {
        case kPic18ADDWF: r = AddWithFlags(w, f, 0, flags); break;
        case kPic18ADDWFC: r = AddWithFlags(w, f, c, flags); break;
        case kPic18SUBFWB: r = SubWithFlags(w, f, c, flags); break;
        case kPic18SUBWF: r = SubWithFlags(f, w, 1, flags); break;
        default: r = SubWithFlags(f, w, c, flags); break;
      }
      AddCycles(1);
      WriteDest(code, a, r);
      SetFlags(0x1F, flags);
      Advance(2);
      break;
    }
    case kPic18INCF:
    case kPic18DECF: {
      const std::uint32_t a = Address(code);
      const unsigned f = Read(a);
      const unsigned r = action == kPic18INCF ? AddWithFlags(f, 1, 0, flags) : SubWithFlags(f, 1, 1, flags);
      AddCycles(1);
      WriteDest(code, a, r);
      SetFlags(0x1F, flags);
      Advance(2);
      break;
    }
    case kPic18NEGF: {
      const std::uint32_t a = Address(code);
      const unsigned r = SubWithFlags(0, Read(a), 1, flags);
      AddCycles(1);
      Write(a, r);
      SetFlags(0x1F, flags);
      Advance(2);
      break;
    }
    case kPic18ANDWF:
    case kPic18IORWF:
    case kPic18XORWF:
    case kPic18COMF:
    case kPic18MOVF:
    case kPic18RLNCF:
    case kPic18RRNCF: {
      const std::uint32_t a = Address(code);
      const unsigned f = Read(a), w = W();
      unsigned r;
      switch (action) {
        case kPic18ANDWF: r = w & f; break;
        case kPic18IORWF: r = w | f; break;
        case kPic18XORWF: r = w ^ f; break;
        case kPic18COMF: r = ~f & 0xFF; break;
        case kPic18MOVF: r = f; break;
        case kPic18RLNCF: r = ((f << 1) | (f >> 7)) & 0xFF; break;
        default: r = (f >> 1) | ((f & 1) << 7); break;
      }
      AddCycles(1);
      WriteDest(code, a, r);
      SetZN(r);
      Advance(2);
      break;
    }
    case kPic18RLCF:
    case kPic18RRCF: {
      const std::uint32_t a = Address(code);
      const unsigned f = Read(a), c = Carry();
      const unsigned r = action == kPic18RLCF ? ((f << 1) | c) & 0xFF : (f >> 1) | (c << 7);
      const unsigned out = action == kPic18RLCF ? f >> 7 : f & 1;
      AddCycles(1);
      WriteDest(code, a, r);
      SetFlags(kC | kZ | kN, out | (r == 0 ? kZ : 0) | ((r >> 3) & kN));
      Advance(2);
      break;
    }
    case kPic18SWAPF: {
      const std::uint32_t a = Address(code);
      const unsigned f = Read(a);
      AddCycles(1);
      WriteDest(code, a, ((f << 4) | (f >> 4)) & 0xFF);
      Advance(2);
      break;
    }
    case kPic18CLRF:
    case kPic18SETF: {
      const std::uint32_t a = Address(code);
      AddCycles(1);
      Write(a, action == kPic18CLRF ? 0 : 0xFF);
      if (action == kPic18CLRF) SetFlags(kZ, kZ);
      Advance(2);
      break;
    }
    case kPic18MOVWF: {
      const std::uint32_t a = Address(code);
      AddCycles(1);
      Write(a, W());
      Advance(2);
      break;
    }
    case kPic18MULWF:
    case kPic18MULLW: {
      const unsigned other = action == kPic18MULWF ? Read(Address(code)) : Pic18Literal(code);
      const unsigned p = W() * other;
      AddCycles(1);
      Store(ProdLAddress, p);
      Store(ProdHAddress, p >> 8);
      Advance(2);
      break;
    }
    case kPic18MOVFF: {
      const unsigned v = Read(code & 0xFFF);
      AddCycles(2);
      Write(word.Second & 0xFFF, v);
      Advance(4);
      break;
    }
    case kPic18CPFSEQ:
    case kPic18CPFSGT:
    case kPic18CPFSLT:
    case kPic18TSTFSZ: {
      const unsigned f = Read(Address(code)), w = W();
      const bool taken = action == kPic18CPFSEQ ? f == w : action == kPic18CPFSGT ? f > w : action == kPic18CPFSLT ? f < w : f == 0;
      Skip(taken, word);
      break;
    }
    case kPic18DECFSZ:
    case kPic18DCFSNZ:
    case kPic18INCFSZ:
    case kPic18INFSNZ: {
      const std::uint32_t a = Address(code);
      const unsigned f = Read(a);
      const bool inc = action == kPic18INCFSZ || action == kPic18INFSNZ;
      const unsigned r = (inc ? f + 1 : f - 1) & 0xFF;
      const bool skipOnZero = action == kPic18DECFSZ || action == kPic18INCFSZ;
      const bool taken = (r == 0) == skipOnZero;
      const unsigned words = taken ? (word.SkipsTwoWords ? 3 : 2) : 1;
      AddCycles(words);
      WriteDest(code, a, r);
      Advance(2 * words);
      break;
    }
    case kPic18ActionDelayLoop: {
      const std::uint32_t a = Address(code);
      const unsigned v = Ram[a];
      Cycles += v == 0 ? 3 * 255 + 2 : 3 * (v - 1) + 2;
      LastCycles = 1;
      Store(a, 0);
      Advance(4);
      break;
    }
    case kPic18BCF:
    case kPic18BSF:
    case kPic18BTG: {
      const std::uint32_t a = Address(code);
      const unsigned f = Read(a), mask = 1u << Pic18Bit(code);
      AddCycles(1);
      Write(a, action == kPic18BCF ? f & ~mask : action == kPic18BSF ? f | mask : f ^ mask);
      Advance(2);
      break;
    }
    case kPic18BTFSC:
    case kPic18BTFSS: {
      const unsigned bit = (Read(Address(code)) >> Pic18Bit(code)) & 1;
      Skip(bit == (action == kPic18BTFSS ? 1u : 0u), word);
      break;
    }
    case kPic18BC: Branch(Flags() & kC, code); break;
    case kPic18BNC: Branch(!(Flags() & kC), code); break;
    case kPic18BN: Branch(Flags() & kN, code); break;
    case kPic18BNN: Branch(!(Flags() & kN), code); break;
    case kPic18BOV: Branch(Flags() & kOV, code); break;
    case kPic18BNOV: Branch(!(Flags() & kOV), code); break;
    case kPic18BZ: Branch(Flags() & kZ, code); break;
    case kPic18BNZ: Branch(!(Flags() & kZ), code); break;
    case kPic18BRA:
      AddCycles(2);
      PC = (PC + 2 + 2 * Pic18Branch11(code)) & 0x1FFFFF;
      break;
    case kPic18RCALL:
      AddCycles(2);
      Push((PC + 2) & 0x1FFFFF);
      PC = (PC + 2 + 2 * Pic18Branch11(code)) & 0x1FFFFF;
      break;
    case kPic18CALL:
      AddCycles(2);
      if (Pic18Fast(code >> 8)) SaveShadows();
      Push((PC + 4) & 0x1FFFFF);
      PC = 2 * ((word.Second & 0xFFFu) << 8 | (code & 0xFF));
      break;
    case kPic18GOTO:
      AddCycles(2);
      PC = 2 * ((word.Second & 0xFFFu) << 8 | (code & 0xFF));
      break;
    case kPic18RETURN:
    case kPic18RETFIE: {  // without peripherals GIE is not modelled
      std::uint32_t to = 0;
      if (!Pop(to)) return false;
      if (Pic18Fast(code)) RestoreShadows();
      AddCycles(2);
      PC = to;
      if (action == kPic18RETFIE && Side.Bus && Side.Bus->ReturnFromInterrupt()) {
        Side.StopRun = true;
        Special = true;
      }
      break;
    }
    case kPic18RETLW:
    case kPic18RETLW2: {
      std::uint32_t to = 0;
      if (Side.Stack.empty()) {
        Side.Fault = TDebugFault::EmptyStack;
        return false;
      }
      WriteW(Pic18Literal(code));
      Pop(to);
      AddCycles(2);
      PC = to;
      break;
    }
    case kPic18POP: {
      std::uint32_t discarded = 0;
      if (!Pop(discarded)) return false;
      AddCycles(1);
      Advance(2);
      break;
    }
    case kPic18PUSH:
      AddCycles(1);
      Advance(2);
      Push(PC);
      break;
    case kPic18RESET:
      AddCycles(1);
      Side.Reset();
      PC = 0;
      break;
    case kPic18SLEEP:
      Side.Fault = TDebugFault::Asleep;
      return false;
    case kPic18DAW: DecimalAdjust(); break;
    case kPic18ADDLW:
    case kPic18SUBLW: {
      const unsigned k = Pic18Literal(code), w = W();
      const unsigned r = action == kPic18ADDLW ? AddWithFlags(w, k, 0, flags) : SubWithFlags(k, w, 1, flags);
      AddCycles(1);
      WriteW(r);
      SetFlags(0x1F, flags);
      Advance(2);
      break;
    }
    case kPic18ANDLW:
    case kPic18IORLW:
    case kPic18XORLW: {
      const unsigned k = Pic18Literal(code), w = W();
      const unsigned r = action == kPic18ANDLW ? w & k : action == kPic18IORLW ? w | k : w ^ k;
      AddCycles(1);
      WriteW(r);
      SetZN(r);
      Advance(2);
      break;
    }
    case kPic18MOVLW:
      AddCycles(1);
      WriteW(Pic18Literal(code));
      Advance(2);
      break;
    case kPic18MOVLB:
      AddCycles(1);
      Store(BsrAddress, code & 0x0F);
      Advance(2);
      break;
    case kPic18LFSR: {
      const std::uint32_t l = FsrL((code >> 4) & 3);
      AddCycles(2);
      Store(l + 1, code & 0x0F);
      Store(l, word.Second & 0xFF);
      Advance(4);
      break;
    }
    case kPic18TBLRD: Table(0, true); break;
    case kPic18TBLRDPostInc: Table(1, true); break;
    case kPic18TBLRDPostDec: Table(2, true); break;
    case kPic18TBLRDPreInc: Table(3, true); break;
    case kPic18TBLWT: Table(0, false); break;
    case kPic18TBLWTPostInc: Table(1, false); break;
    case kPic18TBLWTPostDec: Table(2, false); break;
    case kPic18TBLWTPreInc: Table(3, false); break;
    default:  // unreadable code word, or no such instruction
      Side.Fault = TDebugFault::BadWord;
      return false;
  }
  if (Special) [[unlikely]] {
    if (Side.Fault != TDebugFault::None) {
      PC = start;  // a write the chip could not make: stop on the instruction
      Side.PclWritten = false;
      Side.PostInc = Side.PostDec = Side.PreIncDone = 0;
      return false;
    }
    if (Side.PclWritten) {
      PC = Side.PclTarget;
      PcLocked = true;
      Side.PclWritten = false;
    }
    if (Side.PostInc | Side.PostDec | Side.PreIncDone) Side.ApplyPostOperations();
    // Ends the run as a fault would, with none: the peripherals are serviced after it.
    if (Side.StopRun) return false;
  }
  return true;
}

}  // namespace dedavi
