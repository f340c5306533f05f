/*
 * Holds the numbered message texts and turns reports into records for the message sink.
 * FormatCompilerMessage fills a catalogue text with up to two arguments. TCompilerMessages maps a
 * text offset to a line and unit through the line-break index and the last line directive. It
 * counts errors, sends records until the cap, and after each error skips parser tokens up to a
 * recovery token. Hints go through an optional hook and are dropped when hints are off.
 */
#include "compiler/CompilerMessages.h"

#include <array>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <exception>

#include "compiler/CParser.h"

namespace dedavi {

namespace {

// The array index is the message number, so the trailing "// 10"-style marks give the index of
// that entry; numbers 38 and 60 have empty texts.
const std::array<std::string, 72>& Catalogue() {
  static const std::array<std::string, 72> texts = {
      "Syntax Error: expected '%s',  but '%s' found",
      "Array element cannot be function",
      "Function cannot return array",
      "Inconsistent storage class",
      "%s",
      "Inconsistent type",
      "%s tag redefined %s",
      "Illegal typecast %s %s",
      "%s is not a valid identifier",
      "Invalid statement",
      "Constant expression required",  // 10
      "%s %s",
      "Internal error %s",
      "Too many actual parameters",
      "Not enough parameters",
      "Invalid expresion",
      "Identifier expected, but %s found",
      "Operator [%s] not applicable to this operands [%s]",
      "Assigning to non-lvalue [%s]",
      "Cannot cast [%s] to [%s]",
      "Cannot assign [%s] to [%s]",  // 20
      "lvalue required",
      "Pointer required",
      "Argument is out of range",
      "Undeclared identifier [%s] in expression",
      "Too many initializers",
      "Cannot establish this baud rate at %s MHz clock",
      "Stack overflow",
      "Invalid operator %s",
      "',' is not allowed before 'else'",
      "Expected variable but constant %s found",  // 30
      "Expected constant but %s found",
      "Expected ':=' but %s found",
      "%s cannot be used outside a loop",
      "Unknown type %s",
      "Variable %s is redeclared",
      "Undeclared identifier %s",
      "Found code after 'END.'",
      "",
      "%s has already been declared %s",
      "Type mismatch: expected %s, but %s found",  // 40
      "File %s not found",
      "There is not enough RAM space for all variables",
      "There is not enough ROM space",
      "Invalid type in Array",
      "Warning: Generated baud rate is %s bps (error = %8.2f percent)",
      "Division by zero",
      "Incompatible types: ",
      "Too many characters.",
      "'uses' is not allowed after here.",
      "Upper bytes of the result are ignored.",  // 50
      "Upper words of the result are ignored.",
      "Assembler instruction %s was not found.",
      "Source expression is converted from [%s] to [%s].",
      "Expression cannot be passed as VAR reference",
      "Assigning value to an array in this way is illegal. See help for more details.",
      "Warning: Variable %s was not initialized",
      "Recursion is not allowed",
      "Cross-calling is not allowed",
      "Invalid assembler instruction %s",
      "",  // 60
      "Could not calculate address for %s",
      "Could not calculate PCLATH value",
      "Procedure %s is too large to fit in one memory page",
      "Hint: Variable %s has been declared, but was not used",
      "Warning: maximum absolute error is 1 cycle",
      "Label '%s' was not found",
      "Label '%s' is already declared",
      "Not enough characters",
      "Invalid ORG address (%s)",
      "ORG address %s has already been used",  // 70
      "Routine calls from interrupt are not allowed",
  };
  return texts;
}

}  // namespace

const std::string& CompilerMessageFormat(int number) {
  static const std::string none;
  const auto& texts = Catalogue();
  // Out-of-range numbers, negative or 72 and above, get a shared empty string, so a formatted
  // message for them is empty.
  if (number < 0 || number >= static_cast<int>(texts.size())) return none;
  return texts[number];
}

// Copies the format text, filling conversions in order from first, then second; from a third
// conversion on, an empty argument is used.
std::string FormatCompilerMessage(int number, const std::string& first, const std::string& second) {
  const std::string& format = CompilerMessageFormat(number);
  const std::string* args[] = {&first, &second};
  size_t next = 0;
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    // A '%' as the last character has no conversion letter and is copied as-is.
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // A conversion: flags, width and precision, then its letter.
    size_t end = i + 1;
    // Skips digits, '.' and '-': for "%8.2f" end stops on 'f', and substr(i, end - i + 1) rebuilds
    // "%8.2f" for snprintf.
    while (end < format.size() && (std::isdigit(static_cast<unsigned char>(format[end])) || format[end] == '.' ||
                                   format[end] == '-'))
      ++end;
    // A conversion with no letter before the end copies the rest of the text unchanged and stops.
    if (end >= format.size()) {
      out += format.substr(i);
      break;
    }
    const std::string& arg = next < 2 ? *args[next] : std::string();
    ++next;
    if (format[end] == 'f') {
      char buffer[64];
      // The argument is parsed with strtod, so "12.5" prints as "   12.50"; text that is not a
      // number gives 0.
      std::snprintf(buffer, sizeof buffer, format.substr(i, end - i + 1).c_str(), std::strtod(arg.c_str(), nullptr));
      out += buffer;
    } else {
      // Any letter other than 'f' appends the argument verbatim, ignoring width or precision.
      out += arg;
    }
    i = end;
  }
  return out;
}

