#pragma once
// The instructions both PIC generators write, by name, with each family's opcode numbers. The
// PIC18 generator shares the PIC16 sequences where the two cores behave alike; writing them
// through this table gives each family its own numbering (and the PIC18 rotates through the
// carry under their PIC18 names).

#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"

namespace dedavi {

struct TCoreOpcodes {
  int ADDWF, ANDWF, CLRF, COMF, DECF, INCF, IORWF, MOVF, MOVWF, RLF, RRF, SUBWF, SWAPF, XORWF;
  int BCF, BSF, BTFSC, BTFSS;
  int BTG;  // 0 where the core has none
  int ADDLW, ANDLW, CALL, GOTO, IORLW, MOVLW, RETFIE, RETURN, SUBLW, XORLW;
  // The destination operand of COMF: the PIC16 listing form writes "W" and "F".
  const char* ComplementToW;
  const char* ComplementToF;
};

inline constexpr TCoreOpcodes kPic16Opcodes{
    kPic16ADDWF, kPic16ANDWF, kPic16CLRF,  kPic16COMF,  kPic16DECF,   kPic16INCF,   kPic16IORWF,
    kPic16MOVF,  kPic16MOVWF, kPic16RLF,   kPic16RRF,   kPic16SUBWF,  kPic16SWAPF,  kPic16XORWF,
    kPic16BCF,   kPic16BSF,   kPic16BTFSC, kPic16BTFSS, 0,            kPic16ADDLW,  kPic16ANDLW,
    kPic16CALL,  kPic16GOTO,  kPic16IORLW, kPic16MOVLW, kPic16RETFIE, kPic16RETURN, kPic16SUBLW,
    kPic16XORLW, "W",         "F"};

inline constexpr TCoreOpcodes kPic18Opcodes{
    kPic18ADDWF, kPic18ANDWF, kPic18CLRF,  kPic18COMF,  kPic18DECF,   kPic18INCF,   kPic18IORWF,
    kPic18MOVF,  kPic18MOVWF, kPic18RLCF,  kPic18RRCF,  kPic18SUBWF,  kPic18SWAPF,  kPic18XORWF,
    kPic18BCF,   kPic18BSF,   kPic18BTFSC, kPic18BTFSS, kPic18BTG,    kPic18ADDLW,  kPic18ANDLW,
    kPic18CALL,  kPic18GOTO,  kPic18IORLW, kPic18MOVLW, kPic18RETFIE, kPic18RETURN, kPic18SUBLW,
    kPic18XORLW, "0",         "1"};

}  // namespace dedavi
