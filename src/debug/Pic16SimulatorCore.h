#pragma once
// The instructions of the PIC16 simulator, on a copy of the machine state held in locals for the
// length of a run or a step; only Pic16Simulator.cpp includes this.
//
// The change marks are bytes and a byte store may alias anything, so handlers that worked on the
// simulator's members directly would reload every one of them after each store.
//
// Two forms. The general one keeps C, DC and Z apart from STATUS and rebuilds STATUS from them,
// as the debugger's own flag operations do. The fast one needs FlagsInStep(): then STATUS alone
// holds the flags, and the bank bits change only through an access marked special, so the bank
// is cached. Both leave the same state behind.

#include "compiler/Pic16InstructionSet.h"
#include "debug/Pic16Simulator.h"
#include "debug/peripherals/PeripheralBus.h"

namespace dedavi {

template <bool kFast>
struct TPic16Simulator::TCore {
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
  // With peripherals: their bus, and the cycle at which a run ends (lowered to end it after an
  // instruction that touched them).
  TPeripheralBus* const Bus;
  std::uint64_t Limit;
  bool Sleeping = false;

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
        PcWritableBefore(sim.PcWritable),
        Bus(sim.Bus_.get()),
        Limit(std::min(sim.Running ? sim.CycleLimit : 0, sim.EventLimit_)) {
    if constexpr (kFast) TakeBank();
  }

  void SaveTo(TPic16Simulator& sim) const {
    sim.PC = PC;
    sim.Cycles = Cycles;
    sim.LastCycles = LastCycles;
    sim.CallDepth = CallDepth;
    sim.PcWritable = N == 0 ? PcWritableBefore : PclWrittenBy != N;
    sim.Status = Status;
    sim.Sleeping_ = Sleeping;
    if constexpr (kFast) {
      sim.Status.C = Ram[3] & 1;
      sim.Status.DC = (Ram[3] >> 1) & 1;
      sim.Status.Z = (Ram[3] >> 2) & 1;
    }
  }

  // --- machine -----------------------------------------------------------------------------

