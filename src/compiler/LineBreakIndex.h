#pragma once
// Where the line breaks of a text are, so the line of any position is a binary search: the front
// end asks for places out of text order (a declarator's start after its end), and counting from
// the start each time made a build quadratic in the unit's length.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dedavi {

class TLineBreakIndex {
 public:
  // Rebuilds the index when the text changed since the last call (its version differs).
  void Update(std::string_view text, uint32_t version) {
    if (Indexed && version == Version && text.size() == Size) return;
    Indexed = true;
    Version = version;
    Size = text.size();
    Breaks.clear();
    // LF and lone CR; a CR LF pair counts once, at its LF.
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
        Breaks.push_back(static_cast<int64_t>(i));
    }
  }
  void Invalidate() { Indexed = false; }
  // Line breaks before `position`.
  int64_t BreaksBefore(int64_t position) const {
    return std::lower_bound(Breaks.begin(), Breaks.end(), position) - Breaks.begin();
  }

 private:
  std::vector<int64_t> Breaks;
  uint32_t Version = 0;
  size_t Size = 0;
  bool Indexed = false;
};

}  // namespace dedavi
