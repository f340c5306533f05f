#pragma once
// TIntermObj: every named or computed thing of the compiler (variable, parameter, function,
// constant, temporary, tag, typedef) and every node of a declarator's type chain.
//
// Ownership: the compiler's owner list (TIntermObjOwner) holds every object; all the
// references and lists in here are non-owning.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dedavi {

// Type classes (TIntermObj::TypeCode). 0..5 are integral, 7 and below arithmetic.
enum TTypeCode : int32_t {
  tcUChar = 0,    // unsigned char, unsigned short
  tcUInt = 1,
  tcULong = 2,
  tcShort = 3,    // short, signed char
  tcInt = 4,
  tcLong = 5,
  tcFloat24 = 6,  // accepted by the back end, never produced from C
  tcFloat = 7,    // float, double, long double
  tcArray = 13,
  tcFunction = 14,
  tcPointer = 15,
  tcStruct = 16,
  tcUnion = 17,
  tcBitGroup = 19,
  tcString = 20,
  tcVoid = 30,
  tcVarArgs = 100,  // the "..." marker parameter
  tcUnresolved = -1000,
};

inline bool IsIntegralCode(int32_t code) { return code >= 0 && code <= 5; }

// An integer value cut to an integral type's width and sign, as a cast of a constant does.
inline int64_t TruncatedToCode(int64_t value, int32_t code) {
  switch (code) {
    case tcUChar: return value & 0xFF;
    case tcShort: return static_cast<int8_t>(value & 0xFF);
    case tcUInt: return value & 0xFFFF;
    case tcInt: return static_cast<int16_t>(value & 0xFFFF);
    case tcULong: return value & 0xFFFFFFFFLL;
    case tcLong: return static_cast<int32_t>(value & 0xFFFFFFFFLL);
    default: return value;
  }
}

inline bool IsArithmeticCode(int32_t code) { return code >= 0 && code <= 7; }

// Size of a value of a scalar type code; 0 for the codes whose size depends on the chain
// (array, pointer, struct, union, bit-field group, string literal).
int32_t ScalarSizeOfCode(int32_t code);

// Device family, for the pointer sizes: PIC16 data pointers are 1 byte, PIC18 ones 2.
enum class TFamily : uint8_t { Pic16, Pic18 };

// Pointer sizes per family: data pointer P, program-memory pointer (pointee const) P + 1,
// function pointer 2P + 1 (code address and argument-area address).
int32_t DataPointerSize(TFamily family);
int32_t RomPointerSize(TFamily family);
int32_t FunctionPointerSize(TFamily family);

// Specifier byte 1 (TIntermObj::BaseType).
enum TBaseType : uint8_t {
  btNone = 0,
  btVoid = 1,
  btChar = 2,
  btShort = 3,
  btInt = 4,
  btLong = 5,
  btDouble = 7,
  btStruct = 8,
  btUnion = 9,
  btEnum = 10,
  btTypedefName = 11,
  btStringLiteral = 12,
  btBitGroup = 13,
  btBitField = 14,
};
enum TSignedness : uint8_t { sgUnspecified = 0, sgUnsigned = 1, sgSigned = 2 };
enum TQualifier : uint8_t { qlNone = 0, qlConst = 1, qlVolatile = 2, qlConstVolatile = 3 };
enum TStorageClass : uint8_t { scNone = 0, scAuto = 1, scRegister = 2, scStatic = 3, scExtern = 4, scTypedef = 5 };
// TIntermObj::Storage
enum TStorageKind : uint8_t { skLiteral = 1, skReadOnly = 2, skRam = 3 };
// TIntermObj::Role
enum TObjRole : uint8_t { roNone = 0, roGlobal = 1, roLocal = 2, roParameter = 3, roTemporary = 4, roResult = 5 };
// TIntermObj::NodeKind
enum TNodeKind : uint8_t { nkObject = 0, nkPointer = 1, nkParenthesised = 2, nkTag = 3 };

// Canonical specifier bytes (base type, signedness) of a value of the given code.
std::pair<uint8_t, uint8_t> CanonicalSpecifiers(int32_t code);

class TIntermObj;

// The function's callee marker for a call through a pointer.
inline constexpr const char* kIndirectCallee = "    ";

