#pragma once
// Stand-ins for the linker in the output-writer tests: a lookup table that answers the writers'
// questions and keeps their messages, and a builder for the linked debug-information records
// (device, functions, instructions with addresses, labels, lines, variables, source files).
// End-to-end tests with the real linker replace both.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compiler/TVLFile.h"
#include "compiler/TVLRecordKinds.h"
#include "link/Tvl2HexLinker.h"
#include "project/IniFile.h"
#include "project/TextUtil.h"

namespace dedavi {

class TFixtureLinker : public TTvl2HexLinker {
 public:
  struct Message {
    bool IsError;
    int32_t Line;
    std::string File;
    std::string Text;  // part1 + " " + part2
  };

  std::map<std::string, int32_t, std::less<>> Ram;        // RAM names
  std::map<std::string, int32_t, std::less<>> Labels;     // labels and functions
  std::map<std::string, TLinkedConstant, std::less<>> Constants;  // by C name
  std::map<std::string, int32_t, std::less<>> Functions;  // ROM addresses
  std::vector<std::string> Files;
  std::vector<Message> Messages;
  int64_t CancelAt = -1;  // progress position at which the user cancels
  std::string Dbg, Hex;

  int32_t AddressOf(const std::string& operand) override {
    std::string name = operand;
    int64_t offset = 0;
    const size_t plus = name.find('+');
    if (plus != std::string::npos) {
      if (!ParseInteger(name.substr(plus + 1), offset)) return -1;
      name.erase(plus);
    }
    auto it = Ram.find(name);
    return it == Ram.end() ? -1 : it->second + static_cast<int32_t>(offset);
  }
  int32_t LabelAddress(const std::string& name) override {
    auto it = Labels.find(name);
    if (it != Labels.end()) return it->second;
    ReportError(0, 1, "", name + ": label not found", "");
    return -1;
  }
  std::optional<TLinkedConstant> FindConstant(const std::string& name, const std::string&) override {
    auto it = Constants.find(name);
    return it == Constants.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<TLinkedConstant> FindConstantByAsmName(const std::string& asmName) override {
    for (const auto& [name, c] : Constants)
      if (SameText(c.AsmName, asmName)) return c;
    return std::nullopt;
  }
  int32_t FunctionRomAddress(const std::string& name) override {
    auto it = Functions.find(name);
    return it == Functions.end() ? -1 : it->second;
  }
  std::string FileNameAt(int32_t index) override {
    return index >= 0 && static_cast<size_t>(index) < Files.size() ? Files[static_cast<size_t>(index)] : std::string();
  }
  void ReportError(int32_t, int32_t line, const std::string& file, const std::string& part1, const std::string& part2) override {
    Messages.push_back({true, line, file, part1 + " " + part2});
    ++Errors;
  }
  void ReportWarning(int32_t, int32_t line, const std::string& file, const std::string& part1, const std::string& part2) override {
    Messages.push_back({false, line, file, part1 + " " + part2});
  }
  int32_t ErrorCount() const override { return Errors; }
  bool Progress(const std::string&, int64_t position, int64_t) override { return position != CancelAt; }
  std::string DbgPath() const override { return Dbg; }
  std::string HexPath() const override { return Hex; }

  // The messages as "E text" or "W text", in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Message& m : Messages) out.push_back((m.IsError ? "E " : "W ") + m.Text);
    return out;
  }

 private:
  int32_t Errors = 0;
};

// Builds a linked .dbg record list in the order the linker writes it: the device record first,
// then per function its begin record, code, labels and lines and its end record, then the
// variable records and the file table.
class TDbgBuilder {
 public:
  explicit TDbgBuilder(const std::string& device = "P16F877A", bool icd = false) {
    TTVLStructure& r = File.Add(rkDevice);
    r.Strs[0] = device;
    r.Ints[1] = icd ? 1 : 0;
  }

  TDbgBuilder& Function(const std::string& name, int32_t address) {
    TTVLStructure& r = File.Add(rkFunctionBegin);
    r.Strs[0] = name;
    r.Ints[6] = address;
    Address = address;
    Current = name;
    return *this;
  }
  TDbgBuilder& EndFunction() {
    File.Add(rkFunctionEnd).Strs[0] = std::string(FunctionEndPrefix) + Current;
    return *this;
  }
  // One instruction at the running address, which then moves on by `words`.
  TDbgBuilder& Instr(int32_t opcode, const std::string& s0 = {}, const std::string& s1 = {}, const std::string& s2 = {},
                     int32_t words = 1) {
    TTVLStructure& r = File.Add(rkInstruction);
    r.Ints[1] = opcode;
    r.Ints[2] = NextLine;
    r.Ints[5] = FileIndex;
    r.Ints[6] = Address;
    r.Strs[0] = s0;
    r.Strs[1] = s1;
    r.Strs[2] = s2;
    Address += words;
    return *this;
  }
  // A word the linker already encoded (constant data): opcode 0 with its code.
  TDbgBuilder& Data(const std::string& code) {
    TTVLStructure& r = File.Add(rkInstruction);
    r.Ints[6] = Address++;
    r.Strs[5] = code;
    return *this;
  }
  TDbgBuilder& Label(const std::string& name) {
    TTVLStructure& r = File.Add(rkLabel);
    r.Strs[0] = name;
    r.Ints[2] = NextLine;
    r.Ints[5] = FileIndex;
    r.Ints[6] = Address;
    return *this;
  }
  TDbgBuilder& Line(const std::string& file, int32_t line, int32_t index = 0) {
    TTVLStructure& r = File.Add(rkLine);
    r.Strs[0] = file;
    r.Ints[2] = line;
    r.Ints[3] = index;
    NextLine = line;
    FileIndex = index;
    return *this;
  }
  TDbgBuilder& Variable(const std::string& cName, const std::string& asmName, int32_t address, int32_t size = 1) {
    TTVLStructure& r = File.Add(rkDebugVariable);
    r.Ints[1] = TVLType::UChar;
    r.Ints[2] = size;
    r.Ints[6] = address;
    r.Strs[0] = cName;
    r.Strs[2] = asmName;
    return *this;
  }
  TDbgBuilder& MemorySizes(int32_t ramSize, int32_t romWords) {
    TTVLStructure& r = File.Add(rkMemorySizes);
    r.Ints[1] = ramSize;
    r.Ints[2] = romWords;
    return *this;
  }
  TDbgBuilder& SourceFile(int32_t index, const std::string& name) {
    TTVLStructure& r = File.Add(rkSourceFile);
    r.Ints[1] = index;
    r.Strs[0] = name;
    return *this;
  }
  TDbgBuilder& At(int32_t address) {
    Address = address;
    return *this;
  }

  bool Save(const std::string& path) const { return File.SaveToFile(path) == 0; }

  TNewTVLFile File;

 private:
  int32_t Address = 0;
  int32_t NextLine = 1;
  int32_t FileIndex = 0;
  std::string Current;
};

}  // namespace dedavi
