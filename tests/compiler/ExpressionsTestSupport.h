#pragma once
// Compiles a small unit whose function f holds expression statements, and gives the
// instruction listing of f without its position headings.

#include <sstream>
#include <string>

#include "CompileText.h"
#include "compiler/MIRListing.h"

namespace dedavi::testing {

struct ExpressionUnit : CompileText {
  std::string Listing;

  explicit ExpressionUnit(const std::string& text, TFamily family = TFamily::Pic16)
      : CompileText(text, family) {
    bool bodies = false;
    for (int32_t i = 0; i < Compiler.Mir().Count(); ++i)
      if (Compiler.Mir()[i]->Kind == mkBegin) bodies = true;
    if (!bodies) {
      // Function bodies are stepped over by the declaration parser: compile f's body here.
      if (TIntermObj* f = Function("f")) {
        Messages.clear();
        Compiler.SetErrorCount(0);
        Compiler.CompileBodyForTest(f);
      }
    }
    std::istringstream lines(MIRListingText(Compiler.Mir()));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("//", 0) != 0 && line != "_f:" && line != "  begin" && line != "  end" && !line.empty())
        Listing += line + "\n";
  }
};

}  // namespace dedavi::testing
