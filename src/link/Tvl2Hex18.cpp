/*
 * Turns PIC18 instruction records into machine words and lays the program image, EEPROM bytes and
 * configuration bytes out as Intel HEX records. Encode takes the opcode from Ints[1], resolves
 * each operand with the helpers here against Linker (RAM addresses, constants, ROM addresses,
 * labels, "$" forms) and passes the fields to Pic18Encode. Addresses are byte addresses: Ints[6]
 * is the record's own address, and targets are halved to words only when they are put into a
 * branch or jump. WriteHex reads Image, EepromData and ConfigWords and tracks the upper address
 * part in CurrentUpper.
 */
#include "link/Tvl2Hex18.h"

#include "compiler/IntermObj.h"
#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "link/IntelHex.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

// Only these record kinds count as steps of a "$" distance; labels and other records are passed
// over.
bool IsInstruction(const TTVLStructure& r) { return r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction; }

// Mnemonic and operands for messages, with trailing empty operands dropped: operands {"x", "1",
// ""} give " x,1" after the mnemonic. An unknown opcode shows as "?".
std::string InstructionText(const TTVLStructure& r) {
  const TPic18Instruction* insn = Pic18Instruction(r.Ints[1]);
  std::string text(insn ? insn->Mnemonic : std::string_view("?"));
  size_t count = 3;
  while (count > 0 && r.Strs[count - 1].empty()) --count;
  for (size_t k = 0; k < count; ++k) text += (k == 0 ? " " : ",") + r.Strs[k];
  return text;
}

}  // namespace

int Ttvl2hex18::OpcodeCount() const { return kPic18OpcodeCount; }

// A number is tried before a constant; when neither matches, found is false and the result is 0.
int64_t Ttvl2hex18::NumberOrConstant(const std::string& text, bool& found) {
  found = true;
  int64_t number = 0;
  if (ParseOperandNumber(text, number)) return number;
  if (auto constant = Linker.FindConstant(text, CurrentFunction)) return constant->Value;
  found = false;
  return 0;
}

// f: a RAM address (a name, or a number in hand-written assembly).
int32_t Ttvl2hex18::FileRegister(const TTVLStructure& record) {
  const int32_t address = Linker.AddressOf(record.Strs[0]);
  if (address >= 0) return address;
  int64_t number = 0;
  if (ParseOperandNumber(Trim(record.Strs[0]), number) && number >= 0) return static_cast<int32_t>(number);
  Error(record, "not found: ", record.Strs[0]);
  return 0;
}

// A constant of that name is checked before the W/F spelling, so a constant valued neither 0 nor 1
// is a bad destination even if it is named W or F. Every failure, an empty operand included,
// yields 1.
int32_t Ttvl2hex18::Destination(const TTVLStructure& record) {
  const std::string text = Trim(record.Strs[1]);
  if (text == "1") return 1;
  if (text == "0") return 0;
  if (text.empty()) {
    Error(record, ": bad destination", InstructionText(record));
    return 1;
  }
  if (auto constant = Linker.FindConstant(text, CurrentFunction)) {
    if (constant->Value == 0 || constant->Value == 1) return static_cast<int32_t>(constant->Value);
  } else if (SameText(text, "W") || SameText(text, "F")) {
    return SameText(text, "F") ? 1 : 0;  // the assembler's own spelling
  }
  Error(record, text + ": bad destination");
  return 1;
}

// Every failure yields 1 after an error; a constant is accepted only with a value of 0..7.
int32_t Ttvl2hex18::BitNumber(const TTVLStructure& record) {
  const std::string text = Trim(record.Strs[1]);
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '7') return text[0] - '0';
  if (text.empty()) {
    Error(record, "Bad bit number ");
    return 1;
  }
  if (auto constant = Linker.FindConstant(text, CurrentFunction)) {
    if (constant->Value >= 0 && constant->Value <= 7) return static_cast<int32_t>(constant->Value);
    Error(record, "Bad bit number ", text);
    return 1;
  }
  Error(record, text + ": const not found");
  return 1;
}

// The bank pass writes the access operand of every instruction; "1" (BSR) is what the core
// assumes when an assembler line leaves it out.
int32_t Ttvl2hex18::AccessBit(const TTVLStructure& record) const {
  // FileAccess instructions hold the access bit as their second operand (f,a), the others as their
  // third (f,d,a or f,b,a). Only the text "0" selects the access bank; empty or any other text
  // gives 1.
  const TPic18Instruction* insn = Pic18Instruction(record.Ints[1]);
  const size_t at = insn && insn->Operands == TPic18Operands::FileAccess ? 1 : 2;
  return Trim(record.Strs[at]) == "0" ? 0 : 1;
}