void TCompilerMessages::SetText(std::string_view text) {
  Text = text;
  // The version change makes the next PlaceOf rebuild the line-break index for the new text.
  ++OwnTextVersion;
}

std::string_view TCompilerMessages::WholeText() const { return Parser ? Parser->WholeText() : Text; }

// Hints turn back on and line bookkeeping returns to base 1 at mark 1 with no unit name.
void TCompilerMessages::Reset() {
  Recovery.clear();
  Errors = 0;
  Seen = false;
  HintsOn = true;
  Base = 1;
  Mark = 1;
  File.clear();
  LineBreaks.Invalidate();
}

void TCompilerMessages::SetLineDirective(int32_t lineBase, int32_t lineMark, const std::string& fileName) {
  Base = lineBase;
  Mark = lineMark;
  // Both '/' and '\\' count as folder separators, so "lib\\io.pas" keeps "io.pas".
  const size_t slash = fileName.find_last_of("/\\");
  File = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

TSourcePlace TCompilerMessages::PlaceOf(int64_t position) {
  const std::string_view text = WholeText();
  // The position is clamped into [0, text size] before the line count.
  if (position < 0) position = 0;
  if (position > static_cast<int64_t>(text.size())) position = static_cast<int64_t>(text.size());
  LineBreaks.Update(text, Parser ? Parser->TextVersion() : OwnTextVersion);
  const int64_t physical = LineBreaks.BreaksBefore(position) + 1;
  return {static_cast<int32_t>(physical + Base - Mark - 1), File};
}

int TCompilerMessages::Report(int number, int64_t position, const std::string& text) {
  Seen = true;
  ++Errors;
  // Errors grows before the check, so the 100th and later errors return 0, send nothing and skip
  // recovery.
  if (Errors >= kErrorCap) return 0;
  int result = number + 1;
  if (Sink) {
    try {
      auto record = std::make_unique<TErrorStructure>();
      record->Number = number;
      const TSourcePlace place = PlaceOf(position);
      record->Line = place.Line;
      record->Unit = place.Unit;
      record->Text = text;
      record->Kind = mkError;
      Sink(std::move(record));
    } catch (const std::exception&) {
      result = 1;
    }
  }
  Recover();
  return result;
}

void TCompilerMessages::Recover() {
  // Without recovery tokens or a parser nothing is skipped; the tokens stay set for a later error.
  if (Recovery.empty() || !Parser) return;
  for (;;) {
    const TToken& current = Parser->Current;
    if (current.TokenKind == tkEnd) break;
    bool found = false;
    for (const std::string& token : Recovery)
      if (current.Text == token) found = true;
    // Stopping on a recovery token clears Seen; reaching the end of input leaves it set.
    if (found) {
      Seen = false;
      break;
    }
    Parser->Advance();
  }
  // Recovery tokens apply to one error only.
  Recovery.clear();
}

int TCompilerMessages::ReportError(int number, int64_t position, const std::string& first, const std::string& second) {
  return Report(number, position, FormatCompilerMessage(number, first, second));
}

int TCompilerMessages::ReportErrorText(int number, int64_t position, const std::string& text) {
  return Report(number, position, text);
}

void TCompilerMessages::ReportHint(int number, const std::string& first, const std::string& second) {
  // Without a parser the hint is placed at offset 0.
  ReportHintAt(number, Parser ? Parser->Current.Position : 0, first, second);
}

void TCompilerMessages::ReportHintAt(int number, int64_t position, const std::string& first, const std::string& second) {
  if (!HintsOn || !Sink) return;
  auto record = std::make_unique<TErrorStructure>();
  record->Number = number;
  const TSourcePlace place = PlaceOf(position);
  // The place is computed before the hook runs, so the hook sees every hint that passes the enable
  // and sink checks.
  if (HintHook && !HintHook(position)) return;
  record->Line = place.Line;
  record->Unit = place.Unit;
  // Hints are not formatted from the catalogue; the two arguments are joined by one space.
  record->Text = first + " " + second;
  record->Kind = mkHint;
  Sink(std::move(record));
}

}  // namespace dedavi
