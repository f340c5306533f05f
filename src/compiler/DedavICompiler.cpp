#include "compiler/DedavICompiler.h"

namespace dedavi {

void TDedavICompiler::Reset() {
  UnitName.clear();
  Text.clear();
  Errors = 0;
}

// The parser is not written yet: every text compiles to an empty unit.
bool TDedavICompiler::Compile() { return Errors == 0; }

}  // namespace dedavi
