// Inline assembly lines of the PIC18 generator: split as on the PIC16, looked up in the PIC18
// table. A MOVF to W followed by a MOVWF fuses into a MOVFF here too (Emit1).

#include "codegen/P18CodeGen.h"
#include "compiler/Pic18InstructionSet.h"

namespace dedavi {

std::optional<TAsmProblem> CheckPic18AsmLine(const std::string& text) {
  return CheckAsmLineWith(text, [](const std::string& mnemonic) -> std::optional<TOperandCount> {
    const TPic18Instruction* insn = Pic18Instruction(Pic18OpcodeOf(mnemonic));
    if (!insn) return std::nullopt;
    // The access operand (and the destination, whose default is the register) may be left out.
    switch (insn->Operands) {
      case TPic18Operands::None:
      case TPic18Operands::Table: return TOperandCount{0, 0};
      case TPic18Operands::Fast: return TOperandCount{0, 1};
      case TPic18Operands::FileDestAccess: return TOperandCount{1, 3};
      case TPic18Operands::FileAccess:
      case TPic18Operands::CallFast: return TOperandCount{1, 2};
      case TPic18Operands::FileBitAccess: return TOperandCount{2, 3};
      case TPic18Operands::FileToFile:
      case TPic18Operands::Lfsr: return TOperandCount{2, 2};
      case TPic18Operands::Literal:
      case TPic18Operands::Branch8:
      case TPic18Operands::Branch11:
      case TPic18Operands::Goto:
      case TPic18Operands::Bank: break;
    }
    return TOperandCount{1, 1};
  });
}

int TP18CodeGen::AsmOpcodeOf(const std::string& mnemonic) const { return Pic18OpcodeOf(mnemonic); }

std::optional<TAsmProblem> TP18CodeGen::CheckAsmLine(const std::string& text) const { return CheckPic18AsmLine(text); }

}  // namespace dedavi
