#include "icd/EmulatedIcdChip.h"

#include <algorithm>
#include <cstdio>

#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"
#include "debug/Pic16Simulator.h"
#include "debug/Pic18Simulator.h"
#include "link/IcdExecutiveRam.h"
#include "project/Paths.h"
#include "project/ProgramFolder.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

constexpr uint32_t kPic16CodeBytes = 0x4000;      // 0x2000 words; configuration and EEPROM lie above
constexpr uint32_t kPic16EepromHex = 0x4200;      // one EEPROM byte per word
constexpr uint32_t kPic18CodeBytes = 0x200000;    // ID locations, configuration and EEPROM lie above
constexpr uint32_t kPic18EepromHex = 0xF00000;

std::string Hex4(uint16_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", word);
  return text;
}

// The simulators run records; the chip runs words, so each word becomes the record our decoder
// makes of it. Source positions are not needed on the chip.
std::vector<TCodeRecord> RecordsOfHex(const TIntelHexImage& hex, bool pic18) {
  const uint32_t limit = pic18 ? kPic18CodeBytes : kPic16CodeBytes;
  uint32_t end = 0;  // words
  for (const auto& [address, byte] : hex.Bytes)
    if (address < limit) end = address / 2 + 1;
  std::vector<TCodeRecord> records(end);
  for (uint32_t i = 0; i < end; ++i) {
    const uint16_t erased = pic18 ? 0xFFFF : 0x3FFF;
    uint16_t word = hex.WordAt(i).value_or(erased);
    if (!pic18) word &= 0x3FFF;
    TCodeRecord& r = records[i];
    r.Kind = 210;
    r.Address = static_cast<int>(i);
    r.FileIndex = -1;
    r.Opcode = pic18 ? Pic18Decode(word) : Pic16Decode(word);
    r.CodeWord = Hex4(word);
  }
  return records;
}

}  // namespace

TEmulatedIcdChip::~TEmulatedIcdChip() = default;

std::unique_ptr<TEmulatedIcdChip> TEmulatedIcdChip::Load(const std::string& hexPath, const std::string& deviceName,
                                                         std::string& error, const std::string& defsFolder) {
  std::unique_ptr<TEmulatedIcdChip> chip(new TEmulatedIcdChip);
  chip->device_ = deviceName;
  const std::string upper = UpperCase(deviceName);
  chip->pic18_ = upper.find("P18") != std::string::npos;
  chip->fj_ = chip->pic18_ && upper.find('J') != std::string::npos;
  std::string hexError;
  if (!LoadIntelHexFile(hexPath, chip->hex_, hexError)) {
    error = "Could not read the program " + hexPath + ": " + hexError;
    return nullptr;
  }
  std::vector<TCodeRecord> records = RecordsOfHex(chip->hex_, chip->pic18_);
  if (records.empty()) {
    error = "The program " + hexPath + " holds no code.";
    return nullptr;
  }
  const std::string defs = defsFolder.empty() ? IncludeTrailingSlash(ProgramFolder()) + "Defs/"
                                              : IncludeTrailingSlash(defsFolder);
  chip->mcu_.LoadFromFile(defs + deviceName + ".tlk");
  if (chip->pic18_)
    chip->sim_ = std::make_unique<TPic18Simulator>(Pic18MemoryLayoutOf(chip->mcu_), &chip->mcu_);
  else
    chip->sim_ = std::make_unique<TPic16Simulator>(Pic16MemoryLayoutOf(chip->mcu_), &chip->mcu_);
  chip->sim_->DeviceName = deviceName;
  chip->sim_->Records = std::move(records);
  chip->sim_->ProgramLoaded();

  // The context goes where an in-circuit build keeps RAM free: the map's reserved range, else
  // (an older map) the same place, the top of the highest general-purpose range.
  const uint32_t need = uint32_t(IcdExecutiveRamBytes(deviceName));
  bool placed = false;
  for (const TRange& r : chip->mcu_.IcdBadRam)
    if (!placed && r.First >= 0 && uint32_t(r.Last) < (chip->pic18_ ? 0xF00u : 0x200u) &&
        uint32_t(r.Last - r.First + 1) >= need) {
      chip->context_ = uint32_t(r.First);
      placed = true;
    }
  if (!placed) {
    const TRange top = IcdExecutiveRam({chip->mcu_.RamRanges.begin(), chip->mcu_.RamRanges.end()}, int32_t(need),
                                       chip->pic18_);
    chip->context_ = top.First >= 0 ? uint32_t(top.First) : (chip->pic18_ ? 0xF0 : 0x60);
  }
  chip->executiveHigh_ = chip->mcu_.IcdStart >= 0 ? uint32_t(chip->mcu_.IcdStart) : (chip->pic18_ ? 0 : 0x1F00);

  const size_t eeprom = chip->mcu_.EepromSize > 0 ? size_t(chip->mcu_.EepromSize) : 0;
  chip->eeprom_.assign(eeprom, 0xFF);
  for (size_t i = 0; i < eeprom; ++i)
    chip->eeprom_[i] = chip->hex_.ByteAt(chip->pic18_ ? kPic18EepromHex + uint32_t(i) : kPic16EepromHex + 2 * uint32_t(i));
  chip->Reset();
  return chip;
}

