/*
 * Finds the routine call around the caret and the parameter the caret is in, using only the text
 * of one line, and turns parameter hint texts into lists. ScanParameterHint walks the line from
 * its end towards its start and asks the caller's lookup at every opening parenthesis that follows
 * a name. The fixed table below is consulted only when no name on the line gets a lookup hit.
 */
#include "ide/ParameterHintScan.h"

#include <cctype>

#include "project/TextUtil.h"

namespace dedavi::ide {
namespace {

// The cast keeps std::isalnum defined for bytes above 127, which a plain char may hold as negative
// values.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

struct TBuiltInRoutine {
  const char* Name;
  std::vector<std::string> Params;
};

const std::vector<TBuiltInRoutine>& BuiltIns() {
  static const std::vector<TBuiltInRoutine> table = {
      {"soft_uart_init", {"unsigned short port", "unsigned short rx", "unsigned short tx", "unsigned long baud_rate",
                          "unsigned short inverted"}},
      {"soft_i2c_config", {"unsigned short *port", "const unsigned short SDA", "const unsigned short SCL"}},
      {"delay_ms", {"const time_in_ms"}},
      {"delay_us", {"const time_in_us"}},
      {"man_send_config", {"unsigned short *port", "unsigned short txpin"}},
      {"man_receive_config", {"unsigned short *port", "unsigned short rxpin"}},
      // The third parameter is spelled with the digit zero.
      {"soft_spi_config", {"unsigned short *port", "const unsigned short SDI", "const unsigned short SD0",
                           "const unsigned short SCK"}},
      {"soft_uart_read", {"unsigned short *received"}},
      {"soft_uart_write", {"unsigned short data"}},
      {"lcd8_config", {"unsigned short *ctrlport", "unsigned short *dataport", "unsigned short RS",
                       "unsigned short EN", "unsigned short WR", "unsigned short D7", "unsigned short D6",
                       "unsigned short D5", "unsigned short D4", "unsigned short D3", "unsigned short D2",
                       "unsigned short D1", "unsigned short D0"}},
      {"lcd_config", {"unsigned short *port", "unsigned short RS", "unsigned short EN", "unsigned short WR",
                      "unsigned short D7", "unsigned short D6", "unsigned short D5", "unsigned short D4"}},
  };
  return table;
}

}  // namespace

bool FindBuiltInParameters(const std::string& name, std::string& routine, std::vector<std::string>& params) {
  for (const TBuiltInRoutine& r : BuiltIns()) {
    if (!SameText(name, r.Name)) continue;
    // routine is taken from the table entry, not from name; the outputs are left untouched when
    // nothing matches.
    routine = r.Name;
    params = r.Params;
    return true;
  }
  return false;
}

TParameterHint ScanParameterHint(const std::string& line, const TRoutineLookup& lookup) {
  TParameterHint hint;
  int index = 0;
  std::string lastName;
  int lastIndex = 0;
  // For "foo(a, bar(b), c" the walk meets a comma, skips "(b)" at its ")", meets the second comma,
  // and at "(" finds "foo" with index 2, the third parameter.
  size_t i = line.size();
  while (i > 0) {
    const char c = line[--i];
    if (c == ',') {
      ++index;
    } else if (c == ')') {
      int depth = 1;
      while (i > 0 && depth > 0) {
        const char d = line[--i];
        if (d == ')') ++depth;
        if (d == '(') --depth;
      }
    } else if (c == '(') {
      size_t end = i;
      while (end > 0 && line[end - 1] == ' ') --end;
      size_t start = end;
      while (start > 0 && IsNameChar(line[start - 1])) --start;
      if (start == end) {  // a parenthesised expression: its commas were not ours
        index = 0;
        continue;
      }
      // These are overwritten at every named "(", so after the walk they hold the leftmost call on
      // the line.
      lastName = line.substr(start, end - start);
      lastIndex = index;
      // An empty lookup is skipped. A hit returns at once, so the innermost call the lookup knows
      // wins over any enclosing one.
      if (lookup && lookup(lastName, hint.Routine, hint.Params)) {
        hint.Found = true;
        hint.Current = index;
        return hint;
      }
      // For an unknown call its commas are forgotten and the walk resumes left of its name. With
      // neither name known to the lookup, "delay_ms(foo(x" gives the built-in hint for delay_ms,
      // parameter 0.
      index = 0;
      i = start;
    }
  }
  if (!lastName.empty() && FindBuiltInParameters(lastName, hint.Routine, hint.Params)) {
    hint.Found = true;
    hint.Current = lastIndex;
  }
  return hint;
}

std::vector<std::string> SplitParamHintText(const std::string& hint) {
  std::vector<std::string> params;
  size_t i = 0;
  while (i < hint.size()) {
    const size_t open = hint.find('"', i);
    if (open == std::string::npos) break;
    const size_t close = hint.find('"', open + 1);
    if (close == std::string::npos) break;
    std::string piece = hint.substr(open + 1, close - open - 1);
    // "\"int a,\",\"char b\"," gives "int a" and "char b": one trailing comma is dropped from each
    // quoted piece, and an unpaired quote ends the split.
    if (!piece.empty() && piece.back() == ',') piece.pop_back();
    params.push_back(piece);
    i = close + 1;
  }
  // A lone piece with exactly this text stands for a routine without parameters and yields an
  // empty list.
  if (params.size() == 1 && params[0] == "*no parmeters expected*") params.clear();
  return params;
}

}  // namespace dedavi::ide
