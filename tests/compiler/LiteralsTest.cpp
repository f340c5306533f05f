/*
 * Drives literal scanning through FrontEndHarness, which parses a source text and gives back the
 * literal object it made plus any recorded messages. The integer tests pin the type chosen from
 * value and suffix, and the sharing of equal constants. The float tests pin the device byte
 * format. The char tests call DecodeCharLiteral directly and then go through the harness to see
 * which messages come out. The string tests check that adjacent literals are joined before escapes
 * apply.
 */
#include "compiler/FloatFormat.h"
#include "compiler/Literals.h"

#include <gtest/gtest.h>

#include "FrontEndHarness.h"

namespace dedavi {
namespace {

using testing::FrontEndHarness;

// Without a suffix, the smallest code that holds the value wins, with signed tried before unsigned
// at each width. So 127 is tcShort, 128 needs tcUChar, 256 is tcInt, 32768 is tcUInt and 65536 is
// tcLong. A U suffix keeps the unsigned code of the smallest fitting width, so 5u is tcUChar and
// 70000u is tcULong. An L suffix starts at the long width. The prefixes 0b, 0 and 0x only change
// how the digits are read.
TEST(IntegerLiterals, TypeFromValueAndSuffix) {
  const struct {
    const char* Text;
    int64_t Value;
    int32_t Code;
  } cases[] = {
      {"200", 200, tcUChar},          {"300", 300, tcInt},           {"40000", 40000, tcUInt},
      {"70000", 70000, tcLong},       {"100", 100, tcShort},         {"127", 127, tcShort},
      {"128", 128, tcUChar},          {"255", 255, tcUChar},         {"256", 256, tcInt},
      {"32767", 32767, tcInt},        {"32768", 32768, tcUInt},      {"65535", 65535, tcUInt},
      {"65536", 65536, tcLong},       {"2147483647", 2147483647, tcLong},
      {"0x80000000", 0x80000000LL, tcULong}, {"4294967295", 4294967295LL, tcULong},
      {"0b1010", 10, tcShort},        {"017", 15, tcShort},          {"0x1F", 31, tcShort},
      {"10UL", 10, tcULong},          {"10lu", 10, tcULong},         {"10L", 10, tcLong},
      {"5u", 5, tcUChar},             {"300U", 300, tcUInt},         {"70000u", 70000, tcULong},
      {"200u", 200, tcUChar},         {"0x1FL", 31, tcLong},         {"0", 0, tcShort},
  };
  for (const auto& c : cases) {
    FrontEndHarness h(c.Text);
    TIntermObj* k = h.Literal();
    ASSERT_NE(k, nullptr) << c.Text;
    EXPECT_EQ(k->Value, c.Value) << c.Text;
    EXPECT_EQ(k->TypeCode, c.Code) << c.Text;
    EXPECT_EQ(k->Size, ScalarSizeOfCode(c.Code)) << c.Text;
    EXPECT_EQ(k->Storage, skLiteral);
    EXPECT_FALSE(k->Writable);
    // Ident keeps the source spelling, and a well-formed literal records no message.
    EXPECT_EQ(k->Ident, c.Text);
    EXPECT_TRUE(h.Records.empty()) << c.Text;
  }
}

// Negative values arise only from folding, so IntegerCodeOfValue is called directly. The signed
// ranges apply: -128 still fits tcShort, while -129 moves to tcInt and -32769 to tcLong.
TEST(IntegerLiterals, NegativeValuesFromFolding) {
  const std::pair<int64_t, int32_t> cases[] = {{-5, tcShort},   {-128, tcShort}, {-129, tcInt},
                                                {-32768, tcInt}, {-32769, tcLong}, {-3000000000LL, tcLong}};
  for (auto [value, code] : cases) EXPECT_EQ(IntegerCodeOfValue(value), code) << value;
}

// Equal unsuffixed values share one object whatever their base, as 5, 0x5 and the second 5 do
// here. Each suffixed spelling gets its own object. The 5u does not make the shared 5 unsigned,
// and ConstantOfValue finds the shared object.
TEST(IntegerLiterals, ConstantsAreSharedButSuffixesKeepTheirOwn) {
  FrontEndHarness h("5 5u 0x5 5 5L");
  const std::vector<TIntermObj*> k = h.AllLiterals();
  ASSERT_EQ(k.size(), 5u);
  EXPECT_EQ(k[0], k[2]);
  EXPECT_EQ(k[0], k[3]);
  EXPECT_NE(k[0], k[1]);
  EXPECT_NE(k[0], k[4]);
  EXPECT_EQ(k[0]->TypeCode, tcShort);  // 5 stays signed after 5u
  EXPECT_EQ(k[1]->TypeCode, tcUChar);
  EXPECT_EQ(k[4]->TypeCode, tcLong);
  EXPECT_EQ(h.Literals.ConstantOfValue(5), k[0]);
}

TEST(IntegerLiterals, OutOfRangeValues) {
  FrontEndHarness big("\n4294967296");
  TIntermObj* k = big.Literal();
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(big.Records.size(), 1u);
  EXPECT_EQ(big.Records[0].Number, 23);
  EXPECT_EQ(big.Records[0].Text, "Argument is out of range");
  EXPECT_EQ(big.Records[0].Line, 1);

  // Text too long for 64 bits in any base yields no literal at all, only the same message.
  for (const char* text : {"99999999999999999999999", "0xFFFFFFFFFFFFFFFFF", "0b11111111111111111111111111111111111111111111111111111111111111111"}) {
    FrontEndHarness h(text);
    EXPECT_EQ(h.Literal(), nullptr) << text;
    ASSERT_EQ(h.Records.size(), 1u) << text;
    EXPECT_EQ(h.Records[0].Number, 23);
  }
}

// Each float literal becomes a four-byte tcFloat constant with BaseType btDouble, suffixed or not.
// ValueBytes holds the device format.
TEST(FloatLiterals, DeviceFormatConstants) {
  const struct {
    const char* Text;
    TFloatBytes Bytes;
  } cases[] = {{"1.0", {0, 0, 0, 0x7F}}, {"1e0", {0, 0, 0, 0x7F}}, {"0.5f", {0, 0, 0, 0x7E}},
               {"3.", {0, 0, 0x40, 0x80}}, {".1", {0xCD, 0xCC, 0x4C, 0x7B}}, {"0.0", {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    FrontEndHarness h(c.Text);
    TIntermObj* k = h.Literal();
    ASSERT_NE(k, nullptr) << c.Text;
    EXPECT_EQ(k->TypeCode, tcFloat);
    EXPECT_EQ(k->Size, 4);
    EXPECT_EQ(k->BaseType, btDouble);
    EXPECT_TRUE(k->IsConstant());
    EXPECT_EQ(k->ValueBytes, c.Bytes) << c.Text;
  }
  FrontEndHarness huge("5e38");  // beyond single precision: halved, exponent raised
  TIntermObj* k = huge.Literal();
  ASSERT_NE(k, nullptr);
  // The value is checked as a ratio to 5e38 within one part in a million, not for equality.
  EXPECT_NEAR(k->FloatValue() / 5e38, 1.0, 1e-6);
  EXPECT_TRUE(huge.Records.empty());
}

// DecodeCharLiteral reports three separate outcomes: Problem for an empty or over-long literal,
// Illegal for a bad escape, and OutOfRange when an escape exceeds a byte. An empty literal reads
// as 32. Characters after the first are dropped. '\x100' and '\400' keep the value 256 but are
// flagged both Illegal and OutOfRange.
TEST(CharLiterals, ValuesAndEscapes) {
  const struct {
    const char* Text;
    int64_t Value;
    const char* Problem;
    bool Illegal, OutOfRange;
  } cases[] = {
      {"'a'", 97, "", false, false},       {"'\\n'", 10, "", false, false},   {"'\\q'", 0, "", false, false},
      {"'\\''", 39, "", false, false},     {"'\\\\'", 92, "", false, false},  {"'\\\"'", 34, "", false, false},
      {"'\\?'", 63, "", false, false},     {"'\\a'", 7, "", false, false},    {"'\\v'", 11, "", false, false},
      {"'\\101'", 65, "", false, false},   {"'\\0'", 0, "", false, false},    {"'\\x41'", 65, "", false, false},
      {"'\\xff'", 255, "", false, false},  {"''", 32, "Empty char", false, false},
      {"'ab'", 97, "Too many chars", false, false},
      {"'\\8'", 8, "", true, false},       {"'\\x'", 0, "", true, false},     {"'\\xg'", 0, "", true, false},
      {"'\\x100'", 256, "", true, true},   {"'\\400'", 256, "", true, true},  {"'\\nx'", 10, "", true, false},
  };
  for (const auto& c : cases) {
    const TCharLiteral literal = DecodeCharLiteral(c.Text);
    EXPECT_EQ(literal.Value, c.Value) << c.Text;
    EXPECT_EQ(literal.Problem, c.Problem) << c.Text;
    EXPECT_EQ(literal.Illegal, c.Illegal) << c.Text;
    EXPECT_EQ(literal.OutOfRange, c.OutOfRange) << c.Text;
  }
}

// Through the harness, each of these char literals still yields a tcUChar literal. Problem is
// recorded as message 4. Illegal is recorded as message 11 quoting the source. Message 23 follows
// when the value is also out of range.
TEST(CharLiterals, ProblemsAreReportedAndAConstantStillComes) {
  const struct {
    const char* Text;
    std::vector<std::pair<int, std::string>> Messages;
  } cases[] = {
      {"''", {{4, "Empty char"}}},
      {"'ab'", {{4, "Too many chars"}}},
      {"'\\9'", {{11, "Illegal char representation:  '\\9'"}}},
      {"'\\x1FF'", {{11, "Illegal char representation:  '\\x1FF'"}, {23, "Argument is out of range"}}},
  };
  for (const auto& c : cases) {
    FrontEndHarness h(c.Text);
    TIntermObj* k = h.Literal();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->TypeCode, tcUChar);
    EXPECT_EQ(k->Storage, skLiteral);
    std::vector<std::pair<int, std::string>> got;
    for (const auto& r : h.Records) got.emplace_back(r.Number, r.Text);
    EXPECT_EQ(got, c.Messages) << c.Text;
  }
}

// Adjacent string literals are joined into one text before escapes are decoded, even across
// newlines and comments. A hex escape takes at most two digits (\x41B is AB), and an octal escape
// at most three (\1011 is A then 1). The decoded text goes into AsmName, and Size is its length
// with no terminator counted.
TEST(StringLiterals, AdjacentStringsJoinThenEscapesApply) {
  const struct {
    const char* Source;
    std::string Text;
  } cases[] = {
      {"\"ab\" \"cd\"", "abcd"},
      {"\"ab\"\n/* c */ \"cd\" \"\"", "abcd"},
      {"\"\\x41B\"", "AB"},
      {"\"\\1011\"", "A1"},
      {"\"\\n\\t\\\\\"", "\n\t\\"},
      {"\"a\\\"b\"", "a\"b"},
      {"\"\\0\"", std::string(1, '\0')},
      {"\"\\q\"", "q"},
      {"\"\\x4\" \"1\"", "A"},  // joined first, so the escape spans both
      {"\"\"", ""},
  };
  for (const auto& c : cases) {
    // The trailing semicolon shows where scanning stopped: once the strings are joined, Next must
    // be that semicolon.
    FrontEndHarness h(std::string(c.Source) + " ;");
    TIntermObj* s = h.Literal();
    ASSERT_NE(s, nullptr) << c.Source;
    EXPECT_EQ(s->AsmName, c.Text) << c.Source;
    EXPECT_EQ(s->BaseType, btStringLiteral);
    EXPECT_EQ(s->TypeCode, tcString);
    EXPECT_EQ(s->Size, static_cast<int32_t>(c.Text.size()));
    EXPECT_EQ(h.Parser.Next.Text, ";") << c.Source;  // Current is the last string
  }
}

}  // namespace
}  // namespace dedavi