void TEmulatedIcdChip::Reset() {
  TSimulatorStepping& s = *sim_;
  s.Start();
  // Start runs the reset instruction; a chip entering debug mode has not run anything yet.
  std::fill(s.Ram.begin(), s.Ram.end(), 0);
  if (!pic18_) {
    static_cast<TPic16Simulator&>(s).CallStack.clear();
    s.Status = TStatusRegister();
  } else {
    static_cast<TPic18Simulator&>(s).CallStack.clear();
  }
  s.PcWritable = true;
  s.PC = 0;
  s.Cycles = 0;
  s.LastFault = TDebugFault::None;
  s.ClearChanged();
  running_ = false;
}

size_t TEmulatedIcdChip::CallDepth() const {
  return pic18_ ? static_cast<TPic18Simulator&>(*sim_).CallStack.size()
                : static_cast<TPic16Simulator&>(*sim_).CallStack.size();
}

// ---- running ----

void TEmulatedIcdChip::Run(const TIcdRunRequest& request) {
  if (running_) return;
  request_ = request;
  hardwareHits_.assign(request.Hardware.size(), 0);
  startDepth_ = CallDepth();
  inCall_ = false;
  RestoreContext();
  running_ = true;
}

void TEmulatedIcdChip::Halt() {
  if (!running_) return;
  running_ = false;
  SaveContext();
}

void TEmulatedIcdChip::Advance(int budget) {
  for (int i = 0; i < budget && running_; ++i) {
    const uint32_t pc = sim_->PC;
    const size_t depth = CallDepth();
    // A word the chip cannot run (data, an empty return, past the program) stops it where it is.
    if (sim_->ExecuteInstruction() != 0 || ShouldStop(pc, depth)) Halt();
  }
}

uint32_t TEmulatedIcdChip::ReturnAddressOnTop() const {
  const auto& stack = pic18_ ? static_cast<TPic18Simulator&>(*sim_).CallStack
                             : static_cast<TPic16Simulator&>(*sim_).CallStack;
  return stack.empty() ? 0 : stack.back();
}

// Mode 4: one line. A listed CALL is run until it returns; everything else is stepped while PC
// stays in the range. Without a range it is one instruction, as a step of the disassembly.
bool TEmulatedIcdChip::StepOverShouldStop(uint32_t pcBefore, size_t depthBefore) {
  const TIcdRunRequest& r = request_;
  const uint32_t pc = sim_->PC;
  const size_t depth = CallDepth();
  if (inCall_) {
    // A callee that unwinds past its caller's frame ends the wait as well.
    if (depth > callDepth_ || (depth == callDepth_ && pc != callReturn_)) return false;
    inCall_ = false;
  } else if (depth > depthBefore &&
             std::find(r.CallReturns.begin(), r.CallReturns.end(), pcBefore) != r.CallReturns.end()) {
    inCall_ = true;
    callReturn_ = ReturnAddressOnTop();
    callDepth_ = depthBefore;
    return false;
  }
  return !r.HasRange || pc < r.RangeFirst || pc > r.RangeLast;
}

bool TEmulatedIcdChip::ShouldStop(uint32_t pcBefore, size_t depthBefore) {
  const TIcdRunRequest& r = request_;
  if (r.OneInstruction) return true;
  const uint32_t pc = sim_->PC;
  if (!r.SingleStep) {
    // Without single steps only the hardware slots watch the program.
    for (size_t i = 0; i < r.Hardware.size(); ++i)
      if (r.Hardware[i].Address == pc && hardwareHits_[i]++ >= r.Hardware[i].Passes) return true;
  } else if (std::find(r.Breakpoints.begin(), r.Breakpoints.end(), pc) != r.Breakpoints.end()) {
    return true;
  }
  switch (r.Mode) {
    case 2: return !r.HasRange || pc < r.RangeFirst || pc > r.RangeLast;
    case 4: return StepOverShouldStop(pcBefore, depthBefore);
    case 8:
      // A return address inside the line's range carries on to the end of the line.
      if (r.HasStop && r.HasRange && r.StopAddress >= r.RangeFirst && r.StopAddress <= r.RangeLast)
        return StepOverShouldStop(pcBefore, depthBefore);
      return r.HasStop && pc == r.StopAddress && CallDepth() <= startDepth_;
    case 16: return CallDepth() < startDepth_;
    default: return false;
  }
}

// ---- the executive's context ----

namespace {
constexpr uint32_t kPic18Saved[] = {0xFE8, 0xFD8, 0xFE0, 0xFE9, 0xFEA, 0xFFA, 0xFFB};
}

