#pragma once
// What the statistics window shows, computed from the last build's debug information and caller
// table without any window: memory used, functions by location and size, details of a function,
// the program code and the RAM registers.

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/TVLFile.h"

namespace dedavi::ide {

struct TProcedureSpan {
  std::string Name;
  int32_t First = 0;
  int32_t Last = 0;
  int64_t Size = 0;  // words
  int Ordinal = 0;
};

struct TRegisterRow {
  std::string Address;  // "0x" + four hexadecimal digits
  std::string Name;
};

struct TFunctionDetails {
  bool Found = false;
  std::string Unit;
  std::string ProcedureName;
  std::string RealName;
  int32_t Start = 0;
  int32_t End = 0;
  int64_t Size = 0;  // words on PIC16, bytes on PIC18
};

struct TCallNode {
  int Level = 0;
  std::string Text;
};

class StatisticsData {
 public:
  // Loads the debug information; false with the window's error text when it is missing or
  // corrupted. `romSize` and `ramSize` come from the device memory map.
  bool Load(const std::string& dbgPath, const std::string& deviceName, std::string& error);
  void SetMemorySizes(int64_t romSize, int64_t ramSize) {
    RomSize = romSize;
    RamSize = ramSize;
  }
  // The caller table: one node per line, its level the count of leading tabs. Unreadable: empty.
  void LoadCallTree(const std::string& path);

  bool IsPic18() const;
  TFunctionDetails Details(const std::string& nodeText) const;

  std::string DeviceName;
  int64_t UsedRom = 0;
  int64_t UsedRam = 0;
  int64_t RomSize = 0;
  int64_t RamSize = 0;
  std::vector<TProcedureSpan> Procedures;
  std::vector<std::string> RomText;
  std::vector<TRegisterRow> Sfr;
  std::vector<TRegisterRow> Gpr;
  std::vector<TCallNode> CallTree;
  int MaxDepth = 0;

 private:
  void CollectProcedures();
  void CollectRomText();
  void CollectRegisters();

  TNewTVLFile Records;
};

}  // namespace dedavi::ide