  // Without a branch: whether a store changes its register is as good as random.
  [[gnu::always_inline]] void StoreCell(std::uint32_t cell, std::uint16_t value) {
    const std::uint8_t mark = Changed[cell];
    Changed[cell] = Ram[cell] != value ? 1 : mark;
    Ram[cell] = value;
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
  [[gnu::always_inline]] void WriteW(unsigned value) {
    StoreCell(WAddress, static_cast<std::uint16_t>(value & 0xFF));
  }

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
    const std::uint32_t address = (code & 0x7F) + (kFast ? Bank : ((Ram[StatusCell] >> 5) & 3) * 128u);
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
    // The chip reads in the instruction's cycle, after a timer's count in it.
    if (Bus && Bus->Owns(op.Cell)) Bus->Read(op.Cell, Cycles + 1);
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
    // An interrupt due now, or a peripheral's next event moved earlier, ends the run sooner.
    if (Bus && Bus->Owns(op.Cell)) Limit = std::min(Limit, Bus->Written(op.Cell, Cycles));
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

  // --- instructions --------------------------------------------------------------------------
  // Each handler reads its operands, counts its cycles, moves PC past itself and writes.

  [[gnu::always_inline]] void AddWF(std::uint16_t code) {  // 00 0111 dfff ffff
    const TOperand a = Operand(code);
    const unsigned f = Read(a), w = W(), r = w + f;
    AddCycles(1);
    Advance(1);
    WriteDest(code, a, r);
    Status.N = (r >> 7) & 1;
    const bool nw = w & 0x80, nf = f & 0x80, nr = r & 0x80;
    Status.OV = (!nw && !nf && nr) || (nw && nf && !nr);
    SetFlags(7, (r > 0xFF ? 1 : 0) | DigitCarryOfAdd(w, f) << 1 | ((r & 0xFF) == 0 ? 4 : 0));
  }
  [[gnu::always_inline]] void SubWF(std::uint16_t code) {  // 00 0010 dfff ffff
    const TOperand a = Operand(code);
    const unsigned f = Read(a), w = W();
    const unsigned r = (f - w) & 0xFF;
    AddCycles(1);
    Advance(1);
    WriteDest(code, a, r);
    SetFlags(7, (f >= w ? 1 : 0) | DigitCarryOfSubtract(f, w) << 1 | (r == 0 ? 4 : 0));
  }
  // ANDWF, IORWF, XORWF: a logical operation with W; Z from the result.
  template <typename TOp>
  [[gnu::always_inline]] void LogicWF(std::uint16_t code, TOp op) {
    const TOperand a = Operand(code);
    const unsigned r = op(Read(a), W());
    AddCycles(1);
    Advance(1);
    WriteDest(code, a, r);
    SetZ(r == 0);
  }
  // COMF, DECF, INCF, MOVF: a function of the file, and Z from the file's value.
  template <typename TOp>
  [[gnu::always_inline]] void UnaryWF(std::uint16_t code) {
    const TOperand a = Operand(code);
    const unsigned f = Read(a);
    AddCycles(1);
    Advance(1);
    WriteDest(code, a, TOp::Result(f));
    SetZ(TOp::Zero(f));
  }
  [[gnu::always_inline]] void SwapF(std::uint16_t code) {  // 00 1110 dfff ffff
    const TOperand a = Operand(code);
    const unsigned f = Read(a);
    AddCycles(1);
    Advance(1);
    WriteDest(code, a, ((f << 4) | (f >> 4)) & 0xFF);
  }
  [[gnu::always_inline]] void RotateLeft(std::uint16_t code) {  // RLF 00 1101 dfff ffff
    const TOperand a = Operand(code);
    const unsigned f = Read(a), carry = Carry();
    AddCycles(1);
    Advance(1);
    WriteDest(code, a, (f << 1) | carry);
    SetFlags(1, (f >> 7) & 1);
  }
  [[gnu::always_inline]] void RotateRight(std::uint16_t code) {  // RRF 00 1100 dfff ffff
    const TOperand a = Operand(code);
    const unsigned f = Read(a), carry = Carry();
    AddCycles(1);
    Advance(1);
    WriteDest(code, a, (f >> 1) | (carry << 7));
    SetFlags(1, f & 1);
  }
  [[gnu::always_inline]] void ClrF(std::uint16_t code) {  // 00 0001 1fff ffff
    const TOperand a = Operand(code);
    AddCycles(1);
    Advance(1);
    Write(a, 0);
    SetZ(true);
  }
  [[gnu::always_inline]] void MovWF(std::uint16_t code) {  // 00 0000 1fff ffff
    const TOperand a = Operand(code);
    AddCycles(1);
    Advance(1);
    Write(a, W());
  }
  [[gnu::always_inline]] void DecSkipZero(std::uint16_t code) {  // DECFSZ 00 1011 dfff ffff
    const TOperand a = Operand(code);
    const unsigned r = (Read(a) - 1) & 0xFF;
    AddCycles(r == 0 ? 2 : 1);
    Advance(r == 0 ? 2 : 1);
    WriteDest(code, a, r);
  }
  [[gnu::always_inline]] void IncSkipZero(std::uint16_t code) {  // INCFSZ 00 1111 dfff ffff
    const TOperand a = Operand(code);
    const unsigned f = Read(a);
    AddCycles(f == 0xFF ? 2 : 1);
    Advance(f == 0xFF ? 2 : 1);
    WriteDest(code, a, f + 1);
  }
  // DECFSZ f,F ; GOTO $-1 run to the end at once. False when PCLATH leads the GOTO elsewhere,
  // and then it is a plain DECFSZ.
  // With peripherals it is a plain DECFSZ too: an interrupt may come inside the loop.
  [[gnu::always_inline]] bool DelayLoop(std::uint16_t code) {
    if (Bus || PageBase() != (PC & ~0x7FFu)) return false;
    const TOperand a = Operand(code);
    const unsigned v = Read(a);
    Cycles += v == 0 ? 3 * 255 + 2 : 3 * (v - 1) + 2;
    LastCycles = 1;
    Advance(2);
    WriteDest(code, a, 0);
    return true;
  }
  [[gnu::always_inline]] void BitClear(std::uint16_t code) {  // BCF 01 00bb bfff ffff
    const TOperand a = Operand(code);
    const unsigned f = Read(a);
    AddCycles(1);
    Advance(1);
    Write(a, f & ~(1u << Pic16Bit(code)) & 0xFF);
  }
  [[gnu::always_inline]] void BitSet(std::uint16_t code) {  // BSF 01 01bb bfff ffff
    const TOperand a = Operand(code);
    const unsigned f = Read(a);
    AddCycles(1);
    Advance(1);
    Write(a, f | (1u << Pic16Bit(code)));
  }
  // BTFSC (skip when the bit is 0) and BTFSS (skip when it is 1).
  [[gnu::always_inline]] void BitTest(std::uint16_t code, unsigned skipWhen) {
    const unsigned bit = (Read(Operand(code)) >> Pic16Bit(code)) & 1;
    const unsigned words = bit == skipWhen ? 2 : 1;
    AddCycles(words);
    Advance(words);
  }
  [[gnu::always_inline]] void AddLW(std::uint16_t code) {  // 11 111x kkkk kkkk
    const unsigned w = W(), k = Pic16Literal(code), r = w + k;
    AddCycles(1);
    Advance(1);
    WriteW(r);
    SetFlags(7, (r > 0xFF ? 1 : 0) | DigitCarryOfAdd(w, k) << 1 | ((r & 0xFF) == 0 ? 4 : 0));
  }
  [[gnu::always_inline]] void SubLW(std::uint16_t code) {  // 11 110x kkkk kkkk
    const unsigned w = W(), k = Pic16Literal(code);
    const unsigned r = (k - w) & 0xFF;
    AddCycles(1);
    Advance(1);
    WriteW(r);
    SetFlags(7, (k >= w ? 1 : 0) | DigitCarryOfSubtract(k, w) << 1 | (r == 0 ? 4 : 0));
  }
  // ANDLW, IORLW, XORLW.
  template <typename TOp>
  [[gnu::always_inline]] void LogicLW(std::uint16_t code, TOp op) {
    const unsigned r = op(W(), Pic16Literal(code));
    AddCycles(1);
    Advance(1);
    WriteW(r);
    SetZ(r == 0);
  }
  [[gnu::always_inline]] void MovLW(std::uint16_t code) {  // 11 00xx kkkk kkkk
    AddCycles(1);
    Advance(1);
    WriteW(Pic16Literal(code));
  }
  [[gnu::always_inline]] void ClrW() {  // 00 0001 0xxx xxxx
    AddCycles(1);
    Advance(1);
    WriteW(0);
    SetZ(true);
  }
  [[gnu::always_inline]] void Nop() {
    AddCycles(1);
    Advance(1);
  }
  [[gnu::always_inline]] void Call(std::uint16_t code) {  // 10 0kkk kkkk kkkk
    AddCycles(2);
    Advance(1);
    CallStack.push_back(PC);
    ++CallDepth;
    PC = PageBase() + Pic16Address(code);
  }
  [[gnu::always_inline]] void Goto(std::uint16_t code) {  // 10 1kkk kkkk kkkk
    AddCycles(2);
    PC = PageBase() + Pic16Address(code);
  }
  // RETURN and RETLW after it has loaded W. False, and nothing more changed, when the stack is
  // empty.
  [[gnu::always_inline]] bool Return() {
    if (CallStack.empty()) return false;
    PC = CallStack.back();  // the latch is open: no return writes PCL
    CallStack.pop_back();
    --CallDepth;
    AddCycles(2);
    return true;
  }
  // RETFIE: GIE is set again only with peripherals; without them nothing reads it.
  [[gnu::always_inline]] bool ReturnFromInterrupt() {
    if (!Return()) return false;
    if (Bus && Bus->ReturnFromInterrupt()) Limit = 0;
    return true;
  }
  // SLEEP without peripherals stays where it is: there is nothing to wake it. With them the
  // chip sleeps past it, and the run ends for the peripherals to decide what wakes it.
  [[gnu::always_inline]] void Sleep() {
    if (!Bus) {
      AddCycles(0);
      return;
    }
    AddCycles(1);
    Advance(1);
    Bus->ClearWatchdog(Cycles);
    StoreCell(3, static_cast<std::uint16_t>((Ram[3] & ~0x08u) | 0x10u));  // TO set, PD clear
    Sleeping = true;
    Limit = 0;
  }

  // CLRWDT: a NOP to the core alone; with peripherals it restarts the watchdog and sets TO, PD.
  [[gnu::always_inline]] void ClearWatchdog() {
    Nop();
    if (!Bus) return;
    Bus->ClearWatchdog(Cycles);
    StoreCell(3, static_cast<std::uint16_t>(Ram[3] | 0x18u));
  }

  // One instruction, for single steps: done, a data word (failure, but the step completes), or
  // a fault that leaves the state as it is (return with an empty stack, unreadable word).
  enum TOutcome { kDone, kDataWord, kFault };
  TOutcome Execute(std::uint16_t code, std::uint8_t action);
};

// The operations of LogicWF and LogicLW.
struct TAndOp {
  unsigned operator()(unsigned a, unsigned b) const { return a & b; }
};
struct TIorOp {
  unsigned operator()(unsigned a, unsigned b) const { return a | b; }
};
struct TXorOp {
  unsigned operator()(unsigned a, unsigned b) const { return a ^ b; }
};
// UnaryWF's operations; a file register may hold more than a byte (written from outside), so Z
// is the test on the file's own value, not on the byte written.
struct TComOp {
  static unsigned Result(unsigned f) { return f ^ 0xFF; }
  static bool Zero(unsigned f) { return f == 0xFF; }
};
struct TDecOp {
  static unsigned Result(unsigned f) { return f - 1; }
  static bool Zero(unsigned f) { return f == 1; }
};
struct TIncOp {
  static unsigned Result(unsigned f) { return f + 1; }
  static bool Zero(unsigned f) { return f == 0xFF; }
};
struct TMovOp {
  static unsigned Result(unsigned f) { return f; }
  static bool Zero(unsigned f) { return f == 0; }
};

template <bool kFast>
typename TPic16Simulator::TCore<kFast>::TOutcome TPic16Simulator::TCore<kFast>::Execute(std::uint16_t code,
                                                                                   std::uint8_t action) {
  switch (action) {
    case kPic16Data: return kDataWord;
    case kPic16ADDWF: AddWF(code); break;
    case kPic16ANDWF: LogicWF(code, TAndOp()); break;
    case kPic16CLRF: ClrF(code); break;
    case kPic16CLRW: ClrW(); break;
    case kPic16COMF: UnaryWF<TComOp>(code); break;
    case kPic16DECF: UnaryWF<TDecOp>(code); break;
    case kPic16DECFSZ: DecSkipZero(code); break;
    case kPic16INCF: UnaryWF<TIncOp>(code); break;
    case kPic16INCFSZ: IncSkipZero(code); break;
    case kPic16IORWF: LogicWF(code, TIorOp()); break;
    case kPic16MOVF: UnaryWF<TMovOp>(code); break;
    case kPic16MOVWF: MovWF(code); break;
    case kPic16NOP: Nop(); break;
    case kPic16RLF: RotateLeft(code); break;
    case kPic16RRF: RotateRight(code); break;
    case kPic16SUBWF: SubWF(code); break;
    case kPic16SWAPF: SwapF(code); break;
    case kPic16XORWF: LogicWF(code, TXorOp()); break;
    case kPic16BCF: BitClear(code); break;
    case kPic16BSF: BitSet(code); break;
    case kPic16BTFSC: BitTest(code, 0); break;
    case kPic16BTFSS: BitTest(code, 1); break;
    case kPic16ADDLW: AddLW(code); break;
    case kPic16ANDLW: LogicLW(code, TAndOp()); break;
    case kPic16CALL: Call(code); break;
    case kPic16CLRWDT: ClearWatchdog(); break;
    case kPic16GOTO: Goto(code); break;
    case kPic16IORLW: LogicLW(code, TIorOp()); break;
    case kPic16MOVLW: MovLW(code); break;
    case kPic16RETFIE: return ReturnFromInterrupt() ? kDone : kFault;
    case kPic16RETLW: WriteW(Pic16Literal(code)); return Return() ? kDone : kFault;
    case kPic16RETURN: return Return() ? kDone : kFault;
    case kPic16SLEEP: Sleep(); break;
    case kPic16SUBLW: SubLW(code); break;
    case kPic16XORLW: LogicLW(code, TXorOp()); break;
    case kPic16ActionDelayLoop:
      if (!DelayLoop(code)) DecSkipZero(code);
      break;
    default: return kFault;  // unreadable code word
  }
  return kDone;
}

}  // namespace dedavi
