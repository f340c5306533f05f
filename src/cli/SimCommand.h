#pragma once
// "dedavic sim PATH.raz ...": runs a built project's program in the simulator from a script.

#include <string>
#include <vector>

namespace dedavi {

// Exit status of "sim": how the last action stopped.
inline constexpr int kSimStopped = 0;      // at a breakpoint, or the steps finished
inline constexpr int kSimFailed = 1;       // nothing ran: project, .dbg, breakpoint or variable wrong
inline constexpr int kSimUsage = 2;
inline constexpr int kSimCycleLimit = 3;   // the cycle limit was reached
inline constexpr int kSimFault = 4;        // a data word, or a return with an empty call stack
inline constexpr int kSimInterrupted = 130;

// The arguments after "sim"; returns the exit status above.
int RunSimCommand(const std::vector<std::string>& args);

// What "dedavic --help" shows: the command's line in the command list, and its options.
extern const char kSimCommandLine[];
extern const char kSimUsageText[];

}  // namespace dedavi
