#include "debug/Pic16Simulator.h"

#include <algorithm>

#include "compiler/Pic16InstructionSet.h"
#include "debug/Pic16SimulatorCore.h"
#include "debug/peripherals/PeripheralBus.h"
#include "link/McuInfo.h"

namespace dedavi {

TPic16Simulator::TPic16Simulator(const TPic16MemoryLayout& layout, const TMcuInfo* mcuInfo)
    : Map_(layout) {
  SetMcuInfo(mcuInfo);
  BuildAccessTable();
}

TPic16Simulator::~TPic16Simulator() = default;

void TPic16Simulator::AttachPeripherals(std::unique_ptr<TPeripheralBus> bus) {
  Bus_ = std::move(bus);
  if (Bus_) Bus_->Attach(Ram.data(), Changed.data(), TPic16AddressMap::kSize);
  BuildAccessTable();
}

void TPic16Simulator::BuildAccessTable() {
  Access_.resize(TPic16AddressMap::kSize);
  for (std::uint32_t a = 0; a < TPic16AddressMap::kSize; ++a) {
    const std::uint32_t cell = Map_.Resolve(a);
    const bool special = cell == 0 || cell == 2 || cell == 3 || a == 3 || cell == StatusCell_ || cell == WAddress ||
                         (Bus_ && Bus_->Owns(cell));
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
    // INDF: FSR = 0 reads 0, and so does an indirect address that leads to INDF again or out
    // of the data space (FSR written from outside with more than a byte).
    const std::uint32_t indirect = IndirectAddress();
    if (indirect == 0 || indirect >= TPic16AddressMap::kSize) return 0;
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
    if (indirect == 0 || indirect >= TPic16AddressMap::kSize) return;
    r = Map_.Resolve(indirect);
    if (r == 0) return;
    address = indirect;
  }
  StoreCell(r, static_cast<std::uint16_t>(value));
  if (Bus_ && Bus_->Owns(r)) Bus_->Written(r, Cycles);
  if (r == 2) {
    SetPC((value & 0xFF) + Ram[10] * 256u);
    PcWritable = false;  // the jump wins over the instruction's own PC update
  } else if (r == 3 || address == 3) {
    TakeFlagsFrom(value);
  }
}

void TPic16Simulator::SetRam(std::uint32_t address, std::uint32_t value) { WriteData(address, value); }

int TPic16Simulator::GetRam(std::uint32_t address) {
  if (Bus_) Bus_->Sync(Cycles);
  return ReadDataAt(address, 0);
}

// --- execution -----------------------------------------------------------------------------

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
  // Due before the instruction: a read in it may already have taken it.
  const std::uint64_t stepEvent = Bus_ ? Bus_->NextEvent() : 0;
  using TStepCore = TCore<false>;
  TStepCore core(*this);
  ++core.N;
  const TStepCore::TOutcome outcome = core.Execute(Image_[pc].Code, Image_[pc].Action);
  core.SaveTo(*this);
  if (outcome == TStepCore::kFault) {
    NoteFault(Image_[pc]);
    SetRecordsAt(pc);
    return 1;
  }
  if (OnTrace) OnTrace(TraceText(Records[pc]));
  if (Bus_) ServicePeripherals(stepEvent);
  if (PC >= ImageSize_) {
    LastFault = TDebugFault::OutsideProgram;
    SetRecordsAt(pc);
    return 1;
  }
  UpdatePosition(PC);
  if (outcome == TStepCore::kDone) return 0;
  LastFault = TDebugFault::DataWord;
  return 1;
}

bool TPic16Simulator::FlagsInStep() const {
  return Status.C <= 1 && Status.DC <= 1 && Status.Z <= 1 &&
         (Ram[3] & 7) == (Status.C | Status.DC << 1 | Status.Z << 2) && Map_.Resolve(3) == 3 &&
         StatusCell_ != WAddress;
}

int TPic16Simulator::RunInstructions(int budget) {
  if (Bus_) return RunWithPeripherals(budget, Actions_.data());
  return FlagsInStep() ? Run<true>(budget, Actions_.data()) : Run<false>(budget, Actions_.data());
}

