/*
 * Turns code-insight results into self-contained TInsightSnapshot copies. TakeSnapshot reads the
 * function, global and include tables of a finished front-end run. RunCodeInsight drives the front
 * end over the page text. When that run is clean and the page has includes, it runs the front end
 * again over the last build's preprocessed text and adds the included functions whose names are
 * not already listed. Assembly pages bypass the front end: AsmLabelSnapshot scans the text for
 * labels in the first column.
 */
#include "ide/CodeInsightSnapshot.h"

#include <cctype>
#include <exception>

#include "compiler/CCompilerNoEmit.h"
#include "project/TextUtil.h"

namespace dedavi::ide {
namespace {

bool EndsWithNoCase(const std::string& name, const char* ending) {
  const std::string e(ending);
  // A name shorter than the ending is rejected before substr, which would otherwise be given a
  // position past the start of the string.
  return name.size() >= e.size() && SameText(std::string_view(name).substr(name.size() - e.size()), e);
}

TInsightSymbol SymbolOf(const TIntermObj& object, TInsightKind kind) {
  TInsightSymbol s;
  s.Kind = kind;
  s.Name = object.Ident;
  s.FileName = object.FileName;
  s.Line = object.Line;
  s.Description = object.Description;
  // Text falls back to the identifier when the description yields no plain text.
  s.Text = TCCompilerNoEmit::PlainText(object.Description);
  if (s.Text.empty()) s.Text = object.Ident;
  return s;
}

bool HasFunction(const TInsightSnapshot& snapshot, const std::string& name) {
  for (const TInsightSymbol& f : snapshot.Functions)
    if (SameText(f.Name, name)) return true;
  return false;
}

// Directives some writers put in the first column.
bool IsAsmDirective(const std::string& word) {
  for (const char* d : {"list", "nolist", "end", "org", "include", "#include", "processor", "radix", "errorlevel",
                        "__config", "__idlocs", "cblock", "endc", "title", "config"})
    if (SameText(word, d)) return true;
  return false;
}

}  // namespace

bool IsCSourceName(const std::string& fileName) {
  return EndsWithNoCase(fileName, ".c") || EndsWithNoCase(fileName, ".h") || EndsWithNoCase(fileName, ".cpp") ||
         EndsWithNoCase(fileName, ".hpp");
}

bool IsAsmSourceName(const std::string& fileName) { return EndsWithNoCase(fileName, ".asm"); }

TInsightSnapshot TakeSnapshot(TCCompilerNoEmit& insight) {
  TInsightSnapshot snapshot;
  // Clean is fixed from the error count before any table is read.
  snapshot.Clean = insight.ErrorCount() == 0;
  TSymbolTables& tables = insight.Symbols();
  for (const auto& [name, function] : tables.Functions.Entries()) {
    TInsightSymbol f = SymbolOf(*function, TInsightKind::Function);
    // main and interrupt get no description: the explorer still shows their type.
    if (function->Description.empty()) f.Text = TCCompilerNoEmit::PlainText(" \\column{}" + insight.TypeText(function));
    f.HintText = TCCompilerNoEmit::ParamHintText(function);
    for (const TIntermObj* p : function->Params)
      if (p->TypeCode != tcVarArgs) f.Children.push_back(SymbolOf(*p, TInsightKind::Parameter));
    for (const TIntermObj* l : function->Locals)
      // The hidden pointer to a struct result is the compiler's, not the user's.
      if (l->Ident != function->AsmName + "_su_adr") f.Children.push_back(SymbolOf(*l, TInsightKind::Local));
    snapshot.Functions.push_back(std::move(f));
  }
  for (const auto& [name, object] : tables.Globals.Entries())
    if (name != "?fake" && !insight.IsMacro(object)) snapshot.Globals.push_back(SymbolOf(*object, TInsightKind::Global));
  for (const auto& [line, object] : insight.Includes()) {
    TInsightSymbol s;
    s.Kind = TInsightKind::Include;
    // An include's name and shown text are both its directive line, trimmed.
    s.Name = s.Text = Trim(line);
    s.FileName = object->FileName;
    s.Line = object->Line;
    snapshot.Includes.push_back(std::move(s));
  }
  return snapshot;
}

TInsightSnapshot RunCodeInsight(TCCompilerNoEmit& insight, const std::string& pageText,
                                const std::string& preprocessedText) {
  TInsightSnapshot snapshot;
  // A std::exception from the first run yields an empty, unclean snapshot instead of propagating.
  try {
    insight.Reset();
    insight.SetText("#\n" + pageText);
    insight.CompileForInsight();
    insight.DescribeUnit();
    snapshot = TakeSnapshot(insight);
  } catch (const std::exception&) {
    return TInsightSnapshot();
  }
  // The merge runs only for a clean page that has includes and a non-empty preprocessed text;
  // otherwise the first snapshot is returned as it is.
  if (!snapshot.Clean || snapshot.Includes.empty() || preprocessedText.empty()) return snapshot;
  // The functions of the included files, as the last build saw them; a fault there costs only
  // the merge.
  try {
    insight.Reset();
    insight.SetText("\n" + preprocessedText);
    insight.CompileForInsight();
    insight.DescribeUnit();
    TInsightSnapshot included = TakeSnapshot(insight);
    for (TInsightSymbol& f : included.Functions)
      if (!HasFunction(snapshot, f.Name)) snapshot.Functions.push_back(std::move(f));
  } catch (const std::exception&) {
  }
  return snapshot;
}

// A label starts in the first column; comments, directives and blank lines do not.
TInsightSnapshot AsmLabelSnapshot(const std::string& text) {
  TInsightSnapshot snapshot;
  snapshot.Clean = true;
  int line = 1;
  size_t start = 0;
  // Using <= means the last line is still visited when it has no newline, and an empty text is
  // visited once. The loop ends when start passes the end: after a line ending at text.size(),
  // start becomes size + 1.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t i = start;
    auto isNameChar = [&](size_t at) {
      const unsigned char c = static_cast<unsigned char>(text[at]);
      return std::isalnum(c) || c == '_' || c == '.' || c == '?' || c == '@';
    };
    // A line counts only if its first character is a name character and not a digit, so lines
    // starting with a space, tab, ';' or a digit are skipped. The label runs to the first non-name
    // character: "loop: goto loop" gives "loop".
    if (i < end && !std::isdigit(static_cast<unsigned char>(text[i])) && isNameChar(i)) {
      while (i < end && isNameChar(i)) ++i;
      TInsightSymbol s;
      s.Name = s.Text = text.substr(start, i - start);
      // Directives in the first column are skipped with the same line advance as the loop's end,
      // so later line numbers stay right.
      if (IsAsmDirective(s.Name)) {
        ++line;
        start = end + 1;
        continue;
      }
      s.Line = line;
      // rfind at position 0 is a case-sensitive prefix test: "L_12" goes to the globals and "main"
      // to the functions.
      if (s.Name.rfind("L_", 0) == 0) {
        s.Kind = TInsightKind::Global;
        snapshot.Globals.push_back(std::move(s));
      } else {
        s.Kind = TInsightKind::Function;
        snapshot.Functions.push_back(std::move(s));
      }
    }
    ++line;
    start = end + 1;
  }
  return snapshot;
}

}  // namespace dedavi::ide
