// Function bodies, compound statements and the statements that need no expression: user labels,
// goto, break, continue and inline assembler blocks. Control flow is lowered to labels and
// jumps in the instruction list; the statements built on expressions are in
// CompilerStatementsControl.cpp.

#include <algorithm>
#include <cctype>

#include "compiler/DedavICompiler.h"
#include "project/TextUtil.h"

namespace dedavi {

void TDedavICompiler::SetLabelPrefix(const std::string& prefix) {
  LabelPrefix = prefix;
  if (CodeGen) CodeGen->FunctionName = prefix;
}

// The body between the begin and end instructions of the function; labels of its statements
// carry the function's prefix.
void TDedavICompiler::CompileFunctionBody(TIntermObj* function) {
  SetLabelPrefix(Prefix);
  BreakTargets.clear();
  ContinueTargets.clear();
  Switches.clear();
  UserLabels.clear();
  GotoTargets.clear();
  BlockFailed = false;
  Mir().BeginRoutine(function);
  for (TIntermObj* local : function->Locals) {
    if (local->Ident != function->AsmName + "_su_adr") continue;
    // The caller passes the address of a struct or union result in STACK_3.
    TIntermObj* passed = NewObject();
    passed->CopyType(*local);
    passed->Ident = passed->AsmName = "STACK_3";
    passed->Storage = skRam;
    passed->Role = roGlobal;
    AssignTo(local, passed, Parser.Current.Position);
  }
  const bool complete = CompileCompound(true);
  if (complete) {
    for (const auto& [name, position] : GotoTargets) {
      // A named copy: clang 14, which builds the fuzz targets, cannot capture a binding.
      const std::string& target = name;
      const auto label = std::find_if(UserLabels.begin(), UserLabels.end(),
                                      [&](const auto& entry) { return SameText(entry.first, target); });
      // A jump to nowhere would only surface as a missing label at link time.
      if (label != UserLabels.end() && !label->second) Messages.ReportError(11, position, name, " label not defined");
    }
  }
  Mir().EndRoutine(function);
  SetLabelPrefix(std::string());
}

// compound-statement = "{" (declaration | statement)* "}"
// The function body's scope depth is opened by the function definition. A statement with
// errors ends the block: the innermost block says so (message 12), the outer ones end quietly.
bool TDedavICompiler::CompileCompound(bool functionBody) {
  if (!Is("{")) {
    Messages.ReportError(4, Parser.Current.Position, "expected '{' ");
    return false;
  }
  if (!EnterNesting()) return false;
  TNestingExit leave{*this};
  Parser.Advance();
  if (!functionBody) EnterScopes();
  bool complete = true;
  while (!AtEnd() && !Is("}") && !Aborted) {
    const int errorsBefore = Messages.ErrorCount();
    const int64_t start = Parser.Current.Position;
    bool ok = true;
    if (StartsDeclaration())
      ParseExternalDeclaration();  // registers in the local scope while a function is open
    else
      ok = ParseStatement();
    if (Aborted) break;
    const bool stuck = Parser.Current.Position == start;
    if (!ok || stuck || Messages.ErrorCount() > errorsBefore) {
      if (!BlockFailed) Messages.ReportError(12, Parser.Current.Position);
      BlockFailed = true;
      complete = false;
      break;
    }
  }
  if (functionBody && Function) Function->Dims[1] = static_cast<int32_t>(Parser.Current.Position);
  if (!functionBody) LeaveScopes();
  if (!complete || Aborted) return false;
  if (!Is("}")) {
    Messages.ReportError(0, Parser.Current.Position, "}", Parser.Current.Text);
    return false;
  }
  Parser.Advance();
  return true;
}

// statement = ";" | compound | if | while | do | for | switch | case | default | label
//           | goto | continue | break | return | asm-block | expression ";"
// False when the statement had errors and the enclosing block should end.
bool TDedavICompiler::ParseStatement() {
  if (!EnterNesting()) return false;
  TNestingExit leave{*this};
  const TToken& t = Parser.Current;
  if (Is(";")) {
    Parser.Advance();
    return true;
  }
  if (Is("{")) return CompileCompound(false);
  if (t.TokenKind == tkKeyword) {
    if (IsAsmKeyword()) return ParseAsmBlock();
    const std::string& word = t.Text;
    if (word == "if") return ParseIf();
    if (word == "while") return ParseWhile();
    if (word == "do") return ParseDo();
    if (word == "for") return ParseFor();
    if (word == "switch") return ParseSwitch();
    if (word == "case") return ParseCase();
    if (word == "default") return ParseDefault();
    if (word == "goto") return ParseGoto();
    if (word == "continue") return ParseBreakOrContinue(false);
    if (word == "break") return ParseBreakOrContinue(true);
    if (word == "return") return ParseReturn();
  }
  if (t.TokenKind == tkIdentifier && Parser.Next.Text == ":") return ParseUserLabel();
  return ParseExpressionStatement();
}

bool TDedavICompiler::Require(const char* token) {
  if (Is(token)) {
    Parser.Advance();
    return true;
  }
  Messages.ReportError(11, Parser.Current.Position, std::string("'") + token + "' expected but ",
                       Parser.Current.Text + " found");
  return false;
}

// Code a switch body holds before its first case label is never reached.
void TDedavICompiler::CheckReachable(int64_t position) {
  if (Switches.empty()) return;
  const TOpenSwitch& open = Switches.back();
  if (open.Cases.empty() && !open.HasDefault) Messages.ReportError(4, position, "Unreachable code");
}

// User labels are named per function; the first spelling met names the label in generated code.
std::string TDedavICompiler::UserLabelName(const std::string& ident) {
  auto label = std::find_if(UserLabels.begin(), UserLabels.end(),
                            [&](const auto& entry) { return SameText(entry.first, ident); });
  if (label == UserLabels.end()) {
    UserLabels.emplace_back(ident, false);
    label = UserLabels.end() - 1;
  }
  return "___" + LabelPrefix + "_" + label->first;
}

// labeled-statement = identifier ":" statement
bool TDedavICompiler::ParseUserLabel() {
  const std::string name = Parser.Current.Text;
  const int64_t position = Parser.Current.Position;
  CheckReachable(position);
  Parser.Advance();
  Parser.Advance();
  const std::string asmName = UserLabelName(name);
  auto label = std::find_if(UserLabels.begin(), UserLabels.end(),
                            [&](const auto& entry) { return SameText(entry.first, name); });
  if (label->second) {
    Messages.ReportError(11, position, name, " label ident. redefined");
    return false;
  }
  label->second = true;
  Mir().Label(asmName);
  if (Is("}")) return true;  // a label closing its block labels nothing more
  return ParseStatement();
}

// goto-statement = "goto" identifier ";"
bool TDedavICompiler::ParseGoto() {
  Parser.Advance();
  if (Parser.Current.TokenKind != tkIdentifier) {
    Messages.ReportError(16, Parser.Current.Position, Parser.Current.Text);
    return false;
  }
  GotoTargets.emplace_back(Parser.Current.Text, Parser.Current.Position);
  Mir().Goto(UserLabelName(Parser.Current.Text));
  Parser.Advance();
  return Require(";");
}

// "break" ";" | "continue" ";"
bool TDedavICompiler::ParseBreakOrContinue(bool isBreak) {
  const int64_t position = Parser.Current.Position;
  const std::vector<std::string>& targets = isBreak ? BreakTargets : ContinueTargets;
  if (targets.empty()) {
    Messages.ReportError(4, position, isBreak ? "break outside of loop or switch" : "continue outside of loop");
    return false;
  }
  Mir().Goto(targets.back());
  Parser.Advance();
  return Require(";");
}

bool TDedavICompiler::IsAsmKeyword() const {
  return Parser.Current.TokenKind == tkKeyword && Parser.Current.Text.find("asm") != std::string::npos;
}

// asm-block = ("asm" | "_asm" | "__asm") ("{" text "}" | text (";" | line break)) ";"?
// The text is read as the tokenizer delivers it, blanks and line breaks included; each line
// that holds something becomes one assembler entry at its own source line.
bool TDedavICompiler::ParseAsmBlock() {
  auto isText = [](const TToken& t) { return t.TokenKind == tkAsm || t.TokenKind == tkSpace; };
  // Blanks are read while the block lasts; the advance that leaves it skips them again.
  auto advance = [&] {
    if (!isText(Parser.Next)) Parser.SkipBlanks = true;
    Parser.Advance();
  };
  const bool braces = Parser.Next.Text == "{";
  Parser.SkipBlanks = braces || isText(Parser.Next) ? false : true;
  Parser.Advance();  // past the keyword
  const int64_t start = Parser.Current.Position;
  if (braces) advance();
  std::string text;
  while (isText(Parser.Current)) {
    text += Parser.Current.Text;
    advance();
  }
  Parser.SkipBlanks = true;

  const int32_t firstLine = Messages.PlaceOf(start).Line;
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Trim(lines[i]);
    if (line.empty() || line[0] == '#') continue;  // blank, or a line directive
    if (TinstMIR* ins = Mir().Asm(line, 1)) ins->Line = firstLine + static_cast<int32_t>(i);
    ReferenceAsmOperands(line);
  }
  if (braces && !Require("}")) return false;
  if (Is(";")) Parser.Advance();
  return true;
}

// Without this, a global used only from assembler would never be given RAM by the linker.
void TDedavICompiler::ReferenceAsmOperands(const std::string& line) {
  if (!Function) return;
  auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '?'; };
  auto findByAsmName = [](const TNameTable* table, const std::string& word) -> TIntermObj* {
    if (!table) return nullptr;
    for (const auto& [name, object] : table->Entries())
      if (object && object->Storage == skRam && SameText(object->AsmName, word)) return object;
    return nullptr;
  };
  const size_t comment = line.find(';');
  const std::string code = line.substr(0, comment);
  for (size_t i = 0; i < code.size();) {
    if (!isWordChar(code[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < code.size() && isWordChar(code[end])) ++end;
    const std::string word = code.substr(i, end - i);
    i = end;
    if (std::isdigit(static_cast<unsigned char>(word[0]))) continue;  // a number such as 0x1F
    TIntermObj* object = findByAsmName(&Tables.Globals, word);
    if (!object) object = findByAsmName(Tables.LibraryVariableTable(), word);
    if (!object) object = findByAsmName(&Tables.Externs, word);
    if (object) Function->AddReference(object->Ident, object);
  }
}

}  // namespace dedavi
