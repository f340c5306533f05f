/*
 * Builds linker-test input units in memory from a short description: chained TUnitFunction setters
 * describe each function, and TUnitBuilder collects functions, globals, fixed origins and
 * constants. Build writes the records in a fixed order: the source file, then globals, constants,
 * origins, and each function with its optional result type, parameters and locals. After those
 * come every call record, then each function's code block. Save writes what Build returns to a
 * .tvl file named after the source.
 */
#pragma once
// Hand-made compiled units for the linker tests: functions with parameters, locals and calls,
// globals, and each function's code as the code generator leaves it (begin, entry label, a few
// instructions, CALLs of its callees, RETURN, end).

#include <string>
#include <utility>
#include <vector>

#include "compiler/TVLFile.h"
#include "compiler/TVLRecordKinds.h"
#include "project/Paths.h"

namespace dedavi::test {

// One function's description. Each setter appends to its list and returns *this, so calls chain.
// Build turns every list into records.
struct TUnitFunction {
  std::string Name;
  std::string AsmName;
  int32_t Line = 1;
  int32_t ResultCode = TVLType::Void;
  int32_t ScratchMask = 0;
  std::vector<std::string> Params;
  std::vector<std::string> Locals;
  std::vector<std::pair<std::string, std::string>> Calls;  // callee, its source file ("" = this unit)
  std::vector<std::string> UsesGlobals;
  std::vector<std::string> AddressesTaken;  // functions whose code address it loads

  TUnitFunction& TakesAddressOf(const std::string& function) { AddressesTaken.push_back(function); return *this; }
  TUnitFunction& Param(const std::string& name) { Params.push_back(name); return *this; }
  TUnitFunction& Local(const std::string& name) { Locals.push_back(name); return *this; }
  // An empty file means a callee in this unit; Build writes the builder's Source in its place for
  // the call record.
  TUnitFunction& Calls_(const std::string& callee, const std::string& file = "") {
    Calls.emplace_back(callee, file);
    return *this;
  }
  TUnitFunction& Uses(const std::string& global) { UsesGlobals.push_back(global); return *this; }
};

class TUnitBuilder {
 public:
  explicit TUnitBuilder(std::string source, bool pic18 = false) : Source(std::move(source)), Pic18(pic18) {}

  // The returned reference points into Functions, so it is valid only until the next Function call
  // can reallocate the vector. The default Line is the function's position times 10: the first
  // gets 10, the second 20. Build uses Line+1 to Line+3 for the body, so bodies never share lines.
  TUnitFunction& Function(const std::string& name) {
    Functions.push_back({});
    Functions.back().Name = name;
    Functions.back().AsmName = "_" + name;
    Functions.back().Line = static_cast<int32_t>(Functions.size()) * 10;
    return Functions.back();
  }
  // A global byte; a fixed address of -1 lets the linker place it.
  void Global(const std::string& name, int32_t address = -1, std::string asmName = "") {
    // Every global is an unsigned char. An empty asmName becomes "_" + name.
    Globals.push_back({name, address, TVLType::UChar, asmName.empty() ? "_" + name : asmName});
  }
  // Recorded as an rkFunctionOrg record naming the function and its address.
  void Org(const std::string& function, int32_t address) { Orgs.emplace_back(function, address); }
  // A two-byte program-memory constant with its value.
  void Constant(const std::string& name, int32_t value) { Constants.emplace_back(name, value); }

