#pragma once
// TP16CodeGen: the 14-bit-core PIC16 generator. Every MIR operation becomes a short fixed
// sequence that loads its operands into W, computes and stores the result; nothing stays in a
// register across MIR instructions. Operands are symbolic: the linker adds bank and page
// selection.
//
// Operations are in P16Arithmetic, P16Comparisons, P16Shifts, P16MulDiv, P16Conversions and
// P16Pointers; the frame operations without a body here emit nothing yet.

#include <optional>
#include <string>
#include <vector>

#include "codegen/CoreOpcodes.h"
#include "compiler/VirtualMachine.h"
#include "codegen/P16InlineAssembly.h"
#include "project/ErrorStructure.h"

namespace dedavi {

class TP16CodeGen : public TNewVirtualMachine {
 public:
  TP16CodeGen();

  TIntermObj* Zero = nullptr;
  TIntermObj* One = nullptr;
  TIntermObj* MinusOne = nullptr;
  // Told of a line of the user's inline assembly that names no known instruction (52) or does
  // not fit its instruction's operands (59); the record is written all the same.
  TMessageSink OnAsmMessage;

  // A constant operand of the generator's own, kept in Scratch until Reset.
  TIntermObj* MakeConstant(int64_t value);
  // Text of byte k of an operand; for an indirect operand k >= 1 first steps FSR to that byte,
  // so the bytes of one indirect operand must be asked for once each, lowest first.
  virtual std::string ByteText(const TIntermObj& o, int32_t k);
  // Code that uses the address of a program-memory object needs its RETLW table linked.
  virtual void ReferenceProgramMemoryTable(const TIntermObj& target);

 protected:
  // For a family that shares these sequences: its own numbering of the same instructions.
  TP16CodeGen(TFamily family, const TCoreOpcodes& opcodes);

  const TCoreOpcodes& Op;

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
  virtual void EmitTestZero(const TIntermObj& o, int32_t bytes);
  // Width index of a value for not and check: pointers and floats by size, others by code.
  static int32_t WidthIndexOf(const TIntermObj& o);
  static int32_t BytesOfClass(int32_t typeClass);
  // Bytes an operand can give: a constant has all four of its value.
  static int32_t SourceBytes(const TIntermObj& o);

  // Integer add and sub by width (P16Arithmetic.cpp).
  virtual void AddByte(const TinstMIR& ins);
  virtual void AddWord(const TinstMIR& ins);
  virtual void AddLong(const TinstMIR& ins);
  // The high byte of a one-byte sum kept in two bytes: both extensions and the low byte's carry.
  // A one-byte sum kept in a wider result: its high byte before and after the low byte.
  virtual void AddByteExtensions(const TIntermObj& d, const TIntermObj& a, const TIntermObj& b);
  virtual void AddByteCarry(const TIntermObj& d, const TIntermObj& a, const TIntermObj& b);
  void SubByte(const TinstMIR& ins);
  void SubWord(const TinstMIR& ins);
  virtual void SubLong(const TinstMIR& ins);
  // d <- a + 0 or d <- 0 + b written; false (and nothing written) for any other sum.
  bool AddsZero(const TIntermObj& d, const TIntermObj& a, const TIntermObj& b);
  // The high byte of a two-byte difference, after the low byte has left its borrow in C.
  virtual void SubWordHighByte(const TIntermObj& d, const TIntermObj& a, const TIntermObj& b, bool inPlace,
                               bool bHighInD);
  void SubtrahendHighIntoW(const TIntermObj& d, const TIntermObj& b, bool bHighInD);
  // d <- a - 0 or d <- a - a written; false (and nothing written) for any other difference.
  bool SubtractsNothingOrItself(const TIntermObj& d, const TIntermObj& a, const TIntermObj& b);
  // The generic copy of a surviving operand into d, widened to d's size.
  void CopyWidened(const TIntermObj& d, const TIntermObj& s);
  // The first operand of a library routine: s copied into STACK_0.. at `bytes`.
  void LoadFirstOperand(const TIntermObj& s, int32_t bytes);
  // CALL of a run-time library routine, written in lower case.
  void CallRoutine(const std::string& name);

