#include "debug/Pic18Simulator.h"

#include <algorithm>

#include "compiler/Pic18InstructionSet.h"
#include "debug/Pic18SimulatorCore.h"
#include "debug/peripherals/PeripheralBus.h"
#include "link/McuInfo.h"

namespace dedavi {

TPic18Simulator::TPic18Simulator(const TPic18MemoryLayout& layout, const TMcuInfo* mcuInfo)
    : AccessSplit_(std::min<std::uint32_t>(layout.AccessSplit, 0x100)) {
  SetMcuInfo(mcuInfo);
  ByteAddressedCode = true;
  ByteWide = 1;
}

TPic18Simulator::~TPic18Simulator() = default;

void TPic18Simulator::AttachPeripherals(std::unique_ptr<TPeripheralBus> bus) {
  Bus_ = std::move(bus);
  FirstSpecial_ = TCore::kFirstSpecial;
  if (!Bus_) return;
  Bus_->Attach(Ram.data(), Changed.data(), kDataSize);
  for (std::uint32_t a = 0; a < FirstSpecial_; ++a)
    if (Bus_->Owns(a)) FirstSpecial_ = a;
}

// --- flags -----------------------------------------------------------------------------------

void TPic18Simulator::TakeFlagsFromStatus() {
  const unsigned s = Ram[StatusAddress];
  Status.C = s & 1;
  Status.DC = (s >> 1) & 1;
  Status.Z = (s >> 2) & 1;
  Status.OV = (s >> 3) & 1;
  Status.N = (s >> 4) & 1;
}

void TPic18Simulator::StoreStatusFromFlags() {
  StoreCell(StatusAddress, static_cast<std::uint16_t>((Status.C & 1) | (Status.DC & 1) << 1 | (Status.Z & 1) << 2 |
                                                      (Status.OV & 1) << 3 | (Status.N & 1) << 4));
}

void TPic18Simulator::UpdateFlags(std::uint32_t a, std::uint32_t b, int kind) {
  UpdateStatusFlags(Status, a, b, kind, ByteWide != 0);
  StoreStatusFromFlags();
}

// --- data memory from outside a step ----------------------------------------------------------
// The debugger's reads and writes of the indirect aliases reach the register FSR points at but
// leave FSR alone: a watch window that refreshes must not move the program's pointers.

std::uint32_t TPic18Simulator::Fsr(int n) const {
  const std::uint32_t l = TCore::FsrL(n);
  return Ram[l] + 256u * Ram[l + 1];
}

std::int64_t TPic18Simulator::IndirectTarget(std::uint32_t address) const {
  unsigned kind = 0;
  const int n = TCore::Channel(address, kind);
  if (n < 0) return address;
  std::int64_t target = Fsr(n);
  if (kind == 0) target += static_cast<std::int8_t>(W());
  if (kind == 1) target += 1;
  if (target < 0 || target >= kDataSize || TCore::Channel(static_cast<std::uint32_t>(target), kind) >= 0) return -1;
  return target;
}

int TPic18Simulator::GetRam(std::uint32_t address) {
  if (address >= kRamCells - 1) return 0;
  if (Bus_) Bus_->Sync(Cycles);
  const std::int64_t target = IndirectTarget(address);
  if (target < 0) return 0;
  if (target == PclAddress) return static_cast<int>(PC & 0xFF);
  return Ram[static_cast<std::size_t>(target)];
}

void TPic18Simulator::SetRam(std::uint32_t address, std::uint32_t value) {
  if (address >= kRamCells - 1) return;
  const std::int64_t target = IndirectTarget(address);
  if (target < 0) return;
  const auto a = static_cast<std::uint32_t>(target);
  value &= 0xFF;
  switch (a) {
    case PclAddress:
      StoreCell(a, static_cast<std::uint16_t>(value));
      PcWritable = true;
      SetPC(((value & 0xFE) + 256u * Ram[PclatHAddress] + 65536u * Ram[PclatUAddress]) & 0x1FFFFF);
      PcWritable = false;
      break;
    case StatusAddress:
      StoreCell(a, static_cast<std::uint16_t>(value & 0x1F));
      TakeFlagsFromStatus();
      break;
    case BsrAddress: StoreCell(a, static_cast<std::uint16_t>(value & 0x0F)); break;
    default:
      StoreCell(a, static_cast<std::uint16_t>(value));
      if (Bus_ && Bus_->Owns(a)) Bus_->Written(a, Cycles);
      break;
  }
}

// --- execution -------------------------------------------------------------------------------

void TPic18Simulator::UpdatePosition(std::uint32_t pc) {
  const std::uint32_t index = pc / 2;
  CurrentRecord = Records.data() + index;
  if (index + 1 < Records.size()) NextRecord = CurrentRecord + 1;
  const TPic18Word& word = Image_.Words[index];
  CurrentLine = word.Line;
  if (word.FileIndex != ShownFileIndex_) {
    ShownFileIndex_ = word.FileIndex;
    CurrentFile = word.FileIndex >= 0 && static_cast<std::size_t>(word.FileIndex) < FileNames.size()
                      ? FileNames[static_cast<std::size_t>(word.FileIndex)]
                      : std::string();
  }
}

int TPic18Simulator::ExecuteInstruction() {
  const std::uint32_t pc = PC;
  const std::size_t size = Image_.Words.size();
  if ((pc & 1) || pc / 2 >= size) {
    LastFault = TDebugFault::OutsideProgram;
    return 1;
  }
  const TPic18Word& word = Image_.Words[pc / 2];
  // Due before the instruction: a read in it may already have taken it.
  const std::uint64_t event = Bus_ ? Bus_->NextEvent() : 0;
  TCore::TSide side(*this);
  TCore core(*this, side);
  const bool done = core.Execute(word, word.Action) || core.Fault() == TDebugFault::None;
  core.SaveTo(*this);
  if (!done) {
    LastFault = core.Fault();
    UpdatePosition(pc);
    return 1;
  }
  if (OnTrace) OnTrace(TraceText(Records[pc / 2]));
  if (Bus_) ServicePeripherals(event);
  if ((PC & 1) || PC / 2 >= size) {
    LastFault = TDebugFault::OutsideProgram;
    UpdatePosition(pc);
    return 1;
  }
  UpdatePosition(PC);
  return 0;
}

// Each instruction has a handler of its own (Execute inlined with a constant opcode) that ends
// in its own jump to the next one, so that the branch predictor learns which follows which.
// Cross-jumping would merge the handlers' identical dispatch tails back into one jump.
#if defined(__GNUC__) && !defined(__clang__)
#define PIC18_KEEP_DISPATCH_TAILS [[gnu::optimize("no-crossjumping")]]
#else
#define PIC18_KEEP_DISPATCH_TAILS
#endif
template <bool kCycleTests>
PIC18_KEEP_DISPATCH_TAILS int TPic18Simulator::Run(int budget, const TPic18Word* words, std::uint64_t limit) {
  static_assert(kPic18ActionDelayLoop == 77 && kPic18ActionBadWord == 78 && kPic18ActionStop == 79 &&
                kPic18ActionCount == 80);
#define PIC18_LABELS_10(n) &&h##n##0, &&h##n##1, &&h##n##2, &&h##n##3, &&h##n##4, &&h##n##5, &&h##n##6, &&h##n##7, &&h##n##8, &&h##n##9
  static void* const kHandlers[kPic18ActionCount] = {
      &&h0,  &&h1,  &&h2,  &&h3,  &&h4,  &&h5,  &&h6,  &&h7,  &&h8,  &&h9,  PIC18_LABELS_10(1), PIC18_LABELS_10(2),
      PIC18_LABELS_10(3), PIC18_LABELS_10(4), PIC18_LABELS_10(5), PIC18_LABELS_10(6), &&h70, &&h71, &&h72, &&h73,
      &&h74, &&h75, &&h76, &&h77, &&h78, &&stop};
#undef PIC18_LABELS_10
  const std::size_t size = Image_.Words.size();
  const std::uint32_t end = static_cast<std::uint32_t>(2 * size);
  TCore::TSide side(*this);
  TCore core(*this, side);
  // Counts down; the run has taken budget - left instructions. The fewer values the loop keeps
  // live the more of the core stays in registers.
  int left = budget;
  const TPic18Word* word = nullptr;
  // Inside a run PC stays even (jumps, returns and PCL writes keep bit 0 clear); only a PC set
  // from outside can be odd.

// Fetch the instruction at PC and jump to its handler. After the first instruction the handler
// comes from `words`, where a stop mark leads to `stop`; the first runs whatever its mark.
#define PIC18_DISPATCH(action)                                     \
  do {                                                             \
    const std::uint32_t pc = core.PC;                              \
    if (pc >= end) [[unlikely]]                                    \
      goto outside;                                                \
    --left;                                                        \
    word = words + pc / 2;                                         \
    goto* kHandlers[action];                                       \
  } while (false)
// Without cycle tests the run starts far enough below the limit that no instruction of the
// budget can reach it, except a delay loop: after one the run ends once that margin is gone.
#define PIC18_HANDLER(k)                                                                                    \
  h##k : if (!core.Execute(*word, k)) [[unlikely]] goto fault;                                             \
  if (kCycleTests || k == kPic18ActionDelayLoop                                                             \
          ? core.Cycles >= limit || left <= 0 || (!kCycleTests && limit - core.Cycles <= kMaxInstructionCycles * static_cast<std::uint64_t>(left)) \
          : left <= 0) [[unlikely]]                                                                         \
    goto finish;                                                                                            \
  PIC18_DISPATCH(words[pc / 2].Action);
#define PIC18_HANDLERS_10(t)                                                                        \
  PIC18_HANDLER(t##0) PIC18_HANDLER(t##1) PIC18_HANDLER(t##2) PIC18_HANDLER(t##3) PIC18_HANDLER(t##4) \
  PIC18_HANDLER(t##5) PIC18_HANDLER(t##6) PIC18_HANDLER(t##7) PIC18_HANDLER(t##8) PIC18_HANDLER(t##9)

  if (budget <= 0) goto finish;
  if (PC & 1) goto outside;
  PIC18_DISPATCH(Image_.Words[pc / 2].Action);
  PIC18_HANDLER(0) PIC18_HANDLER(1) PIC18_HANDLER(2) PIC18_HANDLER(3) PIC18_HANDLER(4)
  PIC18_HANDLER(5) PIC18_HANDLER(6) PIC18_HANDLER(7) PIC18_HANDLER(8) PIC18_HANDLER(9)
  PIC18_HANDLERS_10(1) PIC18_HANDLERS_10(2) PIC18_HANDLERS_10(3) PIC18_HANDLERS_10(4)
  PIC18_HANDLERS_10(5) PIC18_HANDLERS_10(6) PIC18_HANDLER(70) PIC18_HANDLER(71) PIC18_HANDLER(72)
  PIC18_HANDLER(73) PIC18_HANDLER(74) PIC18_HANDLER(75) PIC18_HANDLER(76) PIC18_HANDLER(77) PIC18_HANDLER(78)
#undef PIC18_HANDLERS_10
#undef PIC18_HANDLER
#undef PIC18_DISPATCH

stop:  // only in StopWords_: the marked instruction has not run
  ++left;
  goto finish;
outside:
  LastFault = TDebugFault::OutsideProgram;
  if (left == budget) --left;  // the instruction that could not be fetched counts as run
  goto finish;
fault:
  LastFault = core.Fault();
finish:
  core.SaveTo(*this);
  if ((PC & 1) || PC / 2 >= size) {
    LastFault = TDebugFault::OutsideProgram;
    // The instruction last fetched, or where the run began.
    const std::uint32_t last = word ? static_cast<std::uint32_t>(2 * (word - words)) : PC;
    if (last / 2 < size) UpdatePosition(last);
  } else {
    UpdatePosition(PC);
  }
  return budget - left;
}

int TPic18Simulator::RunChunk(int budget, const TPic18Word* words) {
  // Nothing inside can change Running; with peripherals the run also ends at their next event.
  const std::uint64_t limit = std::min(Running ? CycleLimit : 0, EventLimit_);
  if (limit > Cycles && (limit - Cycles) / kMaxInstructionCycles > static_cast<std::uint64_t>(std::max(budget, 0)))
    return Run<false>(budget, words, limit);
  return Run<true>(budget, words, limit);
}

int TPic18Simulator::RunInstructions(int budget) {
  if (Bus_) return RunWithPeripherals(budget, Image_.Words.data());
  return RunChunk(budget, Image_.Words.data());
}

int TPic18Simulator::RunToBreakpoint(int budget) {
  // Called for every chunk of a run: the rows' data is gathered into a buffer kept between calls.
  std::vector<int>& data = StopDataScratch_;
  data.clear();
  for (const TBreakpointRow& row : BreakpointRows()) data.push_back(row.Data);
  std::sort(data.begin(), data.end());
  data.erase(std::unique(data.begin(), data.end()), data.end());
  if (!StopWordsBuilt_ || data != StopData_) {
    // A row stops at the address it names, or on its line number in whichever file: a stop the
    // row's file does not match costs only a return to the step operation's own tests.
    StopWords_ = Image_.Words;
    for (std::size_t i = 0; i < Image_.Words.size(); ++i)
      if (std::binary_search(data.begin(), data.end(), -static_cast<std::int64_t>(2 * i)) ||
          std::binary_search(data.begin(), data.end(), Image_.Words[i].Line))
        StopWords_[i].Action = kPic18ActionStop;
    StopData_ = data;
    StopWordsBuilt_ = true;
  }
  if (Bus_) return RunWithPeripherals(budget, StopWords_.data());
  return RunChunk(budget, StopWords_.data());
}

int TPic18Simulator::RunWithPeripherals(int budget, const TPic18Word* words) {
  // Faults count only when they happen here; one left from before stays reported.
  const TDebugFault before = LastFault;
  LastFault = TDebugFault::None;
  int n = 0;
  while (n < budget) {
    EventLimit_ = Bus_->NextEvent();
    n += RunChunk(budget - n, words);
    ServicePeripherals(EventLimit_);
    if (LastFault != TDebugFault::None || !KeepRunning() || (PC & 1) || PC / 2 >= Image_.Words.size() ||
        words[PC / 2].Action == kPic18ActionStop)
      break;
  }
  EventLimit_ = UINT64_MAX;
  if (LastFault == TDebugFault::None) LastFault = before;
  return n;
}

void TPic18Simulator::ServicePeripherals(std::uint64_t event) {
  // The second cycle of a two-cycle instruction is a forced NOP: an event in it interrupts
  // before it, and the NOP never runs. This is where the reference simulator takes such an
  // interrupt.
  const bool returned = Bus_->TakeReturned();
  const bool inForcedNop = LastCycles == 2 && (event + 1 == Cycles || returned);
  Bus_->Sync(inForcedNop ? Cycles - 1 : Cycles);
  const int vector = Bus_->PendingInterrupt();
  if (vector < 0) return;
  Bus_->EnterInterrupt(vector);
  if (inForcedNop) Cycles -= 1;
  // The chip saves W, STATUS and BSR in the fast-return shadows on every interrupt.
  TCore::TSide side(*this);
  TCore core(*this, side);
  core.SaveShadows();
  core.Push(PC);
  core.AddCycles(kInterruptCycles);
  core.PC = static_cast<std::uint32_t>(vector);
  core.SaveTo(*this);
  if (PC / 2 < Image_.Words.size()) UpdatePosition(PC);
}

// --- debugger operations ----------------------------------------------------------------------

void TPic18Simulator::JumpToInterrupt(int vector) {
  // The return address is the instruction that has not run yet, as when the chip takes an
  // interrupt; the fast-return shadows are loaded as the chip loads them.
  PcWritable = true;
  TCore::TSide side(*this);
  TCore core(*this, side);
  core.SaveShadows();
  core.Push(PC);
  core.AddCycles(2);
  core.PC = static_cast<std::uint32_t>(vector);
  core.SaveTo(*this);
  if (PC / 2 < Image_.Words.size()) UpdatePosition(PC);
}

void TPic18Simulator::ProgramLoaded() {
  Image_ = BuildPic18Image(Records);
  StopWordsBuilt_ = false;
  ShownFileIndex_ = -2;
}

int TPic18Simulator::Start() {
  StepFresh = true;
  CallStack.clear();
  CallDepth = 0;
  ShadowW_ = ShadowStatus_ = ShadowBsr_ = 0;
  LastFault = TDebugFault::None;
  std::fill(Ram.begin(), Ram.begin() + 0x4000, 0);
  PC = 0;
  PcWritable = true;
  ExecuteInstruction();
  if (PC / 2 < Image_.Words.size() && !(PC & 1)) UpdatePosition(PC);
  // What the reset instruction did to data memory is discarded; only its jump stays.
  std::fill(Ram.begin(), Ram.begin() + 0x4000, 0);
  if (RamFill && GetMcuInfo()) {
    // Special-function registers keep their reset values; only general-purpose RAM is filled.
    const std::int32_t sfr = static_cast<std::int32_t>(0xF00 + AccessSplit_);
    auto fill = [&](const TRange& range) {
      for (std::int32_t a = std::max(range.First, 0); a <= range.Last && a < sfr; ++a) Ram[static_cast<std::size_t>(a)] = *RamFill;
    };
    for (const TRamRange& range : GetMcuInfo()->RamRanges) fill(range);
    const TRange& stack = GetMcuInfo()->StackRange;
    if (stack.Last > stack.First) fill(stack);
  }
  TCore::TSide(*this).ShowTop();
  ClearChanged();
  TakeFlagsFromStatus();
  Cycles = 0;
  if (Bus_) Bus_->Reset();
  return 0;
}

std::string TPic18Simulator::TraceText(const TCodeRecord& record) {
  const TPic18Instruction* insn = Pic18Instruction(record.Opcode);
  return TraceLine(insn ? std::string_view(insn->Mnemonic) : std::string_view(), record);
}

}  // namespace dedavi
