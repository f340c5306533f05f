/*
 * Turns scanner tokens into literal constant objects owned by Owner. Integer tokens are parsed
 * according to their token kind and typed by value and suffixes. They are shared through the
 * Constants map, keyed by value, unsigned flag and long flag, so equal literals yield one object.
 * Float, char and string tokens get a fresh object each time. Problems are reported through
 * Messages with numeric codes: a failed integer or float conversion returns null, while char
 * literals still yield a constant after their errors. Adjacent string tokens are consumed from the
 * parser and joined before unescaping.
 */
#include "compiler/Literals.h"

#include <charconv>
#include <limits>

namespace dedavi {

namespace {

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }
// Returns -1 for any character that is not a hexadecimal digit, which callers use as the stop
// test.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Value of a single-character escape letter, or -1.
int SimpleEscape(char c) {
  switch (c) {
    case '"': return 34;
    case '\'': return 39;
    case '?': return 63;
    case '\\': return 92;
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: return -1;
  }
}

// 2^32: integer literals at or above this value are reported with error 23 but still produce a
// constant.
constexpr uint64_t kWordLimit = uint64_t(1) << 32;

}  // namespace

TIntegerLiteral ParseIntegerLiteral(const std::string& text, uint8_t kind) {
  TIntegerLiteral result;
  std::string digits = text;
  // Each round strips at most one U and then one L from the end, so "12lu", "12ul" and "12LL" all
  // reduce to "12".
  for (int round = 0; round < 2; ++round) {
    if (!digits.empty() && (digits.back() == 'U' || digits.back() == 'u')) {
      digits.pop_back();
      result.Unsigned = true;
    }
    if (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l')) {
      digits.pop_back();
      result.Long = true;
    }
  }
  // Octal and binary weigh each character by its place; the scanner has vetted the digits.
  // Overflow of 64 bits fails the conversion like for the other forms.
  auto accumulate = [&](size_t from, uint64_t base, auto digitValue) {
    uint64_t value = 0;
    for (size_t i = from; i < digits.size(); ++i) {
      const uint64_t d = digitValue(digits[i]);
      // This overflow test runs before the multiply. On overflow the lambda returns false and
      // leaves result.Value unset.
      if (value > (std::numeric_limits<uint64_t>::max() - d) / base) return false;
      value = value * base + d;
    }
    result.Value = value;
    return true;
  };
  switch (kind) {
    case tkHex: {
      // Skips the two-character prefix. If the text is only that prefix, first equals last and the
      // conversion fails.
      const char* first = digits.data() + std::min<size_t>(2, digits.size());
      const char* last = digits.data() + digits.size();
      auto [ptr, ec] = std::from_chars(first, last, result.Value, 16);
      result.Converted = ec == std::errc() && ptr == last && first != last;
      break;
    }
    case tkOctal:
      // Starts at index 1, past the leading 0.
      result.Converted = accumulate(1, 8, [](char c) { return uint64_t(uint8_t(c - '0')) & 0xFF; });
      break;
    case tkBinary:
      // Skips the first two characters, then counts only '1' as a one bit.
      result.Converted = accumulate(2, 2, [](char c) { return uint64_t(c == '1'); });
      break;
    default: {
      const char* first = digits.data();
      const char* last = digits.data() + digits.size();
      auto [ptr, ec] = std::from_chars(first, last, result.Value, 10);
      result.Converted = ec == std::errc() && ptr == last && first != last;
      break;
    }
  }
  // Values above the int64 maximum fail, because the constant stores a signed 64-bit Value.
  if (result.Converted && result.Value > uint64_t(std::numeric_limits<int64_t>::max())) result.Converted = false;
  return result;
}

// Picks the smallest code whose range holds the value. For example, 100 gives tcShort, 200 gives
// tcUChar, 1000 gives tcInt, 40000 gives tcUInt and -200 gives tcInt.
int32_t IntegerCodeOfValue(int64_t value) {
  if (value >= 0x80000000LL) return tcULong;
  if (value >= 65536) return tcLong;
  if (value >= 32768) return tcUInt;
  if (value >= 256) return tcInt;
  if (value >= 128) return tcUChar;
  if (value >= -128) return tcShort;
  if (value >= -32768) return tcInt;
  return tcLong;
}

