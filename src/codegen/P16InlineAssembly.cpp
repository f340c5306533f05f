// Inline assembly lines, written by the user in an asm block or by the generator itself for
// initial values. Each line becomes one instruction (or label) record; the mnemonic is looked
// up in the PIC16 table, and an unknown one is handed on with opcode 0 for the output writer to
// refuse, so that a line is never lost here.

#include "codegen/P16InlineAssembly.h"

#include <cctype>

#include "codegen/P16CodeGen.h"
#include "compiler/CompilerMessages.h"
#include "compiler/MIRMachine.h"
#include "compiler/Pic16InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

// Blanks, tabs and commas all split fields, so "MOVWF x,1" and "MOVWF x 1" read the same.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Rejecting empty text and anything over six characters keeps the std::stoi calls in
// ScratchRegisterOf from throwing: six digits always fit an int.
bool AllDigits(const std::string& s) {
  if (s.empty() || s.size() > 6) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

TAsmLine SplitAsmLine(const std::string& text) {
  TAsmLine line;
  // Everything from the first ";" on is dropped; with no ";" find gives npos and the whole text is
  // kept.
  const std::string code = Trim(text.substr(0, text.find(';')));
  if (code.empty()) return line;
  // A trailing colon makes the whole rest a label, blanks included ("a b:" gives "a b");
  // CheckAsmLineWith is what rejects such labels.
  if (code.back() == ':') {
    line.IsLabel = true;
    line.Label = Trim(code.substr(0, code.size() - 1));
    return line;
  }
  std::string* fields[] = {&line.Mnemonic, &line.Operand1, &line.Operand2};
  size_t field = 0;
  size_t i = 0;
  while (i < code.size()) {
    while (i < code.size() && IsSeparator(code[i])) ++i;
    if (i >= code.size()) break;
    const size_t start = i;
    while (i < code.size() && !IsSeparator(code[i])) ++i;
    // Only the first three tokens are kept: "BSF STATUS, 5, 7" gives Mnemonic BSF, Operand1
    // STATUS, Operand2 5 and one extra operand.
    if (field < 3) *fields[field] = code.substr(start, i - start);
    else ++line.ExtraOperands;
    ++field;
  }
  return line;
}

std::optional<int32_t> ScratchRegisterOf(const std::string& operand) {
  const std::string upper = UpperCase(operand);
  // The prefix test ignores case, so "stack_2" also names scratch register 2.
  if (!upper.starts_with("STACK_")) return std::nullopt;
  const std::string rest = operand.substr(6);
  const size_t plus = rest.find('+');
  const std::string number = Trim(rest.substr(0, plus));
  // Without a "+" the offset is 0; "STACK_3+2" gives 5, while "STACK_3+" leaves an empty offset
  // and gives nothing.
  const std::string offset = plus == std::string::npos ? "0" : Trim(rest.substr(plus + 1));
  if (!AllDigits(number) || !AllDigits(offset)) return std::nullopt;
  return std::stoi(number) + std::stoi(offset);
}

std::optional<TAsmProblem> CheckAsmLineWith(const std::string& text,
                                            const std::function<std::optional<TOperandCount>(const std::string&)>& counts) {
  const TAsmLine line = SplitAsmLine(text);
  const std::string whole = Trim(text.substr(0, text.find(';')));
  if (line.IsLabel) {
    // Both label faults report the whole line without its comment as the argument.
    if (line.Label.empty() || line.Label.find_first_of(" \t,") != std::string::npos) return TAsmProblem{59, whole};
    return std::nullopt;
  }
  if (line.Empty()) return std::nullopt;
  const std::optional<TOperandCount> count = counts(line.Mnemonic);
  if (!count) return TAsmProblem{52, line.Mnemonic};
  // Extra operands are counted too, so any mnemonic given three or more fails the range check.
  const int operands = (line.Operand1.empty() ? 0 : 1) + (line.Operand2.empty() ? 0 : 1) + line.ExtraOperands;
  if (operands < count->Least || operands > count->Most) return TAsmProblem{59, whole};
  return std::nullopt;
}

std::optional<TAsmProblem> CheckPic16AsmLine(const std::string& text) {
  return CheckAsmLineWith(text, [](const std::string& mnemonic) -> std::optional<TOperandCount> {
    const TPic16Instruction* insn = Pic16Instruction(Pic16OpcodeOf(mnemonic));
    if (!insn) return std::nullopt;
    switch (insn->Operands) {
      case TPic16Operands::None: return TOperandCount{0, 0};
      case TPic16Operands::FileDest: return TOperandCount{1, 2};  // the destination defaults to the register
      case TPic16Operands::FileBit: return TOperandCount{2, 2};
      case TPic16Operands::File:
      case TPic16Operands::Literal8:
      case TPic16Operands::Address11: break;
    }
    // File, Literal8 and Address11 instructions take exactly one operand.
    return TOperandCount{1, 1};
  });
}

int TP16CodeGen::AsmOpcodeOf(const std::string& mnemonic) const { return Pic16OpcodeOf(mnemonic); }

std::optional<TAsmProblem> TP16CodeGen::CheckAsmLine(const std::string& text) const { return CheckPic16AsmLine(text); }

void TP16CodeGen::EmitAsmLine(const std::string& text, int32_t asmFlag) {
  const bool user = asmFlag == 1;
  // Only user lines are checked, and only when a message callback is set; a faulty line is still
  // emitted below.
  if (user && OnAsmMessage) {
    if (auto problem = CheckAsmLine(text)) {
      auto message = std::make_unique<TErrorStructure>();
      message->Number = problem->Number;
      message->Line = CurLine;
      const std::vector<std::string>* files = SourceFiles ? SourceFiles : (Program ? &Program->SourceFiles : nullptr);
      // The unit name is filled only when CurFileIndex falls inside the source file list.
      if (files && CurFileIndex >= 0 && static_cast<size_t>(CurFileIndex) < files->size())
        message->Unit = (*files)[static_cast<size_t>(CurFileIndex)];
      message->Text = FormatCompilerMessage(problem->Number, problem->Argument, "");
      message->Kind = mkError;
      OnAsmMessage(std::move(message));
    }
  }
  const TAsmLine line = SplitAsmLine(text);
  if (line.IsLabel) {
    EmitLabel(line.Label);
    return;
  }
  if (line.Empty()) return;
  // Only the first operand is looked at; a write to STACK_n there sets bit n in the current
  // function's scratch mask.
  if (auto n = ScratchRegisterOf(line.Operand1)) MarkScratch(*n, 1);
  const int opcode = AsmOpcodeOf(line.Mnemonic);
  const size_t before = Unit.Count();
  if (!line.Operand2.empty()) Emit2(opcode, line.Operand1, line.Operand2);
  else Emit1(opcode, line.Operand1);
  // Comparing the count first retags only a record this call actually added; generator lines keep
  // their default kind.
  if (user && Unit.Count() > before) Unit.Last().Ints[0] = rkAsmInstruction;
}

}  // namespace dedavi
