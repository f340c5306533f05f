/*
 * Lookups over kPic16Instructions: from mnemonic to number, from code word to number through a
 * table built on first use, and from number plus operands to code word.
 */
#include "compiler/Pic16InstructionSet.h"

#include "project/TextUtil.h"

namespace dedavi {

int Pic16OpcodeOf(std::string_view mnemonic) {
  // Linear scan in table order, the names compared without regard to case.
  for (const TPic16Instruction& insn : kPic16Instructions)
    if (SameText(insn.Mnemonic, mnemonic)) return insn.Number;
  return 0;
}

namespace {

// One byte per 14-bit word: decoding is a single load.
struct TDecodeTable {
  std::array<std::uint8_t, 0x4000> Number{};
  TDecodeTable() {
    // Each of the 16384 words takes the first entry whose fixed bits match; a word matching none
    // keeps 0, the data-word number.
    for (unsigned w = 0; w < Number.size(); ++w)
      for (const TPic16Instruction& insn : kPic16Instructions)
        if ((w & insn.Mask) == (insn.Pattern & insn.Mask)) {
          Number[w] = insn.Number;
          break;
        }
  }
};

}  // namespace

int Pic16Decode(std::uint16_t word) {
  // A function-local static, so the table is built once, on the first call.
  static const TDecodeTable table;
  // The upper two bits are dropped, so 0xC0A5 decodes like 0x00A5.
  return table.Number[word & 0x3FFF];
}

std::uint16_t Pic16Encode(int number, unsigned file, unsigned destOrBit, unsigned literal) {
  const TPic16Instruction* insn = Pic16Instruction(number);
  // An unknown number gives the word 0.
  if (!insn) return 0;
  unsigned word = insn->Pattern;
  switch (insn->Operands) {
    case TPic16Operands::None: break;
    // ADDWF with file 0x20 and dest 1 gives 0x0700 | 0x80 | 0x20 = 0x07A0.
    case TPic16Operands::FileDest: word |= ((destOrBit & 1) << 7) | (file & 0x7F); break;
    case TPic16Operands::File: word |= file & 0x7F; break;
    case TPic16Operands::FileBit: word |= ((destOrBit & 7) << 7) | (file & 0x7F); break;
    case TPic16Operands::Literal8: word |= literal & 0xFF; break;
    case TPic16Operands::Address11: word |= literal & 0x7FF; break;
  }
  return static_cast<std::uint16_t>(word);
}

}  // namespace dedavi