void TEmulatedIcdChip::SaveContext() {
  TSimulatorStepping& s = *sim_;
  if (pic18_) {
    for (uint32_t i = 0; i < std::size(kPic18Saved); ++i) s.SetRam(context_ + i, uint32_t(s.GetRam(kPic18Saved[i])));
    return;
  }
  // W first, into RAM reachable from any bank: the executive cannot touch STATUS before it.
  s.SetRam(kPic16SavedW, static_cast<TPic16Simulator&>(s).W());
  s.SetRam(context_ + 0, uint32_t(s.GetRam(3)));
  s.SetRam(context_ + 1, uint32_t(s.GetRam(4)));
  s.SetRam(context_ + 2, uint32_t(s.GetRam(10)));
}

void TEmulatedIcdChip::RestoreContext() {
  TSimulatorStepping& s = *sim_;
  if (pic18_) {
    for (uint32_t i = 0; i < std::size(kPic18Saved); ++i) s.SetRam(kPic18Saved[i], uint32_t(s.GetRam(context_ + i)));
    return;
  }
  s.SetRam(10, uint32_t(s.GetRam(context_ + 2)));
  s.SetRam(4, uint32_t(s.GetRam(context_ + 1)));
  s.SetRam(3, uint32_t(s.GetRam(context_ + 0)));
  s.SetRam(TPic16Simulator::WAddress, uint32_t(s.GetRam(kPic16SavedW)));
}

// The registers the halted executive uses itself; their reads show its values and writes to
// them are lost (the program's values come back from the context on the next run).
bool TEmulatedIcdChip::ExecutiveRegister(uint32_t a, uint8_t* value) const {
  uint32_t v = 0;
  if (!pic18_) {
    switch (a & 0x7F) {
      case 0x00: v = 0; break;                                            // INDF
      case 0x02: v = 0; break;                                            // PCL
      case 0x03: v = 0x18 | ((context_ >> 7) & 3) << 5; break;            // STATUS on the context's bank
      case 0x04: v = context_ & 0xFF; break;                              // FSR
      case 0x0A: v = (executiveHigh_ >> 8) & 0x1F; break;                 // PCLATH
      default: return false;
    }
  } else {
    const uint32_t pc = sim_->PC;
    switch (a) {
      case 0xFE8: case 0xFD8: case 0xFF9: v = 0; break;
      case 0xFE0: case 0xFEA: v = context_ >> 8; break;
      case 0xFE9: v = context_ & 0xFF; break;
      case 0xFFA: v = executiveHigh_ >> 8; break;
      case 0xFFB: v = executiveHigh_ >> 16; break;
      case 0xFFC: v = uint32_t(std::min<size_t>(CallDepth() + 1, 31)); break;
      case 0xFFD: v = pc; break;
      case 0xFFE: v = pc >> 8; break;
      case 0xFFF: v = pc >> 16; break;
      default:
        // The indirect registers and their aliases.
        if ((a >= 0xFDB && a <= 0xFDF) || (a >= 0xFE3 && a <= 0xFE7) || (a >= 0xFEB && a <= 0xFEF)) break;
        return false;
    }
  }
  if (value) *value = static_cast<uint8_t>(v);
  return true;
}

uint8_t TEmulatedIcdChip::ReadRam(uint32_t address) const {
  if (address >= (pic18_ ? 0x1000u : 0x200u)) return 0;
  uint8_t v = 0;
  if (ExecutiveRegister(address, &v)) return v;
  return static_cast<uint8_t>(sim_->GetRam(address));
}

void TEmulatedIcdChip::WriteRam(uint32_t address, uint8_t value) {
  if (address >= (pic18_ ? 0x1000u : 0x200u) || ExecutiveRegister(address, nullptr)) return;
  sim_->SetRam(address, value);
}

// ---- program memory, EEPROM, stack ----

uint16_t TEmulatedIcdChip::CodeWord(uint32_t wordAddress) const {
  if (wordAddress >= kPic16CodeBytes / 2) return 0x3FFF;
  return hex_.WordAt(wordAddress).value_or(0x3FFF) & 0x3FFF;
}

uint8_t TEmulatedIcdChip::CodeByte(uint32_t address) const {
  return address < kPic18CodeBytes ? hex_.ByteAt(address) : 0xFF;
}

uint8_t TEmulatedIcdChip::Eeprom(uint32_t address) const {
  return address < eeprom_.size() ? eeprom_[address] : 0xFF;
}

void TEmulatedIcdChip::SetEeprom(uint32_t address, uint8_t value) {
  if (address < eeprom_.size()) eeprom_[address] = value;
}

std::vector<uint32_t> TEmulatedIcdChip::ReturnStack() const {
  std::vector<uint32_t> stack;
  if (pic18_)
    for (uint32_t a : static_cast<TPic18Simulator&>(*sim_).CallStack) stack.push_back(a / 2);
  stack.push_back(sim_->PC / 2);
  if (stack.size() > 31) stack.erase(stack.begin(), stack.end() - 31);
  return stack;
}

}  // namespace dedavi
