/*
 * Maps between mnemonics, opcode numbers and instruction words through kPic18Instructions.
 * Mnemonic lookup scans the table, and decoding reads a byte per possible word from a table built
 * on first use out of each entry's Pattern and Mask. Encoding ORs masked operand fields into an
 * entry's Pattern. Pic18Instruction indexes the table by Number - 1, so rows must sit in Number
 * order, which the build checks.
 */
#include "compiler/Pic18InstructionSet.h"

#include "project/TextUtil.h"

namespace dedavi {

static_assert([] {
  for (size_t i = 0; i < kPic18Instructions.size(); ++i)
    if (kPic18Instructions[i].Number != i + 1) return false;
  return true;
}(), "PIC18 opcode numbers follow the table order");

int Pic18OpcodeOf(std::string_view mnemonic) {
  // Scans in table order and returns the first match, so a mnemonic listed twice resolves to its
  // lower number.
  for (const TPic18Instruction& insn : kPic18Instructions)
    if (SameText(insn.Mnemonic, mnemonic)) return insn.Number;
  return 0;
}

namespace {

// One byte per 16-bit word, so the simulator decodes with a single load.
struct TDecodeTable {
  std::array<std::uint8_t, 0x10000> Number{};
  TDecodeTable() {
    // Each of the 65536 words takes the first entry whose fixed bits match, or stays 0 (data); for
    // example 0x2605 & 0xFC00 = 0x2400 gives ADDWF (1).
    for (unsigned w = 0; w < Number.size(); ++w)
      for (const TPic18Instruction& insn : kPic18Instructions)
        if ((w & insn.Mask) == insn.Pattern) {
          Number[w] = insn.Number;
          break;
        }
  }
};

}  // namespace

int Pic18Decode(std::uint16_t word) {
  static const TDecodeTable table;
  return table.Number[word];
}

TPic18Code Pic18Encode(int number, const TPic18Fields& f) {
  TPic18Code code;
  const TPic18Instruction* insn = Pic18Instruction(number);
  if (!insn) return code;
  unsigned w0 = insn->Pattern;
  // The second word starts from the 1111 prefix; for one-word forms it is filled but Count = 1
  // leaves it out.
  unsigned w1 = 0xF000;
  switch (insn->Operands) {
    case TPic18Operands::None:
    case TPic18Operands::Table: break;
    case TPic18Operands::FileDestAccess: w0 |= (f.Dest & 1) << 9 | (f.Access & 1) << 8 | (f.File & 0xFF); break;
    case TPic18Operands::FileAccess: w0 |= (f.Access & 1) << 8 | (f.File & 0xFF); break;
    case TPic18Operands::FileBitAccess: w0 |= (f.Bit & 7) << 9 | (f.Access & 1) << 8 | (f.File & 0xFF); break;
    case TPic18Operands::FileToFile:
      w0 |= f.File & 0xFFF;
      w1 |= f.File2 & 0xFFF;
      break;
    case TPic18Operands::Literal: w0 |= f.Literal & 0xFF; break;
    // The cast keeps two's complement bits, so Offset -2 becomes 0xFE.
    case TPic18Operands::Branch8: w0 |= static_cast<unsigned>(f.Offset) & 0xFF; break;
    case TPic18Operands::Branch11: w0 |= static_cast<unsigned>(f.Offset) & 0x7FF; break;
    case TPic18Operands::CallFast:
      w0 |= (f.Fast & 1) << 8 | (f.Literal & 0xFF);
      // Literal 0x12345 with Fast 0 gives 0xEC45 and 0xF123.
      w1 |= (f.Literal >> 8) & 0xFFF;
      break;
    case TPic18Operands::Goto:
      w0 |= f.Literal & 0xFF;
      w1 |= (f.Literal >> 8) & 0xFFF;
      break;
    case TPic18Operands::Lfsr:
      w0 |= (f.File & 3) << 4 | ((f.Literal >> 8) & 0xF);
      w1 |= f.Literal & 0xFF;
      break;
    case TPic18Operands::Bank: w0 |= f.Literal & 0xF; break;
    case TPic18Operands::Fast: w0 |= f.Fast & 1; break;
  }
  code.Word[0] = static_cast<std::uint16_t>(w0);
  code.Word[1] = static_cast<std::uint16_t>(w1);
  code.Count = insn->Words;
  return code;
}

}  // namespace dedavi