int TPic16Simulator::RunToBreakpoint(int budget) {
  std::vector<int> data;
  for (const TBreakpointRow& row : BreakpointRows()) data.push_back(row.Data);
  std::sort(data.begin(), data.end());
  data.erase(std::unique(data.begin(), data.end()), data.end());
  if (!StopActionsBuilt_ || data != StopData_) {
    // A row stops at the address it names, or on its line number in whichever file: a stop the
    // row's file does not match costs only a return to the step operation's own tests.
    StopActions_ = Actions_;
    for (std::uint32_t pc = 0; pc < ImageSize_; ++pc)
      if (std::binary_search(data.begin(), data.end(), -static_cast<std::int64_t>(pc)) ||
          std::binary_search(data.begin(), data.end(), Image_[pc].Line))
        StopActions_[pc] = kPic16ActionStop;
    StopData_ = std::move(data);
    StopActionsBuilt_ = true;
  }
  if (Bus_) return RunWithPeripherals(budget, StopActions_.data());
  return FlagsInStep() ? Run<true>(budget, StopActions_.data()) : Run<false>(budget, StopActions_.data());
}

// The instructions of ExecuteInstruction without its per-instruction bookkeeping: the source
// position is brought up to date once, at the end, to what the instruction-by-instruction path
// would have left (including NextRecord when the last position has no successor).
//
// Each handler ends in its own jump to the next one (a table of label addresses), so that the
// branch predictor learns which instruction follows which.
template <bool kFast>
int TPic16Simulator::Run(int budget, const std::uint8_t* dispatch) {
  static_assert(kPic16Data == 0 && kPic16ADDWF == 1 && kPic16XORWF == 18 && kPic16BCF == 19 &&
                kPic16BTFSS == 22 && kPic16ADDLW == 23 && kPic16XORLW == 35 && kPic16ActionDelayLoop == 36 &&
                kPic16ActionBadWord == 37 && kPic16ActionStop == 38 && kPic16ActionCount == 39);
  static void* const kHandlers[kPic16ActionCount] = {
      &&data,  &&addwf,  &&andwf, &&clrf,  &&clrw,   &&comf,  &&decf,  &&decfsz, &&incf,  &&incfsz,
      &&iorwf, &&movf,   &&movwf, &&nop,   &&rlf,    &&rrf,   &&subwf, &&swapf,  &&xorwf, &&bcf,
      &&bsf,   &&btfsc,  &&btfss, &&addlw, &&andlw,  &&call,  &&clrwdt, &&goto_,  &&iorlw, &&movlw,
      &&retfie, &&retlw, &&return_, &&sleep, &&sublw, &&xorlw, &&delay, &&bad, &&stop};

  using TRunCore = TCore<kFast>;
  const TPic16Word* const image = Image_.data();
  const std::uint32_t size = ImageSize_;
  // The last position passed that had a record after it; SettlePosition needs it only when the
  // run ends on the last record, so it is brought up to date only on arriving there.
  std::uint32_t lastWithNext = UINT32_MAX;
  TRunCore core(*this);
  std::uint32_t pc = core.PC;
  std::uint16_t code = 0;

// After a handler: stop at the program's end, the cycle limit or the budget, else run the next.
#define PIC16_NEXT()                                                   \
  do {                                                                 \
    const std::uint32_t next = core.PC;                                \
    if (next + 1 >= size) [[unlikely]] {                               \
      if (next >= size) goto outside;                                  \
      if (core.N > 1 && pc + 1 < size) lastWithNext = pc;              \
    }                                                                  \
    if (core.Cycles >= core.Limit || core.N >= budget) [[unlikely]]    \
      goto finish;                                                     \
    pc = next;                                                         \
    ++core.N;                                                          \
    code = image[pc].Code;                                             \
    goto* kHandlers[dispatch[pc]];                                     \
  } while (false)

  if (budget <= 0) goto finish;
  if (pc >= size) {
    core.SaveTo(*this);
    LastFault = TDebugFault::OutsideProgram;
    return 1;
  }
  ++core.N;
  code = image[pc].Code;
  goto* kHandlers[image[pc].Action];

addwf:
  core.AddWF(code);
  PIC16_NEXT();
andwf:
  core.LogicWF(code, TAndOp());
  PIC16_NEXT();
clrf:
  core.ClrF(code);
  PIC16_NEXT();
clrw:
  core.ClrW();
  PIC16_NEXT();
comf:
  core.template UnaryWF<TComOp>(code);
  PIC16_NEXT();
decf:
  core.template UnaryWF<TDecOp>(code);
  PIC16_NEXT();
delay:
  if (core.DelayLoop(code)) PIC16_NEXT();
  // PCLATH leads the GOTO elsewhere: a plain DECFSZ.
decfsz:
  core.DecSkipZero(code);
  PIC16_NEXT();
incf:
  core.template UnaryWF<TIncOp>(code);
  PIC16_NEXT();
incfsz:
  core.IncSkipZero(code);
  PIC16_NEXT();
iorwf:
  core.LogicWF(code, TIorOp());
  PIC16_NEXT();
movf:
  core.template UnaryWF<TMovOp>(code);
  PIC16_NEXT();
movwf:
  core.MovWF(code);
  PIC16_NEXT();
nop:
  core.Nop();
  PIC16_NEXT();
clrwdt:
  core.ClearWatchdog();
  PIC16_NEXT();
rlf:
  core.RotateLeft(code);
  PIC16_NEXT();
rrf:
  core.RotateRight(code);
  PIC16_NEXT();
subwf:
  core.SubWF(code);
  PIC16_NEXT();
swapf:
  core.SwapF(code);
  PIC16_NEXT();
xorwf:
  core.LogicWF(code, TXorOp());
  PIC16_NEXT();
bcf:
  core.BitClear(code);
  PIC16_NEXT();
bsf:
  core.BitSet(code);
  PIC16_NEXT();
btfsc:
  core.BitTest(code, 0);
  PIC16_NEXT();
btfss:
  core.BitTest(code, 1);
  PIC16_NEXT();
addlw:
  core.AddLW(code);
  PIC16_NEXT();
andlw:
  core.LogicLW(code, TAndOp());
  PIC16_NEXT();
call:
  core.Call(code);
  PIC16_NEXT();
goto_:
  core.Goto(code);
  PIC16_NEXT();
iorlw:
  core.LogicLW(code, TIorOp());
  PIC16_NEXT();
movlw:
  core.MovLW(code);
  PIC16_NEXT();
retlw:
  core.WriteW(Pic16Literal(code));
  // an empty stack faults with W already loaded, as a single step does
return_:
  if (!core.Return()) goto fault;
  PIC16_NEXT();
retfie:
  if (!core.ReturnFromInterrupt()) goto fault;
  PIC16_NEXT();
sleep:
  core.Sleep();
  PIC16_NEXT();
sublw:
  core.SubLW(code);
  PIC16_NEXT();
xorlw:
  core.LogicLW(code, TXorOp());
  PIC16_NEXT();
#undef PIC16_NEXT

stop:
  --core.N;  // counted, not run
  goto finish;
bad:
fault:
  core.SaveTo(*this);
  if (core.N > 1) SettlePosition(pc, lastWithNext);
  NoteFault(image[pc]);
  SetRecordsAt(pc);
  return core.N;
outside:
  core.SaveTo(*this);
  if (core.N > 1) SettlePosition(pc, lastWithNext);
  LastFault = TDebugFault::OutsideProgram;
  SetRecordsAt(pc);
  return core.N;
data:
  core.SaveTo(*this);
  SettlePosition(pc, lastWithNext);
  LastFault = TDebugFault::DataWord;
  return core.N;
finish:
  core.SaveTo(*this);
  SettlePosition(PC, lastWithNext);
  return core.N;
}