// k of ADDLW, MOVLW, SUBLW, XORLW: "@" characters pick a byte of the value; "#name" or "%name"
// is the ROM address of a constant (or of a function); else a RAM address, a constant or a number.
int64_t Ttvl2hex18::PrefixedLiteral(const TTVLStructure& record) {
  // Order tried: for XORLW a plain number; then a "#"/"%" ROM address; then a RAM address; then a
  // number or constant. The "@" shift is capped at two bytes, so "@@x" and "@@@x" both take bits
  // 16..23.
  const std::string text = Trim(record.Strs[0]);
  size_t highs = 0;
  while (highs < text.size() && text[highs] == '@') ++highs;
  const int shift = static_cast<int>(8 * std::min<size_t>(highs, 2));
  const std::string rest = text.substr(highs);
  int64_t value = 0;
  bool found = record.Ints[1] == kPic18XORLW && ParseOperandNumber(rest, value);
  if (!found && !rest.empty() && (rest[0] == '#' || rest[0] == '%')) {
    const TNameOffset target = SplitOffsetName(rest.substr(1));
    int64_t rom = -1;
    if (auto constant = Linker.FindConstantByAsmName(target.Name); constant && constant->RomAddress >= 0)
      rom = constant->RomAddress;
    else
      rom = Linker.FunctionRomAddress(target.Name);
    if (rom < 0) {
      Error(record, "Const flash", text);
      return 0;
    }
    // The offset is added before the shift so that a carry reaches the upper byte: ROM 0x12FF with
    // offset 1 under one "@" gives 0x1300 >> 8 = 0x13.
    return ((rom + target.Offset) >> shift) & 0xFF;
  }
  if (!found) {
    if (const int32_t address = Linker.AddressOf(rest); address >= 0) {
      value = address;
      found = true;
    }
  }
  if (!found) value = NumberOrConstant(rest, found);
  if (!found) {
    Error(record, highs > 0 ? rest + ": not found" : rest + ": const not found");
    return 0;
  }
  value >>= shift;
  // Only XORLW warns, and only after the shift: a value of 0x1234 under "@" gives 0x12 with no
  // warning, while MOVLW of 0x1234 is masked to 0x34 without a warning.
  if (record.Ints[1] == kPic18XORLW && value >= 256)
    Warning(record, "Const truncated: ", text);
  return value & 0xFF;
}

// k of ANDLW, IORLW, MULLW, RETLW: a number or a constant; the word keeps the low byte.
int64_t Ttvl2hex18::PlainLiteral(const TTVLStructure& record, const std::string& truncated) {
  // A value of 256 or more warns, using `truncated` as the message and the text as detail, or
  // "<text>: const truncated" when `truncated` is empty. Negative values are masked without a
  // warning, so -1 gives 0xFF.
  const std::string text = Trim(record.Strs[0]);
  bool found = false;
  const int64_t value = NumberOrConstant(text, found);
  if (!found) {
    Error(record, text + ": const not found");
    return 0;
  }
  if (value >= 256) Warning(record, truncated.empty() ? text + ": const truncated" : truncated, truncated.empty() ? "" : text);
  return value & 0xFF;
}

int64_t Ttvl2hex18::JumpTarget(const TTVLStructure& record, bool dollarForms, bool numbers) {
  const std::string text = Trim(record.Strs[0]);
  if (dollarForms && !text.empty() && text[0] == '$') {
    // So many instruction records on or back; "$" alone is the instruction itself.
    int64_t left = DollarDistance(text);
    size_t at = RecordIndex;
    // Each step moves one record, but only instruction records reduce `left`, so a label between
    // instructions costs nothing and a two-word instruction still counts once.
    while (left != 0) {
      if (left > 0 ? at + 1 >= DbgFile.Count() : at == 0) {
        Error(record, text + ": jump out of the program");
        return record.Ints[6];
      }
      at = left > 0 ? at + 1 : at - 1;
      if (IsInstruction(DbgFile[at])) left += left > 0 ? -1 : 1;
    }
    return DbgFile[at].Ints[6];
  }
  int64_t number = 0;
  // Plain numbers are accepted only when `numbers` is set. An unknown label gives no error here
  // and resolves to the instruction's own address.
  if (numbers && ParseOperandNumber(text, number)) return number;
  const int32_t address = Linker.LabelAddress(text);
  return address < 0 ? record.Ints[6] : address;
}

