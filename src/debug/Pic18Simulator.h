#pragma once
// Software simulator of the PIC18 (16-bit core): byte-addressed program memory, the access bank
// and BSR banking, W and the other core registers as special-function registers, the three
// indirect channels with their increment and decrement aliases, STATUS with C, DC, Z, OV and N,
// a return stack mirrored into TOSU/TOSH/TOSL and STKPTR, the fast-return shadow registers, the
// 8x8 multiplier and table reads. Without peripherals the only interrupts are the user's
// "Jump To Interrupt" commands; with a peripheral bus attached the timers run in simulated time
// and raise real interrupts at both priorities.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debug/Pic18MemoryLayout.h"
#include "debug/Pic18ProgramImage.h"
#include "debug/SimulatorStepping.h"

namespace dedavi {

class TPeripheralBus;

class TPic18Simulator final : public TSimulatorStepping {
 public:
  static constexpr std::uint32_t WAddress = 0xFE8;
  static constexpr std::uint32_t BsrAddress = 0xFE0;
  static constexpr std::uint32_t StatusAddress = 0xFD8;
  static constexpr std::uint32_t ProdLAddress = 0xFF3, ProdHAddress = 0xFF4;
  static constexpr std::uint32_t TabLatAddress = 0xFF5;
  static constexpr std::uint32_t TblPtrLAddress = 0xFF6, TblPtrHAddress = 0xFF7, TblPtrUAddress = 0xFF8;
  static constexpr std::uint32_t PclAddress = 0xFF9, PclatHAddress = 0xFFA, PclatUAddress = 0xFFB;
  static constexpr std::uint32_t StkPtrAddress = 0xFFC;
  static constexpr std::uint32_t TosLAddress = 0xFFD, TosHAddress = 0xFFE, TosUAddress = 0xFFF;
  static constexpr std::uint32_t kDataSize = 0x1000;  // 16 banks of 256
  static constexpr std::uint32_t kHighVector = 8, kLowVector = 0x18;
  // Taking an interrupt, in cycles counted.
  static constexpr std::uint32_t kInterruptCycles = 1;
  // STKPTR holds 31 levels; a deeper stack sets its STKFUL bit (the simulator keeps them all).
  static constexpr std::size_t kHardwareStackLevels = 31;

  explicit TPic18Simulator(const TPic18MemoryLayout& layout, const TMcuInfo* mcuInfo = nullptr);
  ~TPic18Simulator() override;

  // Simulates the chip's peripherals from now on; null goes back to the core alone.
  void AttachPeripherals(std::unique_ptr<TPeripheralBus> bus);
  TPeripheralBus* Peripherals() const { return Bus_.get(); }

  std::uint32_t AccessSplit() const { return AccessSplit_; }
  // Return addresses (program byte addresses), the newest last; the newest is also in TOSU/H/L,
  // which are what a return reads.
  std::vector<std::uint32_t> CallStack;
  int CallDepth = 0;

  void UpdateFlags(std::uint32_t a, std::uint32_t b, int kind) override;
  void SetPC(std::uint32_t value) override {
    if (PcWritable) PC = value;
  }
  void SetRam(std::uint32_t address, std::uint32_t value) override;
  int GetRam(std::uint32_t address) override;
  int ExecuteInstruction() override;
  // vector: kHighVector ("Jump To Interrupt") or kLowVector.
  void JumpToInterrupt(int vector) override;
  void ProgramLoaded() override;
  int Start() override;

  std::uint8_t W() const { return static_cast<std::uint8_t>(Ram[WAddress]); }
  // "\t\t" + mnemonic + "\t" + operands, as the trace shows an executed record.
  static std::string TraceText(const TCodeRecord& record);

 protected:
  std::size_t CallStackDepth() const override { return CallStack.size(); }
  int RunInstructions(int budget) override;
  int RunToBreakpoint(int budget) override;

 private:
  // The state an instruction touches, copied into locals for a run (Pic18SimulatorCore.h).
  struct TCore;
  // No instruction but a delay loop takes more cycles (a skip over two words that writes PCL).
  static constexpr std::uint64_t kMaxInstructionCycles = 4;
  // Runs up to `budget` instructions, or to the cycle `limit`, on `words` (the image, or the
  // image with stop marks, which end the run before their instruction, never the first). Without
  // kCycleTests the run must start more than kMaxInstructionCycles * budget below the limit.
  template <bool kCycleTests>
  int Run(int budget, const TPic18Word* words, std::uint64_t limit);
  // Run, without the cycle tests where the limit is far enough away.
  int RunChunk(int budget, const TPic18Word* words);
  void UpdatePosition(std::uint32_t pc);
  // FSRn of channel n (0..2) as stored.
  std::uint32_t Fsr(int n) const;
  // The register an indirect alias leads to from outside a step; -1 when none.
  std::int64_t IndirectTarget(std::uint32_t address) const;
  void TakeFlagsFromStatus();
  // Runs in segments that end at each peripheral event, servicing the peripherals between them.
  // `words`: the image, or its copy with stop marks.
  int RunWithPeripherals(int budget, const TPic18Word* words);
  // After an instruction or a segment: registers up to date and the interrupt due. `event` was
  // the peripherals' next event before it; a read in it may have taken that one since.
  void ServicePeripherals(std::uint64_t event);
  void StoreStatusFromFlags();

  std::uint32_t AccessSplit_;
  TPic18ProgramImage Image_;
  // The image's words with the breakpoints' words marked: one pointer serves a run for both
  // the instruction and its handler.
  std::vector<TPic18Word> StopWords_;
  std::vector<int> StopData_;  // the breakpoint rows' data StopWords_ marks
  std::vector<int> StopDataScratch_;
  bool StopWordsBuilt_ = false;
  // Fast-return shadows of W, STATUS and BSR (CALL ,1, RETURN 1, RETFIE 1, interrupts).
  std::uint8_t ShadowW_ = 0, ShadowStatus_ = 0, ShadowBsr_ = 0;
  int ShownFileIndex_ = -2;
  std::unique_ptr<TPeripheralBus> Bus_;
  std::uint32_t FirstSpecial_ = 0xFD8;      // below it every cell is plain
  std::uint64_t EventLimit_ = UINT64_MAX;  // a run ends once Cycles reaches it
};

}  // namespace dedavi