  // --- functions, calls, initialisation, inline assembly, interrupts
  // (P16Functions.cpp, P16Calls.cpp, P16Initialisation.cpp, P16InlineAssembly.cpp,
  // P16Interrupts.cpp)
  void FunctionEnd(TIntermObj* function) override;
  void InterruptPrologue(TIntermObj* function) override;
  void InterruptEpilogue(TIntermObj* function) override;
  void GenCall(TinstMIR& ins) override;
  void EmitReturn(TIntermObj* function) override;
  void EmitAsmLine(const std::string& text, int32_t asmFlag) override;
  void EmitLocalInitialisation(TIntermObj* local) override;
  void EmitGlobalInitialisation() override;
  // The register W is saved in on interrupt entry.
  std::string InterruptWSave() const;
  // Where a return inside an interrupt routine jumps: the start of its epilogue.
  virtual std::string InterruptEndLabel(const TIntermObj& function) const;
  // p's code address (bytes 0 and 1) into the library's address variables, PCLATH saved.
  void LoadDispatcherAddress(const TIntermObj& p);
  // The lines that store v's initial value, in the assembly form EmitAsmLine reads.
  std::vector<std::string> InitialisationLines(const TIntermObj& v) const;

  void GenCheck(TinstMIR& ins) override;
  void GenIfGoto(TinstMIR& ins) override;
  void GenAdd(TinstMIR& ins) override;
  void GenSub(TinstMIR& ins) override;
  void GenAnd(TinstMIR& ins) override;
  void GenOr(TinstMIR& ins) override;
  void GenXor(TinstMIR& ins) override;
  void GenNot(TinstMIR& ins) override;
  void GenBitNot(TinstMIR& ins) override;
  void GenCast(TinstMIR& ins) override;
  void GenAssign(TinstMIR& ins) override;
  void GenRead(TinstMIR&) override {}

  void AddByClass(TinstMIR& ins, int32_t typeClass) override;
  void SubByClass(TinstMIR& ins, int32_t typeClass) override;
  void BitwiseByClass(TinstMIR& ins, uint8_t op, int32_t typeClass) override;
  void ComplementByClass(TinstMIR& ins, int32_t typeClass) override;
  void NotByWidth(TinstMIR& ins, int32_t bytes) override;
  void AssignByWidth(TinstMIR& ins, int32_t bytes) override;
  void TestZero(TinstMIR& ins, int32_t bytes) override;
  void ToDouble(TinstMIR& ins, TConversionKind source) override;
  void FromDouble(TinstMIR& ins, TConversionKind destination) override;
  void StoreConversionResult(TinstMIR& ins, int32_t bytes);

  // --- comparisons, shifts, library arithmetic, pointers and bit-field members
  // (P16Comparisons.cpp, P16Shifts.cpp, P16MulDiv.cpp, P16Pointers.cpp)
  void GenMul(TinstMIR& ins) override;
  void GenDiv(TinstMIR& ins) override;
  void GenMod(TinstMIR& ins) override;
  void GenEq(TinstMIR& ins) override;
  void GenNe(TinstMIR& ins) override;
  void GenGt(TinstMIR& ins) override;
  void GenLt(TinstMIR& ins) override;
  void GenGe(TinstMIR& ins) override;
  void GenLe(TinstMIR& ins) override;
  void GenShr(TinstMIR& ins) override;
  void GenShl(TinstMIR& ins) override;
  void GenAddr(TinstMIR& ins) override;
  void GenDeref(TinstMIR& ins) override;
  void GenSetBit(TinstMIR& ins) override;
  void MulByClass(TinstMIR& ins, int32_t typeClass) override;
  void DivByClass(TinstMIR& ins, int32_t typeClass) override;
  void ModByClass(TinstMIR& ins, int32_t typeClass) override;
  void CompareByClass(TinstMIR& ins, uint8_t op, int32_t typeClass) override;
  void ShlByWidth(TinstMIR& ins, int32_t bytes) override;
  void ShrByClass(TinstMIR& ins, int32_t typeClass) override;

