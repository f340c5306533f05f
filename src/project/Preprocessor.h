#pragma once
// The outside C preprocessor (Debian's mcpp): its argument vector for one source file, and one
// run of it that ends with the preprocessed file written, or with a reason why not.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "project/ProjectInfo.h"

namespace dedavi {

// The project's definitions in command-line order: device name "=1", "__FOSC__=" (clock in kHz),
// "DEDAVI_VERSION=8200", then the non-empty lines of every located definition file.
std::vector<std::string> PreprocessorDefinitions(const TProjectInfo& project);

// The clock in kHz, rounded to the nearest integer with halves to even (20 MHz gives 20000).
long long ClockInKiloHertz(double mhz);

// The include folders in search order: the program folder's "include", then the project's.
std::vector<std::string> PreprocessorIncludeFolders(const TProjectInfo& project);

// The whole argument vector; argv[0] is `program`. The host's own macros and system folders are
// switched off: a PIC program must not see __linux__ or /usr/include.
std::vector<std::string> PreprocessorArguments(const std::string& program, const TProjectInfo& project,
                                               const std::string& source, const std::string& output);

enum class TPreprocessStatus {
  Ok,         // the output file was written
  NotFound,   // no preprocessor program
  StartFailed,
  NoOutput,   // ended without writing the output file
  TimedOut,
};

struct TPreprocessResult {
  TPreprocessStatus Status = TPreprocessStatus::Ok;
  std::string Diagnostics;  // everything the preprocessor reported (may be empty)
  std::string Detail;       // the reason when Status is not Ok
};

class TPreprocessor {
 public:
  // The program to run; empty means the program folder's "mcpp", else "mcpp" on PATH.
  std::string Program;
  // Where it runs; its diagnostics file "mcpp.err" is written there.
  std::string WorkingDir;
  std::chrono::milliseconds Timeout{120000};
  std::function<void()> WhileWaiting;

  // The program that Run would start, or "" when there is none.
  std::string ResolveProgram(const std::string& appDir) const;

  // Preprocesses `source` into `output`. A stale `output` is removed first, so only this run's
  // text is ever read.
  TPreprocessResult Run(const TProjectInfo& project, const std::string& source, const std::string& output) const;
};

}  // namespace dedavi
