/*
 * Parses a pin stimulus file of TIME PIN LEVEL lines into level changes. Blank lines and comment
 * lines are skipped. The first bad line stops the parse with a "file:line:" message in `error`.
 * The result is stably sorted by cycle, so changes at the same cycle keep their file order.
 */
#include "debug/peripherals/PinStimulus.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace dedavi {

namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// Case-insensitive, exactly three characters: "rb0" gives port 'B', bit 0; ports A to K and bits 0
// to 7.
std::optional<TPinName> ParsePinName(const std::string& text) {
  if (text.size() != 3 || std::toupper(static_cast<unsigned char>(text[0])) != 'R') return std::nullopt;
  const char port = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
  if (port < 'A' || port > 'K' || text[2] < '0' || text[2] > '7') return std::nullopt;
  return TPinName{port, text[2] - '0'};
}

// Expects a bit from 0 to 7.
std::string PinNameText(char port, int bit) { return std::string("R") + port + static_cast<char>('0' + bit); }

std::optional<std::vector<TPinLevelChange>> ParsePinStimulus(const std::string& text, const std::string& fileName,
                                                             std::string& error) {
  std::vector<TPinLevelChange> changes;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Strips the carriage return of CRLF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string time, pin, level, extra;
    words >> time;
    // A comment mark counts only as the first character of the first word; a trailing comment
    // after the level is an error.
    if (time.empty() || time[0] == '#' || time[0] == ';') continue;
    words >> pin >> level >> extra;
    const std::string where = fileName + ":" + std::to_string(number) + ": ";
    // Exactly three words are required.
    if (level.empty() || !extra.empty()) {
      error = where + "expected TIME PIN LEVEL (e.g. \"1500 RB0 1\"), got \"" + line + "\"";
      return std::nullopt;
    }
    // At most 18 digits keeps the value below 2^64, so stoull cannot overflow.
    if (!std::all_of(time.begin(), time.end(), [](unsigned char c) { return std::isdigit(c); }) || time.size() > 18) {
      error = where + "the time \"" + time + "\" is not a count of instruction cycles";
      return std::nullopt;
    }
    const std::optional<TPinName> name = ParsePinName(pin);
    if (!name) {
      error = where + "\"" + pin + "\" is not a pin; pins are named like RB0";
      return std::nullopt;
    }
    const std::string l = Lower(level);
    bool high;
    if (l == "1" || l == "h" || l == "high") high = true;
    else if (l == "0" || l == "l" || l == "low") high = false;
    else {
      error = where + "the level \"" + level + "\" is not 0 or 1";
      return std::nullopt;
    }
    changes.push_back({std::stoull(time), name->Port, name->Bit, high});
  }
  std::stable_sort(changes.begin(), changes.end(),
                   [](const TPinLevelChange& a, const TPinLevelChange& b) { return a.Cycle < b.Cycle; });
  return changes;
}

// Reads the whole file, then uses the file name in messages.
std::optional<std::vector<TPinLevelChange>> LoadPinStimulus(const std::string& fileName, std::string& error) {
  std::ifstream in(fileName);
  if (!in) {
    error = "cannot read the stimulus file " + fileName;
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParsePinStimulus(text.str(), fileName, error);
}

}  // namespace dedavi
