#pragma once
// Compiles a small C text the way the build does and keeps its messages, for tests that look
// at the declared objects.

#include <string>
#include <vector>

#include "compiler/DedavICompiler.h"

namespace dedavi::testing {

struct CompileText {
  TDedavICompiler Compiler;
  std::vector<TErrorStructure> Messages;

  explicit CompileText(const std::string& text, TFamily family = TFamily::Pic16, const std::string& unit = "main") {
    Compiler.SetMessageSink([this](std::unique_ptr<TErrorStructure> r) { Messages.push_back(*r); });
    Compiler.SetFamily(family);
    Compiler.SetUnitName(unit);
    Compiler.SetText("\r\n" + text);  // the build puts a line break in front
    Compiler.Compile();
  }

  TSymbolTables& Tables() { return Compiler.Symbols(); }
  TIntermObj* Global(const std::string& name) { return Tables().Globals.Find(name); }
  TIntermObj* Function(const std::string& name) { return Tables().Functions.Find(name); }
  TIntermObj* Prototype(const std::string& name) { return Tables().Prototypes.Find(name); }
  int32_t Code(TIntermObj* o) { return Compiler.Types().CodeOf(o); }
  int32_t Size(TIntermObj* o) { return Compiler.Types().SizeOf(o); }
  bool Has(const std::string& text) const {
    for (const auto& m : Messages)
      if (m.Text == text) return true;
    return false;
  }
  const TErrorStructure* Find(const std::string& text) const {
    for (const auto& m : Messages)
      if (m.Text == text) return &m;
    return nullptr;
  }
  // Every message as "line: text", for failure output.
  std::string All() const {
    std::string out;
    for (const auto& m : Messages) out += std::to_string(m.Line) + ": " + m.Text + " | ";
    return out;
  }
};

}  // namespace dedavi::testing
