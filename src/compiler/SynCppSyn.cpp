/*
 * Splits source text into highlighting tokens, one per call to Next. Each call records the token's
 * start and the range it began in, then advances Run past one token and sets Kind. Range carries
 * context across calls: an open block comment, or assembler text after an asm keyword, either a
 * brace block or a statement up to ';' on its line. SetText resets the position and bumps Version.
 * Numbers follow C prefix and suffix rules, and malformed ones come back as tkUnknown.
 */
#include "compiler/SynCppSyn.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace dedavi {

namespace {

// IsCppKeyword searches this list linearly, so order does not matter; it includes the three asm
// spellings that start assembler ranges.
constexpr std::string_view kKeywords[] = {
    "__asm", "__automated", "__cdecl", "__classid", "__closure", "__declspec", "__dispid", "__except",
    "__export", "__fastcall", "__finally", "__import", "__int16", "__int32", "__int64", "__int8",
    "__pascal", "__property", "__published", "__rtti", "__stdcall", "__thread", "__try", "_asm",
    "_cdecl", "_export", "_fastcall", "_import", "_pascal", "_stdcall", "absolute", "asm",
    "auto", "bool", "break", "case", "catch", "cdecl", "char", "class",
    "const", "const_cast", "continue", "default", "delete", "do", "double", "dynamic_cast",
    "else", "enum", "explicit", "extern", "false", "float", "for", "friend",
    "goto", "if", "inline", "int", "long", "mutable", "namespace", "operator",
    "org", "pascal", "private", "protected", "public", "register", "reinterpret_cast", "return",
    "short", "signed", "sizeof", "static", "static_cast", "struct", "switch", "template",
    "this", "throw", "true", "try", "typedef", "typeid", "typename", "union",
    "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while"};

// Three-char symbols are tried before two-char ones so "<<=" stays one token instead of "<<" then
// "=".
constexpr std::array<std::string_view, 3> kThreeCharSymbols = {"<<=", ">>=", "..."};
constexpr std::array<std::string_view, 20> kTwoCharSymbols = {"++", "--", "->", "<<", ">>", "<=", ">=",
                                                              "==", "!=", "&&", "||", "*=", "/=", "%=",
                                                              "+=", "-=", "&=", "^=", "|=", "::"};
constexpr std::string_view kSymbolChars = "!%^&*()-+={}|~[];:<>?,./";

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsBreak(char c) { return c == '\r' || c == '\n'; }
// Any control character from 1 to 32 except LF and CR counts as blank, tab and space included; NUL
// does not.
bool IsBlank(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32 && u != 10 && u != 13;
}

}  // namespace

bool IsCppKeyword(std::string_view word) {
  return std::find(std::begin(kKeywords), std::end(kKeywords), word) != std::end(kKeywords);
}

void TSynCppSyn::SetText(std::string text) {
  Text = std::move(text);
  ++Version;
  Run = 0;
  TokenStart = 0;
  Kind = tkUnknown;
}

// Walks back over blanks: in "  #define" the '#' is at line start, in "x #y" it is not.
bool TSynCppSyn::AtLineStart(size_t i) const {
  while (i > 0 && IsBlank(Text[i - 1])) --i;
  return i == 0 || IsBreak(Text[i - 1]);
}

bool TSynCppSyn::ScanBlankOrBreak() {
  const char c = Text[Run];
  if (c == '\r' || c == '\n') {
    // A CR LF pair is one two-char token; a lone CR or LF is one char.
    Run += (c == '\r' && At(Run + 1) == '\n') ? 2 : 1;
    Kind = tkSpace;
    if (Range == TCppRange::AsmLine) Range = TCppRange::Normal;
    return true;
  }
  if (!IsBlank(c)) return false;
  while (Run < Text.size() && IsBlank(Text[Run])) ++Run;
  Kind = tkSpace;
  return true;
}

