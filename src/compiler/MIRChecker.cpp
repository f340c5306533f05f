/*
 * Walks the instruction list once, in order, and collects one readable finding per structural
 * problem, each keyed by the instruction's index. TChecker tracks three things for the routine
 * that is open: its begin index, the labels it defines, and the jumps it makes. A begin resets
 * them, and the matching end compares the jump targets with the labels, so forward jumps are
 * accepted. An unclosed routine is reported at its begin, either when the next begin arrives or
 * after the last instruction. CheckMIR builds a fresh checker for each call, so nothing carries
 * between runs.
 */
#include "compiler/MIRChecker.h"

#include <set>

#include "compiler/MIRMachine.h"

namespace dedavi {

namespace {

// Operations 0 through moAssign, plus moSetBit, are accepted; moNeg (24) and moNone (28) fall
// outside and are reported as untranslatable.
bool ValidOp(uint8_t op) { return op <= moAssign || op == moSetBit; }

bool ValidJumpCondition(uint8_t op) {
  return IsComparisonOp(op) || op == moNot || op == moAssign || op == moAnd || op == moXor;
}

class TChecker {
 public:
  explicit TChecker(const TMIRmachine& program) : Program(program) {}

  std::vector<std::string> Run() {
    for (int32_t i = 0; i < Program.Count(); ++i) CheckInstruction(i, *Program[i]);
    if (BeginIndex >= 0) Report(BeginIndex, "routine is not closed by an end");
    return Findings;
  }

 private:
  void Report(int32_t index, const std::string& what) {
    Findings.push_back("#" + std::to_string(index) + ": " + what);
  }

  void CheckInstruction(int32_t i, const TinstMIR& ins) {
    // A record made without a source-position callback keeps FileIndex 0 while SourceFiles stays
    // empty, so that pair is accepted rather than reported.
    const bool positionKnown = ins.FileIndex >= 0 && static_cast<size_t>(ins.FileIndex) < Program.SourceFiles.size();
    if (!positionKnown && !(Program.SourceFiles.empty() && ins.FileIndex == 0))
      Report(i, "file index " + std::to_string(ins.FileIndex) + " is outside the source files");

    switch (ins.Kind) {
      case mkEmpty:
      case mkConsumed:
      case mkLogicalEnd:
      case mkAsm: break;
      case mkOperation: CheckOperation(i, ins); break;
      case mkIfGoto:
        if (!ValidJumpCondition(ins.Op)) Report(i, "conditional jump on operation " + std::to_string(ins.Op));
        if (!ins.Src1) Report(i, "conditional jump without an operand");
        if ((IsComparisonOp(ins.Op) || ins.Op == moAnd || ins.Op == moXor) && !ins.Src2)
          Report(i, "conditional jump without its second operand");
        Jump(i, ins);
        break;
      case mkGoto:
      case mkGosub: Jump(i, ins); break;
      case mkCall:
        if (!ins.Src1) Report(i, "call without a function");
        break;
      case mkReturn: break;
      case mkLabel:
        if (ins.Text.empty()) Report(i, "label without a name");
        if (BeginIndex < 0) Report(i, "label " + ins.Text + " outside a routine");
        if (!Labels.insert(ins.Text).second) Report(i, "label " + ins.Text + " defined twice");
        break;
      case mkBegin:
        // A second begin while one is open means the earlier routine never ended, so the finding
        // goes to the earlier begin's index.
        if (BeginIndex >= 0) Report(BeginIndex, "routine is not closed by an end");
        if (!ins.Src1) Report(i, "begin without a function");
        BeginIndex = i;
        Labels.clear();
        Targets.clear();
        break;
      case mkEnd:
        if (BeginIndex < 0) {
          Report(i, "end without a begin");
          break;
        }
        if (ins.Src1 != Program[BeginIndex]->Src1) Report(i, "end of another function than its begin");
        // Each unresolved jump is reported at its own index rather than at the end.
        for (const auto& [label, at] : Targets)
          if (!Labels.count(label)) Report(at, "jump to " + label + ", which its routine does not define");
        BeginIndex = -1;
        break;
      default: Report(i, "unknown kind " + std::to_string(ins.Kind)); break;
    }
  }

  void CheckOperation(int32_t i, const TinstMIR& ins) {
    if (!ValidOp(ins.Op)) {
      Report(i, "operation " + std::to_string(ins.Op) + " has no translation");
      // The operand checks are skipped for an unknown operation, since its number of operands is
      // not known.
      return;
    }
    if (!ins.Dest) Report(i, "operation without a destination");
    if (!ins.Src1) Report(i, "operation without its first operand");
    if (IsBinaryOp(ins.Op) && !ins.Src2) Report(i, "binary operation without its second operand");
    if (!IsBinaryOp(ins.Op) && ins.Src2) Report(i, "one-operand operation with a second operand");
    if (ins.Op == moDeref && !ins.Pointer) Report(i, "dereference without its indirect object");
  }

  void Jump(int32_t i, const TinstMIR& ins) {
    if (ins.Text.empty()) {
      Report(i, "jump without a label");
      return;
    }
    // A jump outside any routine is not recorded, so it is not checked again at an end.
    if (BeginIndex < 0) {
      Report(i, "jump outside a routine");
      return;
    }
    Targets.emplace_back(ins.Text, i);
  }

  const TMIRmachine& Program;
  std::vector<std::string> Findings;
  int32_t BeginIndex = -1;
  std::set<std::string> Labels;  // label names compare exactly, as the optimizer matches them
  std::vector<std::pair<std::string, int32_t>> Targets;
};

}  // namespace

std::vector<std::string> CheckMIR(const TMIRmachine& program) { return TChecker(program).Run(); }

}  // namespace dedavi
