// PIC18 jump shortening, before placement: a GOTO whose target lies in reach becomes a one-word
// BRA or a conditional branch, and a skip over a GOTO that only jumps over one word becomes the
// inverted skip. Distances are counted in the output list, so only jumps inside one function are
// shortened: functions are placed in another order than the list holds them.
#include <cstdint>
#include <optional>
#include <string>

#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "link/NewLinker.h"

namespace dedavi {

namespace {

constexpr int32_t kConditionalReach = 127;  // words, the GOTO's own two included
constexpr int32_t kBraReach = 1023;
constexpr int64_t kFarBeyondAnyProgram = int64_t{1} << 40;

bool IsInstruction(const TTVLStructure& r) { return r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction; }

int32_t Words18(int32_t opcode) {
  const TPic18Instruction* insn = Pic18Instruction(opcode);
  return insn ? insn->Words : 1;
}

bool IsSkip(const TTVLStructure& r) {
  if (!IsInstruction(r)) return false;
  switch (r.Ints[1]) {
    case kPic18CPFSEQ: case kPic18CPFSGT: case kPic18CPFSLT: case kPic18DECFSZ: case kPic18DCFSNZ:
    case kPic18INCFSZ: case kPic18INFSNZ: case kPic18TSTFSZ: case kPic18BTFSC: case kPic18BTFSS:
      return true;
    default:
      return false;
  }
}

// The conditional branch that takes the place of "BTFSC/BTFSS STATUS,flag; GOTO"; 0 when none.
int32_t BranchForSkip(const TTVLStructure& skip) {
  if (skip.Kind() != rkInstruction || !SameText(Trim(skip.Strs[0]), "status")) return 0;
  const std::string flag = Trim(skip.Strs[1]);
  const bool clear = skip.Ints[1] == kPic18BTFSC;  // the GOTO runs when the flag is set
  if (!clear && skip.Ints[1] != kPic18BTFSS) return 0;
  if (SameText(flag, "C")) return clear ? kPic18BC : kPic18BNC;
  if (SameText(flag, "N")) return clear ? kPic18BN : kPic18BNN;
  if (SameText(flag, "OV")) return clear ? kPic18BOV : kPic18BNOV;
  if (SameText(flag, "Z")) return clear ? kPic18BZ : kPic18BNZ;
  return 0;
}

// "$", "$+n", "$ - n": the signed count; nullopt without digits.
std::optional<int64_t> DollarCount(const std::string& operand) {
  size_t i = 1;
  auto skipBlanks = [&] {
    while (i < operand.size() && operand[i] == ' ') ++i;
  };
  skipBlanks();
  if (i >= operand.size()) return 0;
  const bool forward = operand[i++] == '+';
  skipBlanks();
  int64_t n = 0;
  bool digits = false;
  for (; i < operand.size() && operand[i] >= '0' && operand[i] <= '9'; ++i) {
    if (n < kFarBeyondAnyProgram) n = n * 10 + (operand[i] - '0');  // more digits only go further out
    digits = true;
  }
  if (!digits) return std::nullopt;
  return forward ? n : -n;
}

}  // namespace

bool TNewLinker::OtherDollarJumpNear(size_t g) const {
  for (size_t k = g; k-- > 0 && Output[k].Kind() != rkFunctionBegin;)
    if (IsInstruction(Output[k]) && Trim(Output[k].Strs[0]).starts_with('$')) return true;
  for (size_t k = g + 1; k < Output.Count() && Output[k].Kind() != rkFunctionEnd; ++k)
    if (IsInstruction(Output[k]) && Trim(Output[k].Strs[0]).starts_with('$')) return true;
  return false;
}

void TNewLinker::ShortenJumps() {
  for (size_t g = 0; g < Output.Count(); ++g) {
    TTVLStructure& jump = Output[g];
    if (jump.Kind() != rkInstruction || jump.Ints[1] != kPic18GOTO) continue;
    const std::string operand = Trim(jump.Strs[0]);
    // Target record index, counted in instruction records for "$" forms as the writer counts them.
    std::optional<size_t> target;
    if (!operand.empty() && operand[0] == '$') {
      const std::optional<int64_t> count = DollarCount(operand);
      if (!count) {
        ReportError(0, jump.Ints[2], FileNameAt(jump.Ints[5]), "Invalid asm instruction ", operand);
        return;
      }
      int64_t left = *count;
      size_t t = g;
      while (left != 0) {
        if (left > 0 ? t + 1 >= Output.Count() : t == 0) break;
        t = left > 0 ? t + 1 : t - 1;
        if (IsInstruction(Output[t])) left += left > 0 ? -1 : 1;
      }
      if (left == 0) target = t;
    } else {
      // Most targets lie in the jump's own function: look there first.
      size_t first = g, end = g;
      while (first > 0 && Output[first].Kind() != rkFunctionBegin) --first;
      while (end < Output.Count() && Output[end].Kind() != rkFunctionEnd) ++end;
      for (size_t t = first; t < end && !target; ++t)
        if (Output[t].Kind() == rkLabel && SameText(Trim(Output[t].Strs[0]), operand)) target = t;
      for (size_t t = 0; t < Output.Count() && !target; ++t)
        if (Output[t].Kind() == rkLabel && SameText(Trim(Output[t].Strs[0]), operand)) target = t;
      if (!target) {
        ReportError(0, jump.Ints[2], FileNameAt(jump.Ints[5]), operand + ": label not found", "");
        return;
      }
    }
    if (!target) continue;  // a "$" beyond the list: the writer reports it

    const size_t low = std::min(g, *target), high = std::max(g, *target);
    int32_t distance = 0;
    bool sameFunction = true;
    for (size_t k = low; k <= high; ++k) {
      const TTVLStructure& r = Output[k];
      if (r.Kind() == rkFunctionBegin || r.Kind() == rkFunctionEnd) sameFunction = false;
      if (IsInstruction(r)) distance += Words18(r.Ints[1]);
    }
    if (!sameFunction) continue;

    // A skip that is itself skipped by the one before it would change meaning when fused, and
    // removing a record would move the targets of the other "$" jumps of the function.
    const bool skipBefore = g > 0 && IsSkip(Output[g - 1]) && !(g > 1 && IsSkip(Output[g - 2])) &&
                            !OtherDollarJumpNear(g);
    const bool forward = *target > g;
    if (forward && distance == 3 && skipBefore && Output[g - 1].Kind() == rkInstruction &&
        (Output[g - 1].Ints[1] == kPic18BTFSC || Output[g - 1].Ints[1] == kPic18BTFSS)) {
      TTVLStructure& skip = Output[g - 1];
      skip.Ints[1] = skip.Ints[1] == kPic18BTFSC ? kPic18BTFSS : kPic18BTFSC;
      Output.Delete(g);
      --g;
    } else if (distance <= kConditionalReach && skipBefore && BranchForSkip(Output[g - 1]) != 0) {
      jump.Ints[1] = BranchForSkip(Output[g - 1]);
      Output.Delete(g - 1);
      --g;
    } else if (distance <= kBraReach) {
      jump.Ints[1] = kPic18BRA;
    }
  }
}

}  // namespace dedavi
