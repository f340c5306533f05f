#pragma once
// A linker set up by hand for the passes that work on the output list: a device map from
// .tlk text, functions entered in the call trees, RAM addresses written straight into the
// address table, and an output list written as assembly-like lines. Dump() reads the list
// back in the same notation.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "link/McuInfo.h"
#include "link/NewLinker.h"
#include "project/ProjectInfo.h"

namespace dedavi {

// Banks 0..3 of 128 bytes, scratch registers at 0x70..0x7F mirrored in banks 1..3, and the
// given ROM pages.
inline std::string Pic16TestMap(const std::string& pages) {
  return "#pragma setbank(BANK0, 0x000, 0x07F)\n"
         "#pragma setbank(BANK1, 0x080, 0x0FF)\n"
         "#pragma setbank(BANK2, 0x100, 0x17F)\n"
         "#pragma setbank(BANK3, 0x180, 0x1FF)\n"
         "#pragma setstackrange(0x070, 0x07F)\n"
         "#pragma mapmemory(0x070, 0x07F, BANK1)\n"
         "#pragma mapmemory(0x070, 0x07F, BANK2)\n"
         "#pragma mapmemory(0x070, 0x07F, BANK3)\n"
         "#pragma mapmemory(0x006, 0x006, BANK2)\n" +
         pages;
}
inline const std::string kOnePage = "#pragma setpage(PAGE0, 0x0004, 0x07FF)\n";
inline const std::string kFourPages =
    "#pragma setpage(PAGE0, 0x0004, 0x07FF)\n#pragma setpage(PAGE1, 0x0800, 0x0FFF)\n"
    "#pragma setpage(PAGE2, 0x1000, 0x17FF)\n#pragma setpage(PAGE3, 0x1800, 0x1FFF)\n";

struct TLinkerBench {
  TProjectInfo Project;
  TMcuInfo Mcu;
  TNewLinker Linker;
  std::vector<std::string> Messages;
  std::string CurrentFunction;

  explicit TLinkerBench(const std::string& pages = kOnePage) { UseDevice("P16F877A", Pic16TestMap(pages)); }
  TLinkerBench(const TLinkerBench&) = delete;
  TLinkerBench& operator=(const TLinkerBench&) = delete;

  void UseDevice(const std::string& device, const std::string& map) {
    Project.DeviceName = device;
    Mcu.LoadFromText(map);
    Linker.Project = &Project;
    Linker.McuInfo = &Mcu;
    Linker.SourceFiles = {"main.c", "math.c"};
    Linker.OnMessage = [this](std::unique_ptr<TErrorStructure> m) { Messages.push_back(m->Text); };
  }

  // A function of `file` in MainTree, its assembly name "_" + name.
  TLinkerIntermediateObj* AddFunction(const std::string& name, const std::string& file = "main.c") {
    TLinkerIntermediateObj* f = Linker.NewObject();
    f->Ident = name;
    f->AsmName = "_" + name;
    f->FileName = file;
    f->Line = 10;
    f->IsFunction = true;
    f->TypeCode = tcFunction;
    Linker.Functions.Append(name, f);
    Linker.MainTree.Append(name, f, 1);
    return f;
  }
  void Ram(const std::string& name, int32_t address) { Linker.AddressTable[name] = address; }

  // Output lines: "fn main" (begin record and entry label), "end", "L1:", and instructions as
  // "MNEMONIC a,b,c" (the device family's mnemonics; a field after a blank goes to S4).
  void Code(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      if (line.rfind("fn ", 0) == 0) {
        CurrentFunction = line.substr(3);
        Linker.Output.Add(rkFunctionBegin).Strs[0] = CurrentFunction;
        Label("_" + CurrentFunction);
      } else if (line == "end") {
        Linker.Output.Add(rkFunctionEnd).Strs[0] = std::string(FunctionEndPrefix) + CurrentFunction;
      } else if (line.back() == ':') {
        Label(line.substr(0, line.size() - 1));
      } else {
        Instruction(line);
      }
    }
  }

  // The output list as lines in the notation of Code; with addresses, instructions and labels
  // are prefixed by their I6.
  std::vector<std::string> Dump(bool addresses = false) const {
    std::vector<std::string> out;
    for (const TTVLStructure& r : Linker.Output) {
      const std::string at = addresses ? std::to_string(r.Ints[6]) + " " : "";
      if (r.Kind() == rkFunctionBegin) {
        out.push_back("fn " + r.Strs[0]);
      } else if (r.Kind() == rkFunctionEnd) {
        out.push_back("end");
      } else if (r.Kind() == rkLabel) {
        if (r.Strs[0] != "_" + FunctionOf(out)) out.push_back(at + r.Strs[0] + ":");
      } else if (r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction) {
        std::string text(MnemonicOf(r.Ints[1]));
        if (!r.Strs[0].empty()) text += " " + r.Strs[0];
        if (!r.Strs[1].empty()) text += "," + r.Strs[1];
        if (!r.Strs[2].empty()) text += "," + r.Strs[2];
        out.push_back(at + text);
      }
    }
    return out;
  }

  // The lines of one function's code, without its begin and end.
  std::vector<std::string> DumpFunction(const std::string& name, bool addresses = false) const {
    std::vector<std::string> all = Dump(addresses), out;
    bool inside = false;
    for (const std::string& line : all) {
      if (line == "fn " + name) inside = true;
      else if (inside && line == "end") break;
      else if (inside) out.push_back(line);
    }
    return out;
  }

  std::string_view MnemonicOf(int32_t op) const {
    if (Linker.IsPic18()) {
      const TPic18Instruction* insn = Pic18Instruction(op);
      return insn ? insn->Mnemonic : std::string_view("?");
    }
    return op >= 1 && op <= kPic16OpcodeCount ? kPic16Instructions[static_cast<size_t>(op - 1)].Mnemonic
                                              : std::string_view("?");
  }

  static std::string FunctionOf(const std::vector<std::string>& lines) {
    for (size_t i = lines.size(); i-- > 0;)
      if (lines[i].rfind("fn ", 0) == 0) return lines[i].substr(3);
    return {};
  }

  void Label(const std::string& name) {
    TTVLStructure& r = Linker.Output.Add(rkLabel);
    r.Strs[0] = name;
    r.Ints[2] = 10;
  }

  void Instruction(const std::string& line) {
    std::string text = line, signature;
    const size_t mnemonicEnd = text.find(' ');
    const std::string mnemonic = text.substr(0, mnemonicEnd);
    std::string operands = mnemonicEnd == std::string::npos ? "" : text.substr(mnemonicEnd + 1);
    if (const size_t blank = operands.find(' '); blank != std::string::npos) {
      signature = operands.substr(blank + 1);
      operands.erase(blank);
    }
    int32_t opcode = 0;
    if (Linker.IsPic18())
      opcode = Pic18OpcodeOf(mnemonic);
    else
      for (const TPic16Instruction& ins : kPic16Instructions)
        if (ins.Mnemonic == mnemonic) opcode = ins.Number;
    if (opcode == 0) {
      ADD_FAILURE() << "unknown mnemonic in " << line;
      return;
    }
    TTVLStructure& r = Linker.Output.Add(rkInstruction);
    r.Ints[1] = opcode;
    r.Ints[2] = 11;
    for (size_t k = 0, start = 0; k < 3 && start <= operands.size(); ++k) {
      const size_t comma = k < 2 ? operands.find(',', start) : std::string::npos;
      r.Strs[k] = operands.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    r.Strs[4] = signature;
  }
};

class LinkerPassTest : public ::testing::Test, public TLinkerBench {};

}  // namespace dedavi
