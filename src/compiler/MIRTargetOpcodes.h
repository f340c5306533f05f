#pragma once
// The target opcode numbering seen from the instruction list: one lookup for either family, as
// the code generators use it for inline assembly, and the literal twin of a file-register
// opcode (how a load of a constant replaces the load of a variable).

#include <string_view>

namespace dedavi {

// Opcode number of a mnemonic in the family's numbering (PIC16 1..35, PIC18 1..76), without
// regard to case; 0 when unknown.
int TargetOpcodeOf(bool isPic16, std::string_view mnemonic);
// The mnemonic of an opcode number, "" when out of range.
std::string_view TargetMnemonic(bool isPic16, int number);
// ADDWF -> ADDLW, ANDWF -> ANDLW, IORWF -> IORLW, MOVF -> MOVLW, SUBWF -> SUBLW,
// XORWF -> XORLW in the family's numbering; any other opcode is returned unchanged.
int LiteralTwin(bool isPic16, int opcode);

}  // namespace dedavi
