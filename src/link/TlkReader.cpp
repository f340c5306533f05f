#include "link/TlkReader.h"

#include <cstdint>

#include "compiler/CParser.h"
#include "link/McuInfo.h"
#include "project/IniFile.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {

// The text after "#pragma" of every counted line, one per line.
std::string KeptPragmaText(std::string_view text) {
  std::string kept;
  for (const std::string& line : SplitLines(text)) {
    std::string t = Trim(line);
    if (t.compare(0, 7, "#pragma") != 0) continue;
    kept += t.substr(7);
    kept += '\n';
  }
  return kept;
}

// Token reader over the directive stream.
class TDirectiveStream {
 public:
  explicit TDirectiveStream(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}

  bool AtEnd() const { return pos_ >= tokens_.size(); }
  // Past the end, Peek returns an empty member and Next an empty string, so readers never index
  // beyond the tokens.
  const std::string& Peek() const { return AtEnd() ? empty_ : tokens_[pos_]; }
  std::string Next() { return AtEnd() ? std::string() : tokens_[pos_++]; }
  // Consumes the token when it is `text`.
  bool Skip(std::string_view text) {
    if (AtEnd() || tokens_[pos_] != text) return false;
    ++pos_;
    return true;
  }

  // A number argument followed by its optional ",": decimal or "0x" hexadecimal, with an
  // optional "-" token before it; anything else reads as `fallback`.
  int32_t Number(int32_t fallback = 0) {
    // The sign arrives as its own token; e.g. "-", "5", "," give -5 and consume all three. An
    // unparsable token is still consumed.
    bool negative = Skip("-");
    int64_t v = 0;
    std::string text = Next();
    int32_t result = ParseInteger(text, v) ? static_cast<int32_t>(negative ? -v : v) : fallback;
    Skip(",");
    return result;
  }
  // A word argument followed by its optional ",".
  std::string Word() {
    std::string text = Next();
    Skip(",");
    return text;
  }

 private:
  std::vector<std::string> tokens_;
  size_t pos_ = 0;
  const std::string empty_;
};

// "BANK3" -> 3, "X0" -> 0: the number after a fixed-length prefix, 0 when there is none.
int32_t NumberAfter(const std::string& token, size_t prefix) {
  int64_t v = 0;
  // E.g. with prefix 4, "BANK" gives 0 because nothing follows the prefix.
  return token.size() > prefix && ParseInteger(token.substr(prefix), v) ? static_cast<int32_t>(v)
                                                                        : 0;
}

// No device has more data addresses than this; a longer range is a malformed map and is
// skipped rather than split into millions of chunks.
constexpr int64_t kLongestRange = 65536;

void AddSplit(std::vector<TRamRange>& out, int32_t first, int32_t last) {
  // The length is taken in 64 bits so that widely separated ends cannot overflow.
  if (int64_t{last} - first >= kLongestRange) return;
  for (const TRange& r : SplitRamRange(first, last)) out.emplace_back(r.First, r.Last);
}

void AddSplit(std::vector<TRange>& out, int32_t first, int32_t last) {
  if (int64_t{last} - first >= kLongestRange) return;
  for (const TRange& r : SplitRamRange(first, last)) out.push_back(r);
}

template <typename T>
T& Slot(std::vector<T>& list, int32_t index) {
  // A negative index writes slot 0; a larger one grows the list with default entries, e.g. index 3
  // on an empty list makes four.
  if (index < 0) index = 0;
  if (static_cast<size_t>(index) >= list.size()) list.resize(index + 1);
  return list[index];
}

// A single number argument that counts only when ")" follows it.
bool ClosedNumber(TDirectiveStream& in, int32_t& value) {
  // The number is consumed even when ")" does not follow, but `value` then keeps what it had.
  int32_t v = in.Number();
  if (in.Peek() != ")") return false;
  value = v;
  return true;
}

}  // namespace

