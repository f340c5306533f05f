#pragma once
// A pin stimulus file: one change a line, "TIME PIN LEVEL", e.g. "1500 RB0 1". TIME counts
// instruction cycles from reset (what the stopwatch shows), PIN is R, the port letter and the
// bit (RA0 to RK7, any case), LEVEL is 0/1, L/H or low/high. Blank lines and lines starting
// with # or ; are skipped. Lines may come in any order; equal times keep the file's order.

#include <optional>
#include <string>
#include <vector>

#include "debug/peripherals/PeripheralInputs.h"

namespace dedavi {

struct TPinName {
  char Port = 'A';
  int Bit = 0;
};

// "RB0" -> B, 0; nullopt for anything else.
std::optional<TPinName> ParsePinName(const std::string& text);
std::string PinNameText(char port, int bit);

// The changes, sorted by time; on a bad line nullopt and `error` names the file, line and fault.
std::optional<std::vector<TPinLevelChange>> ParsePinStimulus(const std::string& text, const std::string& fileName,
                                                             std::string& error);
std::optional<std::vector<TPinLevelChange>> LoadPinStimulus(const std::string& fileName, std::string& error);

}  // namespace dedavi
