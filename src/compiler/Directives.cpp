#include "compiler/Directives.h"

#include <algorithm>

#include "project/IniFile.h"

namespace dedavi {

namespace {

// Index 1 skips the leading '#'. The size test keeps compare inside the line.
bool HasWordAt1(const std::string& line, std::string_view word) {
  return line.size() > word.size() && line.compare(1, word.size(), word) == 0;
}

bool IsLineDirective(const TToken& token) {
  return token.TokenKind == tkPreprocessor && HasWordAt1(token.Text, "line");
}

// Runs of separators count as one, and no empty words are produced, so "a,, b" gives two words.
std::vector<std::string> SplitWords(std::string_view text, std::string_view separators) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (separators.find(c) != std::string_view::npos) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

std::string BareFileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileNameWithoutExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  // A dot at index 0 is kept, so ".c" stays whole.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool TFixedAddressList::Add(const std::string& name, int64_t address, TCompilerMessages& messages, int64_t position) {
  if (address < 0) {
    messages.ReportError(4, position, "address must be greater than 0");
    return false;
  }
  // Repeating the same name with the same address is accepted without adding a second entry.
  if (const int64_t* known = Find(name)) {
    if (*known == address) return true;
    messages.ReportError(11, position, "function " + name + " already in funcOrg list", "with different address");
    return false;
  }
  Items.emplace_back(name, address);
  return true;
}

// Names are compared case-insensitively. The pointer points into Items, so it is valid only until
// the next Add or Clear.
const int64_t* TFixedAddressList::Find(const std::string& name) const {
  for (const auto& [n, address] : Items)
    if (SameText(n, name)) return &address;
  return nullptr;
}

void TPreprocessorDirectives::Attach(TCParser& parser) {
  // Both lambdas capture this, so the object must outlive the parser's use of them.
  parser.OnPreprocessorLine = [this](TCParser& p) { HandleLine(p); };
  parser.OnLineDirective = [this](const std::string& file, int32_t physicalLine, int32_t line) {
    ApplyLine(file, physicalLine, line);
  };
}

void TPreprocessorDirectives::Reset() {
  Unit.clear();
  File.clear();
  SeenLine = false;
  Sources.clear();
  Callees.clear();
  FuncOrg.Clear();
  NoContextSaving = false;
}

void TPreprocessorDirectives::HandleLine(TCParser& parser) {
  const std::string& line = parser.Current.Text;
  if (HasWordAt1(line, "pragma"))
    HandlePragma(line, parser.Current.Position);
  else if (HasWordAt1(line, "line") && !IsLineDirective(parser.Next))
    HandleLineDirective(parser);
}

void TPreprocessorDirectives::HandlePragma(const std::string& line, int64_t position) {
  const std::string rest = Trim(line.size() > 7 ? std::string_view(line).substr(7) : std::string_view());
  const std::vector<std::string> words = SplitWords(rest, " \t");
  const std::string keyword = words.empty() ? std::string() : words[0];
  if (keyword == "funcall") {
    // Names may be separated by commas as well.
    const std::vector<std::string> names = SplitWords(rest, " \t,");
    if (names.size() < 2) return BadDirective(position);
    std::vector<std::string>& list = Callees[names[1]];
    for (size_t i = 2; i < names.size(); ++i) {
      const std::string& callee = names[i];
      if (std::none_of(list.begin(), list.end(), [&](const std::string& c) { return SameText(c, callee); }))
        list.push_back(callee);
    }
  } else if (keyword == "funcorg") {
    int64_t address = 0;
    // Exactly three words are needed: the keyword, the function name and the address.
    if (words.size() != 3 || !ParseInteger(words[2], address)) return BadDirective(position);
    FuncOrg.Add(words[1], address, Messages, position);
  } else if (keyword == "disablecontexsaving") {
    if (words.size() != 1) return BadDirective(position);
    NoContextSaving = true;
  } else {
    Messages.ReportHintAt(11, position, "unknown pragma line ignored: ", line);
  }
}

void TPreprocessorDirectives::HandleLineDirective(TCParser& parser) {
  const std::string& line = parser.Current.Text;
  const size_t open = line.find('"');
  // Five characters skip "#line". The number is the text before the opening quote.
  const std::string numberText = Trim(std::string_view(line).substr(5, open == std::string::npos ? std::string::npos : open - 5));
  int64_t number = 0;
  if (!ParseInteger(numberText, number) || number < 0 || number > INT32_MAX) {
    Messages.ReportError(12, parser.Current.Position, "preprocessor error");
    return;
  }
  std::string file = File;
  // Without a quoted name, the current file is kept. A missing closing quote takes the rest of the
  // line.
  if (open != std::string::npos) {
    const size_t close = line.find('"', open + 1);
    file = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  }
  if (!SeenLine) File = file;  // the first directive names the file at once
  SeenLine = true;
  // The line is only made pending here. The parser's OnLineDirective call-back later brings it
  // into ApplyLine.
  parser.SetPendingLine(file, static_cast<int32_t>(number), parser.PhysicalLineOf(parser.Current.Position));
}

void TPreprocessorDirectives::ApplyLine(const std::string& file, int32_t physicalLine, int32_t line) {
  Messages.SetLineDirective(line, physicalLine, file);
  File = file;
  const std::string bare = BareFileName(file);
  // For example, "src\main.c" gives bare "main.c" and unit "main".
  Unit = FileNameWithoutExtension(bare);
  if (std::none_of(Sources.begin(), Sources.end(), [&](const std::string& s) { return SameText(s, bare); }))
    Sources.push_back(bare);
  if (OnUnitChanged) OnUnitChanged(Unit);
}

}  // namespace dedavi
