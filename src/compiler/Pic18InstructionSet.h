#pragma once
// Every fact about the 76 entries of the PIC18 (16-bit core) instruction table: opcode number as
// the instruction records carry it, mnemonic, operand form, first-word encoding, cycles, length
// and the STATUS bits written. The code generator's mnemonic lookup, the encoder, the listing,
// the disassembler and the simulator all read it. RETLW is listed twice (56 and 66): the lookup
// by mnemonic finds 56, the decoder too, and both encode alike.

#include <array>
#include <cstdint>
#include <string_view>

namespace dedavi {

// How an instruction's operands sit in its word(s).
enum class TPic18Operands : std::uint8_t {
  None,            // no operand
  FileDestAccess,  // f,d,a: 8-bit file address, destination bit 9 (0 = W), access bit 8
  FileAccess,      // f,a
  FileBitAccess,   // f,b,a: bit number in bits 9..11
  FileToFile,      // fs,fd: two 12-bit addresses, the second in a 1111 word (MOVFF)
  Literal,         // k: 8-bit literal
  Branch8,         // n: signed 8-bit word offset (BC .. BZ)
  Branch11,        // n: signed 11-bit word offset (BRA, RCALL)
  CallFast,        // k,s: 20-bit word address, 8 low bits here and 12 in a 1111 word; fast bit 8
  Goto,            // k: as CALL without the fast bit
  Lfsr,            // f,k: pointer pair in bits 4..5, 12-bit literal (4 high bits here, 8 in a 1111 word)
  Bank,            // k: 4-bit bank (MOVLB)
  Fast,            // s: fast bit 0 (RETURN, RETFIE)
  Table,           // none: the pointer mode is part of the mnemonic (TBLRD*+ ...)
};

// STATUS bits an instruction changes (values are the STATUS bit masks).
enum TPic18StatusFlag : std::uint8_t {
  kPic18FlagC = 0x01,
  kPic18FlagDC = 0x02,
  kPic18FlagZ = 0x04,
  kPic18FlagOV = 0x08,
  kPic18FlagN = 0x10,
  kPic18FlagsArith = 0x1F,
};

// Opcode numbers shared by the code generator, the linker, the output writers and the simulator;
// 0 marks a data word. kPic18RETLW2 is the second RETLW entry, never written by the generator.
enum TPic18Opcode : std::uint8_t {
  kPic18Data = 0,
  kPic18ADDWF = 1, kPic18ADDWFC = 2, kPic18ANDWF = 3, kPic18CLRF = 4, kPic18COMF = 5,
  kPic18CPFSEQ = 6, kPic18CPFSGT = 7, kPic18CPFSLT = 8, kPic18DECF = 9, kPic18DECFSZ = 10,
  kPic18DCFSNZ = 11, kPic18INCF = 12, kPic18INCFSZ = 13, kPic18INFSNZ = 14, kPic18IORWF = 15,
  kPic18MOVF = 16, kPic18MOVFF = 17, kPic18MOVWF = 18, kPic18MULWF = 19, kPic18NEGF = 20,
  kPic18RLCF = 21, kPic18RLNCF = 22, kPic18RRCF = 23, kPic18RRNCF = 24, kPic18SETF = 25,
  kPic18SUBFWB = 26, kPic18SUBWF = 27, kPic18SUBWFB = 28, kPic18SWAPF = 29, kPic18TSTFSZ = 30,
  kPic18XORWF = 31, kPic18BCF = 32, kPic18BSF = 33, kPic18BTFSC = 34, kPic18BTFSS = 35,
  kPic18BTG = 36, kPic18BC = 37, kPic18BN = 38, kPic18BNC = 39, kPic18BNN = 40, kPic18BNOV = 41,
  kPic18BNZ = 42, kPic18BOV = 43, kPic18BRA = 44, kPic18BZ = 45, kPic18CALL = 46,
  kPic18CLRWDT = 47, kPic18DAW = 48, kPic18GOTO = 49, kPic18NOP = 50, kPic18POP = 51,
  kPic18PUSH = 52, kPic18RCALL = 53, kPic18RESET = 54, kPic18RETFIE = 55, kPic18RETLW = 56,
  kPic18RETURN = 57, kPic18SLEEP = 58, kPic18ADDLW = 59, kPic18ANDLW = 60, kPic18IORLW = 61,
  kPic18LFSR = 62, kPic18MOVLB = 63, kPic18MOVLW = 64, kPic18MULLW = 65, kPic18RETLW2 = 66,
  kPic18SUBLW = 67, kPic18XORLW = 68, kPic18TBLRD = 69, kPic18TBLRDPostInc = 70,
  kPic18TBLRDPostDec = 71, kPic18TBLRDPreInc = 72, kPic18TBLWT = 73, kPic18TBLWTPostInc = 74,
  kPic18TBLWTPostDec = 75, kPic18TBLWTPreInc = 76,
};
inline constexpr int kPic18OpcodeCount = 76;

struct TPic18Instruction {
  std::string_view Mnemonic;
  std::uint8_t Number;       // 1..76
  TPic18Operands Operands;
  std::uint16_t Pattern;     // the first word with all operands 0
  std::uint16_t Mask;        // which bits of the first word are fixed
  std::uint8_t Cycles;       // when not skipping or branching
  std::uint8_t Words;        // 2 for MOVFF, CALL, GOTO, LFSR
  bool Conditional;          // skips or branches: more cycles when it does (Pic18Cycles)
  std::uint8_t Flags;        // TPic18StatusFlag bits written
};

using P18 = TPic18Operands;

// Indexed by Number - 1.
inline constexpr std::array<TPic18Instruction, kPic18OpcodeCount> kPic18Instructions{{
    // Mnemonic  No.  Operands  Pattern  Mask  Cyc Words Cond Flags
    {"ADDWF", 1, P18::FileDestAccess, 0x2400, 0xFC00, 1, 1, false, kPic18FlagsArith},  // 0010 01da ffff ffff
    {"ADDWFC", 2, P18::FileDestAccess, 0x2000, 0xFC00, 1, 1, false, kPic18FlagsArith},  // 0010 00da ffff ffff
    {"ANDWF", 3, P18::FileDestAccess, 0x1400, 0xFC00, 1, 1, false, kPic18FlagZ | kPic18FlagN},  // 0001 01da ffff ffff
    {"CLRF", 4, P18::FileAccess, 0x6A00, 0xFE00, 1, 1, false, kPic18FlagZ},  // 0110 101a ffff ffff
    {"COMF", 5, P18::FileDestAccess, 0x1C00, 0xFC00, 1, 1, false, kPic18FlagZ | kPic18FlagN},  // 0001 11da ffff ffff
    {"CPFSEQ", 6, P18::FileAccess, 0x6200, 0xFE00, 1, 1, true, 0},  // 0110 001a ffff ffff
    {"CPFSGT", 7, P18::FileAccess, 0x6400, 0xFE00, 1, 1, true, 0},  // 0110 010a ffff ffff
    {"CPFSLT", 8, P18::FileAccess, 0x6000, 0xFE00, 1, 1, true, 0},  // 0110 000a ffff ffff
    {"DECF", 9, P18::FileDestAccess, 0x0400, 0xFC00, 1, 1, false, kPic18FlagsArith},  // 0000 01da ffff ffff
    {"DECFSZ", 10, P18::FileDestAccess, 0x2C00, 0xFC00, 1, 1, true, 0},  // 0010 11da ffff ffff
    {"DCFSNZ", 11, P18::FileDestAccess, 0x4C00, 0xFC00, 1, 1, true, 0},  // 0100 11da ffff ffff
    {"INCF", 12, P18::FileDestAccess, 0x2800, 0xFC00, 1, 1, false, kPic18FlagsArith},  // 0010 10da ffff ffff
    {"INCFSZ", 13, P18::FileDestAccess, 0x3C00, 0xFC00, 1, 1, true, 0},  // 0011 11da ffff ffff
    {"INFSNZ", 14, P18::FileDestAccess, 0x4800, 0xFC00, 1, 1, true, 0},  // 0100 10da ffff ffff
    {"IORWF", 15, P18::FileDestAccess, 0x1000, 0xFC00, 1, 1, false, kPic18FlagZ | kPic18FlagN},  // 0001 00da ffff ffff
    {"MOVF", 16, P18::FileDestAccess, 0x5000, 0xFC00, 1, 1, false, kPic18FlagZ | kPic18FlagN},  // 0101 00da ffff ffff
    {"MOVFF", 17, P18::FileToFile, 0xC000, 0xF000, 2, 2, false, 0},  // 1100 ffff ffff ffff
    {"MOVWF", 18, P18::FileAccess, 0x6E00, 0xFE00, 1, 1, false, 0},  // 0110 111a ffff ffff
    {"MULWF", 19, P18::FileAccess, 0x0200, 0xFE00, 1, 1, false, 0},  // 0000 001a ffff ffff
    {"NEGF", 20, P18::FileAccess, 0x6C00, 0xFE00, 1, 1, false, kPic18FlagsArith},  // 0110 110a ffff ffff
    {"RLCF", 21, P18::FileDestAccess, 0x3400, 0xFC00, 1, 1, false, kPic18FlagC | kPic18FlagZ | kPic18FlagN},  // 0011 01da ffff ffff
    {"RLNCF", 22, P18::FileDestAccess, 0x4400, 0xFC00, 1, 1, false, kPic18FlagZ | kPic18FlagN},  // 0100 01da ffff ffff
    {"RRCF", 23, P18::FileDestAccess, 0x3000, 0xFC00, 1, 1, false, kPic18FlagC | kPic18FlagZ | kPic18FlagN},  // 0011 00da ffff ffff
    {"RRNCF", 24, P18::FileDestAccess, 0x4000, 0xFC00, 1, 1, false, kPic18FlagZ | kPic18FlagN},  // 0100 00da ffff ffff
    {"SETF", 25, P18::FileAccess, 0x6800, 0xFE00, 1, 1, false, 0},  // 0110 100a ffff ffff
    {"SUBFWB", 26, P18::FileDestAccess, 0x5400, 0xFC00, 1, 1, false, kPic18FlagsArith},  // 0101 01da ffff ffff
    {"SUBWF", 27, P18::FileDestAccess, 0x5C00, 0xFC00, 1, 1, false, kPic18FlagsArith},  // 0101 11da ffff ffff
    {"SUBWFB", 28, P18::FileDestAccess, 0x5800, 0xFC00, 1, 1, false, kPic18FlagsArith},  // 0101 10da ffff ffff
    {"SWAPF", 29, P18::FileDestAccess, 0x3800, 0xFC00, 1, 1, false, 0},  // 0011 10da ffff ffff
    {"TSTFSZ", 30, P18::FileAccess, 0x6600, 0xFE00, 1, 1, true, 0},  // 0110 011a ffff ffff
    {"XORWF", 31, P18::FileDestAccess, 0x1800, 0xFC00, 1, 1, false, kPic18FlagZ | kPic18FlagN},  // 0001 10da ffff ffff
    {"BCF", 32, P18::FileBitAccess, 0x9000, 0xF000, 1, 1, false, 0},  // 1001 bbba ffff ffff
    {"BSF", 33, P18::FileBitAccess, 0x8000, 0xF000, 1, 1, false, 0},  // 1000 bbba ffff ffff
    {"BTFSC", 34, P18::FileBitAccess, 0xB000, 0xF000, 1, 1, true, 0},  // 1011 bbba ffff ffff
    {"BTFSS", 35, P18::FileBitAccess, 0xA000, 0xF000, 1, 1, true, 0},  // 1010 bbba ffff ffff
    {"BTG", 36, P18::FileBitAccess, 0x7000, 0xF000, 1, 1, false, 0},  // 0111 bbba ffff ffff
    {"BC", 37, P18::Branch8, 0xE200, 0xFF00, 1, 1, true, 0},  // 1110 0010 nnnn nnnn
    {"BN", 38, P18::Branch8, 0xE600, 0xFF00, 1, 1, true, 0},  // 1110 0110 nnnn nnnn
    {"BNC", 39, P18::Branch8, 0xE300, 0xFF00, 1, 1, true, 0},  // 1110 0011 nnnn nnnn
    {"BNN", 40, P18::Branch8, 0xE700, 0xFF00, 1, 1, true, 0},  // 1110 0111 nnnn nnnn
    {"BNOV", 41, P18::Branch8, 0xE500, 0xFF00, 1, 1, true, 0},  // 1110 0101 nnnn nnnn
    {"BNZ", 42, P18::Branch8, 0xE100, 0xFF00, 1, 1, true, 0},  // 1110 0001 nnnn nnnn
    {"BOV", 43, P18::Branch8, 0xE400, 0xFF00, 1, 1, true, 0},  // 1110 0100 nnnn nnnn
    {"BRA", 44, P18::Branch11, 0xD000, 0xF800, 2, 1, false, 0},  // 1101 0nnn nnnn nnnn
    {"BZ", 45, P18::Branch8, 0xE000, 0xFF00, 1, 1, true, 0},  // 1110 0000 nnnn nnnn
    {"CALL", 46, P18::CallFast, 0xEC00, 0xFE00, 2, 2, false, 0},  // 1110 110s kkkk kkkk
    {"CLRWDT", 47, P18::None, 0x0004, 0xFFFF, 1, 1, false, 0},  // 0000 0000 0000 0100
    {"DAW", 48, P18::None, 0x0007, 0xFFFF, 1, 1, false, kPic18FlagC},  // 0000 0000 0000 0111
    {"GOTO", 49, P18::Goto, 0xEF00, 0xFF00, 2, 2, false, 0},  // 1110 1111 kkkk kkkk
    {"NOP", 50, P18::None, 0x0000, 0xFFFF, 1, 1, false, 0},  // 0000 0000 0000 0000
    {"POP", 51, P18::None, 0x0006, 0xFFFF, 1, 1, false, 0},  // 0000 0000 0000 0110
    {"PUSH", 52, P18::None, 0x0005, 0xFFFF, 1, 1, false, 0},  // 0000 0000 0000 0101
    {"RCALL", 53, P18::Branch11, 0xD800, 0xF800, 2, 1, false, 0},  // 1101 1nnn nnnn nnnn
    {"RESET", 54, P18::None, 0x00FF, 0xFFFF, 1, 1, false, kPic18FlagsArith},  // 0000 0000 1111 1111
    {"RETFIE", 55, P18::Fast, 0x0010, 0xFFFE, 2, 1, false, 0},  // 0000 0000 0001 000s
    {"RETLW", 56, P18::Literal, 0x0C00, 0xFF00, 2, 1, false, 0},  // 0000 1100 kkkk kkkk
    {"RETURN", 57, P18::Fast, 0x0012, 0xFFFE, 2, 1, false, 0},  // 0000 0000 0001 001s
    {"SLEEP", 58, P18::None, 0x0003, 0xFFFF, 1, 1, false, 0},  // 0000 0000 0000 0011
    {"ADDLW", 59, P18::Literal, 0x0F00, 0xFF00, 1, 1, false, kPic18FlagsArith},  // 0000 1111 kkkk kkkk
    {"ANDLW", 60, P18::Literal, 0x0B00, 0xFF00, 1, 1, false, kPic18FlagZ | kPic18FlagN},  // 0000 1011 kkkk kkkk
    {"IORLW", 61, P18::Literal, 0x0900, 0xFF00, 1, 1, false, kPic18FlagZ | kPic18FlagN},  // 0000 1001 kkkk kkkk
    {"LFSR", 62, P18::Lfsr, 0xEE00, 0xFFC0, 2, 2, false, 0},  // 1110 1110 00ff kkkk
    {"MOVLB", 63, P18::Bank, 0x0100, 0xFFF0, 1, 1, false, 0},  // 0000 0001 0000 kkkk
    {"MOVLW", 64, P18::Literal, 0x0E00, 0xFF00, 1, 1, false, 0},  // 0000 1110 kkkk kkkk
    {"MULLW", 65, P18::Literal, 0x0D00, 0xFF00, 1, 1, false, 0},  // 0000 1101 kkkk kkkk
    {"RETLW", 66, P18::Literal, 0x0C00, 0xFF00, 2, 1, false, 0},  // 0000 1100 kkkk kkkk (second entry)
    {"SUBLW", 67, P18::Literal, 0x0800, 0xFF00, 1, 1, false, kPic18FlagsArith},  // 0000 1000 kkkk kkkk
    {"XORLW", 68, P18::Literal, 0x0A00, 0xFF00, 1, 1, false, kPic18FlagZ | kPic18FlagN},  // 0000 1010 kkkk kkkk
    {"TBLRD*", 69, P18::Table, 0x0008, 0xFFFF, 2, 1, false, 0},  // 0000 0000 0000 1000
    {"TBLRD*+", 70, P18::Table, 0x0009, 0xFFFF, 2, 1, false, 0},  // 0000 0000 0000 1001
    {"TBLRD*-", 71, P18::Table, 0x000A, 0xFFFF, 2, 1, false, 0},  // 0000 0000 0000 1010
    {"TBLRD+*", 72, P18::Table, 0x000B, 0xFFFF, 2, 1, false, 0},  // 0000 0000 0000 1011
    {"TBLWT*", 73, P18::Table, 0x000C, 0xFFFF, 2, 1, false, 0},  // 0000 0000 0000 1100
    {"TBLWT*+", 74, P18::Table, 0x000D, 0xFFFF, 2, 1, false, 0},  // 0000 0000 0000 1101
    {"TBLWT*-", 75, P18::Table, 0x000E, 0xFFFF, 2, 1, false, 0},  // 0000 0000 0000 1110
    {"TBLWT+*", 76, P18::Table, 0x000F, 0xFFFF, 2, 1, false, 0},  // 0000 0000 0000 1111
}};

// The table entry of an opcode number, or nullptr outside 1..76.
constexpr const TPic18Instruction* Pic18Instruction(int number) {
  return number >= 1 && number <= kPic18OpcodeCount ? &kPic18Instructions[number - 1] : nullptr;
}

// Opcode number of a mnemonic, without regard to case (RETLW gives 56); 0 when unknown.
int Pic18OpcodeOf(std::string_view mnemonic);

// Opcode number of a first word; 0 for a word that is none of them, including the 1111 second
// word of a two-word instruction (which executes as a NOP only when jumped to).
int Pic18Decode(std::uint16_t word);

// Operand values for Pic18Encode; each form uses the fields it has and masks them to width.
struct TPic18Fields {
  unsigned File = 0;      // f, or fs of MOVFF, or the pointer pair of LFSR
  unsigned File2 = 0;     // fd of MOVFF
  unsigned Dest = 0;      // d: 1 = file
  unsigned Access = 0;    // a: 1 = bank selected by BSR
  unsigned Bit = 0;       // b
  unsigned Literal = 0;   // k of literal forms, LFSR and MOVLB; the word address of CALL, GOTO
  int Offset = 0;         // n of branches, in words
  unsigned Fast = 0;      // s
};

struct TPic18Code {
  std::uint16_t Word[2] = {0, 0};
  int Count = 0;          // 0 for an unknown number
};

TPic18Code Pic18Encode(int number, const TPic18Fields& fields);

// Operand fields of a first word.
constexpr unsigned Pic18File(std::uint16_t word) { return word & 0xFF; }
constexpr unsigned Pic18Access(std::uint16_t word) { return (word >> 8) & 1; }
constexpr unsigned Pic18Dest(std::uint16_t word) { return (word >> 9) & 1; }  // 1 = file, 0 = W
constexpr unsigned Pic18Bit(std::uint16_t word) { return (word >> 9) & 7; }
constexpr unsigned Pic18Literal(std::uint16_t word) { return word & 0xFF; }
constexpr int Pic18Branch8(std::uint16_t word) { return static_cast<std::int8_t>(word & 0xFF); }
constexpr int Pic18Branch11(std::uint16_t word) { return (word & 0x400) ? int(word & 0x7FF) - 0x800 : int(word & 0x7FF); }
constexpr unsigned Pic18Fast(std::uint16_t word) { return word & 1; }

// Instruction cycles: the table's count; a taken skip adds the length of the skipped
// instruction, a taken conditional branch adds one.
constexpr unsigned Pic18Cycles(const TPic18Instruction& insn, bool taken, unsigned skippedWords = 1) {
  if (!insn.Conditional || !taken) return insn.Cycles;
  return insn.Cycles + (insn.Operands == TPic18Operands::Branch8 ? 1 : skippedWords);
}

}  // namespace dedavi
