#pragma once
// The meaning of a compiled-unit record is its kind (Ints[0]). Compiled units, library units and
// the linked debug information share one set of kinds; each kind's fields are listed here once.
// In the comments I1..I6 are Ints[1..6] and S0..S6 are Strs[0..6]; unnamed fields are 0 or empty.

#include <array>
#include <cstdint>
#include <string_view>

namespace dedavi {

enum TTVLRecordKind : int32_t {
  rkEmpty = 0,                // placeholder after a function's entry label; carries nothing
  rkFunctionBegin = 200,      // S0 function name (assembly name when the C name is hidden)
  rkInstruction = 210,        // I1 opcode, I2 line, I5 file index, S0/S1 operands;
                              // linked: I6 code address, S5 code words in hex; S4 callee of a direct CALL
  rkAsmInstruction = 211,     // as rkInstruction, from an inline assembly block
  rkLabel = 212,              // S0 label, I2 line, I5 file index
  rkFunctionEnd = 299,        // S0 ";---endproc---" + C name
  rkLine = 900,               // S0 source file, I2 line, I3 file index
  rkConstRef = 997,           // program-memory object the function uses: S0 name, S1 file, S2 asm name, I2 line
  rkGlobalRef = 999,          // as rkConstRef for a RAM global
  rkFileDate = 1000,          // I1 date stamp of the source file
  rkSourceName = 1001,        // S0 unit name + ".c"
  rkClockDependency = 1002,   // last record: I6 1 and S1 clock in MHz, or I6 0 and S1 "zzz"
  rkDevice = 1003,            // S0 device name; linked file: first record, I1 1 for an ICD build
  rkType = 1500,              // type descriptor: I1 type code, S0 name, S2 asm name, I2/I3 see writer
  rkDerivedType = 1700,       // continuation of array, pointer, struct and union descriptors
  rkFunction = 2000,          // one function of the unit
  rkVariable = 2001,          // variable, parameter or local
  rkConstant = 2002,          // object in program memory
  rkConstBytes = 2005,        // initial-value bytes: I1..I4, I5 count of valid bytes (0: scalar)
  rkConstAddress = 2006,      // initial-value address: I1 element size, S0 asm name pointed to
  rkCall = 3000,              // call-graph edge: S0 caller, S1 its file, I2 line, S2 callee, S3 its file, I3 number
  rkMemberList = 5000,        // I1 member count, I2 list identity
  rkMember = 6000,            // one member, followed by its type descriptor
  rkEnumConst = 7000,         // I1 value, I2 type kind, S0 name, S2 asm name
  rkFunctionOrg = 8000,       // S0 function name, I1 fixed ROM address
  rkSourceFile = 9090,        // S0 file name; linked file: I1 its index
  rkDebugVariable = 10000,    // allocated variable for the debuggers
  rkMemorySizes = 10001,      // I1 RAM size, I2 ROM size + 1
  rkReserved10002 = 10002,    // readers drop it
};

struct TTVLRecordKindInfo {
  int32_t Kind;
  std::string_view Name;
};

inline constexpr std::array<TTVLRecordKindInfo, 28> TVLRecordKinds{{
    {rkEmpty, "rkEmpty"},
    {rkFunctionBegin, "rkFunctionBegin"},
    {rkInstruction, "rkInstruction"},
    {rkAsmInstruction, "rkAsmInstruction"},
    {rkLabel, "rkLabel"},
    {rkFunctionEnd, "rkFunctionEnd"},
    {rkLine, "rkLine"},
    {rkConstRef, "rkConstRef"},
    {rkGlobalRef, "rkGlobalRef"},
    {rkFileDate, "rkFileDate"},
    {rkSourceName, "rkSourceName"},
    {rkClockDependency, "rkClockDependency"},
    {rkDevice, "rkDevice"},
    {rkType, "rkType"},
    {rkDerivedType, "rkDerivedType"},
    {rkFunction, "rkFunction"},
    {rkVariable, "rkVariable"},
    {rkConstant, "rkConstant"},
    {rkConstBytes, "rkConstBytes"},
    {rkConstAddress, "rkConstAddress"},
    {rkCall, "rkCall"},
    {rkMemberList, "rkMemberList"},
    {rkMember, "rkMember"},
    {rkEnumConst, "rkEnumConst"},
    {rkFunctionOrg, "rkFunctionOrg"},
    {rkSourceFile, "rkSourceFile"},
    {rkDebugVariable, "rkDebugVariable"},
    {rkMemorySizes, "rkMemorySizes"},
}};

// The name of a kind for dumps and messages; empty for a kind the table does not know.
constexpr std::string_view RecordKindName(int32_t kind) {
  if (kind == rkReserved10002) return "rkReserved10002";
  for (const auto& info : TVLRecordKinds)
    if (info.Kind == kind) return info.Name;
  return {};
}

// Type codes of symbol and type records (I1 of rkFunction, rkVariable, rkConstant, rkType). Each
// stands for one type code of the intermediate objects (TVLTypeCodes.h maps them); the names say
// which.
struct TVLType {
  static constexpr int32_t Other = 0;      // a type the table does not list
  static constexpr int32_t Void = 20;      // one byte; also what a void function returns
  static constexpr int32_t UChar = 21;
  static constexpr int32_t Short = 22;     // short, signed char
  static constexpr int32_t UInt = 24;
  static constexpr int32_t Int = 25;
  static constexpr int32_t Long = 26;
  static constexpr int32_t Float = 27;
  static constexpr int32_t ULong = 29;
  static constexpr int32_t Pointer = 30;
  static constexpr int32_t Struct = 31;
  static constexpr int32_t Union = 32;
  static constexpr int32_t BitGroup = 33;  // its bit-fields follow as rkEnumConst records
  static constexpr int32_t VarArgs = 50;   // the "..." marker parameter
  static constexpr int32_t Array = 100;

  // True for the codes whose descriptor continues in an rkDerivedType record.
  static constexpr bool IsDerived(int32_t code) {
    return code == Array || code == Pointer || code == Struct || code == Union;
  }
};

// Scope of rkVariable and rkConstant records (I4).
struct TVLScope {
  static constexpr int32_t Local = 0;
  static constexpr int32_t Parameter = 1;
  static constexpr int32_t Global = 2;
  static constexpr int32_t HiddenLocal = 10;  // as Local, C name hidden behind the assembly name
  static constexpr int32_t HiddenParameter = 11;
  static constexpr int32_t HiddenGlobal = 12;
};

// What a pointer's rkDerivedType record (I3) says it points to.
struct TVLPointerTarget {
  static constexpr int32_t Ram = 0;
  static constexpr int32_t Rom = 1;
  static constexpr int32_t Function = 2;
};

inline constexpr std::string_view FunctionEndPrefix = ";---endproc---";
inline constexpr std::string_view NoCallee = "nil";
inline constexpr std::string_view NoClock = "zzz";
inline constexpr std::string_view VolatileMark = "VLTL";

}  // namespace dedavi