  // Ordering compare: C set when a >= b; `scratch` is a byte the sequence may overwrite, or null.
  void CompareOrder(const TIntermObj& a, const TIntermObj& b, int32_t typeClass, const TIntermObj* scratch);
  // Equality compare over `bytes` from the most significant byte down: Z set when a == b.
  void CompareEqual(const TIntermObj& a, const TIntermObj& b, int32_t bytes, const TIntermObj* scratch);
  // The comparison's flag as a value in every byte of d, or as the jump of an mkIfGoto.
  void ComparisonResult(TinstMIR& ins, const std::string& flag, bool trueWhenSet);
  // Bytes of the assign into d (the destination's effective width when narrowed).
  static int32_t AssignBytes(const TinstMIR& ins, const TIntermObj& d);
  // A one-byte assign of a constant shift count that the next shift expands inline: the count
  // moves into the shift and the assign emits nothing.
  bool ForwardShiftCount(TinstMIR& ins);
  // The shift loop with the count in W: `left`, or right with `arithmetic` keeping the sign.
  virtual void ShiftLoop(const TIntermObj& d, int32_t bytes, bool left, bool arithmetic);
  void ShiftStep(const TIntermObj& d, int32_t bytes, bool left, bool arithmetic);
  // Operand A into STACK_0.., operand B into STACK_4.., each at `bytes`.
  void LoadRoutineOperands(const TIntermObj& a, const TIntermObj& b, int32_t bytes);
  // Scratch register STACK_n as an operand of `bytes` bytes (the shared helper object).
  bool ShiftByVariableOrZero(TinstMIR& ins, int32_t bytes, bool left, bool arithmetic);
  TIntermObj& ScratchRegister(int32_t n, int32_t bytes);
  // Records STACK_first .. STACK_first+count-1 in the current function's scratch mask.
  void MarkScratch(int32_t first, int32_t count);
  // x * 2^k or x / 2^k as a shift by a count in STACK_4, written straight into d; the copy from
  // STACK_0 that follows a local-block result is then consumed.
  void ShiftForPowerOfTwo(TinstMIR& ins, const TIntermObj& x, int32_t k, bool left, int32_t typeClass);
  // For an operation that wrote its result straight into its destination instead of where the
  // library routine leaves it: the copy from STACK_0 that follows has nothing to do.
  void DropResultCopy(const TinstMIR& ins);
  // Floating add and sub through the library; the result is copied into d.
  void FloatArithmetic(TinstMIR& ins, const char* routine);
  // d <- *p through a pointer to program memory, one library call per byte.
  virtual void ReadProgramMemory(const TIntermObj& d, const TIntermObj& p, int32_t bytes);
  // Loads FSR from the pointer an indirect operand is reached through.
  virtual void LoadPointerRegister(const TIntermObj& indirect);
  // t <- bit n of x as 0 or 1.
  virtual void ExtractBit(const TIntermObj& t, const TIntermObj& x, int32_t n);
  // The register a bit store writes through when the member is reached through a pointer,
  // after pointing the pointer register at it.
  virtual std::string BitTargetThroughPointer(const TIntermObj& member);
  // Opcode number of an inline assembly mnemonic (0 when unknown) and the check of a user line.
  virtual int AsmOpcodeOf(const std::string& mnemonic) const;
  virtual std::optional<TAsmProblem> CheckAsmLine(const std::string& text) const;
  // Bytes of a code address (a function pointer's parameter-block bytes follow them).
  int32_t CodeAddressBytes() const { return PointerUnit + 1; }
  // Whether the last instruction written leaves Z describing what it stored (a move between
  // registers that touches no flag does not).
  virtual bool LastStoreSetsZ() const { return true; }
  // Bit number of a bit-field member within the byte its name gives.
  static int32_t BitNumber(const TIntermObj& member);
  // !b and the jumps on a one-bit member.
  void NotOfBit(TinstMIR& ins);
  void JumpOnBit(TinstMIR& ins);
  // Pointer arithmetic (class 8) at the width of the destination pointer.
  void AddByPointerWidth(const TinstMIR& ins);
  // d += W + C for byte `dest` of a carry chain.
  void AddWWithCarry(const std::string& dest);
  // d += b over four bytes for a constant or narrower b.
  void AddNarrowLong(const TIntermObj& d, const TIntermObj& b);
  void SubByPointerWidth(const TinstMIR& ins);


  // Position of the last variable the "GlobalIni" function initialised; line 0 when none.
  int32_t LastInitialisedFile = 0;
  int32_t LastInitialisedLine = 0;
  // Set while FunctionEnd writes the function's final return sequence.
  bool EndingFunction = false;

 private:
  TIntermObj CountRegister;  // STACK_4 as the count of a shift made from a mul or div
  // MIR index of the last and/or written as a single BSF or BCF: it leaves Z as it was.
  int32_t BitInstructionAt = -1;
  // The previous instruction left Z describing `operand`.
  bool FlagsDescribe(const TIntermObj& operand) const;
};

}  // namespace dedavi
