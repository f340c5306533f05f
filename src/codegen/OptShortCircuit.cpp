// Short-circuit chains: a truth value of && or || that only feeds the next conditional jump.
#include <algorithm>

#include "codegen/Optimizer.h"
#include "codegen/OptimizerObjects.h"

namespace dedavi {

using namespace opt;

namespace {

bool IsConstantAssign(const TinstMIR& ins, const TIntermObj* t) {
  return ins.Kind == mkOperation && ins.Op == moAssign && ins.Dest == t && IsPlainConstant(ins.Src1);
}

}  // namespace

// Needs: nothing. The front end materialises a chain's value T as
//   <jumps to Lc>; T <- a; goto Le; Lc: T <- b; Le: LogicalEnd; if (T) / if (!T) goto Lx
// Every path of the chain is sent straight to Lx or to a new label Ln that replaces the final
// jump; the marker, Le, T <- b, Lc and T <- a go to Deletions.
// Breaks: nothing until the deletions are applied.
void Toptimizer::RewriteShortCircuitChains() {
  TMIRmachine& p = *Program;
  for (int32_t m = p.Count() - 2; m >= 5; --m) {
    if (p[m]->Kind != mkLogicalEnd) continue;
    TinstMIR& jump = *p[m + 1];
    if (jump.Kind != mkIfGoto || (jump.Op != moNot && jump.Op != moAssign)) continue;
    TinstMIR& le = *p[m - 1];
    TinstMIR& assignB = *p[m - 2];
    TinstMIR& lc = *p[m - 3];
    TinstMIR& gotoLe = *p[m - 4];
    TinstMIR& assignA = *p[m - 5];
    TIntermObj* t = jump.Src1;
    if (le.Kind != mkLabel || lc.Kind != mkLabel || gotoLe.Kind != mkGoto || gotoLe.Text != le.Text ||
        !IsConstantAssign(assignB, t) || !IsConstantAssign(assignA, t))
      continue;
    const std::string lx = jump.Text;
    const std::string ln = "L" + std::to_string(m) + "_ex_" + lx;
    const bool bIsTrue = assignB.Src1->Value == 1;
    // The final jump is taken for a true T when it is on moAssign, for a false one on moNot.
    auto targetFor = [&](bool value) { return value == (jump.Op == moAssign) ? lx : ln; };
    const std::string lcName = lc.Text;

    jump.Kind = mkLabel;
    jump.Text = ln;
    jump.Op = moNone;
    jump.Src1 = jump.Src2 = jump.Src1Retype = jump.Src2Retype = nullptr;
    gotoLe.Text = targetFor(!bIsTrue);

    int32_t depth = 2;
    for (int32_t i = m - 1; i > 0; --i) {
      TinstMIR& ins = *p[i];
      if (ins.Kind == mkLogicalEnd) depth += 2;
      else if (ins.Kind == mkLabel) --depth;
      else if (ins.Kind == mkIfGoto) {
        if (ins.Text == lcName) ins.Text = targetFor(bIsTrue);
        else if (depth < 0) break;
      }
    }
    for (int32_t d : {m, m - 1, m - 2, m - 3, m - 5}) Deletions.push_back(d);
  }
  std::sort(Deletions.begin(), Deletions.end());
}

}  // namespace dedavi
