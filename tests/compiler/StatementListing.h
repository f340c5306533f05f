#pragma once
// The instruction listing of a compiled C text without its source-position headings: what the
// statement tests compare against their expected listings.

#include <sstream>
#include <string>

#include "compiler/MIRListing.h"
#include "CompileText.h"

namespace dedavi::testing {

inline std::string ListingWithoutPositions(TDedavICompiler& compiler) {
  std::istringstream in(MIRListingText(compiler.Mir()));
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("//", 0) != 0) out += line + "\n";
  return out;
}

// Compiles text and gives its listing; the messages stay in `compiled`.
struct CompiledListing {
  CompileText Compiled;
  std::string Listing;
  explicit CompiledListing(const std::string& text, TFamily family = TFamily::Pic16)
      : Compiled(text, family), Listing(ListingWithoutPositions(Compiled.Compiler)) {}
};

}  // namespace dedavi::testing
