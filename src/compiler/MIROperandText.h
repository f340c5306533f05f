#pragma once
// The operand texts of target instruction records, as the code generators write them and the
// linker resolves them:
//   name          RAM symbol, or a label or function for CALL and GOTO
//   name+n        byte n of a multi-byte RAM symbol
//   123           a literal byte
//   #name         low byte of the address of a program-memory symbol ("%" is read alike)
//   @name, @@#f   byte k of the symbol's address, k = the number of "@"
//   FARG_f        the function's parameter block; FLOC_f its local block
//   STACK_n       scratch register byte n
//   $             the address of this instruction
// The destination operand of a file-register instruction is "0"/"W" or "1"/"F".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dedavi {

struct TOperandParts {
  int32_t ByteIndex = 0;       // number of leading "@"
  bool ProgramMemory = false;  // "#" (or "%") after the "@" run
  bool IsHere = false;         // "$"
  bool IsNumber = false;       // a decimal number, in Number
  int64_t Number = 0;
  std::string Name;            // the symbol, without "@", "#" and "+n"
  int32_t Offset = 0;          // n of "name+n"
};

TOperandParts ParseOperandText(std::string_view text);

// Byte n of `name`: "name" for 0, "name+n", and "a+m" becomes "a+(m+n)".
std::string OffsetOperand(std::string_view name, int32_t n);
// Byte `byte` (0 low .. 3) of the address of `symbol`: "@" repeated `byte` times, then "#" for a
// program-memory symbol, then the name.
std::string AddressByteOperand(std::string_view symbol, int32_t byte, bool programMemory);

std::string ArgumentBlockName(std::string_view function);  // "FARG_" + function
std::string LocalBlockName(std::string_view function);     // "FLOC_" + function
std::string ScratchRegisterName(int32_t byte);             // "STACK_" + byte
// The byte number of a scratch register name ("STACK_" and digits), or none.
std::optional<int32_t> ScratchRegisterIndex(std::string_view text);

// 0 for "0" or "W", 1 for "1" or "F" (any case, blanks around ignored); none otherwise.
std::optional<int32_t> ParseDestination(std::string_view text);

}  // namespace dedavi
