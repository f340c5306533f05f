// Code insight's parse: the build's declaration parser with function bodies reduced to their
// declarations and nested blocks, initializers read but not stored, and only include and line
// directives looked at.

#include "compiler/CCompilerNoEmit.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "compiler/Scopes.h"
#include "project/IniFile.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

// "#  include <x.h>" -> true
bool IsIncludeLine(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == '#' || line[i] == ' ' || line[i] == '\t')) ++i;
  return line.compare(i, 7, "include") == 0;
}

bool IsLineDirectiveLine(const std::string& line) {
  size_t i = 1;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return line.compare(i, 4, "line") == 0;
}

// "#define NAME 12" or "#define NAME (0x0C)" -> NAME and its value.
bool IntegerMacro(const std::string& line, std::string& name, int64_t& value) {
  size_t i = 1;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (line.compare(i, 6, "define") != 0) return false;
  i += 6;
  std::string rest = Trim(std::string_view(line).substr(std::min(i, line.size())));
  size_t end = 0;
  while (end < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_')) ++end;
  if (end == 0 || std::isdigit(static_cast<unsigned char>(rest[0]))) return false;
  name = rest.substr(0, end);
  std::string body = Trim(std::string_view(rest).substr(end));
  while (body.size() >= 2 && body.front() == '(' && body.back() == ')') body = Trim(std::string_view(body).substr(1, body.size() - 2));
  while (!body.empty() && (body.back() == 'u' || body.back() == 'U' || body.back() == 'l' || body.back() == 'L')) body.pop_back();
  return !body.empty() && std::isdigit(static_cast<unsigned char>(body[0])) && ParseInteger(body, value);
}

}  // namespace

TCCompilerNoEmit::TCCompilerNoEmit() {
  SetMir(std::make_unique<TMIRmachineNoEmit>());
  Parser.OnPreprocessorLine = [this](TCParser& parser) { HandlePreprocessorLine(parser); };
  Reset();
}

void TCCompilerNoEmit::Reset() {
  TDedavICompiler::Reset();
  IncludeList.clear();
  Macros.clear();
  ClearLibraryConstants();
  for (TIMOStackFrames* s : {&Tables.LocalObjects, &Tables.LocalStructTags, &Tables.LocalUnionTags,
                             &Tables.LocalTypedefs, &Tables.LocalEnumTags})
    s->KeepEveryLocal = true;
  // The page is checked on its own: library names are neither found nor redefined here.
  Tables.SetLibrarySymbols(nullptr, nullptr);
}

void TCCompilerNoEmit::CompileForInsight() {
  Aborted = false;
  Nesting = 0;
  Tables.SetCaseSensitive(false);
  Parser.Start();
  ParseTranslationUnit();
}

// Includes are listed, line directives keep their meaning, pragmas and the rest change nothing.
void TCCompilerNoEmit::HandlePreprocessorLine(TCParser& parser) {
  const std::string& line = parser.Current.Text;
  if (IsIncludeLine(line)) {
    TIntermObj* entry = NewObject();
    const TSourcePlace place = Messages.PlaceOf(parser.Current.Position);
    entry->FileName = place.Unit;
    entry->Line = place.Line;
    entry->Ident = line;
    IncludeList.emplace_back(line, entry);
  } else if (IsLineDirectiveLine(line)) {
    Directives.HandleLine(parser);
  } else {
    // The page is not preprocessed: a macro naming a number is taken as that constant, so that
    // "char buffer[SIZE];" does not count as an error and keep the explorer from refreshing.
    std::string name;
    int64_t value = 0;
    if (!IntegerMacro(line, name, value) || Tables.Globals.Find(name)) return;
    TIntermObj* constant = NewObject();
    constant->Ident = constant->AsmName = name;
    constant->Storage = skLiteral;
    constant->Writable = false;
    std::tie(constant->BaseType, constant->Signedness) = CanonicalSpecifiers(value > 32767 || value < -32768 ? tcLong : tcInt);
    constant->TypeCode = value > 32767 || value < -32768 ? tcLong : tcInt;
    constant->SetValue(value);
    constant->Role = roGlobal;
    const TSourcePlace place = Messages.PlaceOf(parser.Current.Position);
    constant->FileName = place.Unit;
    constant->Line = place.Line;
    Tables.Globals.Add(name, constant);
    Macros.push_back(constant);
  }
}

// compound-statement = "{" declaration* (nested-compound | any-other-token)* "}"
// The end of the text inside a block ends the run quietly: the page is being typed.
bool TCCompilerNoEmit::CompileCompound(bool functionBody) {
  if (!Is("{")) {
    Messages.ReportError(12, Parser.Current.Position);
    return false;
  }
  if (!EnterNesting()) return false;
  TNestingExit leave{*this};
  Parser.Advance();
  if (!functionBody) EnterScopes();
  // A bad declaration ends the declaration part; the rest of the block is stepped over all the
  // same, so that its closing brace still closes it.
  ParseBlockDeclarations();
  bool closed = false;
  while (!AtEnd() && !Aborted) {
    if (Is("}")) {
      closed = true;
      break;
    }
    if (Is("{")) {
      const int64_t start = Parser.Current.Position;
      CompileCompound(false);
      if (Parser.Current.Position == start) Parser.Advance();  // too deep: step over it
      continue;
    }
    Parser.Advance();
  }
  if (functionBody && Function) Function->Dims[1] = static_cast<int32_t>(Parser.Current.Position);
  if (!functionBody) LeaveScopes();
  if (closed) Parser.Advance();
  return closed;
}

// The declarations at the head of a block; false after the first one with errors.
bool TCCompilerNoEmit::ParseBlockDeclarations() {
  while (!AtEnd() && !Aborted && StartsDeclaration()) {
    const int errorsBefore = Messages.ErrorCount();
    const int64_t start = Parser.Current.Position;
    ParseExternalDeclaration();
    if (Messages.ErrorCount() > errorsBefore || Parser.Current.Position == start) return false;
  }
  return true;
}

// "=" initializer: read (an undeclared name in it is an error) but neither checked against the
// object nor stored. An integer constant's value is kept, for the explorer and completion.
void TCCompilerNoEmit::InitializeDeclared(TIntermObj* object, int64_t position) {
  (void)position;
  Parser.Advance();
  const bool localScalar = Function && object->StorageClass != scStatic && !Is("{");
  if (localScalar) {
    ParseAssignmentExpression();
    return;
  }
  auto init = ParseInitializer();
  if (!init->Value || !init->Value->IsConstant() || object->StorageClass == scTypedef) return;
  if (object->Storage != skRam && IsIntegralCode(Layout.CodeOf(object)) && IsIntegralCode(Layout.CodeOf(init->Value)))
    object->SetValue(TruncatedToCode(init->Value->Value, Layout.CodeOf(object)));
}

}  // namespace dedavi