int TPic16Simulator::RunWithPeripherals(int budget, const std::uint8_t* dispatch) {
  // Faults count only when they happen here; one left from before stays reported.
  const TDebugFault before = LastFault;
  LastFault = TDebugFault::None;
  int n = 0;
  while (n < budget) {
    EventLimit_ = Bus_->NextEvent();
    n += FlagsInStep() ? Run<true>(budget - n, dispatch) : Run<false>(budget - n, dispatch);
    ServicePeripherals(EventLimit_);
    if (LastFault != TDebugFault::None || !KeepRunning() || PC >= ImageSize_ || dispatch[PC] == kPic16ActionStop)
      break;
  }
  EventLimit_ = UINT64_MAX;
  if (LastFault == TDebugFault::None) LastFault = before;
  return n;
}

void TPic16Simulator::ServicePeripherals(std::uint64_t event) {
  // The second cycle of a two-cycle instruction (a taken skip, a jump, a call, a return) is a
  // forced NOP: an event in it interrupts before it, and the NOP never runs. This is where the
  // reference simulator takes such an interrupt.
  const bool returned = Bus_->TakeReturned();
  const bool inForcedNop = LastCycles == 2 && (event + 1 == Cycles || returned);
  Bus_->Sync(inForcedNop ? Cycles - 1 : Cycles);
  if (Sleeping_) {
    Sleeping_ = false;
    // An enabled, flagged source wakes the chip, else the watchdog when it runs; the timers on
    // the instruction clock stop while it sleeps, so nothing else ever will: it stays at SLEEP.
    if (!Bus_->WakeUp()) {
      if (!Bus_->WatchdogOn()) {
        PC -= 1;
        LastFault = TDebugFault::Asleep;
        return;
      }
      // The watchdog's wake-up goes on after SLEEP with TO and PD clear.
      Cycles = std::max(Cycles, Bus_->WatchdogDue());
      Bus_->ClearWatchdog(Cycles);
      Bus_->Sync(Cycles);
      StoreCell(3, static_cast<std::uint16_t>(Ram[3] & ~0x18u));
      return;
    }
  } else if (Cycles >= Bus_->WatchdogDue()) {
    WatchdogReset();
    return;
  }
  const int vector = Bus_->PendingInterrupt();
  if (vector < 0) return;
  Bus_->EnterInterrupt(vector);
  CallStack.push_back(PC);
  ++CallDepth;
  PC = static_cast<std::uint32_t>(vector);
  if (inForcedNop) Cycles -= 1;
  AddCycles(kInterruptCycles);
  if (PC < ImageSize_) UpdatePosition(PC);
}

