#pragma once
// Literal tokens into constant objects: integers (typed by value and suffix, shared through
// the constant table), floats in the device format, characters and joined strings.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "compiler/CParser.h"
#include "compiler/CompilerMessages.h"
#include "compiler/IntermObj.h"

namespace dedavi {

struct TIntegerLiteral {
  uint64_t Value = 0;
  bool Unsigned = false;  // "U" suffix
  bool Long = false;      // "L" suffix
  bool Converted = false; // false: the digits did not fit in 64 bits
};

// Suffixes and value of an integer token of kind 6, 13, 14 or 15.
TIntegerLiteral ParseIntegerLiteral(const std::string& text, uint8_t kind);
// The type code of an integer constant from its value alone.
int32_t IntegerCodeOfValue(int64_t value);
// The same with suffixes: "L" makes it long, "U" unsigned.
int32_t IntegerCodeOf(int64_t value, bool isUnsigned, bool isLong);

struct TCharLiteral {
  int64_t Value = 0;
  std::string Problem;     // message 4 text: "Empty char", "Too many chars"
  bool Illegal = false;    // message 11 "Illegal char representation: "
  bool OutOfRange = false; // value of 256 or more: also message 23
};
// The character between the quotes of a character token (quotes included in text).
TCharLiteral DecodeCharLiteral(const std::string& text);
// Escapes of a joined string literal (without quotes) replaced by their characters.
std::string UnescapeString(const std::string& body);

class TLiterals {
 public:
  TLiterals(TIntermObjOwner& owner, TCompilerMessages& messages) : Owner(owner), Messages(messages) {}

  // Forgets the constant table (the objects stay with the owner list until its reset).
  void Reset() { Constants.clear(); }

  // The shared constant of an integer token; nullptr when it could not be converted.
  TIntermObj* IntegerConstant(const TToken& token);
  // The shared constant of a value without suffixes (folded results, enumerators...).
  TIntermObj* ConstantOfValue(int64_t value, const std::string& ident = {});
  // A float constant (code 7); nullptr after message 4 when the text is no number.
  TIntermObj* FloatConstant(const TToken& token);
  // An unsigned char constant; problems are reported and a value is still given.
  TIntermObj* CharConstant(const TToken& token);
  // Reads Current and every string token directly after it (Current ends on the last one)
  // into one string-literal object whose AsmName holds the text.
  TIntermObj* StringConstant(TCParser& parser);
  size_t ConstantCount() const { return Constants.size(); }

 private:
  TIntermObj* SharedConstant(int64_t value, bool isUnsigned, bool isLong, const std::string& ident);

  TIntermObjOwner& Owner;
  TCompilerMessages& Messages;
  std::map<std::tuple<int64_t, bool, bool>, TIntermObj*> Constants;
};

// Makes obj a literal constant of an arithmetic type code with its canonical specifiers.
void MakeLiteralConstant(TIntermObj& object, int32_t code);

}  // namespace dedavi
