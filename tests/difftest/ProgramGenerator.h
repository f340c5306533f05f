#pragma once
// Writes random C programs that mean the same in our dialect and in C with a 16-bit int,
// 8-bit unsigned char and 32-bit long (avr-gcc -funsigned-char -fwrapv), so one text can be
// built by both and every result compared.
//
// Constructs the programs never contain, because the two readings differ:
// - `short` (1 byte here, 2 in C) and plain `char` arithmetic: explicit typedefs u8..s32 only.
// - Comparisons of operands of different types (a signed char operand makes a byte comparison
//   signed here; C compares both as int): both sides are cast to one type.
// - `<<` of a 1-byte value (widened to unsigned int here, to int in C): the left operand is cast
//   to a type of 2 or 4 bytes first.
// - `~` and unary `-` of a 1-byte value (stays a byte here, becomes int in C): the operand is
//   cast to 2 or 4 bytes first.
// - `?:` with arms of different types (the result takes the first arm's type here): both arms
//   are cast to one type.
// - Unsuffixed literals from 32768 to 65535 (unsigned int here, long in C): written with U;
//   small literals never carry U (a small U constant is unsigned char here, unsigned int in C);
//   -32768 is never written as a literal.
// - Bit-field reads (1 or 2 bytes by position here, int in C): always cast; bit-field layout
//   (first fit in 16-bit groups here) is never observed; plain bit-fields are declared unsigned.
// - Pointer differences and pointer comparisons, pointers stored in compared objects.
// - A plain value as the right operand of && or ||: the narrowing rules let it be computed in
//   the destination's width (u8 r = c && ~x tests only the low byte of ~x); it is compared
//   with 0 instead.
// - A call inside the arguments of another call: arguments live in each function's own area,
//   so the inner call may overwrite what the outer one has already stored.
// - Undefined behaviour: division by zero or of the most negative value by -1 (divisors are
//   masked and offset away from 0 and -1), shift counts of the operand's width or more, reads of
//   uninitialised data (every object is initialised), out-of-bounds indices (masked by a power
//   of two), recursion (functions call only functions defined before them).

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace dedavi::difftest {

// Features a program may use; the fixed CI seeds turn off those with open faults.
struct TGeneratorFeatures {
  bool Structs = true;
  bool Unions = true;
  bool BitFields = true;
  bool Pointers = true;
  bool FunctionPointers = true;
  bool Switches = true;
  bool Loops = true;
  bool LongTypes = true;  // 32-bit operands
  bool LocalAggregates = true;
};

// What the fixed CI seeds use: everything but the constructs with faults still open.
TGeneratorFeatures CiFeatures();

// How much of the target device a program may take. The defaults are the P16F877A's, for which
// the generator was first tuned; a device with more RAM and ROM gets longer arrays and more
// functions.
struct TProgramLimits {
  int RamBytes = 368;
  int RomWords = 8192;
};

// One object whose bytes both sides report once the program reaches done().
struct TComparedObject {
  std::string Name;
  int Size = 0;
};

struct TGeneratedProgram {
  std::string Source;
  std::vector<TComparedObject> Compared;
};

// The text every program begins with: the width typedefs and the oracle's report channel.
const std::string& ProgramPrelude();

TGeneratedProgram GenerateProgram(uint64_t seed, const TGeneratorFeatures& features = {},
                                  const TProgramLimits& limits = {});

// The objects a program's text reports: the dump() lines of its oracle section.
std::vector<TComparedObject> ComparedObjectsOf(const std::string& source);

}  // namespace dedavi::difftest