// The watchdog expired while awake: the program starts over with the registers a reset gives
// them, TO clear and PD set; general-purpose RAM and the cycle count go on.
void TPic16Simulator::WatchdogReset() {
  CallStack.clear();
  CallDepth = 0;
  StoreCell(10, 0);
  for (std::uint32_t cell : {3u, StatusCell_}) StoreCell(cell, static_cast<std::uint16_t>((Ram[cell] & 0x07) | 0x08));
  Bus_->ResetAt(Cycles);
  PcWritable = true;
  PC = 0;
  if (PC < ImageSize_) UpdatePosition(PC);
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
  Actions_.resize(ImageSize_);
  for (std::uint32_t pc = 0; pc < ImageSize_; ++pc) Actions_[pc] = Image_[pc].Action;
  StopActionsBuilt_ = false;
  ShownFileIndex_ = -2;
  SetStatusAddress(StatusAddress_);
}

int TPic16Simulator::Start() {
  std::fill(Ram.begin(), Ram.begin() + 0x4000, 0);
  if (RamFill && GetMcuInfo()) {
    // Special-function registers keep their reset values; only general-purpose RAM is filled.
    auto fill = [&](const TRange& range) {
      for (int32_t a = std::max(range.First, 0); a <= range.Last && a < 0x4000; ++a)
        Ram[Map_.Resolve(static_cast<std::uint32_t>(a))] = *RamFill;
    };
    for (const TRamRange& range : GetMcuInfo()->RamRanges) fill(range);
    const TRange& stack = GetMcuInfo()->StackRange;
    if (stack.Last > stack.First) fill(stack);
  }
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
  Sleeping_ = false;
  if (Bus_) {
    Bus_->Reset();
    Ram[3] |= 0x18;  // TO and PD: a power-on reset, as the watchdog and SLEEP read them
  }
  return 0;
}

std::string TPic16Simulator::TraceText(const TCodeRecord& record) {
  const TPic16Instruction* insn = Pic16Instruction(record.Opcode);
  return TraceLine(insn ? std::string_view(insn->Mnemonic) : std::string_view(), record);
}

}  // namespace dedavi
