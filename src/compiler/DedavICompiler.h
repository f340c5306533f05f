#pragma once
// The C front end: one translation unit of preprocessed text in, intermediate objects and
// machine-independent instructions out, messages through the sink.

#include <string>

#include "project/ErrorStructure.h"

namespace dedavi {

class TDedavICompiler {
 public:
  // Forgets everything of the previous unit.
  void Reset();
  void SetOptimizationLevel(int level) { OptimizationLevel = level; }
  void SetIcdBuild(bool icd) { IcdBuild = icd; }
  void SetMessageSink(TMessageSink sink) { MessageSink = std::move(sink); }
  // An empty sink switches progress reporting off (definition units compile silently).
  void SetProgressSink(TProgressSink sink) { ProgressSink = std::move(sink); }
  void SetUnitName(const std::string& name) { UnitName = name; }
  // The whole preprocessed text; the build puts one line break in front of it.
  void SetText(std::string text) { Text = std::move(text); }
  void SetErrorCount(int count) { Errors = count; }
  int ErrorCount() const { return Errors; }
  // Compiles the text; true when the unit has no errors.
  bool Compile();

 private:
  int OptimizationLevel = 3;
  bool IcdBuild = false;
  TMessageSink MessageSink;
  TProgressSink ProgressSink;
  std::string UnitName;
  std::string Text;
  int Errors = 0;
};

}  // namespace dedavi
