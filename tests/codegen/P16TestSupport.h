#pragma once
// A code generator with a hand-built MIR list: operands are made by name, type code and size,
// and the generated records come back as "MNEMONIC a,b" lines (labels as "name:").

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/P16CodeGen.h"
#include "compiler/IntermObj.h"
#include "compiler/MIRMachine.h"
#include "compiler/Pic16InstructionSet.h"
#include "compiler/TVLRecordKinds.h"

namespace dedavi::test {

using Code = std::vector<std::string>;

// Opens up the generator's helpers that no single MIR instruction reaches on its own.
class TOpenP16CodeGen : public TP16CodeGen {
 public:
  using TP16CodeGen::InitialisationLines;
  static std::string RecordText(const TTVLStructure& r);
};

// An instruction as "MNEMONIC a,b" (opcode 0 as "DATA"), a label as "name:".
template <typename TInstruction>
std::string RecordText(const TTVLStructure& r, const TInstruction* (*lookup)(int)) {
  if (r.Kind() == rkLabel) return r.Strs[0] + ":";
  const TInstruction* insn = lookup(r.Ints[1]);
  std::string text(insn ? insn->Mnemonic : "DATA");
  if (!r.Strs[0].empty()) text += " " + r.Strs[0];
  if (!r.Strs[1].empty()) text += "," + r.Strs[1];
  return text;
}
inline std::string RecordText(const TTVLStructure& r) { return RecordText(r, &Pic16Instruction); }

template <typename TGenerator>
class CodeGenFixture : public ::testing::Test {
 protected:
  TIntermObjOwner objects;
  TMIRmachine mir;
  TGenerator gen;
  std::vector<std::string> told;  // names given to OnReference

  CodeGenFixture() {
    gen.OnReference = [this](TIntermObj*, const std::string& name) { told.push_back(name); };
  }

  TIntermObj* Var(const std::string& name, int32_t code = tcUChar, int32_t size = 1) {
    TIntermObj* o = objects.Create();
    o->AsmName = name;
    o->Ident = name;
    o->TypeCode = code;
    o->Size = size;
    return o;
  }
  TIntermObj* Const(int64_t value, int32_t code = tcShort, int32_t size = 1) {
    TIntermObj* o = Var("", code, size);
    o->Storage = skLiteral;
    o->Writable = false;
    o->SetValue(value);
    return o;
  }
  TIntermObj* FloatConst(double value) {
    TIntermObj* o = Var("", tcFloat, 4);
    o->Storage = skLiteral;
    o->Writable = false;
    o->SetFloatValue(value);
    return o;
  }
  // *p for a pointer p.
  TIntermObj* Through(TIntermObj* p, int32_t code = tcUChar, int32_t size = 1) {
    TIntermObj* o = Var("*" + p->AsmName, code, size);
    o->Indirect = p;
    return o;
  }
  TinstMIR* Op(uint8_t op, TIntermObj* d, TIntermObj* a, TIntermObj* b, int32_t typeClass) {
    TinstMIR* ins = mir.NewOp3(d, a, b);
    ins->Op = op;
    ins->TypeClass = typeClass;
    return ins;
  }
  TinstMIR* Jump(uint8_t op, TIntermObj* a, TIntermObj* b, int32_t typeClass, const std::string& label = "L_x") {
    TinstMIR* ins = mir.IfCompareGoto(a, b, label, op);
    ins->TypeClass = typeClass;
    return ins;
  }
  // A function around the list, so that the generator has a current function.
  TIntermObj* Function(const std::string& name) {
    TIntermObj* f = Var("_" + name, tcFunction, 0);
    f->Ident = name;
    f->IsFunction = true;
    f->EffectiveWidth = 0;
    return f;
  }

  static std::string Text(const TTVLStructure& r) { return TGenerator::RecordText(r); }
  // Instructions and labels as text.
  Code Generate() {
    gen.Generate(mir);
    Code out;
    for (const TTVLStructure& r : gen.Unit)
      if (r.Kind() == rkInstruction || r.Kind() == rkLabel) out.push_back(Text(r));
    return out;
  }
};

inline std::string TOpenP16CodeGen::RecordText(const TTVLStructure& r) { return test::RecordText(r); }

using P16Fixture = CodeGenFixture<TOpenP16CodeGen>;

}  // namespace dedavi::test
