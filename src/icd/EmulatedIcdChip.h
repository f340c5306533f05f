#pragma once
// The chip behind the emulated in-circuit probe: the HEX file's program running in our PIC16 or
// PIC18 simulator, halted or running in bounded slices, with the debug executive's part
// modelled: on every halt it saves the registers it needs into RAM it keeps for itself, restores
// them on every run, and it stops where the host's breakpoints, step range or stop address say.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debug/SimulatorStepping.h"
#include "link/IntelHex.h"
#include "link/McuInfo.h"

namespace dedavi {

// A program-memory break of a hardware slot: it stops the run the (Passes + 1)-th time.
struct TIcdHardwareBreak {
  uint32_t Address = 0;  // as the simulator counts (PIC16 word, PIC18 byte address)
  uint32_t Passes = 0;
};

// One run or step as the host asked for it; addresses as the simulator counts.
struct TIcdRunRequest {
  // 1 run, 2 step within the range, 4 step within the range over the listed calls, 8 step over a
  // call to the stop address, 16 step out.
  int Mode = 1;
  bool SingleStep = false;  // every instruction is compared with the breakpoint block
  bool OneInstruction = false;
  std::vector<uint32_t> Breakpoints;  // the block's breakpoints
  std::vector<uint32_t> CallReturns;  // the block's CALLs that a step runs over
  std::vector<TIcdHardwareBreak> Hardware;
  bool HasRange = false;
  uint32_t RangeFirst = 0, RangeLast = 0;
  bool HasStop = false;
  uint32_t StopAddress = 0;
};

class TEmulatedIcdChip {
 public:
  // Reads the HEX file and the device's memory map (Defs/<device>.tlk of `defsFolder`, or of the
  // program folder when empty; a missing map leaves mirrors and reserved RAM out). Null with
  // `error` set when the program cannot be read.
  static std::unique_ptr<TEmulatedIcdChip> Load(const std::string& hexPath, const std::string& deviceName,
                                                std::string& error, const std::string& defsFolder = {});
  ~TEmulatedIcdChip();

  bool Pic18() const { return pic18_; }
  // A PIC18 device of the J kind, debugged with the PIC18FJ packets.
  bool Pic18FJ() const { return fj_; }
  const std::string& DeviceName() const { return device_; }

  // Power-up: RAM cleared, halted at the reset vector, nothing to restore.
  void Reset();
  bool Running() const { return running_; }
  // PIC16 word address, PIC18 byte address.
  uint32_t Pc() const { return sim_->PC; }
  uint64_t Cycles() const { return sim_->Cycles; }

  // Restores the saved registers and lets the program go.
  void Run(const TIcdRunRequest& request);
  // Stops a run and saves the registers; nothing when halted.
  void Halt();
  // Executes up to `budget` instructions of a run; halts where the request says.
  void Advance(int budget);

  // Data memory as the executive reads and writes it while halted: the registers it uses show
  // its own values, the program's are in the context area.
  uint8_t ReadRam(uint32_t address) const;
  void WriteRam(uint32_t address, uint8_t value);
  uint32_t ContextAddress() const { return context_; }
  // PIC16: where W is saved (the last byte of the shared scratch area).
  static constexpr uint32_t kPic16SavedW = 0x7F;

  // PIC16: the 14-bit word at a word address (0x3FFF where nothing is programmed).
  uint16_t CodeWord(uint32_t wordAddress) const;
  // PIC18: the byte at a byte address (0xFF where nothing is programmed).
  uint8_t CodeByte(uint32_t address) const;
  uint8_t Eeprom(uint32_t address) const;
  void SetEeprom(uint32_t address, uint8_t value);
  size_t EepromSize() const { return eeprom_.size(); }

  // PIC18 return stack while halted, word addresses, oldest first; the executive's entry, the
  // halted PC, is on top.
  std::vector<uint32_t> ReturnStack() const;

  // The simulator, for tests that compare.
  TSimulatorStepping& Simulator() { return *sim_; }

 private:
  TEmulatedIcdChip() = default;
  bool ShouldStop(uint32_t pcBefore, size_t depthBefore);
  bool StepOverShouldStop(uint32_t pcBefore, size_t depthBefore);
  uint32_t ReturnAddressOnTop() const;
  void SaveContext();
  void RestoreContext();
  bool ExecutiveRegister(uint32_t address, uint8_t* value) const;
  size_t CallDepth() const;

  bool pic18_ = false;
  bool fj_ = false;
  std::string device_;
  TMcuInfo mcu_;  // lives as long as the simulator that points to it
  std::unique_ptr<TSimulatorStepping> sim_;
  TIntelHexImage hex_;
  std::vector<uint8_t> eeprom_;
  uint32_t context_ = 0;
  uint32_t executiveHigh_ = 0;  // the executive's code address, for PCLATH/PCLATU
  bool running_ = false;
  TIcdRunRequest request_;
  std::vector<uint32_t> hardwareHits_;
  size_t startDepth_ = 0;
  // A step over a listed CALL runs until the call returns here at this depth.
  bool inCall_ = false;
  uint32_t callReturn_ = 0;
  size_t callDepth_ = 0;
};

}  // namespace dedavi
