#pragma once
// One message of the build: every stage (preprocessor run, compiler, library loader, linker,
// output writers) reports through a TMessageSink that takes ownership of the record.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace dedavi {

enum TMessageKind : uint8_t {
  mkError = 0,
  mkWarning = 1,
  mkHint = 2,
  mkSuccess = 3,
  mkHintAlt = 4,   // drawn like a hint
  mkInfo = 5,      // drawn in blue
};

struct TErrorStructure {
  int32_t Number = 0;
  int32_t Line = 0;      // source line, 0 when none
  std::string Unit;      // file name without folder (or a second text, for the statistics rows)
  std::string Text;
  uint8_t Kind = mkError;
};

using TMessageSink = std::function<void(std::unique_ptr<TErrorStructure>)>;

// Progress of a long stage: a text, the position reached, the total (0 counts as done), and a
// cancel flag the receiver may set to ask the stage to stop.
using TProgressSink = std::function<void(const std::string& text, int64_t position, bool& cancel, int64_t total)>;

}  // namespace dedavi
