#pragma once
// TNewVirtualMachine: what the PIC16 and PIC18 code generators share. It owns the unit's record
// list, walks a finished MIR list once in program order, writes the instruction, label and line
// records through a few emission primitives, hands out label names, and sends every MIR
// operation and type class to one named virtual operation. The translation itself belongs to
// the family classes; whatever reaches them is valid, so none of this reports.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compiler/MIRInstruction.h"
#include "compiler/TVLFile.h"
#include "compiler/TVLRecordKinds.h"
#include "compiler/IntermObj.h"
#include "compiler/Scopes.h"

namespace dedavi {

class TMIRmachine;

// Told of every direct call the generator emits and of every ROM table whose address is taken;
// the front end adds the name to the function's references for the call graph.
using TReferenceCallback = std::function<void(TIntermObj* function, const std::string& name)>;

// The per-class tables: each is indexed from 0 by a type class, a width index or a type code.
enum class TClassTable : uint8_t {
  Add, Sub, Mul, Div, Mod, And, Or, Xor, Complement,
  Gt, Ge, Lt, Le, Eq, Ne,
  Not,         // width index 0, 1, 2 (1, 2, 4 bytes)
  Assign,      // width index 0, 1, 2 (1, 2, 3-4 bytes)
  Shl,         // width index 0, 1, 2
  Shr,         // type class 0..5
  TestZero,    // type code 0..5: 3..5 test like 0..2
  ToDouble,    // source type code 0..5
  FromDouble,  // destination type code 0..5
};
// Number of entries of a table; an index at or beyond it is not valid input.
int32_t ClassTableSize(TClassTable table);

// The integer side of a conversion to or from the floating type: signed char and int share
// one library routine.
enum class TConversionKind : uint8_t { Byte, Word, LongWord, Int, LongInt };

class TNewVirtualMachine {
 public:
  explicit TNewVirtualMachine(TFamily family);
  virtual ~TNewVirtualMachine();
  TNewVirtualMachine(const TNewVirtualMachine&) = delete;
  TNewVirtualMachine& operator=(const TNewVirtualMachine&) = delete;

  const TFamily Family;
  TReferenceCallback OnReference;
  // The call signature of a callee as the calling unit declares it, for the CALL record; without
  // it a call carries none and the linker checks nothing.
  std::function<std::string(TIntermObj&)> CallSignatureOf;
  std::vector<std::unique_ptr<TIntermObj>> Scratch;  // constants made while translating
  int32_t CurFileIndex = 0;  // position of the MIR instruction being translated
  int32_t CurLine = 0;
  bool TestDone = false;     // the flags already hold what the next conditional jump tests
  std::unique_ptr<TIntermObj> ConstScratch;   // reusable 4-byte constant "imoConst"
  std::unique_ptr<TIntermObj> HelperOperand;  // reusable operand naming a scratch register
  std::unique_ptr<TIntermObj> Src1Copy;       // retyped operands (PrepareOperands)
  std::unique_ptr<TIntermObj> Src2Copy;
  TIntermObj* CurFunction = nullptr;
  std::unique_ptr<TinstMIR> ScratchMIR;       // instruction composed from others
  bool NoContextSave = false;                 // no interrupt context save and restore
  bool EmitLineRecords = true;
  // Set by the front end before Generate; without it Generate uses the list's own table.
  const std::vector<std::string>* SourceFiles = nullptr;
  // The unit's objects with initial values, for the initialisation code of "GlobalIni".
  const std::vector<TIntermObj*>* GlobalVariables = nullptr;
  int32_t LastFileIndex = 0;  // position of the last line record
  int32_t LastLine = 0;
  std::string IndirectRegister;  // the byte the pointer register addresses
  std::string FunctionName;      // prefix of generated labels
  int32_t LabelCounter = 0;      // runs on across functions; only Reset restarts it
  TNewTVLFile Unit;
  TLabelStack LabelStack;        // break and continue targets, for the front end
  int32_t PointerUnit;           // bytes of a RAM pointer
  bool IcdBuild = false;

  // --- the front end's interface
  // Prepares for a new unit.
  virtual void Reset();
  // "L_" + FunctionName + "_" + counter; the counter then moves on.
  virtual std::string NewLabel();
  // Translates the whole unit's MIR list (all functions in order) into records of Unit.
  virtual void Generate(TMIRmachine& program);

  // --- emission primitives; each appends one record to Unit and is false only when making it
  // failed (the record is then lost)
  virtual bool Emit1(int opcode, const std::string& operand);
  virtual bool Emit2(int opcode, const std::string& operand, const std::string& operand2);
  // A load written once for both kinds of operand: for a literal the file-register opcode
  // becomes its literal twin and takes only the operand.
  bool EmitFileOrLiteral(int opcode, const std::string& operand, bool isLiteral, const std::string& operand2);
  virtual bool EmitLabel(const std::string& name);
  // Records that the current function uses a RAM global the front end could not see, such as
  // the library variables generated sequences write; the linker gives RAM only to used globals.
  // With rkConstRef, a program-memory constant the linker must place.
  void ReferenceGlobal(const std::string& cName, const std::string& asmName, int32_t kind = rkGlobalRef);

  // Family opcodes the frame writes itself.
  int CallOpcode() const;
  int GotoOpcode() const;

 protected:
  // --- the walk's state
  TMIRmachine* Program = nullptr;
  size_t ReferenceEnd = 0;                   // where the current function's references end
  std::vector<std::string> ReferencedNames;  // the names those records carry
  int32_t CurIndex = 0;
  TinstMIR* Next = nullptr;  // one-instruction look-ahead; a translation that consumes it clears it

