#pragma once
// TP18CodeGen: the 16-bit-core PIC18 generator. It keeps the PIC16 generator's sequences where
// the cores behave alike and changes what the PIC18 does better: MOVFF moves a register without
// W, the pointer pairs FSR0 (sources) and FSR1 (destinations) step themselves, carries chain
// through ADDWFC/SUBWFB, a byte product comes from the hardware multiplier, program memory is
// read with TBLRD, and two interrupt priorities each have their own context save.
//
// Operations are in P18Arithmetic, P18Pointers, P18Functions and P18InlineAssembly.

#include <string>

#include "codegen/P16CodeGen.h"

namespace dedavi {

class TP18CodeGen : public TP16CodeGen {
 public:
  TP18CodeGen();

  // A MOVWF right after a load of W from a register becomes one MOVFF from that register.
  bool Emit1(int opcode, const std::string& operand) override;
  std::string ByteText(const TIntermObj& o, int32_t k) override;

 protected:
  void PrepareOperands(TinstMIR& ins) override;
  bool LastStoreSetsZ() const override;

  // --- arithmetic (P18Arithmetic.cpp)
  void AddByteCarry(const TIntermObj& d, const TIntermObj& a, const TIntermObj& b) override;
  void AddWord(const TinstMIR& ins) override;
  void AddLong(const TinstMIR& ins) override;
  void SubWordHighByte(const TIntermObj& d, const TIntermObj& a, const TIntermObj& b, bool inPlace) override;
  void SubLong(const TinstMIR& ins) override;
  void MulByClass(TinstMIR& ins, int32_t typeClass) override;
  void EmitTestZero(const TIntermObj& o, int32_t bytes) override;
  void ExtractBit(const TIntermObj& t, const TIntermObj& x, int32_t n) override;
  void ShiftLoop(const TIntermObj& d, int32_t bytes, bool left, bool arithmetic) override;

  // --- pointers (P18Pointers.cpp)
  void LoadPointerRegister(const TIntermObj& indirect) override;
  void AssignByWidth(TinstMIR& ins, int32_t bytes) override;
  void ReadProgramMemory(const TIntermObj& d, const TIntermObj& p, int32_t bytes) override;
  std::string BitTargetThroughPointer(const TIntermObj& member) override;
  // Addresses reach the linker through their byte texts; no table is told.
  void ReferenceProgramMemoryTable(const TIntermObj&) override {}

  // --- functions, calls and interrupts (P18Functions.cpp)
  void WriteFunctionLabel(const TIntermObj& function) override;
  bool IsInterruptRoutine(const TIntermObj& function) const override;
  void InterruptPrologue(TIntermObj* function) override;
  void InterruptEpilogue(TIntermObj* function) override;
  std::string InterruptEndLabel(const TIntermObj& function) const override;
  void GenCall(TinstMIR& ins) override;
  void EmitGlobalInitialisation() override;

  // --- inline assembly (P18InlineAssembly.cpp)
  int AsmOpcodeOf(const std::string& mnemonic) const override;
  std::optional<TAsmProblem> CheckAsmLine(const std::string& text) const override;

 private:
  // The destination of the instruction being translated: an indirect operand that is it is
  // written through FSR1, any other indirect operand read through FSR0.
  const TIntermObj* WriteTarget = nullptr;
  // "FSR0" or "FSR1" pointed at the object `pointer` addresses, unless it is there already.
  void LoadPointerPair(const TIntermObj& pointer, const std::string& pair);
  static bool IsLowPriority(const TIntermObj& function);
};

// A catalogue message about a line of the user's PIC18 assembly (52 unknown mnemonic, 59
// operands that do not fit it).
std::optional<TAsmProblem> CheckPic18AsmLine(const std::string& text);

}  // namespace dedavi
