#pragma once
// The generator fixture for functions, calls and initial values: constants named by their
// value, functions with an assembly name of their own, and every written record read back,
// assembly lines included.

#include "P16TestSupport.h"

namespace dedavi::testing {

using test::Code;
using test::RecordText;

template <typename TGenerator>
class FuncFixture : public test::CodeGenFixture<TGenerator> {
 protected:
  using test::CodeGenFixture<TGenerator>::Var;
  using test::CodeGenFixture<TGenerator>::gen;
  using test::CodeGenFixture<TGenerator>::mir;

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
      if (r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction || r.Kind() == rkLabel) out.push_back(TGenerator::RecordText(r));
    return out;
  }
  Code Generate() {
    gen.Generate(mir);
    return Written();
  }
  // What function `name` made of "return; L_x:; return; end" gives after its entry label.
  Code BodyOfReturns(const std::string& name) {
    TMIRmachine list;
    TIntermObj* f = Function(name);
    list.BeginRoutine(f);
    list.Return(nullptr);
    list.Label("L_x");
    list.Return(nullptr);
    list.EndRoutine(f);
    gen.Reset();
    gen.Generate(list);
    Code body = Written();
    if (!body.empty()) body.erase(body.begin());
    return body;
  }
  // The records of the one function of the list, between its entry label and its end record.
  Code Body() {
    Code all = Generate();
    if (!all.empty()) all.erase(all.begin());  // the entry label
    return all;
  }
};

using P16FuncTest = FuncFixture<test::TOpenP16CodeGen>;

}  // namespace dedavi::testing
