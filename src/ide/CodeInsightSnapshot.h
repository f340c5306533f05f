#pragma once
// What one code-insight run found in an editor page, copied out of the front end so that the run
// can happen off the window's thread and the page keeps the result after the next run starts.

#include <string>
#include <vector>

namespace dedavi {
class TCCompilerNoEmit;
}

namespace dedavi::ide {

enum class TInsightKind { Function, Parameter, Local, Global, Include };

struct TInsightSymbol {
  TInsightKind Kind = TInsightKind::Global;
  std::string Name;
  std::string FileName;  // the unit it came from; empty for the page itself
  int Line = 0;          // editor line, 1-based
  std::string Description;  // formatted as the front end describes it
  std::string Text;         // plain type and name, as the explorer shows it
  std::string HintText;     // functions: the parameter hint
  std::vector<TInsightSymbol> Children;  // a function's parameters, then its locals
};

struct TInsightSnapshot {
  bool Clean = false;  // the run had no errors
  std::vector<TInsightSymbol> Functions, Globals, Includes;
};

// Files the explorer parses as C, and as assembly.
bool IsCSourceName(const std::string& fileName);
bool IsAsmSourceName(const std::string& fileName);

// Copies the tables of a finished, described run.
TInsightSnapshot TakeSnapshot(TCCompilerNoEmit& insight);

// One refresh of a page: its text, and, when it includes files, the preprocessed file of the last
// build (empty: none) whose functions join the list. Never throws; a failed run is not clean.
TInsightSnapshot RunCodeInsight(TCCompilerNoEmit& insight, const std::string& pageText,
                                const std::string& preprocessedText);

// The labels of an assembly page: "L_..." ones as globals, the others as functions.
TInsightSnapshot AsmLabelSnapshot(const std::string& text);

}  // namespace dedavi::ide