int32_t Ttvl2hex18::BranchOffset(const TTVLStructure& record, int bits) {
  const int64_t target = JumpTarget(record, record.Ints[1] != kPic18RCALL, false);
  // The offset is counted in words from the next instruction: at 0x100, a target of 0x108 gives
  // (0x108 - 0x100 - 2) / 2 = 3, and a target equal to the instruction's own address gives -1.
  const int64_t offset = (target - record.Ints[6] - 2) / 2;
  // 8 bits reach -128..127 and 11 bits reach -1024..1023; beyond that the result is an error and
  // offset 0.
  const int64_t reach = int64_t{1} << (bits - 1);
  if (offset < -reach || offset >= reach) {
    if (record.Ints[1] == kPic18RCALL)
      Error(record, Trim(record.Strs[0]), " rcall address out of range");
    else
      Error(record, Trim(record.Strs[0]) + ":",
            "branch target out of range (" + std::to_string(offset) + " words, " +
                InstructionText(record) + " reaches " + std::to_string(-reach) + ".." + std::to_string(reach - 1) + ")");
    return 0;
  }
  return static_cast<int32_t>(offset);
}

std::string Ttvl2hex18::Encode(TTVLStructure& record) {
  const int opcode = record.Ints[1];
  const TPic18Instruction& insn = *Pic18Instruction(opcode);
  TPic18Fields f;
  switch (insn.Operands) {
    case TPic18Operands::None:
    case TPic18Operands::Table:
      break;
    case TPic18Operands::FileDestAccess:
      f.File = static_cast<unsigned>(FileRegister(record));
      f.Dest = static_cast<unsigned>(Destination(record));
      f.Access = static_cast<unsigned>(AccessBit(record));
      break;
    case TPic18Operands::FileAccess:
      f.File = static_cast<unsigned>(FileRegister(record));
      f.Access = static_cast<unsigned>(AccessBit(record));
      break;
    case TPic18Operands::FileBitAccess:
      f.File = static_cast<unsigned>(FileRegister(record));
      f.Bit = static_cast<unsigned>(BitNumber(record));
      f.Access = static_cast<unsigned>(AccessBit(record));
      break;
    case TPic18Operands::FileToFile: {
      f.File = static_cast<unsigned>(FileRegister(record));
      // The second register goes through a copy of the record whose first operand is the second
      // text, so the same lookup rules apply to it.
      TTVLStructure second(record.Kind());
      second.Assign(record);
      second.Strs[0] = record.Strs[1];
      f.File2 = static_cast<unsigned>(FileRegister(second));
      break;
    }
    case TPic18Operands::Literal:
      // The other literal instructions take only numbers or constants; ANDLW and IORLW pass their
      // own truncation message, and the rest get the default message.
      if (opcode == kPic18ADDLW || opcode == kPic18MOVLW || opcode == kPic18SUBLW || opcode == kPic18XORLW)
        f.Literal = static_cast<unsigned>(PrefixedLiteral(record));
      else
        f.Literal = static_cast<unsigned>(PlainLiteral(record, opcode == kPic18ANDLW   ? "Const truncated:"
                                                               : opcode == kPic18IORLW ? "Const truncated: "
                                                                                       : ""));
      break;
    case TPic18Operands::Branch8:
      f.Offset = BranchOffset(record, 8);
      break;
    case TPic18Operands::Branch11:
      f.Offset = BranchOffset(record, 11);
      break;
    case TPic18Operands::CallFast:
    case TPic18Operands::Goto: {
      // Only GOTO takes "$" forms and only CALL takes plain numbers. The byte address is halved to
      // a 20-bit word address, so 0x1234 becomes 0x91A.
      const int64_t target = JumpTarget(record, opcode == kPic18GOTO, opcode == kPic18CALL);
      f.Literal = static_cast<unsigned>(target / 2) & 0xFFFFF;
      f.Fast = opcode == kPic18CALL && Trim(record.Strs[1]) == "1" ? 1 : 0;
      break;
    }
    case TPic18Operands::Lfsr: {
      const std::string pointer = Trim(record.Strs[0]);
      bool found = false;
      // An unknown name, or a value outside 0..2, is reported and selects pointer 0.
      int64_t fsr = NumberOrConstant(pointer, found);
      if (!found) Error(record, pointer + ": const not found");
      if (found && (fsr < 0 || fsr > 2)) {
        // Another pointer than the one written would be wrong code, not a lost bit.
        Error(record, "Const truncated: ", pointer);
        fsr = 0;
      }
      const std::string target = Trim(record.Strs[1]);
      // A RAM address or a number, kept to 12 bits: 0x1234 gives 0x234.
      int64_t value = Linker.AddressOf(target);
      if (value < 0 && !ParseOperandNumber(target, value)) {
        Error(record, target + ": const not found");
        value = 0;
      }
      f.File = static_cast<unsigned>(fsr);
      f.Literal = static_cast<unsigned>(value) & 0xFFF;
      break;
    }
    case TPic18Operands::Bank: {
      const std::string text = Trim(record.Strs[0]);
      bool found = false;
      const int64_t bank = NumberOrConstant(text, found);
      if (!found) Error(record, text + ": const not found");
      // Or-ed in unmasked it would turn into another instruction, masked select a wrong bank.
      if (found && (bank < 0 || bank > 15)) Error(record, "bank const out of range ", text);
      f.Literal = static_cast<unsigned>(bank) & 0xF;
      break;
    }
    case TPic18Operands::Fast: {
      const std::string text = Trim(record.Strs[0]);
      if (text.empty()) {
        // RETFIE without operand restores the shadow registers; RETURN without one does not.
        f.Fast = opcode == kPic18RETFIE ? 1 : 0;
        break;
      }
      bool found = false;
      const int64_t fast = NumberOrConstant(text, found);
      if (!found) Error(record, text + ": const not found");
      else if (fast != 0 && fast != 1) Error(record, text + ": const out of range");
      f.Fast = found && fast == 1 ? 1 : 0;
      break;
    }
  }
  const TPic18Code code = Pic18Encode(opcode, f);
  return code.Count == 2 ? HexWord(code.Word[0]) + "\t" + HexWord(code.Word[1]) : HexWord(code.Word[0]);
}