  // --- per MIR instruction
  // Sends an mkOperation to the entry point of its Op (negation and unknown codes reach none).
  void GenOperation(TinstMIR& ins);
  // Applies the optimizer's retype fields: the operand is read through a copy typed like the
  // retype object but naming the same storage.
  virtual void PrepareOperands(TinstMIR& ins);
  // Writes a line record when the instruction starts a new source line.
  void WriteLineRecord(const TinstMIR& ins);
  virtual void FunctionBegin(TIntermObj* function);
  // The function's label after its begin record.
  virtual void WriteFunctionLabel(const TIntermObj& function);
  virtual void FunctionEnd(TIntermObj* function);
  virtual bool IsInterruptRoutine(const TIntermObj& function) const;
  // Called once after the last instruction.
  virtual void GenerationDone() {}

  // --- per-class dispatch: sends `ins` to the operation of `table` at `index`; false (and
  // nothing emitted) for an index outside the table, which the front end never produces
  bool DispatchByClass(TClassTable table, TinstMIR& ins, int32_t index);
  // The class an operation is carried out in: TypeClass, or for a narrowed instruction the
  // destination's effective width - 1 (width 1..3), else its size - 1.
  static int32_t OperationClass(const TinstMIR& ins);

  // --- family operations
  virtual void MakeConstants() = 0;  // Zero, One, MinusOne, at construction and Reset
  virtual void InterruptPrologue(TIntermObj* function) = 0;
  virtual void InterruptEpilogue(TIntermObj* function) = 0;
  virtual void GenCall(TinstMIR& ins) = 0;
  // The function's return sequence: for mkReturn and at the end of every function.
  virtual void EmitReturn(TIntermObj* function) = 0;
  virtual void EmitAsmLine(const std::string& text, int32_t asmFlag) = 0;
  virtual void EmitLocalInitialisation(TIntermObj* local) = 0;
  virtual void EmitGlobalInitialisation() = 0;

  // Entry points, one per MIR operation.
  virtual void GenCheck(TinstMIR& ins) = 0;
  virtual void GenIfGoto(TinstMIR& ins) = 0;
  virtual void GenAdd(TinstMIR& ins) = 0;
  virtual void GenSub(TinstMIR& ins) = 0;
  virtual void GenMul(TinstMIR& ins) = 0;
  virtual void GenDiv(TinstMIR& ins) = 0;
  virtual void GenMod(TinstMIR& ins) = 0;
  virtual void GenEq(TinstMIR& ins) = 0;
  virtual void GenNe(TinstMIR& ins) = 0;
  virtual void GenGt(TinstMIR& ins) = 0;
  virtual void GenLt(TinstMIR& ins) = 0;
  virtual void GenGe(TinstMIR& ins) = 0;
  virtual void GenLe(TinstMIR& ins) = 0;
  virtual void GenShr(TinstMIR& ins) = 0;
  virtual void GenShl(TinstMIR& ins) = 0;
  virtual void GenAnd(TinstMIR& ins) = 0;
  virtual void GenOr(TinstMIR& ins) = 0;
  virtual void GenXor(TinstMIR& ins) = 0;
  virtual void GenNot(TinstMIR& ins) = 0;
  virtual void GenBitNot(TinstMIR& ins) = 0;
  virtual void GenAddr(TinstMIR& ins) = 0;
  virtual void GenDeref(TinstMIR& ins) = 0;
  virtual void GenCast(TinstMIR& ins) = 0;
  virtual void GenAssign(TinstMIR& ins) = 0;
  virtual void GenRead(TinstMIR& ins) = 0;
  virtual void GenSetBit(TinstMIR& ins) = 0;

  // Per-class operations, reached through DispatchByClass.
  virtual void AddByClass(TinstMIR& ins, int32_t typeClass) = 0;      // 0..8, 8 = pointer
  virtual void SubByClass(TinstMIR& ins, int32_t typeClass) = 0;      // 0..8
  virtual void MulByClass(TinstMIR& ins, int32_t typeClass) = 0;      // 0..7
  virtual void DivByClass(TinstMIR& ins, int32_t typeClass) = 0;      // 0..7
  virtual void ModByClass(TinstMIR& ins, int32_t typeClass) = 0;      // 0..5
  // And, or and xor (0..5): `op` is moAnd, moOr or moXor.
  virtual void BitwiseByClass(TinstMIR& ins, uint8_t op, int32_t typeClass) = 0;
  virtual void ComplementByClass(TinstMIR& ins, int32_t typeClass) = 0;  // 0..5
  // The six comparisons (0..8): `op` is the comparison's code.
  virtual void CompareByClass(TinstMIR& ins, uint8_t op, int32_t typeClass) = 0;
  virtual void NotByWidth(TinstMIR& ins, int32_t bytes) = 0;     // 1, 2, 4
  virtual void AssignByWidth(TinstMIR& ins, int32_t bytes) = 0;  // 1, 2, 4 (3 and 4 bytes)
  virtual void ShlByWidth(TinstMIR& ins, int32_t bytes) = 0;     // 1, 2, 4
  virtual void ShrByClass(TinstMIR& ins, int32_t typeClass) = 0;  // 0..5
  virtual void TestZero(TinstMIR& ins, int32_t bytes) = 0;       // 1, 2, 4
  virtual void ToDouble(TinstMIR& ins, TConversionKind source) = 0;
  virtual void FromDouble(TinstMIR& ins, TConversionKind destination) = 0;

 protected:
  TTVLStructure* NewRecord(int32_t kind);

 private:
  // An instruction record at the current line and file; nullptr when it cannot be made.
  TTVLStructure* NewInstruction(int opcode, const std::string& operand);
};

}  // namespace dedavi
