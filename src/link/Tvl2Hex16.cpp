#include "link/Tvl2Hex16.h"

#include "compiler/Pic16InstructionSet.h"
#include "link/IntelHex.h"
#include "project/TextUtil.h"

namespace dedavi {

int Ttvl2hex16::OpcodeCount() const { return kPic16OpcodeCount; }

// f: a RAM address (a name, or a number in hand-written assembly); the word keeps the low 7 bits.
int32_t Ttvl2hex16::FileRegister(const TTVLStructure& record) {
  const int32_t address = Linker.AddressOf(record.Strs[0]);
  if (address >= 0) return address;
  // Assembly written by hand may give the register by number ("MOVWF 0x20").
  int64_t number = 0;
  if (ParseOperandNumber(Trim(record.Strs[0]), number) && number >= 0) return static_cast<int32_t>(number);
  Error(record, "not found: ", record.Strs[0]);
  return 0;
}

// d: "0" or "1", else a program-memory constant of that value.
int32_t Ttvl2hex16::Destination(const TTVLStructure& record) {
  const std::string& text = record.Strs[1];
  if (text == "1") return 1;
  if (text == "0") return 0;
  if (text.empty()) {
    Warning(record, "Destination not specified ", "1 assumed");
    return 1;
  }
  if (auto constant = Linker.FindConstant(text, CurrentFunction)) {
    if (constant->Value == 0 || constant->Value == 1) return static_cast<int32_t>(constant->Value);
    Error(record, constant->AsmName + " is bad destination");
    return 1;
  }
  // The code generators also spell the destination as W and F.
  if (SameText(text, "W")) return 0;
  if (SameText(text, "F")) return 1;
  Error(record, text + ": bad destination");
  return 1;
}

// b: one digit 0..7, else a program-memory constant of that value.
int32_t Ttvl2hex16::BitNumber(const TTVLStructure& record) {
  const std::string& text = record.Strs[1];
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '7') return text[0] - '0';
  if (text.empty()) {
    Warning(record, "Bit number omitted in asm");
    return 1;
  }
  if (auto constant = Linker.FindConstant(text, CurrentFunction))
    if (constant->Value >= 0 && constant->Value <= 7) return static_cast<int32_t>(constant->Value);
  Error(record, text + ": bad bit number");
  return 1;
}

// k of ADDLW, MOVLW, RETLW, XORLW: "#table" or "@#table" with an optional "+offset" stands for a
// byte of a constant table's (or a function's) ROM address; otherwise a constant, a RAM address or a number.
int64_t Ttvl2hex16::TableLiteral(const TTVLStructure& record) {
  const std::string& text = record.Strs[0];
  size_t highs = 0;
  while (highs < text.size() && text[highs] == '@') ++highs;
  const int shift = static_cast<int>(8 * std::min<size_t>(highs, 3));
  if (highs < text.size() && text[highs] == '#') {
    std::string name = text.substr(highs + 1);
    int64_t offset = 0;
    const size_t plus = name.find('+');
    if (plus != std::string::npos) {
      if (!ParseOperandNumber(name.substr(plus + 1), offset)) offset = 0;
      name.erase(plus);
    }
    int32_t rom = Linker.FunctionRomAddress("table__" + name);
    // A function's address (a function pointer) is the function's own entry.
    if (rom < 0) rom = Linker.FunctionRomAddress(name);
    if (rom < 0) {
      Error(record, text + ": const not found");
      return 0;
    }
    // The offset is added before the byte is taken, so that a carry reaches the high byte.
    return ((rom + offset) >> shift) & 0xFF;
  }
  if (highs > 0) {
    // A byte of a RAM address ("@name"), as for pointers into the upper banks.
    const int32_t address = Linker.AddressOf(text.substr(highs));
    if (address >= 0) return (address >> shift) & 0xFF;
  }
  if (auto constant = Linker.FindConstant(text, CurrentFunction)) return constant->Value;
  const int32_t address = Linker.AddressOf(text);
  if (address >= 0) return address;
  int64_t number = 0;
  if (ParseOperandNumber(text, number)) return number;
  Error(record, text + ": const not found");
  return 0;
}

// k of ANDLW, IORLW, SUBLW: a number or a constant.
int64_t Ttvl2hex16::PlainLiteral(const TTVLStructure& record) {
  const std::string& text = record.Strs[0];
  int64_t number = 0;
  if (ParseOperandNumber(text, number)) return number;
  if (auto constant = Linker.FindConstant(text, CurrentFunction)) return constant->Value;
  Error(record, text + ": const not found");
  return -1;
}

