#pragma once
// The preprocessor lines the front end acts on: line directives ("#line N "file"", as mcpp
// writes them) that give messages their line and unit, and the pragmas "funcall",
// "funcorg" and "disablecontexsaving". Other lines are skipped.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compiler/CParser.h"
#include "compiler/CompilerMessages.h"
#include "project/TextUtil.h"

namespace dedavi {

// Functions with a fixed code address ("org", "#pragma funcorg").
class TFixedAddressList {
 public:
  // Enters name at address; a negative address or a second, different address for the same
  // function is reported at position. Returns whether the entry stands.
  bool Add(const std::string& name, int64_t address, TCompilerMessages& messages, int64_t position);
  const std::vector<std::pair<std::string, int64_t>>& Entries() const { return Items; }
  const int64_t* Find(const std::string& name) const;
  void Clear() { Items.clear(); }

 private:
  std::vector<std::pair<std::string, int64_t>> Items;
};

class TPreprocessorDirectives {
 public:
  explicit TPreprocessorDirectives(TCompilerMessages& messages) : Messages(messages) {}

  // Installs both call-backs on the tokenizer.
  void Attach(TCParser& parser);
  void Reset();

  // Called when a line directive takes effect with the new unit name.
  std::function<void(const std::string& unitName)> OnUnitChanged;

  // Name of the current source file without folder and extension.
  const std::string& UnitName() const { return Unit; }
  // File name of the last line directive, as written there.
  const std::string& CurrentFile() const { return File; }
  // Bare file names of every file the unit's text came from, in order of appearance.
  const std::vector<std::string>& SourceFiles() const { return Sources; }
  // Callees added with "#pragma funcall", by caller.
  const std::map<std::string, std::vector<std::string>, NoCaseLess>& ExtraCallees() const { return Callees; }
  TFixedAddressList& FixedAddresses() { return FuncOrg; }
  bool ContextSavingDisabled() const { return NoContextSaving; }

  // Handles the preprocessor line that is parser.Current.
  void HandleLine(TCParser& parser);

 private:
  void HandlePragma(const std::string& line, int64_t position);
  void HandleLineDirective(TCParser& parser);
  void ApplyLine(const std::string& file, int32_t physicalLine, int32_t line);
  void BadDirective(int64_t position) { Messages.ReportError(4, position, "bad directive"); }

  TCompilerMessages& Messages;
  std::string Unit;
  std::string File;
  bool SeenLine = false;
  std::vector<std::string> Sources;
  std::map<std::string, std::vector<std::string>, NoCaseLess> Callees;
  TFixedAddressList FuncOrg;
  bool NoContextSaving = false;
};

// "a/b/main.c" or "a\b\main.c" -> "main.c"
std::string BareFileName(const std::string& path);
// "main.c" -> "main"
std::string FileNameWithoutExtension(const std::string& name);

}  // namespace dedavi
