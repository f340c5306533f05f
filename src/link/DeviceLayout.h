#pragma once
// The data and program memory of a device as our memory map describes it, worked out from
// gputils' facts: which general-purpose RAM is allocatable, which addresses mirror others into
// which bank (14-bit core) or lie in the access bank (PIC18), where the scratch registers go, the
// ROM pages and the EEPROM size.

#include <string>
#include <vector>

#include "link/GputilsFacts.h"
#include "link/McuInfo.h"

namespace dedavi {

struct TDeviceLayout {
  std::vector<TRange> Banks;
  std::vector<TRange> Ram;             // allocatable GPR, ascending, never crossing a bank
  std::vector<TRange> BadRam;          // unimplemented data addresses
  TRange Stack;                        // 16 scratch registers in bank 0
  std::vector<TMappedMemory> Mirrors;  // by bank, then address
  std::vector<TRange> Pages;           // page 0 starts at the (high-priority) interrupt vector
  int32_t InterruptVector = 4;
  int32_t LowInterruptVector = -1;     // PIC18 only
  TRange AccessLow{-1, -1};            // PIC18 only: access RAM
  TRange AccessHigh{-1, -1};           // PIC18 only: the special-function part of the access bank
  int32_t EepromSize = 0;
  int32_t IcdStart = -1;               // first ROM address the in-circuit debugger keeps
  int32_t MaxRam = 0;                  // highest data address
};

// False with a message when the facts leave no sound layout (no bank-0 RAM for the scratch
// registers, no code page); choices made on the way are added to `notes`.
bool BuildDeviceLayout(const TGpasmProcessor& device, const TDeviceHeader& header,
                       const std::vector<TLinkerBlock>& blocks, TDeviceLayout& layout,
                       std::vector<std::string>& notes, std::string& error);

// The same for a PIC18 device: banks of 256 bytes, the access bank from the linker script's
// ACCESSBANK blocks, the scratch registers at the top of access RAM, ROM in bytes. False with a
// message when the script gives no access bank or no room for the scratch registers.
bool BuildDeviceLayout18(const TGpasmProcessor& device, const TDeviceHeader& header,
                         const std::vector<TLinkerBlock>& blocks, TDeviceLayout& layout,
                         std::vector<std::string>& notes, std::string& error);

// "0x07F": upper-case hexadecimal with at least `digits` digits.
std::string Hex(int64_t value, int digits);

}  // namespace dedavi