// CALL takes a number or a label; GOTO a "$" form or a label.
int64_t Ttvl2hex16::JumpTarget(const TTVLStructure& record, bool dollarForms) {
  const std::string& text = record.Strs[0];
  if (dollarForms && !text.empty() && text[0] == '$') return record.Ints[6] + DollarDistance(text);
  int64_t number = 0;
  if (!dollarForms && ParseOperandNumber(text, number)) return number;
  const int32_t address = Linker.LabelAddress(text);
  return address < 0 ? 0 : address;
}

std::string Ttvl2hex16::Encode(TTVLStructure& record) {
  const int opcode = record.Ints[1];
  const TPic16Instruction& insn = *Pic16Instruction(opcode);
  uint32_t word = insn.Pattern;
  switch (insn.Operands) {
    case TPic16Operands::None:
      break;
    case TPic16Operands::FileDest: {
      const int32_t file = FileRegister(record);
      word = Pic16Encode(opcode, static_cast<unsigned>(file), static_cast<unsigned>(Destination(record)));
      break;
    }
    case TPic16Operands::File:
      word = Pic16Encode(opcode, static_cast<unsigned>(FileRegister(record)));
      break;
    case TPic16Operands::FileBit: {
      const int32_t file = FileRegister(record);
      word = Pic16Encode(opcode, static_cast<unsigned>(file), static_cast<unsigned>(BitNumber(record)));
      break;
    }
    case TPic16Operands::Literal8: {
      const bool tableForm = opcode == kPic16ADDLW || opcode == kPic16MOVLW || opcode == kPic16RETLW || opcode == kPic16XORLW;
      const int64_t k = tableForm ? TableLiteral(record) : PlainLiteral(record);
      if (k >= 256) Warning(record, "Const truncated: ", record.Strs[0]);
      const auto bits = static_cast<uint32_t>(k);
      // MOVLW and RETLW keep two more bits, which the core ignores; ADDLW's lie in its pattern.
      if (opcode == kPic16MOVLW || opcode == kPic16RETLW) word = insn.Pattern | (bits & 0x3FF);
      else if (opcode == kPic16ADDLW) word = insn.Pattern | (bits & 0xFF);
      else word = Pic16Encode(opcode, 0, 0, bits);
      break;
    }
    case TPic16Operands::Address11:
      word = Pic16Encode(opcode, 0, 0, static_cast<unsigned>(JumpTarget(record, opcode == kPic16GOTO)));
      break;
  }
  return HexWord(word & 0x3FFF);
}

void Ttvl2hex16::WriteHex() {
  HexLines.clear();
  for (size_t line = 0; line * 8 < Image.size(); ++line) {
    std::string bytes;
    for (size_t k = 0; k < 8; ++k) {
      const size_t index = line * 8 + k;
      bytes += index < Image.size() ? WordBytesLowFirst(index) : std::string("\xFF\x3F");
    }
    HexLines.push_back(IntelHexRecord(static_cast<uint16_t>(line * 16), ihData, bytes));
  }
  if (UseEeprom) {
    // Each EEPROM byte is a word of its own; a last short line is written with its true length.
    for (size_t first = 0; first < EepromData.size(); first += 8) {
      std::string bytes;
      for (size_t i = first; i < EepromData.size() && i < first + 8; ++i) {
        bytes += static_cast<char>(EepromData[i]);
        bytes += '\0';
      }
      HexLines.push_back(IntelHexRecord(static_cast<uint16_t>(kEepromHexAddress + first * 2), ihData, bytes));
    }
  }
  // Configuration words at consecutive addresses share one record.
  for (size_t i = 0; i < ConfigWords.size();) {
    const int32_t first = ConfigWords[i].Address;
    std::string bytes;
    size_t n = 0;
    while (i < ConfigWords.size() && ConfigWords[i].Address == first + static_cast<int32_t>(n) && n < 8) {
      bytes += static_cast<char>(ConfigWords[i].Value & 0xFF);
      bytes += static_cast<char>((ConfigWords[i].Value >> 8) & 0xFF);
      ++i;
      ++n;
    }
    HexLines.push_back(IntelHexRecord(static_cast<uint16_t>(first * 2), ihData, bytes));
  }
  FinishHex();
}

}  // namespace dedavi
