#pragma once
// The PIC18 generator in the fixtures of the PIC16 one: records read back with PIC18 mnemonics.

#include "P16FunctionsTestSupport.h"
#include "P16TestSupport.h"
#include "codegen/P18CodeGen.h"
#include "compiler/Pic18InstructionSet.h"

namespace dedavi::test {

class TOpenP18CodeGen : public TP18CodeGen {
 public:
  using TP18CodeGen::InitialisationLines;
  static std::string RecordText(const TTVLStructure& r) { return test::RecordText(r, &Pic18Instruction); }
};

using P18Fixture = CodeGenFixture<TOpenP18CodeGen>;

}  // namespace dedavi::test

namespace dedavi::testing {
using P18FuncTest = FuncFixture<test::TOpenP18CodeGen>;
}  // namespace dedavi::testing
