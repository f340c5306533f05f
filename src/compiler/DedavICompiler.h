#pragma once
// The C front end: one translation unit of preprocessed text in, intermediate objects and
// machine-independent instructions out, messages through the sink.
//
// The pieces live in files of their own: the tokenizer (CParser), messages and line
// bookkeeping (CompilerMessages), preprocessor lines (Directives), literal constants
// (Literals), type layout (TypeLayout) and the owner list of every object (IntermObj).

#include <string>

#include "compiler/CParser.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Directives.h"
#include "compiler/IntermObj.h"
#include "compiler/Literals.h"
#include "compiler/TypeLayout.h"
#include "project/ErrorStructure.h"

namespace dedavi {

class TDedavICompiler {
 public:
  TDedavICompiler();
  TDedavICompiler(const TDedavICompiler&) = delete;
  TDedavICompiler& operator=(const TDedavICompiler&) = delete;

  // Forgets everything of the previous unit (the message and progress sinks stay).
  void Reset();
  void SetOptimizationLevel(int level) { OptimizationLevel = level; }
  void SetIcdBuild(bool icd) { IcdBuild = icd; }
  void SetMessageSink(TMessageSink sink);
  // An empty sink switches progress reporting off (definition units compile silently).
  void SetProgressSink(TProgressSink sink) { ProgressSink = std::move(sink); }
  void SetUnitName(const std::string& name) { UnitName = name; }
  const std::string& GetUnitName() const { return UnitName; }
  // The whole preprocessed text; the build puts one line break in front of it.
  void SetText(std::string text);
  void SetFamily(TFamily family) { Layout.SetFamily(family); }
  void SetErrorCount(int count) { Messages.SetErrorCount(count); }
  int ErrorCount() const { return Messages.ErrorCount(); }
  // Compiles the text; true when the unit has no errors.
  bool Compile();
  // The user cancelled from the progress window during the last compile.
  bool UserAborted() const { return Aborted; }

  // The front end's parts, for the parsing stages and for tests.
  TCParser& Tokens() { return Parser; }
  TCompilerMessages& Reporter() { return Messages; }
  TPreprocessorDirectives& Preprocessor() { return Directives; }
  TLiterals& LiteralTable() { return Literals; }
  TTypeLayout& Types() { return Layout; }
  TIntermObjOwner& Objects() { return Owner; }
  bool IcdBuildSelected() const { return IcdBuild; }
  int OptimizationLevelSelected() const { return OptimizationLevel; }

 private:
  bool PollProgress(int64_t position);

  int OptimizationLevel = 3;
  bool IcdBuild = false;
  bool Aborted = false;
  TMessageSink MessageSink;
  TProgressSink ProgressSink;
  std::string UnitName;

  TIntermObjOwner Owner;
  TCompilerMessages Messages;
  TCParser Parser;
  TPreprocessorDirectives Directives{Messages};
  TLiterals Literals{Owner, Messages};
  TTypeLayout Layout;
};

}  // namespace dedavi