  TNewTVLFile Build() const {
    TNewTVLFile u;
    u.Add(rkSourceFile).Strs[0] = Source;
    for (const auto& g : Globals) {
      TTVLStructure& r = u.Add(rkVariable);
      r.Ints[1] = g.Code;
      r.Ints[2] = 1;
      r.Ints[3] = -1;
      r.Ints[4] = TVLScope::Global;
      r.Ints[6] = g.Address;
      r.Strs[0] = g.Name;
      r.Strs[2] = g.AsmName;
    }
    for (const auto& [name, value] : Constants) {
      TTVLStructure& r = u.Add(rkConstant);
      r.Ints[1] = TVLType::UInt;
      r.Ints[2] = 1;
      r.Ints[3] = -1;
      r.Ints[4] = TVLScope::Global;
      r.Ints[6] = 2;
      // The constant's name fills both Strs[0] and Strs[2].
      r.Strs[0] = r.Strs[2] = name;
      r.Strs[6] = "-1";
      TTVLStructure& bytes = u.Add(rkConstBytes);
      // The value is split low byte first into Ints[1..4]; 0x1234 gives 0x34, 0x12, 0, 0.
      for (int b = 0; b < 4; ++b) bytes.Ints[1 + b] = (value >> (8 * b)) & 0xFF;
    }
    for (const auto& [name, address] : Orgs) {
      TTVLStructure& r = u.Add(rkFunctionOrg);
      r.Strs[0] = name;
      r.Ints[1] = address;
    }
    for (size_t n = 0; n < Functions.size(); ++n) {
      const TUnitFunction& f = Functions[n];
      TTVLStructure& r = u.Add(rkFunction);
      r.Ints[1] = f.ResultCode;
      r.Ints[2] = f.Line;
      // The function's index n is written here and into Ints[3] of each of its parameters and
      // locals; globals and constants carry -1 there.
      r.Ints[3] = static_cast<int32_t>(n);
      r.Ints[4] = f.ScratchMask;
      r.Ints[6] = -1;
      r.Strs[0] = f.Name;
      r.Strs[2] = f.AsmName;
      r.Strs[4] = "020";
      // An Array result adds a derived-type record and an unsigned-char element type directly
      // after the function record.
      if (f.ResultCode == TVLType::Array) {  // two bytes
        TTVLStructure& d = u.Add(rkDerivedType);
        d.Ints[1] = 2;
        d.Ints[2] = 2;
        u.Add(rkType).Ints[1] = TVLType::UChar;
      }
      for (size_t p = 0; p < f.Params.size(); ++p) {
        TTVLStructure& v = u.Add(rkVariable);
        v.Ints[1] = TVLType::UChar;
        v.Ints[2] = f.Line;
        v.Ints[3] = static_cast<int32_t>(n);
        v.Ints[4] = TVLScope::Parameter;
        v.Ints[6] = -1;
        v.Strs[0] = f.Params[p];
        // Parameter p of function f gets the asm name "FARG_f+p", for example FARG_main+1, and its
        // index as text in Strs[3].
        v.Strs[2] = "FARG_" + f.Name + "+" + std::to_string(p);
        v.Strs[3] = std::to_string(p);
      }
      for (const std::string& l : f.Locals) {
        TTVLStructure& v = u.Add(rkVariable);
        v.Ints[1] = TVLType::UChar;
        v.Ints[2] = f.Line;
        v.Ints[3] = static_cast<int32_t>(n);
        v.Ints[4] = TVLScope::Local;
        v.Ints[6] = -1;
        v.Strs[0] = l;
        // Locals are named "<function>_<local>", for example main_i.
        v.Strs[2] = f.Name + "_" + l;
      }
    }
    // Call records follow all functions and their variables. The caller's file is always Source.
    for (const TUnitFunction& f : Functions) {
      for (const auto& [callee, file] : f.Calls) {
        TTVLStructure& c = u.Add(rkCall);
        c.Strs[0] = f.Name;
        c.Strs[1] = Source;
        c.Ints[2] = f.Line;
        c.Strs[2] = callee;
        c.Strs[3] = file.empty() ? Source : file;
      }
    }
    // The opcodes for CALL, NOP, RETURN and MOVLW are picked by the device family given to the
    // constructor.
    const int32_t call = Pic18 ? 46 : 25, nop = Pic18 ? 50 : 13, ret = Pic18 ? 57 : 32, movlw = Pic18 ? 64 : 29;
    for (const TUnitFunction& f : Functions) {
      u.Add(rkFunctionBegin).Strs[0] = f.Name;
      TTVLStructure& label = u.Add(rkLabel);
      label.Strs[0] = f.AsmName;
      label.Ints[2] = f.Line;
      // Each body opens with a NOP on the line after the entry label.
      Instruction(u, nop, "", f.Line + 1);
      for (const std::string& g : f.UsesGlobals) {
        TTVLStructure& ref = u.Add(rkGlobalRef);
        ref.Strs[0] = g;
        ref.Strs[2] = "_" + g;
      }
      for (const std::string& target : f.AddressesTaken)
        for (const char* byte : {"#_", "@#_"}) Instruction(u, movlw, byte + target, f.Line + 2);
      // One CALL per Calls entry, with operand "_callee" whichever file the callee lives in.
      for (const auto& [callee, file] : f.Calls) Instruction(u, call, "_" + callee, f.Line + 2).Strs[4] = "020";
      Instruction(u, ret, "", f.Line + 3);
      u.Add(rkFunctionEnd).Strs[0] = ";---endproc---" + f.Name;
    }
    return u;
  }

  // The folder is joined by plain concatenation, so it must end with a path separator. The
  // returned path is the file written.
  std::string Save(const std::string& folder) const {
    const std::string path = folder + ChangeFileExt(Source, ".tvl");
    TNewTVLFile u = Build();
    u.SaveToFile(path);
    return path;
  }

  std::string Source;
  bool Pic18;
  std::vector<TUnitFunction> Functions;

 private:
  // Returns the new record so a caller can set further fields, as the CALL loop does with Strs[4].
  static TTVLStructure& Instruction(TNewTVLFile& u, int32_t opcode, const std::string& operand, int32_t line) {
    TTVLStructure& r = u.Add(rkInstruction);
    r.Ints[1] = opcode;
    r.Ints[2] = line;
    r.Strs[0] = operand;
    return r;
  }
  struct GlobalDef {
    std::string Name;
    int32_t Address;
    int32_t Code;
    std::string AsmName;
  };
  std::vector<GlobalDef> Globals;
  std::vector<std::pair<std::string, int32_t>> Orgs;
  std::vector<std::pair<std::string, int32_t>> Constants;
};

}  // namespace dedavi::test
