#pragma once
// Builds the PIC16 simulator's record list from a few lines of assembly, so that tests read
// like the programs they run: "movlw 0x34", "addwf 0x20,F", "bsf 3,5", "goto 0x10".
// Extras: "data 0x3FFF" (a data word), "badword" (a record whose code word is not hexadecimal).

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/Pic16InstructionSet.h"
#include "debug/CodeRecord.h"
#include "debug/Pic16MemoryLayout.h"
#include "project/TextUtil.h"

namespace dedavi::test {

struct TSourceLine {
  std::string Text;
  int Line = 0;  // 0: the record's index + 1
  int FileIndex = 1;
};

inline std::string Hex4(unsigned word) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", word);
  return buf;
}

inline unsigned OperandValue(const std::string& text) {
  std::string t = UpperCase(Trim(text));
  if (t == "W") return 0;
  if (t == "F") return 1;
  return static_cast<unsigned>(std::stoul(t, nullptr, 0));
}

inline TCodeRecord AssembleLine(const std::string& text) {
  std::istringstream in(text);
  std::string mnemonic, rest;
  in >> mnemonic;
  std::getline(in, rest);
  std::vector<std::string> operands;
  std::stringstream ops(rest);
  for (std::string op; std::getline(ops, op, ',');)
    if (!Trim(op).empty()) operands.push_back(Trim(op));
  TCodeRecord rec;
  rec.Kind = 210;
  for (std::size_t i = 0; i < operands.size() && i < 3; ++i) rec.Operands[i] = operands[i];
  if (SameText(mnemonic, "data")) {
    rec.Opcode = 0;
    rec.CodeWord = Hex4(OperandValue(operands.at(0)));
    return rec;
  }
  if (SameText(mnemonic, "badword")) {
    rec.Opcode = kPic16NOP;
    rec.CodeWord = "zz";
    return rec;
  }
  rec.Opcode = Pic16OpcodeOf(mnemonic);
  const TPic16Instruction* insn = Pic16Instruction(rec.Opcode);
  if (!insn) throw std::runtime_error("unknown mnemonic " + mnemonic);
  unsigned a = operands.size() > 0 ? OperandValue(operands[0]) : 0;
  unsigned b = operands.size() > 1 ? OperandValue(operands[1]) : 0;
  switch (insn->Operands) {
    case TPic16Operands::Literal8:
    case TPic16Operands::Address11: rec.CodeWord = Hex4(Pic16Encode(rec.Opcode, 0, 0, a)); break;
    default: rec.CodeWord = Hex4(Pic16Encode(rec.Opcode, a, b)); break;
  }
  return rec;
}

// Records indexed by program address; padded with NOP records up to `size`.
inline std::vector<TCodeRecord> AssembleSource(const std::vector<TSourceLine>& lines, std::size_t size = 16) {
  std::vector<TCodeRecord> records;
  for (const TSourceLine& line : lines) {
    TCodeRecord rec = AssembleLine(line.Text);
    rec.Address = static_cast<int>(records.size());
    rec.Line = line.Line ? line.Line : rec.Address + 1;
    rec.FileIndex = line.FileIndex;
    records.push_back(rec);
  }
  while (records.size() < size) {
    TCodeRecord rec = AssembleLine("nop");
    rec.Address = static_cast<int>(records.size());
    rec.Line = rec.Address + 1;
    records.push_back(rec);
  }
  return records;
}

inline std::vector<TCodeRecord> Assemble(const std::vector<std::string>& lines, std::size_t size = 16) {
  std::vector<TSourceLine> source;
  for (const std::string& l : lines) source.push_back({l});
  return AssembleSource(source, size);
}

// The memory map of a PIC16F877A as far as the simulator needs it: 0x70..0x7F in every bank.
inline TPic16MemoryLayout Pic16F877ALayout() {
  TPic16MemoryLayout layout;
  for (std::uint8_t bank = 1; bank <= 3; ++bank) layout.Mirrors.push_back({0x70, 0x7F, bank});
  return layout;
}

}  // namespace dedavi::test
