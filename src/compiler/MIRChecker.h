#pragma once
// A structural check of the instruction list, run by tests (and by debug builds between
// optimizer passes) to catch a malformed list where it is made rather than where a code
// generator trips over it. Every finding is one readable line naming the instruction's index.

#include <string>
#include <vector>

namespace dedavi {

class TMIRmachine;

// Checks that routines nest (each mkBegin closed by an mkEnd of the same function), that every
// jump names a label of its own routine and labels are defined once per routine, that each kind
// carries the operands and operation it needs, and that file indexes fall in SourceFiles.
// An empty result means the list is well formed.
std::vector<std::string> CheckMIR(const TMIRmachine& program);

}  // namespace dedavi
