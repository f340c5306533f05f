#pragma once
// Software simulator of the 14-bit PIC16 core: banked data memory with the mirrored registers,
// INDF/FSR, PCL/PCLATH, W, the C, DC and Z flags, an unbounded call stack and the instruction
// cycle counter. Without peripherals the only interrupt is the user's "Jump To Interrupt"; with
// a peripheral bus attached the timers run in simulated time and raise real interrupts.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debug/Pic16MemoryLayout.h"
#include "debug/Pic16ProgramImage.h"
#include "debug/SimulatorStepping.h"

namespace dedavi {

class TPeripheralBus;

class TPic16Simulator final : public TSimulatorStepping {
 public:
  static constexpr std::uint32_t WAddress = 0x7FFF;
  static constexpr std::uint32_t kInterruptVector = 4;
  // Taking an interrupt: the call to the vector.
  static constexpr std::uint32_t kInterruptCycles = 1;

  explicit TPic16Simulator(const TPic16MemoryLayout& layout, const TMcuInfo* mcuInfo = nullptr);
  ~TPic16Simulator() override;

  // Simulates the chip's peripherals from now on; null goes back to the core alone.
  void AttachPeripherals(std::unique_ptr<TPeripheralBus> bus);
  TPeripheralBus* Peripherals() const { return Bus_.get(); }

  // Where the bank bits are read from: 3, or the address of the program's "STATUS" variable.
  std::uint32_t StatusAddress() const { return StatusAddress_; }
  void SetStatusAddress(std::uint32_t address);
  std::vector<std::uint32_t> CallStack;  // return addresses, last in first out
  int CallDepth = 0;

  void UpdateFlags(std::uint32_t a, std::uint32_t b, int kind) override;
  void SetPC(std::uint32_t value) override {
    if (PcWritable) PC = value;
  }
  void SetRam(std::uint32_t address, std::uint32_t value) override;
  int GetRam(std::uint32_t address) override;
  int ExecuteInstruction() override;
  void JumpToInterrupt(int vector) override;
  bool LoadDebugInfo(const std::string& fileName) override;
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
  // The state an instruction touches, copied into locals for a run (Pic16SimulatorCore.h).
  // kFast: the flags live in STATUS alone and the bank bits are cached; needs FlagsInStep().
  template <bool kFast>
  struct TCore;
  // Runs up to `budget` instructions; after the first, `dispatch` (one action per address)
  // chooses each handler, so that an address marked kPic16ActionStop ends the run.
  template <bool kFast>
  int Run(int budget, const std::uint8_t* dispatch);
  // C, DC and Z are bits 0..2 of STATUS, address 3 is STATUS itself, and the bank bits are not
  // read from W.
  bool FlagsInStep() const;
  // Access_ entries: the register an address reaches, with this bit when an access to it has
  // effects beyond the register (INDF, PCL, STATUS, the bank register, W).
  static constexpr std::uint16_t kSpecialAccess = 0x8000;
  void BuildAccessTable();
  // Runs in segments that end at each peripheral event, servicing the peripherals between them.
  int RunWithPeripherals(int budget, const std::uint8_t* dispatch);
  // After an instruction or a segment: registers up to date, SLEEP, and the interrupt due.
  // `event` was the peripherals' next event before it; a read in it may have taken that one since.
  void ServicePeripherals(std::uint64_t event);
  void WatchdogReset();

  // Data memory as the debugger reads and writes it from outside a step.
  std::uint32_t IndirectAddress() const { return ((Ram[3] >> 7) & 1) * 256u + Ram[4]; }
  // pclAhead 1 while an instruction runs: the chip has already counted past it, so PCL reads as
  // the address of the next instruction (what computed jumps into RETLW tables rely on).
  int ReadDataAt(std::uint32_t address, std::uint32_t pclAhead) const;
  void WriteData(std::uint32_t address, std::uint32_t value);
  void TakeFlagsFrom(std::uint32_t status) {
    Status.C = status & 1;
    Status.DC = (status >> 1) & 1;
    Status.Z = (status >> 2) & 1;
  }
  // Rebuilds STATUS from the flags after an instruction that affects them.
  void StoreStatus() {
    StoreCell(3, static_cast<std::uint16_t>(Status.C | (Status.DC << 1) | (Status.Z << 2) | (Ram[3] & 0xF8)));
  }
  void UpdatePosition(std::uint32_t pc);
  void NoteFault(const TPic16Word& word);
  void SettlePosition(std::uint32_t pc, std::uint32_t lastWithNext);
  // Records and the image have the same length.
  void SetRecordsAt(std::uint32_t pc) {
    CurrentRecord = Records.data() + pc;
    if (pc + 1 < ImageSize_) NextRecord = CurrentRecord + 1;
  }

  TPic16AddressMap Map_;
  std::vector<std::uint16_t> Access_;
  std::vector<TPic16Word> Image_;
  std::vector<std::uint8_t> Actions_;       // the image's actions
  std::vector<std::uint8_t> StopActions_;   // the same with the breakpoints' addresses marked
  std::vector<int> StopData_;               // the breakpoint rows' data StopActions_ marks
  bool StopActionsBuilt_ = false;
  std::uint32_t ImageSize_ = 0;
  std::uint32_t StatusAddress_ = 3;
  std::uint32_t StatusCell_ = 3;  // the cell StatusAddress_ leads to
  int ShownFileIndex_ = -2;
  std::unique_ptr<TPeripheralBus> Bus_;
  std::uint64_t EventLimit_ = UINT64_MAX;  // a run ends once Cycles reaches it
  bool Sleeping_ = false;                  // SLEEP ran with peripherals; service decides
};

}  // namespace dedavi