void TSynCppSyn::Next() {
  // Once Next returns, the token is Text[TokenStart, Run).
  TokenStart = Run;
  TokenRange = Range;
  if (Run >= Text.size()) {
    Kind = tkEnd;
    return;
  }
  if (Range == TCppRange::Comment) {
    // Inside a block comment each line break is its own token, so a comment spanning lines yields
    // one tkComment per line.
    if (IsBreak(Text[Run]))
      ScanBlankOrBreak();
    else
      ScanComment();
    return;
  }
  if (ScanBlankOrBreak()) return;

  const char c = Text[Run];
  const bool commentStart = c == '/' && (At(Run + 1) == '/' || At(Run + 1) == '*');
  switch (Range) {
    case TCppRange::Normal:
    case TCppRange::Comment:
      ScanNormal();
      return;
    // After an asm keyword, '{' opens a block ending at '}' and a comment keeps the state waiting.
    // Anything else starts a statement ending at ';', handled below with the same character.
    case TCppRange::AsmStart:
      if (c == '{') {
        ++Run;
        Kind = tkSymbol;
        Range = TCppRange::AsmBlock;
        return;
      }
      if (commentStart) {
        ScanNormal();
        return;
      }
      Range = TCppRange::AsmLine;
      [[fallthrough]];
    case TCppRange::AsmLine:
    case TCppRange::AsmBlock: {
      const char closer = Range == TCppRange::AsmLine ? ';' : '}';
      if (c == closer) {
        ++Run;
        Kind = tkSymbol;
        Range = TCppRange::Normal;
        return;
      }
      if (commentStart) {
        // A block comment inside assembler text ends the assembler range with it when it
        // runs past the line; assembler blocks rarely hold such comments.
        ScanNormal();
        return;
      }
      // ScanNormal only measures the token; Range is restored and Kind forced to tkAsm so
      // assembler words are not reported as C tokens.
      const TCppRange keep = Range;
      ScanNormal();
      Range = keep;
      Kind = tkAsm;
      return;
    }
  }
}

void TSynCppSyn::ScanNormal() {
  const char c = Text[Run];
  const char n = At(Run + 1);
  if (IsLetter(c)) {
    ScanIdentifier();
  } else if (IsDigit(c) || (c == '.' && IsDigit(n))) {
    ScanNumber();
  } else if (c == '"') {
    ScanQuoted('"');
    Kind = tkString;
  } else if (c == '\'') {
    ScanQuoted('\'');
    Kind = tkChar;
  } else if (c == '/' && n == '/') {
    ScanLineComment();
  } else if (c == '/' && n == '*') {
    Run += 2;
    Range = TCppRange::Comment;
    ScanComment();
  } else if (c == '#' && AtLineStart(Run)) {
    ScanPreprocessorLine();
  } else if (kSymbolChars.find(c) != std::string_view::npos) {
    ScanSymbol();
  } else {
    ++Run;
    Kind = tkUnknown;
  }
}

void TSynCppSyn::ScanComment() {
  while (Run < Text.size() && !IsBreak(Text[Run])) {
    if (Text[Run] == '*' && At(Run + 1) == '/') {
      Run += 2;
      Range = TCppRange::Normal;
      break;
    }
    ++Run;
  }
  Kind = tkComment;
}

void TSynCppSyn::ScanLineComment() {
  while (Run < Text.size() && !IsBreak(Text[Run])) ++Run;
  Kind = tkComment;
}

void TSynCppSyn::ScanPreprocessorLine() {
  bool quoted = false;
  while (Run < Text.size() && !IsBreak(Text[Run])) {
    const char c = Text[Run];
    if (c == '"') quoted = !quoted;
    // A comment after the directive is a token of its own (never inside a quoted file name).
    if (!quoted && c == '/' && (At(Run + 1) == '/' || At(Run + 1) == '*')) break;
    ++Run;
  }
  Kind = tkPreprocessor;
}

void TSynCppSyn::ScanQuoted(char quote) {
  ++Run;
  while (Run < Text.size()) {
    const char c = Text[Run];
    if (IsBreak(c)) break;  // unclosed: ends with the line
    // Only an escaped quote or backslash is skipped as a pair, so "a\"b" stays one string.
    if (c == '\\' && (At(Run + 1) == quote || At(Run + 1) == '\\')) {
      Run += 2;
      continue;
    }
    ++Run;
    if (c == quote) break;
  }
}

void TSynCppSyn::ScanIdentifier() {
  while (Run < Text.size() && (IsLetter(Text[Run]) || IsDigit(Text[Run]))) ++Run;
  const std::string_view word = GetToken();
  if (IsCppKeyword(word)) {
    Kind = tkKeyword;
    if ((word == "asm" || word == "_asm" || word == "__asm") && Range == TCppRange::Normal)
      Range = TCppRange::AsmStart;
  } else {
    Kind = tkIdentifier;
  }
}

