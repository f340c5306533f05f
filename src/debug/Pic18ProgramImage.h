#pragma once
// The program of the PIC18 simulator as it executes it: one decoded entry per program word
// (record = byte address / 2), made once when the program is loaded, and the program memory as
// bytes for table reads.

#include <cstdint>
#include <vector>

#include "debug/CodeRecord.h"

namespace dedavi {

// What the simulator does at one program word.
enum TPic18Action : std::uint8_t {
  // 0..76: the opcode index of the record (0 = a data word or the second word of an instruction,
  // which the chip runs as a NOP).
  kPic18ActionDelayLoop = 77,  // DECFSZ f,F followed by a BRA back to it
  kPic18ActionBadWord = 78,    // unreadable code word, or an opcode index outside the set
  kPic18ActionStop = 79,       // a run arriving here ends before it (breakpoints; never in the image)
  kPic18ActionCount = 80,
};

struct TPic18Word {
  std::uint16_t Code = 0;    // the first code word; operand fields are taken from it
  std::uint16_t Second = 0;  // the second word of MOVFF, CALL, GOTO and LFSR
  std::uint8_t Action = kPic18ActionBadWord;
  // A skip from here passes two words: the next instruction is a two-word one.
  bool SkipsTwoWords = false;
  int FileIndex = 0;  // the record's source position, kept here so a step touches no record
  int Line = 0;
};

struct TPic18ProgramImage {
  std::vector<TPic18Word> Words;       // index = program byte address / 2
  std::vector<std::uint8_t> Bytes;     // program memory for table reads, 2 per record
};

// True for the instructions that take a second word.
constexpr bool IsPic18TwoWord(int opcode) { return opcode == 17 || opcode == 46 || opcode == 49 || opcode == 62; }

// Decodes the records. A code word of a two-word instruction holds both words ("EC12\tF000");
// its second word also fills the following record's place in program memory.
TPic18ProgramImage BuildPic18Image(const std::vector<TCodeRecord>& records);

}  // namespace dedavi
