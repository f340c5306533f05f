/*
 * Turns a build's debug record file into the lists the statistics window shows. Load resets every
 * list, then fills them in three passes: procedure spans from function begin, code and end
 * records, disassembly lines from code records, and register rows from debug-variable records.
 * Field 6 of Ints serves as the address throughout. LoadCallTree reads a separate tab-indented
 * file and does not use the records.
 */
#include "ide/StatisticsData.h"

#include <algorithm>
#include <cstdio>

#include "compiler/MIRTargetOpcodes.h"
#include "compiler/TVLRecordKinds.h"
#include "link/MemoryStatistics.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi::ide {
namespace {

std::string Hex4(int32_t value) {
  char buffer[16];
  // Masks to 16 bits so every value gives four digits, e.g. -1 becomes "FFFF" and 0x12345 becomes
  // "2345".
  std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(value) & 0xFFFFu);
  return buffer;
}

bool IsCode(const TTVLStructure& r) { return r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction; }

}  // namespace

// Device names that start with "P18" select the PIC18 size rules used below.
bool StatisticsData::IsPic18() const { return StartsWithText(DeviceName, "P18"); }

bool StatisticsData::Load(const std::string& dbgPath, const std::string& deviceName, std::string& error) {
  DeviceName = deviceName;
  Procedures.clear();
  RomText.clear();
  Sfr.clear();
  Gpr.clear();
  // Cleared before any check, so a failed load leaves no figures from an earlier build.
  UsedRom = UsedRam = 0;
  if (!FileExists(dbgPath)) {
    error = "Could not load statistics ('" + dbgPath + "' is missing).";
    return false;
  }
  if (Records.LoadFromFile(dbgPath) != 0) {
    error = "Could not load statistics ('" + dbgPath + "' is corrupted).";
    return false;
  }
  UsedRom = dedavi::UsedRom(Records, deviceName);
  UsedRam = dedavi::UsedRam(Records, deviceName);
  CollectProcedures();
  CollectRomText();
  CollectRegisters();
  return true;
}

void StatisticsData::CollectProcedures() {
  std::string name;
  int32_t first = 0;
  int32_t last = 0;
  int ordinal = 0;
  for (size_t i = 0; i + 1 < Records.Count(); ++i) {
    const TTVLStructure& r = Records[i];
    if (r.Kind() == rkFunctionBegin) {
      name = r.Strs[0];
      // A function begin sets both ends to its address, and each later code record moves Last.
      // Last is therefore the address of the function's final instruction, and Ordinal numbers
      // functions from 1.
      first = last = r.Ints[6];
      ++ordinal;
    } else if (IsCode(r)) {
      last = r.Ints[6];
    } else if (r.Kind() == rkFunctionEnd) {
      // PIC18 addresses count bytes of two-byte instructions: first 0x100 and last 0x10A give (10
      // + 2) / 2 = 6 words. PIC16 addresses count words, so first 5 and last 9 give 5.
      int64_t size = IsPic18() ? (last - first + 2) / 2 : last - first + 1;
      Procedures.push_back({name, first, last, size, ordinal});
    }
  }
}

void StatisticsData::CollectRomText() {
  bool pic16 = !IsPic18();
  for (const TTVLStructure& r : Records) {
    if (!IsCode(r)) continue;
    std::string word = r.Strs[5];
    // A PIC18 opcode shorter than six characters is padded so the mnemonic column lines up with
    // longer ones.
    if (!pic16 && word.size() < 6) word += "\t    ";
    // Each line reads "$" plus the four-digit address, two tabs, "$" plus the opcode, the
    // mnemonic, then up to three operands joined by ", ".
    std::string line = "$" + Hex4(r.Ints[6]) + "\t\t$" + word + "\t" + std::string(TargetMnemonic(pic16, r.Ints[1])) + "\t";
    if (!r.Strs[0].empty()) line += r.Strs[0];
    if (!r.Strs[1].empty()) line += ", " + r.Strs[1];
    if (!r.Strs[2].empty()) line += ", " + r.Strs[2];
    RomText.push_back(line);
  }
  // The two header lines go in front only after every code line is collected.
  RomText.insert(RomText.begin(), {"; ADDRESS\tOPCODE\tASM", "; ----------------------------------------------"});
}

void StatisticsData::CollectRegisters() {
  for (const TTVLStructure& r : Records) {
    if (r.Kind() != rkDebugVariable) continue;
    std::string key = "0x" + Hex4(r.Ints[6]);
    // A variable is a special function register when the file name in its second string, without
    // extension, equals the device name, ignoring case. Otherwise it is general purpose and is
    // named by its first string, or by its third when the first is empty.
    if (SameText(FileNameWithoutExt(r.Strs[1]), DeviceName)) {
      Sfr.push_back({key, r.Strs[0]});
    } else {
      Gpr.push_back({key, r.Strs[0].empty() ? r.Strs[2] : r.Strs[0]});
    }
  }
  // Only the GPR list is sorted. Fixed "0x" plus four uppercase digits make text order match
  // numeric order, and the stable sort keeps equal addresses in record order.
  std::stable_sort(Gpr.begin(), Gpr.end(), [](const TRegisterRow& a, const TRegisterRow& b) { return a.Address < b.Address; });
}

void StatisticsData::LoadCallTree(const std::string& path) {
  CallTree.clear();
  MaxDepth = 0;
  std::string text;
  if (!ReadFileText(path, text)) return;
  for (const std::string& line : SplitLines(text)) {
    if (Trim(line).empty()) continue;
    // The count of leading tabs is the level, e.g. "\t\tfoo" is level 2 with text "foo".
    size_t level = line.find_first_not_of('\t');
    if (level == std::string::npos) continue;
    CallTree.push_back({static_cast<int>(level), line.substr(level)});
    MaxDepth = std::max(MaxDepth, static_cast<int>(level));
  }
}

TFunctionDetails StatisticsData::Details(const std::string& nodeText) const {
  TFunctionDetails d;
  for (size_t i = 0; i < Records.Count(); ++i) {
    const TTVLStructure& r = Records[i];
    // The first function begin whose name matches exactly is used; later ones with the same name
    // are never reached.
    if (r.Kind() != rkFunctionBegin || r.Strs[0] != nodeText) continue;
    d.Found = true;
    d.Unit = r.Strs[1];
    d.RealName = r.Strs[0];
    // The record right after the begin supplies the procedure name.
    if (i + 1 < Records.Count()) d.ProcedureName = Records[i + 1].Strs[0];
    d.Start = r.Ints[6];
    d.End = d.Start;
    for (size_t j = i + 1; j < Records.Count(); ++j) {
      if (Records[j].Kind() == rkFunctionEnd) {
        // End is the address of the record just before the first function end; with no end record,
        // End stays at Start.
        d.End = Records[j - 1].Ints[6];
        break;
      }
    }
    // Here the PIC18 size is not halved, so 0x100 to 0x10A gives 12, not the 6 that
    // CollectProcedures computes.
    d.Size = IsPic18() ? d.End - d.Start + 2 : d.End - d.Start + 1;
    break;
  }
  return d;
}

}  // namespace dedavi::ide