class TIntermObj {
 public:
  uint8_t NodeKind = nkObject;
  int32_t TypeCode = tcUnresolved;
  int64_t Value = 0;
  std::string AsmName;
  std::string Ident;
  TIntermObj* ResultObj = nullptr;
  int32_t UnitFlag = 1;
  std::vector<std::string> Callees;                          // each once
  std::vector<std::pair<std::string, TIntermObj*>> References;  // each once
  std::string DisplayName;
  std::string Description;
  std::string FileName;
  TIntermObj* Owner = nullptr;
  int32_t Line = -1;
  int32_t Address = -1;
  uint8_t Storage = skRam;
  bool Writable = true;
  TIntermObj* Indirect = nullptr;
  int32_t Size = 0;
  TIntermObj* TypeLink = nullptr;
  bool IsArray = false;
  bool IsFunction = false;
  std::vector<TIntermObj*> Params;
  std::vector<TIntermObj*> Locals;
  std::vector<TIntermObj*> Enumerators;
  std::vector<TIntermObj*> Members;
  uint8_t BaseType = btNone;
  uint8_t Signedness = sgUnspecified;
  uint8_t Qualifier = qlNone;
  uint8_t SpecByte4 = 0;
  uint8_t SpecByte5 = 0;
  uint8_t StorageClass = scNone;
  std::vector<int32_t> Dims;
  std::vector<uint8_t> InitBytes;
  std::vector<TIntermObj*> InitList;
  std::array<uint8_t, 4> ValueBytes{};
  int32_t EffectiveWidth = 1000000;
  uint8_t Role = roNone;

  TIntermObj() = default;
  virtual ~TIntermObj() = default;
  TIntermObj(const TIntermObj&) = default;
  TIntermObj& operator=(const TIntermObj&) = default;

  // Sets Value and its low 4 bytes, little-endian, in ValueBytes.
  void SetValue(int64_t value);
  // Stores a float constant's value in the device float format (Value is left alone).
  void SetFloatValue(double value);
  // The float held in ValueBytes (code 6 reads bytes 1 to 3).
  double FloatValue() const;

  // Copies the type: Writable, Storage, Size, Value with ValueBytes, TypeLink, Members,
  // IsArray, IsFunction, the six specifier bytes, Dims, NodeKind, TypeCode, UnitFlag.
  void CopyType(const TIntermObj& from);
  // Back to an untyped RAM variable.
  void ResetValue();

  bool IsConstant() const { return Storage == skLiteral || Storage == skReadOnly; }
  // How listings and operands show the object: AsmName, or a constant's value.
  std::string OperandText() const;
  // Name of byte n of the object: "x", "x+3"; "FARG_f+2" with n = 1 gives "FARG_f+3".
  std::string OffsetName(int32_t offset) const;

  // Adds a callee / a referenced outside object once.
  void AddCallee(const std::string& name);
  void AddReference(const std::string& name, TIntermObj* object);
};

// Splits "name+n" into the name before the first "+" and n (up to 6 characters of digits);
// a text without "+" is the name with offset 0.
struct TNameOffset {
  std::string Name;
  int32_t Offset = 0;
};
TNameOffset SplitOffsetName(const std::string& text);

// Generated names.
std::string GlobalAsmName(const std::string& ident);                              // "_x"
std::string LocalAsmName(const std::string& prefix, const std::string& ident);    // prefix_x
// The name a function's parameter and local blocks ("FARG_" + it, "FLOC_" + it) are made from:
// a static function's unit-unique assembly name, else its C name.
inline const std::string& FrameOwnerName(const TIntermObj& function) {
  return function.StorageClass == scStatic ? function.AsmName : function.Ident;
}
std::string ScopedAsmName(const std::string& asmName, int depth);                 // + "_L" depth
std::string TempAsmName(int number);                                              // "T7"
std::string TempIdent(int number);                                                // "?T7"
std::string ResultAsmName(const std::string& functionAsmName);                    // + "_local_result"

// The owner list: every object the compiler creates lives here until Reset.
class TIntermObjOwner {
 public:
  TIntermObj* Create() { return Adopt(std::make_unique<TIntermObj>()); }
  TIntermObj* Adopt(std::unique_ptr<TIntermObj> object) {
    Objects.push_back(std::move(object));
    return Objects.back().get();
  }
  void Reset() { Objects.clear(); }
  size_t Count() const { return Objects.size(); }

 private:
  std::vector<std::unique_ptr<TIntermObj>> Objects;
};

}  // namespace dedavi
