#pragma once
// Small 8-bit string helpers shared by every subsystem. Texts are bytes in the system code page
// (treated as Windows-1252); case folding only touches ASCII letters, like the original's.

#include <string>
#include <string_view>
#include <vector>

namespace dedavi {

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Case-insensitive equality and ordering (ASCII letters only).
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool StartsWithText(std::string_view s, std::string_view prefix);

// Splits on LF, dropping a CR before it: CR LF and LF both end a line.
std::vector<std::string> SplitLines(std::string_view text);

// Number of line breaks (LF, CR LF, or a lone CR) in text.
int CountLineBreaks(std::string_view text);

// Hash and equality for unordered containers keyed without regard to case.
struct NoCaseHash {
  size_t operator()(std::string_view s) const;
};
struct NoCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
};
struct NoCaseLess {
  bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

}  // namespace dedavi