void TSynCppSyn::ScanSymbol() {
  const std::string_view rest = std::string_view(Text).substr(Run);
  for (std::string_view s : kThreeCharSymbols)
    if (rest.starts_with(s)) {
      Run += 3;
      Kind = tkSymbol;
      return;
    }
  for (std::string_view s : kTwoCharSymbols)
    if (rest.starts_with(s)) {
      Run += 2;
      Kind = tkSymbol;
      return;
    }
  ++Run;
  Kind = tkSymbol;
}

// The prefix picks the kind: "0x" hex, "0b" then 0 or 1 binary, '0' then a digit octal, else
// decimal. The loop then takes digits, one dot, an exponent and f, l, u suffixes, marking repeats
// bad.
void TSynCppSyn::ScanNumber() {
  const size_t start = Run;
  TTokenKind kind = tkNumber;
  bool bad = false;
  bool hasDot = false, hasExp = false, hasF = false, hasL = false, hasU = false;
  const char c0 = At(Run), c1 = At(Run + 1);
  if (c0 == '0' && (c1 == 'x' || c1 == 'X')) {
    if (!IsHexDigit(At(Run + 2))) {
      // "0x" without digits: only the 0 is a number.
      ++Run;
      // "0xg" yields a one-char tkNumber "0"; "0x;" yields a one-char tkUnknown.
      const char after = At(Run + 1);
      Kind = (IsLetter(after) || IsDigit(after)) ? tkNumber : tkUnknown;
      return;
    }
    kind = tkHex;
    Run += 2;
  } else if (c0 == '0' && (c1 == 'b' || c1 == 'B') && (At(Run + 2) == '0' || At(Run + 2) == '1')) {
    kind = tkBinary;
    Run += 2;
  } else if (c0 == '0' && IsDigit(c1)) {
    kind = tkOctal;
  }

  for (;;) {
    const char c = At(Run);
    const char prev = Run > start ? Text[Run - 1] : '\0';
    if (IsDigit(c)) {
      // Digits 2 to 9 are still consumed, so "0b102" is one tkUnknown token.
      if (kind == tkBinary && c >= '2') bad = true;
      ++Run;
      continue;
    }
    if (kind == tkHex && IsHexDigit(c)) {
      ++Run;
      continue;
    }
    if (c == '.') {
      if (kind == tkHex) {
        bad = true;
        break;
      }
      // A second dot, "..", or a dot after an exponent or suffix ends the number: "1..5" gives "1"
      // first.
      if (At(Run + 1) == '.' || hasDot || hasExp || hasF || hasL || hasU) break;
      hasDot = true;
      kind = tkFloat;
      ++Run;
      continue;
    }
    // An e counts as an exponent only after a digit and before a digit or sign; in hex, e was
    // already taken as a digit.
    if ((c == 'e' || c == 'E') && IsDigit(prev)) {
      const char n = At(Run + 1);
      if (IsDigit(n) || n == '+' || n == '-') {
        if (hasExp) bad = true;
        hasExp = true;
        kind = tkFloat;
        Run += (n == '+' || n == '-') ? 2 : 1;
        continue;
      }
      break;
    }
    if (c == 'f' || c == 'F') {
      // 'f' right after 'l' in a float ends the number, and the trailing-letter check then marks
      // "1.0lf" bad.
      if (kind == tkFloat && (prev == 'l' || prev == 'L')) break;
      if (hasF) bad = true;
      hasF = true;
      kind = tkFloat;
      ++Run;
      continue;
    }
    if (c == 'l' || c == 'L') {
      if (kind == tkFloat && (prev == 'f' || prev == 'F')) break;
      if (hasL) bad = true;
      hasL = true;
      ++Run;
      continue;
    }
    if (c == 'u' || c == 'U') {
      // "1.5u" stops before u, which the trailing-letter check then marks bad.
      if (kind == tkFloat) break;
      if (hasU) bad = true;
      hasU = true;
      ++Run;
      continue;
    }
    break;
  }

  // A leading 0 makes decimal digits octal, so "089" is bad; floats such as "0.9" and hex are
  // exempt.
  if (Text[start] == '0' && kind != tkFloat && kind != tkHex) {
    for (size_t i = start; i < Run; ++i)
      if (Text[i] == '8' || Text[i] == '9') bad = true;
  }
  if (IsLetter(At(Run))) bad = true;  // "12abc", "1.0LF"
  // A bad number still spans all its characters as one tkUnknown token.
  Kind = bad ? tkUnknown : kind;
}

}  // namespace dedavi