void Ttvl2hex18::WriteLinearAddress(uint32_t upper) {
  // The upper 16 bits go big-endian into an extended linear address record at offset 0;
  // CurrentUpper keeps them for later comparisons.
  const std::string bytes{static_cast<char>((upper >> 8) & 0xFF), static_cast<char>(upper & 0xFF)};
  HexLines.push_back(IntelHexRecord(0, ihExtendedLinear, bytes));
  CurrentUpper = upper;
}

void Ttvl2hex18::WriteHex() {
  HexLines.clear();
  CurrentUpper = 0;
  // Each line holds eight words (16 bytes) at byte address line * 16. Since CurrentUpper starts at
  // 0, the first 64 KiB gets no linear address record, and each line entering a later 64 KiB gets
  // one. The last line is padded with 0xFF bytes.
  for (size_t line = 0; line * 8 < Image.size(); ++line) {
    const uint32_t address = static_cast<uint32_t>(line * 16);
    if ((address >> 16) != CurrentUpper) WriteLinearAddress(address >> 16);
    std::string bytes;
    for (size_t k = 0; k < 8; ++k) {
      const size_t index = line * 8 + k;
      bytes += index < Image.size() ? WordBytesLowFirst(index) : std::string("\xFF\xFF");
    }
    HexLines.push_back(IntelHexRecord(static_cast<uint16_t>(address & 0xFFFF), ihData, bytes));
  }
  if (UseEeprom && !EepromData.empty()) {
    // EEPROM bytes reselect upper part 0x00F0 whatever CurrentUpper holds, and each line's offset
    // is the index of its first byte.
    WriteLinearAddress(kEepromHexAddress >> 16);
    // A last short line keeps its true length: its bytes are data like any other.
    for (size_t first = 0; first < EepromData.size(); first += 16) {
      std::string bytes;
      for (size_t i = first; i < EepromData.size() && i < first + 16; ++i) bytes += static_cast<char>(EepromData[i]);
      HexLines.push_back(IntelHexRecord(static_cast<uint16_t>(first), ihData, bytes));
    }
  }
  if (!ConfigWords.empty()) {
    // Entries that name their byte address are written there; otherwise they are consecutive
    // bytes from the device's first configuration address.
    bool addressed = true;
    // Byte addressing holds only if every entry is at or above 0x200000; a single lower address
    // places all entries consecutively.
    for (const TConfigValue& c : ConfigWords) addressed = addressed && c.Address >= 0x200000;
    uint32_t start = kConfigHexAddress;
    // A positive _CONFIG1L constant replaces 0x300000 as the consecutive start.
    if (auto first = Linker.FindConstant("_CONFIG1L", ""); first && first->Value > 0) start = static_cast<uint32_t>(first->Value);
    for (size_t i = 0; i < ConfigWords.size();) {
      const uint32_t base = addressed ? static_cast<uint32_t>(ConfigWords[i].Address) : start + static_cast<uint32_t>(i);
      // A linear address record is also written when no record precedes, so an output holding only
      // configuration bytes still opens with one.
      if ((base >> 16) != CurrentUpper || HexLines.empty()) WriteLinearAddress(base >> 16);
      std::string bytes;
      size_t n = 0;
      // A record ends after 16 bytes, at an address gap, or at a 64 KiB boundary: entries at
      // 0x300000, 0x300001 and 0x300003 give 2 bytes at offset 0 and 1 byte at offset 3. Only the
      // low byte of each value is written.
      while (i < ConfigWords.size() && n < 16 &&
             (!addressed || static_cast<uint32_t>(ConfigWords[i].Address) == base + n) && ((base + n) >> 16) == CurrentUpper) {
        bytes += static_cast<char>(ConfigWords[i].Value & 0xFF);
        ++i;
        ++n;
      }
      HexLines.push_back(IntelHexRecord(static_cast<uint16_t>(base & 0xFFFF), ihData, bytes));
    }
  }
  FinishHex();
}

}  // namespace dedavi
