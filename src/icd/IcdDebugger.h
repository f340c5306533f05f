#pragma once
// What the two in-circuit debuggers share: instead of executing instructions they ask the chip,
// through the link, to run, step or halt, and after each halt they read PC and data memory back
// into the frame's image. The families differ in a few facts (the family's traits) and in Start.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "debug/AbstractDebugger.h"

namespace dedavi {

class TForm_Dbg;

struct TIcdFamilyTraits {
  uint32_t PclAddress;       // writes to PCL would move the chip's PC: ignored
  int GotoOpcode;
  int CallOpcode;
  uint32_t CallLength;       // from a CALL's address to its return address
  uint32_t LastRamAddress;   // compared and copied after a halt
  int EepromExtra;           // the EEPROM view holds at least 255 + this bytes
  int CodeExtra;             // added to the program size for the code view
};

class TIcdDebugger : public TAbstractDebuger {
 public:
  TIcdDebugger(TForm_Dbg& link, const TMcuInfo* mcuInfo, const TIcdFamilyTraits& traits, bool byteAddressed);

  TForm_Dbg& Link() { return Link_; }

  // The views the memory transfers fill; the IDE shows them.
  std::vector<uint8_t> EepromView;
  std::vector<uint8_t> EepromChanged;
  std::vector<uint16_t> CodeView;
  uint32_t CodeViewFirst = 0;
  uint32_t CodeViewLast = 0;  // 0: the device's whole program memory
  bool AdvancedBreakpoints = false;  // the watch window's "Advanced Breakpoints" box
  // Told that the image changed outside a halt (the RAM window repaints).
  std::function<void()> OnRamRead;

  void SetPC(uint32_t value) override { PC = value; }
  void SetRam(uint32_t address, uint32_t value) override;
  int GetRam(uint32_t address) override { return address < Ram.size() ? Ram[address] : 0; }
  int ExecuteInstruction() override { return 0; }
  void JumpToInterrupt(int) override {}
  void WriteRamToTarget() override {}
  void ReadRamFromTarget() override;
  void ReadEeprom() override;
  void WriteEeprom() override;
  void ReadCode() override;
  bool AdvancedBreakpointsOn() override { return AdvancedBreakpoints; }
  void SetPeripheralFreeze(bool on) override;

  int StepInto() override;
  int StepOver() override;
  int RunPause() override;
  int RunToCursor(const std::string& fileName, int line) override;
  void Halt() override;
  void Poll() override;
  bool SyncAfterHalt() override;

  // The first and last program address of the current line (the current address twice in the
  // disassembly view), in the link's addressing: PIC16 words, PIC18 bytes.
  std::pair<uint32_t, uint32_t> CurrentLineRange() const;
  // Empties the step range and call returns, then enters the current line's first and last address.
  std::pair<uint32_t, uint32_t> EnterCurrentLineRange();
  // The link's breakpoint table from the first 16 rows of the breakpoints list.
  void RefillBreakpoints();
  // Adds those rows to what the table holds.
  void AddListBreakpoints();

 protected:
  uint32_t AddressOf(size_t recordIndex) const { return ByteAddressedCode ? uint32_t(recordIndex * 2) : uint32_t(recordIndex); }
  size_t IndexOf(uint32_t pc) const { return ByteAddressedCode ? pc / 2 : pc; }
  // Points the current record, line and file at PC.
  void SetPosition();
  // The start both families share: the build check and the empty image and tables.
  int BeginStart();
  // RAM reads after a halt; each waits for its answer.
  virtual void ReadRamAfterHalt() = 0;
  // Takes every address whose mirror value differs from the image, with its mark.
  void CopyChangedRam();
  int StepRangeTo(int mode);
  // Every run and step: the advanced-breakpoint choice goes with it; the debugger is running.
  void RequestRun(int mode, uint32_t stopAddress);
  size_t EepromViewSize() const;

  TForm_Dbg& Link_;
  const TIcdFamilyTraits Traits_;
};

}  // namespace dedavi