int32_t IntegerCodeOf(int64_t value, bool isUnsigned, bool isLong) {
  int32_t code = isLong ? tcLong : IntegerCodeOfValue(value);
  // Signed codes 3 to 5 minus 3 give their unsigned counterparts 0 to 2. For example, 1000u goes
  // from tcInt (4) to tcUInt (1), while 200u stays tcUChar.
  if (isUnsigned && code >= tcShort) code -= 3;
  return code;
}

void MakeLiteralConstant(TIntermObj& object, int32_t code) {
  object.Storage = skLiteral;
  object.Writable = false;
  object.TypeCode = code;
  // Size comes from ScalarSizeOfCode, so a float literal gets 4 bytes and the btDouble specifier.
  object.Size = ScalarSizeOfCode(code);
  const auto [base, sign] = CanonicalSpecifiers(code);
  object.BaseType = base;
  object.Signedness = sign;
}

TIntermObj* TLiterals::SharedConstant(int64_t value, bool isUnsigned, bool isLong, const std::string& ident) {
  const auto key = std::make_tuple(value, isUnsigned, isLong);
  // Equal value and flags return the same object, so the ident of the first call is kept and a
  // change to the object affects every use.
  if (auto it = Constants.find(key); it != Constants.end()) return it->second;
  TIntermObj* constant = Owner.Create();
  MakeLiteralConstant(*constant, IntegerCodeOf(value, isUnsigned, isLong));
  // With no ident given, the decimal text of the value is used.
  constant->Ident = ident.empty() ? std::to_string(value) : ident;
  constant->SetValue(value);
  Constants.emplace(key, constant);
  return constant;
}

TIntermObj* TLiterals::IntegerConstant(const TToken& token) {
  const TIntegerLiteral literal = ParseIntegerLiteral(token.Text, token.TokenKind);
  if (!literal.Converted) {
    Messages.ReportError(23, token.Position);
    return nullptr;
  }
  // The error is reported but the constant is still created with the full value.
  if (literal.Value >= kWordLimit) Messages.ReportError(23, token.Position);
  return SharedConstant(static_cast<int64_t>(literal.Value), literal.Unsigned, literal.Long, token.Text);
}

TIntermObj* TLiterals::ConstantOfValue(int64_t value, const std::string& ident) {
  return SharedConstant(value, false, false, ident);
}

TIntermObj* TLiterals::FloatConstant(const TToken& token) {
  std::string text = token.Text;
  // Removes any run of f, F, l or L suffixes. The Ident below keeps the full token text.
  while (!text.empty() && (text.back() == 'f' || text.back() == 'F' || text.back() == 'l' || text.back() == 'L'))
    text.pop_back();
  double value = 0;
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), last, value);
  // Out of range still converts: the device format halves the extremes.
  if ((ec != std::errc() && ec != std::errc::result_out_of_range) || ptr != last || text.empty()) {
    Messages.ReportError(4, token.Position, "");
    return nullptr;
  }
  // from_chars leaves value untouched when out of range, so strtod recomputes it. An overflow
  // gives ±HUGE_VAL, which the encoder stores as the largest raised magnitude.
  if (ec == std::errc::result_out_of_range) value = std::strtod(text.c_str(), nullptr);
  TIntermObj* constant = Owner.Create();
  MakeLiteralConstant(*constant, tcFloat);
  constant->Ident = token.Text;
  constant->SetFloatValue(value);
  return constant;
}

