#include "ide/DelimiterMatcher.h"

#include <vector>

namespace dedavi::ide {
namespace {

enum class TPairWord { None, Open, Close };

struct TPairToken {
  TTextRange Range;
  TPairWord Kind;
};

bool IsWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }

bool SameWord(std::string_view word, std::string_view lower) {
  if (word.size() != lower.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

TPairWord KindOf(std::string_view word) {
  if (SameWord(word, "begin") || SameWord(word, "case") || SameWord(word, "asm")) return TPairWord::Open;
  if (SameWord(word, "end")) return TPairWord::Close;
  return TPairWord::None;
}

// The pair words of the text in order, skipping comments, strings and character constants.
std::vector<TPairToken> PairTokens(std::string_view text) {
  std::vector<TPairToken> tokens;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n' && text[i] != '\r') ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      size_t close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? n : close + 2;
    } else if (c == '"' || c == '\'') {
      // An unclosed constant ends with its line, as the compiler reads it.
      ++i;
      while (i < n && text[i] != c && text[i] != '\n' && text[i] != '\r') i += text[i] == '\\' ? 2 : 1;
      if (i < n && text[i] == c) ++i;
    } else if (c >= '0' && c <= '9') {
      // A number with a suffix ("1end") is one token, not a word.
      while (i < n && (IsWordChar(text[i]) || text[i] == '.')) ++i;
    } else if (IsWordStart(c)) {
      size_t start = i;
      while (i < n && IsWordChar(text[i])) ++i;
      TPairWord kind = KindOf(text.substr(start, i - start));
      if (kind != TPairWord::None)
        tokens.push_back({{static_cast<int>(start), static_cast<int>(i)}, kind});
    } else {
      ++i;
    }
  }
  return tokens;
}

// The word touching the caret, from the raw text; cheap, so most caret moves tokenize nothing.
std::optional<TTextRange> WordAt(std::string_view text, int caret) {
  if (caret < 0 || static_cast<size_t>(caret) > text.size()) return std::nullopt;
  size_t start = static_cast<size_t>(caret), end = start;
  while (start > 0 && IsWordChar(text[start - 1])) --start;
  while (end < text.size() && IsWordChar(text[end])) ++end;
  if (start == end) return std::nullopt;
  return TTextRange{static_cast<int>(start), static_cast<int>(end)};
}

}  // namespace

std::optional<TDelimiterPair> DelimiterMatcher::MatchWordAt(std::string_view text, int caret) {
  std::optional<TTextRange> word = WordAt(text, caret);
  if (!word || KindOf(text.substr(word->Start, word->End - word->Start)) == TPairWord::None) return std::nullopt;

  const std::vector<TPairToken> tokens = PairTokens(text);
  size_t at = 0;
  while (at < tokens.size() && tokens[at].Range.Start != word->Start) ++at;
  // Not among the tokens: the word lies in a comment or a string.
  if (at == tokens.size()) return std::nullopt;

  const TPairToken& own = tokens[at];
  int depth = 0;
  if (own.Kind == TPairWord::Open) {
    for (size_t i = at; i < tokens.size(); ++i) {
      depth += tokens[i].Kind == TPairWord::Open ? 1 : -1;
      if (depth == 0) return TDelimiterPair{own.Range, tokens[i].Range};
    }
  } else {
    for (size_t i = at + 1; i-- > 0;) {
      depth += tokens[i].Kind == TPairWord::Close ? 1 : -1;
      if (depth == 0) return TDelimiterPair{tokens[i].Range, own.Range};
    }
  }
  return std::nullopt;
}

}  // namespace dedavi::ide
