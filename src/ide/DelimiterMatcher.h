#pragma once
// Finds the partner of the begin/end word under the caret. The words begin, case and asm open a
// pair and end closes one, in any letter case; words in comments, strings and character
// constants do not count. Plain text in, byte offsets out, so it runs without an editor.

#include <optional>
#include <string_view>

namespace dedavi::ide {

// Byte offsets; End is one past the last character.
struct TTextRange {
  int Start = 0;
  int End = 0;
  bool operator==(const TTextRange&) const = default;
};

struct TDelimiterPair {
  TTextRange Open;
  TTextRange Close;
};

class DelimiterMatcher {
 public:
  // The caret is on a word when it lies inside it or just before or after it. Nothing when the
  // caret is on no such word or the word has no partner.
  static std::optional<TDelimiterPair> MatchWordAt(std::string_view text, int caret);
};

}  // namespace dedavi::ide
