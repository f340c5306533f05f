#pragma once
// The program of the PIC16 simulator as it executes it: one decoded entry per program word,
// made once when the program is loaded, so that no text is read while running.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "debug/CodeRecord.h"

namespace dedavi {

// What the simulator does at one program address.
enum TPic16Action : std::uint8_t {
  // 0..35: the opcode index of the record (0 = data word).
  kPic16ActionDelayLoop = 36,  // DECFSZ f,F followed by a GOTO back to it
  kPic16ActionBadWord = 37,    // unreadable code word or an opcode index outside the set
  kPic16ActionStop = 38,       // a run arriving here ends before it (breakpoints; never in the image)
  kPic16ActionCount = 39,
};

struct alignas(16) TPic16Word {  // a power of two: indexing is a shift
  std::uint16_t Code = 0;  // the code word; operand fields are taken from it
  std::uint8_t Action = kPic16ActionBadWord;
  int FileIndex = 0;  // the record's source position, kept here so a step touches no record
  int Line = 0;
};

// The code word text read as hexadecimal; nothing when it is not a hexadecimal number.
std::optional<std::uint32_t> ParseCodeWord(std::string_view text);

// Decodes the records (index = program address).
std::vector<TPic16Word> BuildPic16Image(const std::vector<TCodeRecord>& records);

}  // namespace dedavi
