#pragma once
// The readable listing of the instruction list, used to inspect what the front end and the
// optimizer made: each routine block by block, every instruction under a "//file,line :: source"
// heading whenever the position changes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/MIRInstruction.h"

namespace dedavi {

class TMIRmachine;
class TOptimRoutine;
class TProjectInfo;

class TMIRListing {
 public:
  // Loads the lines of every source file. A name is looked for among the project's files, in
  // the project folder and in its search folders; one that cannot be found counts as 2001 empty
  // lines.
  TMIRListing(const std::vector<std::string>& sourceFiles, const TProjectInfo* project);

  void ListRoutine(const TMIRmachine& program, const TOptimRoutine& routine,
                   std::vector<std::string>& out) const;

  // The text of one instruction ("" for kinds that produce nothing). Begin and end carry a line
  // break inside their text.
  static std::string InstructionText(const TinstMIR& ins);
  // "//" file "," line " :: " two tabs, then the trimmed source line or "unresolved line".
  std::string PositionLine(int32_t fileIndex, int32_t line) const;

 private:
  std::vector<std::string> Names;
  std::vector<std::vector<std::string>> Sources;
};

// The listing of every routine of the list, one line break after each instruction text, without
// touching ListingLines: what tests of the front end, the optimizer and the code generators
// compare. Routines are those the optimizer knows or, before any optimisation, those of the list
// as it stands.
std::string MIRListingText(TMIRmachine& program);

// Where `dedavic build --mir` writes the listing of a source: beside it, with ".mir".
std::string MIRListingFileName(std::string_view sourcePath);

}  // namespace dedavi
