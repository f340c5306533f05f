#pragma once
// Builds instruction lists by hand the way the front end makes them: globals "_x" (role 1),
// locals prefix + "_x" (role 2), parameters "FARG_f+n" (role 3), temporaries "T" n / "?T" n
// (role 4), a function's result "_f_local_result" (role 5) and a fresh result object of the same
// name for every call. Tests on compiled C can replace this header.

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/MIRListing.h"
#include "compiler/MIRMachine.h"
#include "codegen/Optimizer.h"
#include "compiler/IntermObj.h"

namespace dedavi::testing {

class TMirBuilder {
 public:
  explicit TMirBuilder(bool isPic16 = true, int32_t iterations = 3, bool icdBuild = false) {
    mir.IsPic16 = isPic16;
    Opt().Iterations = iterations;
    Opt().IcdBuild = icdBuild;
    Opt().CheckPasses = true;
  }

  Toptimizer& Opt() { return static_cast<Toptimizer&>(*mir.Optimizer); }

  static void SetType(TIntermObj* o, int32_t code) {
    o->TypeCode = code;
    o->Size = ScalarSizeOfCode(code);
    auto [base, sign] = CanonicalSpecifiers(code);
    o->BaseType = base;
    o->Signedness = sign;
  }

  TIntermObj* Function(const std::string& name, int32_t resultCode = tcVoid) {
    TIntermObj* f = objects.Create();
    f->AsmName = "_" + name;
    f->Ident = name;
    f->TypeCode = tcFunction;
    f->Size = 1;
    f->IsFunction = true;
    f->Role = roGlobal;
    if (resultCode != tcVoid) {
      TIntermObj* r = objects.Create();
      SetType(r, resultCode);
      r->AsmName = f->AsmName + "_local_result";
      r->Ident = r->AsmName;
      r->Role = roResult;
      f->ResultObj = r;
    }
    return f;
  }
  TIntermObj* Global(const std::string& name, int32_t code = tcUChar) {
    TIntermObj* o = objects.Create();
    SetType(o, code);
    o->AsmName = "_" + name;
    o->Ident = name;
    o->Role = roGlobal;
    return o;
  }
  TIntermObj* Local(TIntermObj* f, const std::string& name, int32_t code = tcUChar) {
    TIntermObj* o = objects.Create();
    SetType(o, code);
    o->AsmName = f->AsmName + "_" + name;
    o->Ident = name;
    o->Role = roLocal;
    o->Owner = f;
    f->Locals.push_back(o);
    return o;
  }
  TIntermObj* Param(TIntermObj* f, const std::string& name, int32_t code = tcUChar) {
    TIntermObj* o = objects.Create();
    SetType(o, code);
    o->AsmName = "FARG_" + f->Ident + "+" + std::to_string(f->Value);
    o->Ident = name;
    o->Role = roParameter;
    o->Owner = f;
    f->Value += o->Size;
    f->Params.push_back(o);
    return o;
  }
  TIntermObj* Temp(int32_t code = tcUChar) {
    TIntermObj* o = objects.Create();
    SetType(o, code);
    ++temps;
    o->AsmName = TempAsmName(temps);
    o->Ident = TempIdent(temps);
    o->Role = roTemporary;
    o->Writable = false;
    Temps.push_back(o);
    return o;
  }
  TIntermObj* Const(int64_t value, int32_t code = -1) {
    TIntermObj* o = objects.Create();
    if (code < 0) code = value < 0 ? tcInt : value < 256 ? tcUChar : value < 65536 ? tcUInt : tcULong;
    SetType(o, code);
    o->Storage = skLiteral;
    o->Writable = false;
    o->SetValue(value);
    return o;
  }
  // The object standing for *p.
  TIntermObj* Through(TIntermObj* pointer, int32_t code = tcUChar) {
    TIntermObj* o = objects.Create();
    SetType(o, code);
    o->AsmName = "?" + pointer->AsmName;
    o->Indirect = pointer;
    return o;
  }
  // The result object that receives the value of one call of `callee`.
  TIntermObj* CallResult(TIntermObj* callee) {
    TIntermObj* r = objects.Create();
    r->CopyType(*callee->ResultObj);
    r->AsmName = callee->AsmName + "_local_result";
    r->Ident = r->AsmName;
    r->Role = roResult;
    return r;
  }

  // An operation in the class of its destination, as the front end types it.
  TinstMIR* Op(uint8_t op, TIntermObj* dest, TIntermObj* a, TIntermObj* b = nullptr, int32_t cls = -1) {
    TinstMIR* ins = IsBinaryOp(op) ? mir.NewOp3(dest, a, b) : mir.NewOp2(dest, a);
    ins->Op = op;
    ins->TypeClass = cls >= 0 ? cls : IsComparisonOp(op) ? a->TypeCode : dest->TypeCode;
    return ins;
  }
  TinstMIR* CallTo(TIntermObj* callee, TIntermObj* result = nullptr) {
    return mir.Call(result, callee, callee->AsmName);
  }

  // The listing without its position lines, one instruction per line.
  std::string Listing() {
    std::istringstream in(MIRListingText(mir));
    std::string line, out;
    while (std::getline(in, line))
      if (line.rfind("//", 0) != 0) out += line + "\n";
    return out;
  }
  std::string Optimize() {
    mir.Optimize();
    return Listing();
  }

  // Temporaries still referenced by the list that have no place of their own.
  std::vector<std::string> UnplacedTemporaries() {
    std::vector<std::string> unplaced;
    for (int32_t i = 0; i < mir.Count(); ++i) {
      const TinstMIR& ins = *mir[i];
      for (const TIntermObj* o : {ins.Dest, ins.Src1, ins.Src2}) {
        if (o == nullptr || o->AsmName.empty() || o->AsmName[0] != 'T') continue;
        const bool ours = std::find(Temps.begin(), Temps.end(), o) != Temps.end();
        if (ours) unplaced.push_back(o->AsmName);
      }
    }
    return unplaced;
  }

  TIntermObjOwner objects;
  TMIRmachine mir{std::make_unique<Toptimizer>()};
  std::vector<TIntermObj*> Temps;

 private:
  int32_t temps = 0;
};

}  // namespace dedavi::testing
