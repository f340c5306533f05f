// Conditions: "&&" and "||" with short-circuit jumps, "!", and the jump a condition ends in.
// A chain of "&&"/"||" is kept as jumps whose label is filled in once the chain's use is known
// (a jump of a statement, or a 0/1 value), and its last operand still untested, so that a
// comparison there becomes the conditional jump itself.

#include "compiler/DedavICompiler.h"
#include "compiler/ObjectKinds.h"

namespace dedavi {

namespace {

uint8_t NegatedComparison(uint8_t op) {
  switch (op) {
    case moEq: return moNe;
    case moNe: return moEq;
    case moLt: return moGe;
    case moGe: return moLt;
    case moGt: return moLe;
    default: return moGt;  // moLe
  }
}

}  // namespace

bool TDedavICompiler::CheckLogicalOperand(TIntermObj* value, int64_t position) {
  const int32_t code = Layout.CodeOf(value);
  if (IsIntegralCode(code) || code == tcPointer || code == tcArray || code == tcFunction) return true;
  Messages.ReportError(17, position, "logical");
  return false;
}

TIntermObj* TDedavICompiler::LogicalNot(TIntermObj* value, int64_t position) {
  value = Operand(value);
  if (!value || !CheckLogicalOperand(value, position)) return FakeObject();
  if (value->IsConstant() && !IsAddressConstant(value) && value->InitList.empty())
    return ValueConstant(tcUChar, value->Value == 0 ? 1 : 0, 0, false);
  if (IsAddressConstant(value)) return ValueConstant(tcUChar, 0, 0, false);
  TIntermObj* temp = NewTempOfCode(tcUChar);
  Mir().LogicalNot(temp, value);
  return temp;
}

// Emits the jump taken when the truth of value is jumpWhenTrue; a comparison or "!" just
// computed into value becomes the jump itself. Null when nothing was emitted (a constant that
// never jumps).
TinstMIR* TDedavICompiler::JumpOnValue(TIntermObj* value, const std::string& label, bool jumpWhenTrue) {
  if (!value) return nullptr;
  if (IsAddressConstant(value)) return jumpWhenTrue ? Mir().Goto(label) : nullptr;
  if (value->Storage == skLiteral || (value->IsConstant() && value->InitList.empty())) {
    const bool truth = Layout.CodeOf(value) == tcFloat ? value->FloatValue() != 0 : value->Value != 0;
    return truth == jumpWhenTrue ? Mir().Goto(label) : nullptr;
  }
  TinstMIR* last = Mir().Last();
  if (last && last->Kind == mkOperation && last->Dest == value && value->Role == roTemporary) {
    if (IsComparisonOp(last->Op)) {
      last->Kind = mkIfGoto;
      last->Dest = nullptr;
      last->Text = label;
      if (!jumpWhenTrue) last->Op = NegatedComparison(last->Op);
      return last;
    }
    if (last->Op == moNot) {
      TIntermObj* operand = last->Src1;
      Mir().Delete(Mir().Count() - 1);
      return JumpOnValue(operand, label, !jumpWhenTrue);
    }
  }
  return jumpWhenTrue ? Mir().IfGoto(value, label) : Mir().IfNotGoto(value, label);
}

void TDedavICompiler::PlaceJumps(std::vector<TinstMIR*>& jumps, const std::string& label) {
  for (TinstMIR* jump : jumps) jump->Text = label;
  jumps.clear();
}

void TDedavICompiler::JumpOn(TCond& cond, const std::string& label, bool jumpWhenTrue) {
  JumpOnValue(Operand(cond.Value), label, jumpWhenTrue);
  auto& toLabel = jumpWhenTrue ? cond.TrueJumps : cond.FalseJumps;
  auto& fallThrough = jumpWhenTrue ? cond.FalseJumps : cond.TrueJumps;
  PlaceJumps(toLabel, label);
  if (!fallThrough.empty()) {
    const std::string next = NewLabel();
    PlaceJumps(fallThrough, next);
    Mir().Label(next);
  }
}

// A chain used as a value: 1 or 0 in an unsigned char. A single operand stays what it is.
TIntermObj* TDedavICompiler::ValueOf(TCond& cond) {
  if (cond.TrueJumps.empty() && cond.FalseJumps.empty()) return cond.Value;
  const std::string falseLabel = NewLabel(), endLabel = NewLabel();
  TIntermObj* result = NewTempOfCode(tcUChar);
  JumpOn(cond, falseLabel, false);
  Mir().Assign(result, ValueConstant(tcUChar, 1, 0, false));
  Mir().Goto(endLabel);
  Mir().Label(falseLabel);
  Mir().Assign(result, ValueConstant(tcUChar, 0, 0, false));
  Mir().Label(endLabel);
  cond.Value = result;
  return result;
}

// logical-and = bitwise-or ("&&" bitwise-or)*
TDedavICompiler::TCond TDedavICompiler::ParseLogicalAndCond() {
  TCond cond;
  TIntermObj* value = ParseBinaryLevel(0);
  bool decided = false;  // a zero operand made the chain false: the rest emits nothing
  while (Is("&&")) {
    const int64_t position = Parser.Current.Position;
    Parser.Advance();
    AddFrame(5);
    if (!decided) {
      TIntermObj* operand = Operand(value);
      if (CheckLogicalOperand(operand, position)) {
        const bool constant = operand->Storage == skLiteral && !IsAddressConstant(operand);
        if (constant && operand->Value == 0)
          decided = true;
        else if (TinstMIR* jump = JumpOnValue(operand, "", false))
          cond.FalseJumps.push_back(jump);
      }
    }
    const int32_t mark = Mir().Count();
    // An operand's truth needs every byte of it: nothing around it may narrow what it computes.
    OpenNarrowing(nullptr);
    value = ParseBinaryLevel(0);
    CloseNarrowing();
    if (decided) {
      Discard(mark);
    } else if (!Is("&&")) {
      CheckLogicalOperand(value, position);
    }
  }
  cond.Value = decided ? ValueConstant(tcUChar, 0, 0, false) : value;
  return cond;
}

// logical-or = logical-and ("||" logical-and)*
TDedavICompiler::TCond TDedavICompiler::ParseLogicalOrCond() {
  TCond chain = ParseLogicalAndCond();
  if (!Is("||")) return chain;
  TCond cond;
  bool decided = false;  // a non-zero operand made the chain true
  while (Is("||")) {
    const int64_t position = Parser.Current.Position;
    Parser.Advance();
    AddFrame(4);
    if (!decided) {
      TIntermObj* operand = Operand(chain.Value);
      if (CheckLogicalOperand(operand, position)) {
        const bool constant = operand->Storage == skLiteral && !IsAddressConstant(operand);
        if (TinstMIR* jump = JumpOnValue(operand, "", true)) cond.TrueJumps.push_back(jump);
        if (constant && operand->Value != 0 && chain.FalseJumps.empty()) decided = true;
      }
      if (!chain.FalseJumps.empty()) {
        const std::string next = NewLabel();
        PlaceJumps(chain.FalseJumps, next);
        Mir().Label(next);
      }
    }
    const int32_t mark = Mir().Count();
    OpenNarrowing(nullptr);
    chain = ParseLogicalAndCond();
    CloseNarrowing();
    if (decided) {
      Discard(mark);
    } else if (!Is("||") && chain.FalseJumps.empty()) {
      CheckLogicalOperand(chain.Value, position);
    }
  }
  if (decided) {
    if (cond.TrueJumps.size() == 1 && cond.TrueJumps[0] == Mir().Last() && Mir().Last()->Kind == mkGoto) {
      // Nothing but the constant: the value is known.
      Mir().Delete(Mir().Count() - 1);
      cond.TrueJumps.clear();
    }
    cond.Value = ValueConstant(tcUChar, 1, 0, false);
    return cond;
  }
  cond.FalseJumps = std::move(chain.FalseJumps);
  cond.Value = chain.Value;
  return cond;
}

}  // namespace dedavi
