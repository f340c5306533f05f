#pragma once
// The front end as the source editor runs it over an open page: declarations are parsed exactly
// as for a build, statements of function bodies are stepped over, and nothing is emitted,
// reported or saved. The editor reads the name tables afterwards and asks for the display texts
// its code explorer, completion list and parameter hints show.
//
// Use, once per refresh:
//   insight.Reset();
//   insight.SetText("#\n" + pageText);   // the "#" line makes editor line n come out as n
//   insight.CompileForInsight();          // may throw; the editor ignores a failed run
//   insight.DescribeUnit();
//   ... Symbols().Functions, Symbols().Globals, Includes(), ErrorCount() ...

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "compiler/DedavICompiler.h"

namespace dedavi {

class TCCompilerNoEmit : public TDedavICompiler {
 public:
  TCCompilerNoEmit();

  // One include directive: the whole line as the tokenizer gave it, and an object (in the owner
  // list) carrying the unit and line of the directive.
  using TIncludeEntry = std::pair<std::string, TIntermObj*>;

  // Forgets the previous run; unlike the build's reset it also forgets fixed addresses, so that a
  // changed "org" between two refreshes is no error.
  void Reset();
  void CompileForInsight();
  const std::vector<TIncludeEntry>& Includes() const { return IncludeList; }
  // Macros naming a number, entered among the globals as constants (the page is not
  // preprocessed); the explorer leaves them out of its globals.
  bool IsMacro(const TIntermObj* object) const {
    return std::find(Macros.begin(), Macros.end(), object) != Macros.end();
  }

  // The loaded definition and library symbols (not owned; either may be null). They are described
  // for completion but never searched while parsing: the page is checked on its own.
  void AttachLibrary(const TNameTable* functions, const TNameTable* variables) {
    LibraryFunctions = functions;
    LibraryVariables = variables;
  }
  const TNameTable* LibraryFunctionTable() const { return LibraryFunctions; }
  const TNameTable* LibraryVariableTable() const { return LibraryVariables; }

  // Description and DisplayName of the unit's functions, globals, parameters and locals.
  void DescribeUnit();
  // The same for the library's symbols; does real work once per library load.
  void DescribeLibrary();
  // Type and name of one object in the completion list's formatting language.
  std::string TypeText(TIntermObj* object);
  // The parameter list shown while a call is typed: each parameter as a quoted piece followed by
  // a comma. Reads the parameters' descriptions, so describe the function's unit first.
  static std::string ParamHintText(const TIntermObj* function);

  // Plain text of a formatted description: markers dropped, the part after the kind column kept.
  static std::string PlainText(const std::string& description);

 private:
  bool CompileCompound(bool functionBody) override;
  void InitializeDeclared(TIntermObj* object, int64_t position) override;
  void HandlePreprocessorLine(TCParser& parser);
  void SkipInitializer();
  bool ParseBlockDeclarations();

  void DescribeObject(TIntermObj* object);
  void DescribeFunction(TIntermObj* function);

  std::vector<TIncludeEntry> IncludeList;
  std::vector<TIntermObj*> Macros;
  const TNameTable* LibraryFunctions = nullptr;
  const TNameTable* LibraryVariables = nullptr;
};

}  // namespace dedavi