TCharLiteral DecodeCharLiteral(const std::string& text) {
  TCharLiteral result;
  // Drops the opening quote and, if present, the closing one.
  std::string body = text.size() >= 1 ? text.substr(1) : std::string();
  if (!body.empty() && body.back() == '\'') body.pop_back();
  if (body.empty()) {
    result.Problem = "Empty char";
    result.Value = ' ';
    return result;
  }
  if (body[0] != '\\') {
    // For example, 'ab' is flagged as too many chars and yields 'a'.
    if (body.size() > 1) result.Problem = "Too many chars";
    result.Value = static_cast<uint8_t>(body[0]);
    return result;
  }
  if (body.size() == 1) {  // a lone backslash
    result.Illegal = true;
    return result;
  }
  const char e = body[1];
  int64_t value = 0;
  // Digits 8 and 9 are accepted but mark the literal illegal. Accumulation stops once past 0xFFFF.
  // For example, '\101' gives 65, and '\400' gives 256, which is out of range.
  if (IsOctalDigit(e) || e == '8' || e == '9') {
    for (size_t i = 1; i < body.size(); ++i) {
      if (!IsOctalDigit(body[i])) result.Illegal = true;
      value = value * 8 + (body[i] - '0');
      if (value > 0xFFFF) break;
    }
  } else if (e == 'x' || e == 'X') {
    // '\x' with no digits is illegal, a non-hex character ends the digits as illegal, and '\x41'
    // gives 65.
    if (body.size() == 2) result.Illegal = true;
    for (size_t i = 2; i < body.size(); ++i) {
      const int h = HexValue(body[i]);
      if (h < 0) {
        result.Illegal = true;
        break;
      }
      value = value * 16 + h;
      if (value > 0xFFFF) break;
    }
  } else {
    const int simple = SimpleEscape(e);
    // An escape letter SimpleEscape does not know gives the value 0.
    value = simple < 0 ? 0 : simple;
    if (body.size() > 2) result.Illegal = true;  // '\nx'
  }
  if (value > 255) {
    result.Illegal = true;
    result.OutOfRange = true;
  }
  result.Value = value;
  return result;
}

TIntermObj* TLiterals::CharConstant(const TToken& token) {
  const TCharLiteral literal = DecodeCharLiteral(token.Text);
  // Each flagged problem is reported separately, but a constant is always returned.
  if (!literal.Problem.empty()) Messages.ReportError(4, token.Position, literal.Problem);
  if (literal.Illegal) Messages.ReportError(11, token.Position, "Illegal char representation: ", token.Text);
  if (literal.OutOfRange) Messages.ReportError(23, token.Position);
  TIntermObj* constant = Owner.Create();
  MakeLiteralConstant(*constant, tcUChar);
  constant->Ident = token.Text;
  // Only the low byte is kept. For example, '\400' yields 0 after errors 11 and 23.
  constant->SetValue(literal.Value & 0xFF);
  return constant;
}

// A trailing lone backslash is copied as is. An unknown escape keeps its letter without the
// backslash, and "\x" with no hex digit becomes 'x'.
std::string UnescapeString(const std::string& body) {
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c != '\\' || i + 1 >= body.size()) {
      out += c;
      continue;
    }
    const char e = body[++i];
    if (IsOctalDigit(e)) {
      int value = 0;
      size_t n = 0;
      // Reads at most 3 octal digits. For example, "\1012" gives 'A' followed by '2'.
      while (n < 3 && i < body.size() && IsOctalDigit(body[i])) {
        value = value * 8 + (body[i] - '0');
        ++i;
        ++n;
      }
      // Steps back because the loop's own increment would otherwise skip the character after the
      // digits.
      --i;
      // For example, "\777" is 511 and is stored as 255.
      out += static_cast<char>(value & 0xFF);
    } else if (e == 'x' && i + 1 < body.size() && HexValue(body[i + 1]) >= 0) {
      int value = 0;
      size_t n = 0;
      // Reads at most 2 hex digits, so "\x414" gives 'A' followed by '4'.
      while (n < 2 && i + 1 < body.size() && HexValue(body[i + 1]) >= 0) {
        value = value * 16 + HexValue(body[i + 1]);
        ++i;
        ++n;
      }
      out += static_cast<char>(value);
    } else {
      const int simple = SimpleEscape(e);
      out += simple < 0 ? e : static_cast<char>(simple);
    }
  }
  return out;
}

TIntermObj* TLiterals::StringConstant(TCParser& parser) {
  auto body = [](const std::string& text) {
    std::string b = text.size() >= 1 ? text.substr(1) : std::string();
    if (!b.empty() && b.back() == '"') b.pop_back();
    return b;
  };
  std::string joined = body(parser.Current.Text);
  // Every directly following string token is consumed, leaving the parser on the last one.
  while (parser.Next.TokenKind == tkString) {
    parser.Advance();
    joined += body(parser.Current.Text);
  }
  TIntermObj* literal = Owner.Create();
  // The unescaped bytes are held in AsmName. Size is their count, with no terminating zero added.
  literal->AsmName = UnescapeString(joined);
  literal->BaseType = btStringLiteral;
  literal->TypeCode = tcString;
  literal->Size = static_cast<int32_t>(literal->AsmName.size());
  literal->Storage = skLiteral;
  literal->Writable = false;
  return literal;
}

}  // namespace dedavi
