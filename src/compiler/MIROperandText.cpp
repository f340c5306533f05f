/*
 * Splits operand text into its parts and builds the texts that ParseOperandText reads back:
 * address-byte prefixes, "+n" offsets, block names and scratch-register names. Parsing and
 * building share AllDigits and ParseDecimal. ParseOperandText, OffsetOperand and
 * ScratchRegisterIndex all read a "+n" or "STACK_n" tail as a number only when it has at most six
 * digits, so a text such as "x+1234567" is a plain name in each of them.
 */
#include "compiler/MIROperandText.h"

#include <cctype>

#include "project/TextUtil.h"

namespace dedavi {

namespace {

// Empty text counts as not numeric, so a bare sign, or the tail of "a+", is never read as a
// number.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Decimal with an optional sign; false when anything else is in the text or it overflows.
bool ParseDecimal(std::string_view s, int64_t& value) {
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // At most eighteen digits stay below the int64_t limit, so the loop below cannot overflow;
  // longer text is rejected rather than wrapped.
  if (!AllDigits(s) || s.size() > 18) return false;
  int64_t v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  value = negative ? -v : v;
  return true;
}

}  // namespace

TOperandParts ParseOperandText(std::string_view text) {
  TOperandParts parts;
  std::string trimmed = Trim(text);
  std::string_view s = trimmed;
  // Each "@" raises the address byte: "@@#f" gives ByteIndex 2 with ProgramMemory set and Name
  // "f".
  while (!s.empty() && s[0] == '@') {
    ++parts.ByteIndex;
    s.remove_prefix(1);
  }
  if (!s.empty() && (s[0] == '#' || s[0] == '%')) {
    parts.ProgramMemory = true;
    s.remove_prefix(1);
  }
  if (s == "$") {
    parts.IsHere = true;
    return parts;
  }
  // After "#" or "%" digits are a symbol name, not a literal: "#5" gives Name "5".
  if (!parts.ProgramMemory && ParseDecimal(s, parts.Number)) {
    parts.IsNumber = true;
    return parts;
  }
  // The offset after the first "+" has at most six digits; a longer or non-numeric tail stays
  // part of the name.
  const size_t plus = s.find('+');
  int64_t offset = 0;
  // plus > 0 keeps a leading "+" inside the name; "buf+3" gives Name "buf" and Offset 3.
  if (plus != std::string_view::npos && plus > 0) {
    std::string_view tail = s.substr(plus + 1);
    if (tail.size() <= 6 && AllDigits(tail) && ParseDecimal(tail, offset)) {
      parts.Name = std::string(s.substr(0, plus));
      parts.Offset = static_cast<int32_t>(offset);
      return parts;
    }
  }
  parts.Name = std::string(s);
  return parts;
}

std::string OffsetOperand(std::string_view name, int32_t n) {
  if (n == 0) return std::string(name);
  // An existing numeric tail is added to: "x+3" with n 2 gives "x+5"; any other text gets a new
  // "+n" appended.
  const size_t plus = name.find('+');
  if (plus != std::string_view::npos) {
    int64_t m = 0;
    std::string_view tail = name.substr(plus + 1);
    if (tail.size() <= 6 && AllDigits(tail) && ParseDecimal(tail, m))
      return std::string(name.substr(0, plus + 1)) + std::to_string(m + n);
  }
  return std::string(name) + "+" + std::to_string(n);
}

std::string AddressByteOperand(std::string_view symbol, int32_t byte, bool programMemory) {
  // A byte of zero or below gives no "@".
  std::string text(static_cast<size_t>(byte > 0 ? byte : 0), '@');
  if (programMemory) text += '#';
  text += symbol;
  return text;
}

std::string ArgumentBlockName(std::string_view function) { return "FARG_" + std::string(function); }
std::string LocalBlockName(std::string_view function) { return "FLOC_" + std::string(function); }
std::string ScratchRegisterName(int32_t byte) { return "STACK_" + std::to_string(byte); }

std::optional<int32_t> ScratchRegisterIndex(std::string_view text) {
  if (!StartsWithText(text, "STACK_")) return std::nullopt;
  std::string_view digits = text.substr(6);
  int64_t n = 0;
  // "STACK_" with no digits, more than six digits or any other character gives none; "STACK_12"
  // gives 12.
  if (digits.size() > 6 || !AllDigits(digits) || !ParseDecimal(digits, n)) return std::nullopt;
  return static_cast<int32_t>(n);
}

std::optional<int32_t> ParseDestination(std::string_view text) {
  // Blanks are trimmed and the case is folded first, so " w " gives 0.
  const std::string d = UpperCase(Trim(text));
  if (d == "0" || d == "W") return 0;
  if (d == "1" || d == "F") return 1;
  return std::nullopt;
}

}  // namespace dedavi
