#pragma once
// A PIC16 generator over a hand-built instruction list, with the written code read back as
// text: instructions as "MNEMONIC a,b" (opcode 0 as "DATA"), labels as "name:".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/P16CodeGen.h"
#include "compiler/IntermObj.h"
#include "compiler/MIRMachine.h"
#include "compiler/Pic16InstructionSet.h"
#include "compiler/TVLRecordKinds.h"

namespace dedavi::testing {

using Code = std::vector<std::string>;

// Opens up the generator's helpers that no single MIR instruction reaches on its own.
class TOpenP16CodeGen : public TP16CodeGen {
 public:
  using TP16CodeGen::InitialisationLines;
};

inline std::string RecordText(const TTVLStructure& r) {
  if (r.Kind() == rkLabel) return r.Strs[0] + ":";
  const TPic16Instruction* insn = Pic16Instruction(r.Ints[1]);
  std::string text(insn ? insn->Mnemonic : "DATA");
  if (!r.Strs[0].empty()) text += " " + r.Strs[0];
  if (!r.Strs[1].empty()) text += "," + r.Strs[1];
  return text;
}

class P16FuncTest : public ::testing::Test {
 protected:
  TIntermObjOwner objects;
  TMIRmachine mir;
  TOpenP16CodeGen gen;

  TIntermObj* Var(const std::string& name, int32_t code = tcUChar, int32_t size = 1) {
    TIntermObj* o = objects.Create();
    o->AsmName = name;
    o->Ident = name;
    o->TypeCode = code;
    o->Size = size;
    return o;
  }
  TIntermObj* Const(int64_t value, int32_t code = tcUChar, int32_t size = 1) {
    TIntermObj* o = Var(std::to_string(value), code, size);
    o->Storage = skLiteral;
    o->Writable = false;
    o->SetValue(value);
    return o;
  }
  // A function with C name `name` and assembly name "_" + name.
  TIntermObj* Function(const std::string& name) {
    TIntermObj* f = Var("_" + name, tcFunction);
    f->Ident = name;
    f->IsFunction = true;
    return f;
  }
  // The address of `target` as an initializer element of `size` bytes.
  TIntermObj* AddressOf(TIntermObj* target, int32_t size, const std::string& asmName = {}) {
    TIntermObj* a = Var(asmName.empty() ? target->AsmName : asmName, tcPointer, size);
    a->NodeKind = nkPointer;
    a->Storage = skLiteral;
    a->TypeLink = target;
    return a;
  }

  // Instruction and label records written, in order.
  Code Written() const {
    Code out;
    for (const TTVLStructure& r : gen.Unit)
      if (r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction || r.Kind() == rkLabel) out.push_back(RecordText(r));
    return out;
  }
  Code Generate() {
    gen.Generate(mir);
    return Written();
  }
  // The records of the one function of the list, between its entry label and its end record.
  Code Body() {
    Code all = Generate();
    if (!all.empty()) all.erase(all.begin());  // the entry label
    return all;
  }
};

}  // namespace dedavi::testing
