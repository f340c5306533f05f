#pragma once
// Which call the caret is in, for the parameter hint: the current line is read leftwards from the
// caret, commas count the parameter, a closing parenthesis skips its group, and at an opening
// one the name before it is offered to the lookup. A name the lookup does not know lets the scan
// go on to an enclosing call; at the line start the last name met is tried among the built-in
// routines, whose parameter lists are fixed.

#include <functional>
#include <string>
#include <vector>

namespace dedavi::ide {

struct TParameterHint {
  bool Found = false;
  std::string Routine;              // as the lookup or the built-in table names it
  std::vector<std::string> Params;  // one text per parameter
  int Current = 0;                  // the parameter the caret is in, 0-based
};

// The parameter list of a routine by name (compared without regard to case), or false.
using TRoutineLookup = std::function<bool(const std::string& name, std::string& routine, std::vector<std::string>& params)>;

// `line` is the caret's line up to the caret.
TParameterHint ScanParameterHint(const std::string& line, const TRoutineLookup& lookup);

// The built-in routines' fixed parameter lists.
bool FindBuiltInParameters(const std::string& name, std::string& routine, std::vector<std::string>& params);

// The parameters of a parameter hint text ("\"int a,\",\"char b\","), one text each.
std::vector<std::string> SplitParamHintText(const std::string& hint);

}  // namespace dedavi::ide
