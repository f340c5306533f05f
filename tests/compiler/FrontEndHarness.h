#pragma once
// The tokenizer with messages, directives and literals wired as the front end wires them.

#include <memory>
#include <string>
#include <vector>

#include "compiler/CParser.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Directives.h"
#include "compiler/Literals.h"

namespace dedavi::testing {

struct FrontEndHarness {
  TIntermObjOwner Owner;
  TCompilerMessages Messages;
  TCParser Parser;
  TPreprocessorDirectives Directives{Messages};
  TLiterals Literals{Owner, Messages};
  std::vector<TErrorStructure> Records;

  explicit FrontEndHarness(const std::string& text, bool start = true) {
    Messages.SetSink([this](std::unique_ptr<TErrorStructure> r) { Records.push_back(*r); });
    Messages.SetParser(&Parser);
    Directives.Attach(Parser);
    Parser.SetText(text);
    if (start) Parser.Start();
  }

  // Advances to the next token with this text; false at the end.
  bool SkipTo(const std::string& text) {
    while (Parser.Current.TokenKind != tkEnd && Parser.Current.Text != text) Parser.Advance();
    return Parser.Current.Text == text;
  }
  void RunToEnd() {
    while (Parser.Current.TokenKind != tkEnd) Parser.Advance();
  }
  // The constant of the current literal token, as the expression parser makes it.
  TIntermObj* Literal() {
    switch (Parser.Current.TokenKind) {
      case tkNumber:
      case tkHex:
      case tkOctal:
      case tkBinary: return Literals.IntegerConstant(Parser.Current);
      case tkFloat: return Literals.FloatConstant(Parser.Current);
      case tkChar: return Literals.CharConstant(Parser.Current);
      case tkString: return Literals.StringConstant(Parser);
      default: return nullptr;
    }
  }
  // The constants of every literal of a text, in order.
  std::vector<TIntermObj*> AllLiterals() {
    std::vector<TIntermObj*> out;
    for (; Parser.Current.TokenKind != tkEnd; Parser.Advance())
      if (TIntermObj* o = Literal()) out.push_back(o);
    return out;
  }
};

}  // namespace dedavi::testing
