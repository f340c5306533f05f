#pragma once
// TP16CodeGen: the 14-bit-core PIC16 generator. Every MIR operation becomes a short fixed
// sequence that loads its operands into W, computes and stores the result; nothing stays in a
// register across MIR instructions. Operands are symbolic: the linker adds bank and page
// selection.
//
// Translated so far: assignment by width, integer add and sub, and, or, xor, complement, the
// test for zero, check, logical not, the conditional jumps on a value or a single bit, and the
// conversions to and from the floating type. The other operations (floating and pointer
// arithmetic, mul, div, mod, shifts, comparisons, calls, pointers, interrupts) emit nothing yet.

#include <string>

#include "compiler/VirtualMachine.h"

namespace dedavi {

class TP16CodeGen : public TNewVirtualMachine {
 public:
  TP16CodeGen();

  TIntermObj* Zero = nullptr;
  TIntermObj* One = nullptr;
  TIntermObj* MinusOne = nullptr;

  // A constant operand of the generator's own, kept in Scratch until Reset.
  TIntermObj* MakeConstant(int64_t value);
  // Text of byte k of an operand; for an indirect operand k >= 1 first steps FSR to that byte,
  // so the bytes of one indirect operand must be asked for once each, lowest first.
  std::string ByteText(const TIntermObj& o, int32_t k);

 protected:
  void MakeConstants() override;

  // --- idioms
  void LoadW(const TIntermObj& o, int32_t k);
  // The high byte a one-byte (or narrower) operand would have after widening, into W.
  void ExtensionIntoW(const TIntermObj& o);
  // Byte k of o into W, or its extension byte when o has no byte k.
  void ByteOrExtensionIntoW(const TIntermObj& o, int32_t k);
  // d (bytes 0..bytes-1) <- s, the assign of that width.
  void Copy(const TIntermObj& d, const TIntermObj& s, int32_t bytes);
  void StoreWInAll(const TIntermObj& d, int32_t bytes);
  // Z set when o is zero.
  void EmitTestZero(const TIntermObj& o, int32_t bytes);
  // Width index of a value for not and check: pointers and floats by size, others by code.
  static int32_t WidthIndexOf(const TIntermObj& o);
  static int32_t BytesOfClass(int32_t typeClass);
  // Bytes an operand can give: a constant has all four of its value.
  static int32_t SourceBytes(const TIntermObj& o);

  // Integer add and sub by width (P16Arithmetic.cpp).
  void AddByte(const TinstMIR& ins);
  void AddWord(const TinstMIR& ins);
  void AddLong(const TinstMIR& ins);
  void SubByte(const TinstMIR& ins);
  void SubWord(const TinstMIR& ins);
  void SubLong(const TinstMIR& ins);
  // The generic copy of a surviving operand into d, widened to d's size.
  void CopyWidened(const TIntermObj& d, const TIntermObj& s);
  // The first operand of a library routine: s copied into STACK_0.. at `bytes`.
  void LoadFirstOperand(const TIntermObj& s, int32_t bytes);
  // CALL of a run-time library routine, written in lower case.
  void CallRoutine(const std::string& name);

  // --- frame operations
  void InterruptPrologue(TIntermObj*) override {}
  void InterruptEpilogue(TIntermObj*) override {}
  void GenCall(TinstMIR&) override {}
  void EmitReturn(TIntermObj*) override {}
  void EmitAsmLine(const std::string&, int32_t) override {}
  void EmitLocalInitialisation(TIntermObj*) override {}
  void EmitGlobalInitialisation() override {}

  void GenCheck(TinstMIR& ins) override;
  void GenIfGoto(TinstMIR& ins) override;
  void GenAdd(TinstMIR& ins) override;
  void GenSub(TinstMIR& ins) override;
  void GenMul(TinstMIR&) override {}
  void GenDiv(TinstMIR&) override {}
  void GenMod(TinstMIR&) override {}
  void GenEq(TinstMIR&) override {}
  void GenNe(TinstMIR&) override {}
  void GenGt(TinstMIR&) override {}
  void GenLt(TinstMIR&) override {}
  void GenGe(TinstMIR&) override {}
  void GenLe(TinstMIR&) override {}
  void GenShr(TinstMIR&) override {}
  void GenShl(TinstMIR&) override {}
  void GenAnd(TinstMIR& ins) override;
  void GenOr(TinstMIR& ins) override;
  void GenXor(TinstMIR& ins) override;
  void GenNot(TinstMIR& ins) override;
  void GenBitNot(TinstMIR& ins) override;
  void GenAddr(TinstMIR&) override {}
  void GenDeref(TinstMIR&) override {}
  void GenCast(TinstMIR& ins) override;
  void GenAssign(TinstMIR& ins) override;
  void GenRead(TinstMIR&) override {}
  void GenSetBit(TinstMIR&) override {}

  void AddByClass(TinstMIR& ins, int32_t typeClass) override;
  void SubByClass(TinstMIR& ins, int32_t typeClass) override;
  void MulByClass(TinstMIR&, int32_t) override {}
  void DivByClass(TinstMIR&, int32_t) override {}
  void ModByClass(TinstMIR&, int32_t) override {}
  void BitwiseByClass(TinstMIR& ins, uint8_t op, int32_t typeClass) override;
  void ComplementByClass(TinstMIR& ins, int32_t typeClass) override;
  void CompareByClass(TinstMIR&, uint8_t, int32_t) override {}
  void NotByWidth(TinstMIR& ins, int32_t bytes) override;
  void AssignByWidth(TinstMIR& ins, int32_t bytes) override;
  void ShlByWidth(TinstMIR&, int32_t) override {}
  void ShrByClass(TinstMIR&, int32_t) override {}
  void TestZero(TinstMIR& ins, int32_t bytes) override;
  void ToDouble(TinstMIR& ins, TConversionKind source) override;
  void FromDouble(TinstMIR& ins, TConversionKind destination) override;

 private:
  // MIR index of the last and/or written as a single BSF or BCF: it leaves Z as it was.
  int32_t BitInstructionAt = -1;
  // The previous instruction left Z describing `operand`.
  bool FlagsDescribe(const TIntermObj& operand) const;
};

}  // namespace dedavi
