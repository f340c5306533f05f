#pragma once
// Readers for the device facts that Debian's gputils package installs: the processor properties
// printed by "gpasm -s", the register headers (header/p<device>.inc) and the generic linker
// scripts (lkr/<device>_g.lkr). The device importer turns these facts into our own device
// definitions and memory maps; nothing else reads gputils files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dedavi {

struct TGpasmOption {
  std::string Name;  // "HS"
  uint32_t Value = 0;
};

struct TGpasmDirective {
  std::string Name;  // "FOSC"
  std::vector<TGpasmOption> Options;
};

struct TGpasmConfigWord {
  int32_t Address = 0;
  uint32_t Mask = 0;
  std::vector<TGpasmDirective> Directives;
};

// One processor block of "gpasm -s" output.
struct TGpasmProcessor {
  std::vector<std::string> Names;  // "pic16f877a", "p16f877a", "16f877a"
  std::string Class;               // "PIC14", "PIC16E" (PIC18)
  int32_t BankSize = 0;
  int32_t BankCount = 0;
  int32_t CommonFirst = -1, CommonLast = -1;
  int32_t MaxRam = -1;
  int32_t AccessSplit = -1;  // PIC18: first address of the access bank's upper bank
  int32_t PageSize = 0;
  int32_t PageCount = 0;
  int32_t ProgramSize = 0;  // words (PIC18: bytes)
  int32_t ConfigFirst = -1, ConfigLast = -1;  // PIC18: the configuration bytes' range
  std::vector<TGpasmConfigWord> ConfigWords;
  int32_t EepromFirst = -1, EepromLast = -1;
  std::string HeaderFile;    // "p16f877a.inc"
  std::string LinkerScript;  // "16f877a_g.lkr"

  // "16F877A": the shortest name, upper case.
  std::string ShortName() const;
};

std::vector<TGpasmProcessor> ParseGpasmProperties(std::string_view text);

// One EQU of a register header.
struct THeaderSymbol {
  std::string Name;
  int64_t Value = 0;
  int32_t Group = 0;  // configuration options: blank-line separated group within the section
};

struct TDeviceHeader {
  std::vector<THeaderSymbol> Preamble;   // EQUs before the register list ("W", "F")
  std::vector<THeaderSymbol> Registers;  // "Register Files", in file order
  std::vector<THeaderSymbol> Bits;       // every "<register> Bits" section, in file order
  int32_t MaxRam = -1;
  std::vector<std::pair<int32_t, int32_t>> BadRam;
  std::vector<THeaderSymbol> ConfigWords;  // "_CONFIG", "_CONFIG1" ... with their addresses
  // Options by section: the section's name ("CONFIG1") and its options in file order.
  std::vector<std::pair<std::string, std::vector<THeaderSymbol>>> ConfigOptions;
};

TDeviceHeader ParseDeviceHeader(std::string_view text);

struct TLinkerBlock {
  std::string Kind;  // "CODEPAGE", "DATABANK", "SHAREBANK" or "ACCESSBANK"
  std::string Name;
  int32_t Start = 0;
  int32_t End = 0;
  bool Protected = false;
};

// The blocks of a script as it reads without any symbol defined: of "#IFDEF _EXTENDEDMODE ...
// #ELSE ... #FI" only the second branch counts.
std::vector<TLinkerBlock> ParseLinkerScript(std::string_view text);

// Runs gpasm with the arguments (no shell) and returns its standard output; false with a message
// when it cannot be started or fails.
bool RunGpasm(const std::string& gpasm, const std::vector<std::string>& args, std::string& out,
              std::string& error);

}  // namespace dedavi
