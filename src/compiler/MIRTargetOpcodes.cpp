/*
 * Sends opcode questions to the PIC16 or the PIC18 instruction tables by the family flag, so
 * callers use one set of calls for both families. The numbers are in the chosen family's numbering
 * and do not compare across families.
 */
#include "compiler/MIRTargetOpcodes.h"

#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"

namespace dedavi {

int TargetOpcodeOf(bool isPic16, std::string_view mnemonic) {
  return isPic16 ? Pic16OpcodeOf(mnemonic) : Pic18OpcodeOf(mnemonic);
}

std::string_view TargetMnemonic(bool isPic16, int number) {
  if (isPic16) {
    const TPic16Instruction* insn = Pic16Instruction(number);
    // A number outside the table gives an empty view.
    return insn ? insn->Mnemonic : std::string_view();
  }
  const TPic18Instruction* insn = Pic18Instruction(number);
  return insn ? insn->Mnemonic : std::string_view();
}

// Maps a file-register form to its literal form: MOVF on PIC16 gives MOVLW, so loading a known
// constant can take the place of loading its variable.
int LiteralTwin(bool isPic16, int opcode) {
  if (isPic16) {
    switch (opcode) {
      case kPic16ADDWF: return kPic16ADDLW;
      case kPic16ANDWF: return kPic16ANDLW;
      case kPic16IORWF: return kPic16IORLW;
      case kPic16MOVF: return kPic16MOVLW;
      case kPic16SUBWF: return kPic16SUBLW;
      case kPic16XORWF: return kPic16XORLW;
      default: return opcode;
    }
  }
  switch (opcode) {
    case kPic18ADDWF: return kPic18ADDLW;
    case kPic18ANDWF: return kPic18ANDLW;
    case kPic18IORWF: return kPic18IORLW;
    case kPic18MOVF: return kPic18MOVLW;
    case kPic18SUBWF: return kPic18SUBLW;
    case kPic18XORWF: return kPic18XORLW;
    default: return opcode;
  }
}

}  // namespace dedavi