std::vector<std::string> TokenizeMapText(std::string_view text) {
  TCParser parser;
  parser.SetText(KeptPragmaText(text));
  parser.Start();
  std::vector<std::string> tokens;
  // Tokens with empty text are dropped.
  while (parser.Current.TokenKind != tkEnd) {
    if (!parser.Current.Text.empty()) tokens.push_back(parser.Current.Text);
    parser.Advance();
  }
  return tokens;
}

void ReadMemoryMap(std::string_view text, TMcuInfo& map) {
  TDirectiveStream in(TokenizeMapText(text));
  while (!in.AtEnd()) {
    const std::string word = in.Next();
    auto is = [&](std::string_view name) { return SameText(word, name); };
    // Directive words match case-insensitively; any other word, including arguments left over from
    // a directive, is skipped until the next known word.
    if (!(is("setramspace") || is("setbadramscope") || is("setbank") ||
          is("setaccessbanklow") || is("setaccessbankhigh") || is("setstackrange") ||
          is("setinterrupt") || is("setprocstack") || is("setpage") || is("mapmemory") ||
          is("setlib") || is("icdstart") || is("icdhwbreakpoint") || is("icdbadramscope") ||
          is("seteepromsize") || is("setgprramend")))
      continue;
    // The "(" is optional; arguments are read by position.
    in.Skip("(");
    if (is("setramspace")) {
      int32_t first = in.Number(), last = in.Number();
      AddSplit(map.RamRanges, first, last);
    } else if (is("setbadramscope")) {
      int32_t first = in.Number(), last = in.Number();
      AddSplit(map.BadRam, first, last);
    } else if (is("setbank")) {
      // The bank word carries its number after a four-letter prefix, e.g. "BANK2" fills Banks[2].
      int32_t bank = NumberAfter(in.Word(), 4);
      int32_t first = in.Number(), last = in.Number();
      Slot(map.Banks, bank) = TRange(first, last);
    } else if (is("setaccessbanklow")) {
      int32_t first = in.Number(), last = in.Number();
      map.AccessLow = TRange(first, last);
      map.AccessLowGiven = true;
    } else if (is("setaccessbankhigh")) {
      int32_t first = in.Number(), last = in.Number();
      map.AccessHigh = TRange(first, last);
      map.AccessHighGiven = true;
    } else if (is("setstackrange")) {
      int32_t first = in.Number(), last = in.Number();
      map.StackRange.SetRange(first, last);
    } else if (is("setinterrupt")) {
      // The vector word has a one-letter prefix, so its number picks the slot in InterruptVectors.
      int32_t vector = NumberAfter(in.Word(), 1);
      Slot(map.InterruptVectors, vector) = in.Number();
    } else if (is("setprocstack")) {
      map.ProcStack = in.Number();
    } else if (is("setpage")) {
      int32_t page = NumberAfter(in.Word(), 4);
      int32_t first = in.Number(), last = in.Number();
      Slot(map.Pages, page) = TRange(first, last);
    } else if (is("mapmemory")) {
      int32_t first = in.Number(), last = in.Number();
      // Here the bank word comes after the range.
      int32_t bank = NumberAfter(in.Word(), 4);
      map.MappedMemory.emplace_back(first, last, static_cast<uint16_t>(bank));
    } else if (is("setlib")) {
      // Names are taken until one is not followed by ","; e.g. "a , b )" adds a and b.
      while (!in.AtEnd()) {
        map.Libraries.push_back(in.Next());
        if (!in.Skip(",")) break;
      }
    } else if (is("icdstart")) {
      // An empty argument list only marks ICD support; otherwise the start address is read, -1
      // when unreadable.
      if (in.Peek() == ")")
        map.IcdSupported = true;
      else
        map.IcdStart = in.Number(-1);
    } else if (is("icdhwbreakpoint")) {
      ClosedNumber(in, map.HwBreakpoints);
    } else if (is("icdbadramscope")) {
      int32_t first = in.Number(), last = in.Number();
      map.IcdBadRam.emplace_back(first, last);
    } else if (is("seteepromsize")) {
      ClosedNumber(in, map.EepromSize);
    } else if (is("setgprramend")) {
      ClosedNumber(in, map.GprRamEnd);
    }
  }
}

}  // namespace dedavi
