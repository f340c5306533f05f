#pragma once
// One line of PIC16 assembly text as the generator reads it: a comment after ";" is dropped, a
// text ending in ":" is a label, anything else is a mnemonic with up to two operands separated
// by blanks, tabs or commas.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace dedavi {

struct TAsmLine {
  bool IsLabel = false;
  std::string Label;     // without its ":"
  std::string Mnemonic;  // as written
  std::string Operand1;
  std::string Operand2;
  int32_t ExtraOperands = 0;  // operands beyond the second (ignored, but a fault)
  bool Empty() const { return !IsLabel && Mnemonic.empty(); }
};

TAsmLine SplitAsmLine(const std::string& text);

// STACK_n or STACK_n+m names scratch register n + m; nothing for any other operand.
std::optional<int32_t> ScratchRegisterOf(const std::string& operand);

// A catalogue message about a line of the user's assembly: 52 for an unknown mnemonic (the
// argument is the mnemonic), 59 for operands that do not fit it (the argument is the line).
struct TAsmProblem {
  int Number = 0;
  std::string Argument;
};
std::optional<TAsmProblem> CheckPic16AsmLine(const std::string& text);

// The fewest and most operands a mnemonic takes.
struct TOperandCount {
  int Least;
  int Most;
};
// The checks of every family: a label's shape, a known mnemonic (`counts` gives nothing for an
// unknown one) and its operand count.
std::optional<TAsmProblem> CheckAsmLineWith(const std::string& text,
                                            const std::function<std::optional<TOperandCount>(const std::string&)>& counts);

}  // namespace dedavi
