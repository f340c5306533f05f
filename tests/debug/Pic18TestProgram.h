#pragma once
// Builds the PIC18 simulator's record list from a few lines of assembly: "movlw 0x34",
// "movwf 0x80,1" (f,a), "addwf 0x20,1,0" (f,d,a), "bsf 0x20,3,0" (f,b,a), "bra -1" (words),
// "goto 0x120" and "call 0x40,1" (byte addresses), "lfsr 1,0x123", "movff 0x20,0x21".
// Records sit at byte address / 2, two-word instructions hold both words and are followed by a
// filler record, as the debug-information loader leaves them. Extras: "data 0xFFFF" (a data
// word), "badword" (a code word that is not hexadecimal), "opcode N" (an index outside the set).

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Pic16TestProgram.h"
#include "compiler/Pic18InstructionSet.h"
#include "debug/CodeRecord.h"
#include "debug/DebugInfo.h"

namespace dedavi::test {

// The records of one line (two for a two-word instruction).
inline std::vector<TCodeRecord> AssemblePic18Line(const std::string& text, int address) {
  std::istringstream in(text);
  std::string mnemonic, rest;
  in >> mnemonic;
  std::getline(in, rest);
  std::vector<std::string> ops;
  std::stringstream split(rest);
  for (std::string op; std::getline(split, op, ',');)
    if (!Trim(op).empty()) ops.push_back(Trim(op));
  auto value = [&](std::size_t i, unsigned fallback) {
    return i < ops.size() ? static_cast<unsigned>(std::stol(ops[i], nullptr, 0)) : fallback;
  };
  TCodeRecord rec;
  rec.Kind = 210;
  rec.Address = address;
  for (std::size_t i = 0; i < ops.size() && i < 3; ++i) rec.Operands[i] = ops[i];
  if (SameText(mnemonic, "data")) {
    rec.CodeWord = Hex4(value(0, 0));
    return {rec};
  }
  if (SameText(mnemonic, "badword") || SameText(mnemonic, "opcode")) {
    rec.Opcode = SameText(mnemonic, "badword") ? kPic18NOP : static_cast<int>(value(0, 0));
    rec.CodeWord = SameText(mnemonic, "badword") ? "zz" : "0000";
    return {rec};
  }
  rec.Opcode = Pic18OpcodeOf(mnemonic);
  const TPic18Instruction* insn = Pic18Instruction(rec.Opcode);
  if (!insn) throw std::runtime_error("unknown mnemonic " + mnemonic);
  TPic18Fields f;
  switch (insn->Operands) {
    case TPic18Operands::FileDestAccess: f.File = value(0, 0); f.Dest = value(1, 1); f.Access = value(2, 0); break;
    case TPic18Operands::FileAccess: f.File = value(0, 0); f.Access = value(1, 0); break;
    case TPic18Operands::FileBitAccess: f.File = value(0, 0); f.Bit = value(1, 0); f.Access = value(2, 0); break;
    case TPic18Operands::FileToFile: f.File = value(0, 0); f.File2 = value(1, 0); break;
    case TPic18Operands::Branch8:
    case TPic18Operands::Branch11: f.Offset = static_cast<int>(std::stol(ops.at(0), nullptr, 0)); break;
    case TPic18Operands::CallFast: f.Literal = value(0, 0) / 2; f.Fast = value(1, 0); break;
    case TPic18Operands::Goto: f.Literal = value(0, 0) / 2; break;
    case TPic18Operands::Lfsr: f.File = value(0, 0); f.Literal = value(1, 0); break;
    case TPic18Operands::Fast: f.Fast = value(0, 0); break;
    default: f.Literal = value(0, 0); break;
  }
  const TPic18Code code = Pic18Encode(rec.Opcode, f);
  rec.CodeWord = Hex4(code.Word[0]);
  if (code.Count == 1) return {rec};
  rec.CodeWord += "\t" + Hex4(code.Word[1]);
  TCodeRecord filler = FillerRecord(address + 2);
  filler.Kind = 210;
  return {rec, filler};
}

// Records indexed by byte address / 2; line n of the source is line n + 1; padded with NOPs up
// to `size` records.
inline std::vector<TCodeRecord> AssemblePic18(const std::vector<std::string>& lines, std::size_t size = 16) {
  std::vector<TCodeRecord> records;
  int line = 1;
  for (const std::string& text : lines) {
    for (TCodeRecord& rec : AssemblePic18Line(text, static_cast<int>(records.size()) * 2)) {
      rec.Line = line;
      records.push_back(rec);
    }
    ++line;
  }
  while (records.size() < size) {
    TCodeRecord rec = AssemblePic18Line("nop", static_cast<int>(records.size()) * 2).front();
    rec.Line = line++;
    records.push_back(rec);
  }
  return records;
}

}  // namespace dedavi::test
