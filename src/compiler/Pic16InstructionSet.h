#pragma once
// Every fact about the 35 instructions of the 14-bit PIC16 core in one table. The code generators'
// mnemonic lookup, the HEX encoder, the listing, the disassembler and the simulator all read it.

#include <array>
#include <cstdint>
#include <string_view>

namespace dedavi {

// How an instruction's operands sit in its 14-bit word.
enum class TPic16Operands : std::uint8_t {
  None,      // no operand
  FileDest,  // f,d: 7-bit file address, destination bit 7 (0 = W, 1 = f)
  File,      // f: 7-bit file address, bit 7 fixed at 1 (CLRF, MOVWF)
  FileBit,   // f,b: 7-bit file address, bit number in bits 7..9
  Literal8,  // k: 8-bit literal in bits 0..7
  Address11  // k: 11-bit program address in bits 0..10 (CALL, GOTO)
};

// STATUS bits an instruction changes (values are the STATUS bit masks).
enum TPic16StatusFlag : std::uint8_t {
  kPic16FlagC = 0x01,
  kPic16FlagDC = 0x02,
  kPic16FlagZ = 0x04,
  kPic16FlagPD = 0x08,
  kPic16FlagTO = 0x10,
};

// Opcode numbers shared by the code generators, the linker, the output writers and the simulator;
// 0 marks a data word.
enum TPic16Opcode : std::uint8_t {
  kPic16Data = 0,
  kPic16ADDWF = 1, kPic16ANDWF, kPic16CLRF, kPic16CLRW, kPic16COMF, kPic16DECF, kPic16DECFSZ,
  kPic16INCF, kPic16INCFSZ, kPic16IORWF, kPic16MOVF, kPic16MOVWF, kPic16NOP, kPic16RLF, kPic16RRF,
  kPic16SUBWF, kPic16SWAPF, kPic16XORWF, kPic16BCF, kPic16BSF, kPic16BTFSC, kPic16BTFSS,
  kPic16ADDLW, kPic16ANDLW, kPic16CALL, kPic16CLRWDT, kPic16GOTO, kPic16IORLW, kPic16MOVLW,
  kPic16RETFIE, kPic16RETLW, kPic16RETURN, kPic16SLEEP, kPic16SUBLW, kPic16XORLW,
};
inline constexpr int kPic16OpcodeCount = 35;

struct TPic16Instruction {
  std::string_view Mnemonic;
  std::uint8_t Number;  // 1..35
  TPic16Operands Operands;
  std::uint16_t Pattern;  // the word with all operands 0 (don't-care bits as the encoder writes them)
  std::uint16_t Mask;     // which bits are fixed; the rest are operands or "don't care"
  std::uint8_t Cycles;    // when not skipping
  bool Skips;             // conditional skip: one cycle more when the next word is skipped
  std::uint8_t Flags;     // TPic16StatusFlag bits written
};

// Indexed by Number - 1.
inline constexpr std::array<TPic16Instruction, kPic16OpcodeCount> kPic16Instructions{{
    // Mnemonic  No.  Operands                  Pattern  Mask   Cyc Skip Flags
    {"ADDWF", 1, TPic16Operands::FileDest, 0x0700, 0x3F00, 1, false, kPic16FlagC | kPic16FlagDC | kPic16FlagZ},  // 00 0111 dfff ffff
    {"ANDWF", 2, TPic16Operands::FileDest, 0x0500, 0x3F00, 1, false, kPic16FlagZ},   // 00 0101 dfff ffff
    {"CLRF", 3, TPic16Operands::File, 0x0180, 0x3F80, 1, false, kPic16FlagZ},        // 00 0001 1fff ffff
    {"CLRW", 4, TPic16Operands::None, 0x0100, 0x3F80, 1, false, kPic16FlagZ},        // 00 0001 0xxx xxxx
    {"COMF", 5, TPic16Operands::FileDest, 0x0900, 0x3F00, 1, false, kPic16FlagZ},    // 00 1001 dfff ffff
    {"DECF", 6, TPic16Operands::FileDest, 0x0300, 0x3F00, 1, false, kPic16FlagZ},    // 00 0011 dfff ffff
    {"DECFSZ", 7, TPic16Operands::FileDest, 0x0B00, 0x3F00, 1, true, 0},             // 00 1011 dfff ffff
    {"INCF", 8, TPic16Operands::FileDest, 0x0A00, 0x3F00, 1, false, kPic16FlagZ},    // 00 1010 dfff ffff
    {"INCFSZ", 9, TPic16Operands::FileDest, 0x0F00, 0x3F00, 1, true, 0},             // 00 1111 dfff ffff
    {"IORWF", 10, TPic16Operands::FileDest, 0x0400, 0x3F00, 1, false, kPic16FlagZ},  // 00 0100 dfff ffff
    {"MOVF", 11, TPic16Operands::FileDest, 0x0800, 0x3F00, 1, false, kPic16FlagZ},   // 00 1000 dfff ffff
    {"MOVWF", 12, TPic16Operands::File, 0x0080, 0x3F80, 1, false, 0},                // 00 0000 1fff ffff
    {"NOP", 13, TPic16Operands::None, 0x0000, 0x3F9F, 1, false, 0},                  // 00 0000 0xx0 0000
    {"RLF", 14, TPic16Operands::FileDest, 0x0D00, 0x3F00, 1, false, kPic16FlagC},    // 00 1101 dfff ffff
    {"RRF", 15, TPic16Operands::FileDest, 0x0C00, 0x3F00, 1, false, kPic16FlagC},    // 00 1100 dfff ffff
    {"SUBWF", 16, TPic16Operands::FileDest, 0x0200, 0x3F00, 1, false, kPic16FlagC | kPic16FlagDC | kPic16FlagZ},  // 00 0010 dfff ffff
    {"SWAPF", 17, TPic16Operands::FileDest, 0x0E00, 0x3F00, 1, false, 0},            // 00 1110 dfff ffff
    {"XORWF", 18, TPic16Operands::FileDest, 0x0600, 0x3F00, 1, false, kPic16FlagZ},  // 00 0110 dfff ffff
    {"BCF", 19, TPic16Operands::FileBit, 0x1000, 0x3C00, 1, false, 0},               // 01 00bb bfff ffff
    {"BSF", 20, TPic16Operands::FileBit, 0x1400, 0x3C00, 1, false, 0},               // 01 01bb bfff ffff
    {"BTFSC", 21, TPic16Operands::FileBit, 0x1800, 0x3C00, 1, true, 0},              // 01 10bb bfff ffff
    {"BTFSS", 22, TPic16Operands::FileBit, 0x1C00, 0x3C00, 1, true, 0},              // 01 11bb bfff ffff
    {"ADDLW", 23, TPic16Operands::Literal8, 0x3F00, 0x3E00, 1, false, kPic16FlagC | kPic16FlagDC | kPic16FlagZ},  // 11 111x kkkk kkkk
    {"ANDLW", 24, TPic16Operands::Literal8, 0x3900, 0x3F00, 1, false, kPic16FlagZ},  // 11 1001 kkkk kkkk
    {"CALL", 25, TPic16Operands::Address11, 0x2000, 0x3800, 2, false, 0},            // 10 0kkk kkkk kkkk
    {"CLRWDT", 26, TPic16Operands::None, 0x0064, 0x3FFF, 1, false, kPic16FlagPD | kPic16FlagTO},  // 00 0000 0110 0100
    {"GOTO", 27, TPic16Operands::Address11, 0x2800, 0x3800, 2, false, 0},            // 10 1kkk kkkk kkkk
    {"IORLW", 28, TPic16Operands::Literal8, 0x3800, 0x3F00, 1, false, kPic16FlagZ},  // 11 1000 kkkk kkkk
    {"MOVLW", 29, TPic16Operands::Literal8, 0x3000, 0x3C00, 1, false, 0},            // 11 00xx kkkk kkkk
    {"RETFIE", 30, TPic16Operands::None, 0x0009, 0x3FFF, 2, false, 0},               // 00 0000 0000 1001
    {"RETLW", 31, TPic16Operands::Literal8, 0x3400, 0x3C00, 2, false, 0},            // 11 01xx kkkk kkkk
    {"RETURN", 32, TPic16Operands::None, 0x0008, 0x3FFF, 2, false, 0},               // 00 0000 0000 1000
    {"SLEEP", 33, TPic16Operands::None, 0x0063, 0x3FFF, 1, false, kPic16FlagPD | kPic16FlagTO},  // 00 0000 0110 0011
    {"SUBLW", 34, TPic16Operands::Literal8, 0x3C00, 0x3E00, 1, false, kPic16FlagC | kPic16FlagDC | kPic16FlagZ},  // 11 110x kkkk kkkk
    {"XORLW", 35, TPic16Operands::Literal8, 0x3A00, 0x3F00, 1, false, kPic16FlagZ},  // 11 1010 kkkk kkkk
}};

// The table entry of an opcode number, or nullptr outside 1..35.
constexpr const TPic16Instruction* Pic16Instruction(int number) {
  return number >= 1 && number <= kPic16OpcodeCount ? &kPic16Instructions[number - 1] : nullptr;
}

// Opcode number of a mnemonic, without regard to case; 0 when unknown.
int Pic16OpcodeOf(std::string_view mnemonic);

// Opcode number of a 14-bit code word; 0 for a word that is none of the 35 (also OPTION, TRIS).
int Pic16Decode(std::uint16_t word);

// The code word of an instruction with its operand fields; operands out of range are masked.
// Operands the form does not have are ignored.
std::uint16_t Pic16Encode(int number, unsigned file = 0, unsigned destOrBit = 0, unsigned literal = 0);

// Operand fields of a code word.
constexpr unsigned Pic16File(std::uint16_t word) { return word & 0x7F; }
constexpr unsigned Pic16Dest(std::uint16_t word) { return (word >> 7) & 1; }  // 1 = file, 0 = W
constexpr unsigned Pic16Bit(std::uint16_t word) { return (word >> 7) & 7; }
constexpr unsigned Pic16Literal(std::uint16_t word) { return word & 0xFF; }
constexpr unsigned Pic16Address(std::uint16_t word) { return word & 0x7FF; }

// Instruction cycles: the table's count, one more when a conditional skip is taken.
constexpr unsigned Pic16Cycles(const TPic16Instruction& insn, bool skipped) {
  return insn.Cycles + (insn.Skips && skipped ? 1 : 0);
}

}  // namespace dedavi
