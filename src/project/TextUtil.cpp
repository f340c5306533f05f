/*
 * Byte-wise string helpers: ASCII-only case mapping, trimming of every byte up to space,
 * case-blind comparison, line splitting and counting, and a case-blind hash. Bytes from 0x80 up
 * never change case and are never blank, so every function passes them through as they are.
 */
#include "project/TextUtil.h"

namespace dedavi {
namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
// Every control byte counts as blank, not only space; the unsigned cast keeps bytes 0x80 and up,
// which are negative as char, from counting.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Upper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Lower(c);
  return r;
}

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

int CompareText(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Folded bytes are compared as unsigned, so accented letters sort after ASCII; on a common
    // prefix the shorter string comes first, e.g. "abc" against "ABCD" gives -1.
    unsigned char x = static_cast<unsigned char>(Lower(a[i]));
    unsigned char y = static_cast<unsigned char>(Lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
  // The size test settles most unequal pairs before any byte is folded.
  return a.size() == b.size() && CompareText(a, b) == 0;
}

bool StartsWithText(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

// A text ending in LF yields no empty last line: "a\r\nb\n" gives {"a", "b"}, while "a\n\n" gives
// {"a", ""}.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      size_t end = i;
      if (end > start && text[end - 1] == '\r') --end;
      lines.emplace_back(text.substr(start, end - start));
      start = i + 1;
    }
  }
  // Keeps a last line that has no LF, dropping a CR at its end.
  if (start < text.size()) {
    std::string_view last = text.substr(start);
    if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
    lines.emplace_back(last);
  }
  return lines;
}

int CountLineBreaks(std::string_view text) {
  int n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++n;
    } else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
      ++n;
    }
  }
  return n;
}

size_t NoCaseHash::operator()(std::string_view s) const {
  // Each lower-cased byte is folded in by xor then multiply, so keys that differ only in ASCII
  // case hash alike, as NoCaseEqual requires.
  size_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(Lower(c));
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace dedavi
