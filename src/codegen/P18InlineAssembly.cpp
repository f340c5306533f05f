// Inline assembly lines of the PIC18 generator: split as on the PIC16, looked up in the PIC18
// table. A MOVF to W followed by a MOVWF fuses into a MOVFF here too (Emit1).

#include "codegen/P18CodeGen.h"
#include "compiler/Pic18InstructionSet.h"
#include "project/TextUtil.h"

namespace dedavi {

std::optional<TAsmProblem> CheckPic18AsmLine(const std::string& text) {
  const TAsmLine line = SplitAsmLine(text);
  const std::string whole = Trim(text.substr(0, text.find(';')));
  if (line.IsLabel) {
    if (line.Label.empty() || line.Label.find_first_of(" \t,") != std::string::npos) return TAsmProblem{59, whole};
    return std::nullopt;
  }
  if (line.Empty()) return std::nullopt;
  const TPic18Instruction* insn = Pic18Instruction(Pic18OpcodeOf(line.Mnemonic));
  if (!insn) return TAsmProblem{52, line.Mnemonic};
  const int operands = (line.Operand1.empty() ? 0 : 1) + (line.Operand2.empty() ? 0 : 1) + line.ExtraOperands;
  // The access operand (and the destination, whose default is the register) may be left out.
  int least = 1;
  int most = 1;
  switch (insn->Operands) {
    case TPic18Operands::None:
    case TPic18Operands::Table: least = most = 0; break;
    case TPic18Operands::Fast: least = 0; break;
    case TPic18Operands::FileDestAccess: most = 3; break;
    case TPic18Operands::FileAccess:
    case TPic18Operands::CallFast: most = 2; break;
    case TPic18Operands::FileBitAccess: least = 2; most = 3; break;
    case TPic18Operands::FileToFile:
    case TPic18Operands::Lfsr: least = most = 2; break;
    case TPic18Operands::Literal:
    case TPic18Operands::Branch8:
    case TPic18Operands::Branch11:
    case TPic18Operands::Goto:
    case TPic18Operands::Bank: break;
  }
  if (operands < least || operands > most) return TAsmProblem{59, whole};
  return std::nullopt;
}

int TP18CodeGen::AsmOpcodeOf(const std::string& mnemonic) const { return Pic18OpcodeOf(mnemonic); }

std::optional<TAsmProblem> TP18CodeGen::CheckAsmLine(const std::string& text) const { return CheckPic18AsmLine(text); }

}  // namespace dedavi
