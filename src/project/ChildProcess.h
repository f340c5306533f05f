#pragma once
// Runs an outside program from an argument vector (never through a shell) and waits for it with a
// time limit, so a hung tool ends one step with an error instead of stalling the program.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace dedavi {

struct TChildProcessOptions {
  std::string WorkingDir;                    // empty: the caller's
  std::vector<std::string> ExtraEnvironment;  // "NAME=value" entries that replace inherited ones
  std::string OutputFile;                    // stdout and stderr go here; empty: /dev/null
  bool DiscardErrors = false;                // stderr to /dev/null instead of OutputFile
  std::chrono::milliseconds Timeout{60000};
  // Called while waiting (a window keeps processing its events here).
  std::function<void()> WhileWaiting;
};

enum class TChildStatus {
  Exited,       // ended on its own (ExitCode valid)
  Signalled,    // ended by a signal (Signal valid)
  TimedOut,     // still running at the limit; it was killed
  StartFailed,  // could not be started (Error holds the reason)
};

struct TChildResult {
  TChildStatus Status = TChildStatus::StartFailed;
  int ExitCode = 0;
  int Signal = 0;
  std::string Error;
};

// argv[0] is the program: a path, or a bare name searched on PATH.
TChildResult RunChildProcess(const std::vector<std::string>& argv, const TChildProcessOptions& options);

// The full path of an executable file named `name` on PATH, or "" when there is none.
std::string FindOnPath(const std::string& name);

bool IsExecutableFile(const std::string& path);

}  // namespace dedavi
