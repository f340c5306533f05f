// The statements built on expressions: expression statements, if, the three loops, switch
// with its case and default labels, and return. Each is lowered to labels and jumps; the
// conditions are compiled by the expression rules (a constant condition decides its jump at
// compile time).

#include "compiler/DedavICompiler.h"

namespace dedavi {

namespace {

// The class two integral operands are compared in: the wider one, unsigned on a tie.
int32_t CompareClass(int32_t a, int32_t b) {
  const int32_t sizeA = ScalarSizeOfCode(a);
  const int32_t sizeB = ScalarSizeOfCode(b);
  if (sizeA != sizeB) return sizeA > sizeB ? a : b;
  return a <= tcULong ? a : b;  // codes 0..2 are the unsigned ones
}

}  // namespace

// "(" condition ")", jumping to label when the condition's truth equals jumpWhenTrue.
bool TDedavICompiler::ParseParenthesisedCondition(const std::string& label, bool jumpWhenTrue) {
  if (!Require("(")) return false;
  const int errorsBefore = Messages.ErrorCount();
  CompileCondition(label, jumpWhenTrue);
  if (Messages.ErrorCount() > errorsBefore) return false;
  return Require(")");
}

// expression-statement = expression ";"
bool TDedavICompiler::ParseExpressionStatement() {
  CheckReachable(Parser.Current.Position);
  const int errorsBefore = Messages.ErrorCount();
  ParseExpression();
  if (Messages.ErrorCount() > errorsBefore) return false;
  return Require(";");
}

// if-statement = "if" "(" expression ")" statement ("else" statement)?
bool TDedavICompiler::ParseIf() {
  Parser.Advance();
  const std::string skip = NewLabel();
  if (!ParseParenthesisedCondition(skip, false)) return false;
  if (!ParseStatement()) return false;
  if (!IsKeyword("else")) {
    Mir().Label(skip);
    return true;
  }
  const std::string end = NewLabel();
  Mir().Goto(end);
  Mir().Label(skip);
  Parser.Advance();
  if (!ParseStatement()) return false;
  Mir().Label(end);
  return true;
}

// while-statement = "while" "(" expression ")" statement
bool TDedavICompiler::ParseWhile() {
  Parser.Advance();
  const std::string top = NewLabel();
  const std::string end = NewLabel();
  Mir().Label(top);
  if (!ParseParenthesisedCondition(end, false)) return false;
  BreakTargets.push_back(end);
  ContinueTargets.push_back(top);
  const bool ok = ParseStatement();
  BreakTargets.pop_back();
  ContinueTargets.pop_back();
  if (!ok) return false;
  Mir().Goto(top);
  Mir().Label(end);
  return true;
}

// do-statement = "do" statement "while" "(" expression ")" ";"
// continue goes to the test, not to the top of the body.
bool TDedavICompiler::ParseDo() {
  Parser.Advance();
  const std::string top = NewLabel();
  const std::string end = NewLabel();
  const std::string test = NewLabel();
  Mir().Label(top);
  BreakTargets.push_back(end);
  ContinueTargets.push_back(test);
  const bool ok = ParseStatement();
  BreakTargets.pop_back();
  ContinueTargets.pop_back();
  if (!ok) return false;
  if (!IsKeyword("while")) {
    Messages.ReportError(11, Parser.Current.Position, "'while' expected but ", Parser.Current.Text + " found");
    return false;
  }
  Parser.Advance();
  Mir().Label(test);
  if (!ParseParenthesisedCondition(top, true)) return false;
  Mir().Label(end);
  return Require(";");
}

// for-statement = "for" "(" expression? ";" expression? ";" expression? ")" statement
// The step's instructions are made before the body is read and moved behind it.
bool TDedavICompiler::ParseFor() {
  Parser.Advance();
  const std::string top = NewLabel();
  const std::string end = NewLabel();
  const std::string step = NewLabel();
  if (!Require("(")) return false;
  const int errorsBefore = Messages.ErrorCount();
  if (!Is(";")) ParseExpression();
  if (Messages.ErrorCount() > errorsBefore || !Require(";")) return false;
  Mir().Label(top);
  if (!Is(";")) CompileCondition(end, false);
  if (Messages.ErrorCount() > errorsBefore || !Require(";")) return false;
  const int32_t stepStart = Mir().Count();
  if (!Is(")")) ParseExpression();
  if (Messages.ErrorCount() > errorsBefore) return false;
  std::vector<std::unique_ptr<TinstMIR>> stepCode;
  while (Mir().Count() > stepStart) stepCode.push_back(Mir().Extract(stepStart));
  if (!Require(")")) return false;
  BreakTargets.push_back(end);
  ContinueTargets.push_back(step);
  const bool ok = ParseStatement();
  BreakTargets.pop_back();
  ContinueTargets.pop_back();
  if (!ok) return false;
  Mir().Label(step);
  for (auto& ins : stepCode) Mir().Append(std::move(ins));
  Mir().Goto(top);
  Mir().Label(end);
  return true;
}

// switch-statement = "switch" "(" expression ")" statement
// The value is held in a temporary; the tests come after the body, one per case in source
// order, then the jump to default.
bool TDedavICompiler::ParseSwitch() {
  Parser.Advance();
  if (!Require("(")) return false;
  const int64_t position = Parser.Current.Position;
  const int errorsBefore = Messages.ErrorCount();
  TIntermObj* value = ParseExpression();
  if (!value || Messages.ErrorCount() > errorsBefore) return false;
  const int32_t code = Layout.CodeOf(value);
  if (!IsIntegralCode(code)) {
    Messages.ReportError(11, position, "switch exp. must evaluate to integral type");
    return false;
  }
  if (!Require(")")) return false;

  TIntermObj* held = NewObject();
  MakeLiteralConstant(*held, code);
  held->Storage = skRam;
  held->Writable = true;
  held->Role = roLocal;
  // A name users cannot write but no "?" one: a "?" local is held as static, outside the frame.
  held->Ident = "__switch" + std::to_string(++SwitchTemporaries);
  held->AsmName = Prefix + "_switch" + std::to_string(SwitchTemporaries);
  held->Line = Messages.PlaceOf(position).Line;
  held->FileName = Messages.PlaceOf(position).Unit;
  if (Function) Function->Locals.push_back(held);
  AssignTo(held, value, position);

  const std::string tests = NewLabel();
  const std::string end = NewLabel();
  Mir().Goto(tests);
  Switches.push_back(TOpenSwitch{held, end, {}, false});
  BreakTargets.push_back(end);
  const bool ok = ParseStatement();
  BreakTargets.pop_back();
  TOpenSwitch open = std::move(Switches.back());
  Switches.pop_back();
  if (!ok) return false;

  Mir().Goto(end);
  Mir().Label(tests);
  std::string defaultLabel;
  for (const TCaseEntry& entry : open.Cases) {
    if (!entry.Value) {
      defaultLabel = entry.Label;
      continue;
    }
    if (TinstMIR* test = Mir().IfCompareGoto(held, entry.Value, entry.Label, moEq))
      test->TypeClass = CompareClass(code, IsIntegralCode(Layout.CodeOf(entry.Value)) ? Layout.CodeOf(entry.Value) : code);
  }
  if (!defaultLabel.empty()) Mir().Goto(defaultLabel);
  Mir().Label(end);
  return true;
}

// case-label = "case" conditional-expression ":" statement
bool TDedavICompiler::ParseCase() {
  const int64_t position = Parser.Current.Position;
  if (Switches.empty()) {
    Messages.ReportError(4, position, "case out of switch");
    return false;
  }
  Parser.Advance();
  const int64_t valuePosition = Parser.Current.Position;
  const int errorsBefore = Messages.ErrorCount();
  TIntermObj* value = ParseConditionalExpression();
  if (!value || Messages.ErrorCount() > errorsBefore) return false;
  if (!value->IsConstant()) {
    Messages.ReportError(10, valuePosition);
    return false;
  }
  const std::string label = NewLabel();
  Mir().Label(label);
  Switches.back().Cases.push_back(TCaseEntry{value, label});
  if (!Is(":")) {
    Messages.ReportError(11, Parser.Current.Position, "':' expected but ", Parser.Current.Text + " found");
    return false;
  }
  Parser.Advance();
  if (Is("}")) return true;  // a label closing the switch body
  return ParseStatement();
}

// default-label = "default" ":" statement
bool TDedavICompiler::ParseDefault() {
  const int64_t position = Parser.Current.Position;
  if (Switches.empty()) {
    Messages.ReportError(4, position, "default label out of switch");
    return false;
  }
  Parser.Advance();
  const std::string label = NewLabel();
  Mir().Label(label);
  Switches.back().Cases.push_back(TCaseEntry{nullptr, label});
  Switches.back().HasDefault = true;
  if (!Is(":")) {
    Messages.ReportError(11, Parser.Current.Position, "':' expected but ", Parser.Current.Text + " found");
    return false;
  }
  Parser.Advance();
  if (Is("}")) return true;
  return ParseStatement();
}

// return-statement = "return" expression? ";"
bool TDedavICompiler::ParseReturn() {
  const int64_t position = Parser.Current.Position;
  Parser.Advance();
  TIntermObj* result = Function ? Function->ResultObj : nullptr;
  if (Is(";")) {
    if (result) Messages.ReportHint(4, "result is not defined");
    Mir().Return(nullptr);
    Parser.Advance();
    return true;
  }
  if (!result) {
    Messages.ReportError(4, position, "void func cannot return values");
    return false;
  }
  const int64_t valuePosition = Parser.Current.Position;
  const int errorsBefore = Messages.ErrorCount();
  OpenNarrowing(result);
  TIntermObj* value = ParseExpression();
  if (value && Messages.ErrorCount() == errorsBefore) AssignTo(result, value, valuePosition);
  CloseNarrowing();
  if (!value || Messages.ErrorCount() > errorsBefore) return false;
  Mir().Return(result);
  ReturnWithValue = true;
  return Require(";");
}

}  // namespace dedavi
