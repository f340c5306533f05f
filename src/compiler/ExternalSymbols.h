#pragma once
// Symbols a unit uses without declaring them: the device definition's registers and
// configuration constants, the libraries' functions, globals and constants. The front end asks
// here for a name its own scopes do not know; the library loader (link/Processor.h) answers.

#include <string>

#include "compiler/IntermObj.h"

namespace dedavi {

class IExternalSymbols {
 public:
  virtual ~IExternalSymbols() = default;

  // A global variable or constant by C name (compared without regard to case); nullptr when
  // none is loaded. The object belongs to the loader and lives until its next load or clear.
  virtual TIntermObj* FindGlobal(const std::string& name) const = 0;
  // A function by C name, with its parameters, result and callees; nullptr when none.
  virtual TIntermObj* FindFunction(const std::string& name) const = 0;
};

}  // namespace dedavi
