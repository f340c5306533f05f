// Conversions between the integer types and the floating type of the PIC16 generator: the
// source goes to STACK_0.. and a run-time library routine leaves the result there.

#include "codegen/P16CodeGen.h"
#include "codegen/P16Operands.h"
#include "compiler/Pic16InstructionSet.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

struct TConversionRoutine {
  const char* ToDouble;
  const char* FromDouble;
  int32_t Bytes;  // the integer side's operand width
};

// Indexed by TConversionKind: signed char and int share the 2-byte routines.
constexpr TConversionRoutine kConversions[] = {
    {"_byte2double", "_double2byte", 1},
    {"_word2double", "_double2word", 2},
    {"_longword2double", "_double2longword", 4},
    {"_int2double", "_double2int", 2},
    {"_longint2double", "_double2longint", 4},
};

bool IsFloating(const TIntermObj& o) { return o.TypeCode == tcFloat || o.TypeCode == tcFloat24; }

}  // namespace

void TP16CodeGen::LoadFirstOperand(const TIntermObj& s, int32_t bytes) {
  Copy(ScratchRegister(0, bytes), s, bytes);
  MarkScratch(0, bytes);
}

void TP16CodeGen::CallRoutine(const std::string& name) { Emit1(Op.CALL, LowerCase(name)); }

void TP16CodeGen::GenCast(TinstMIR& ins) {
  if (!ins.Dest || !ins.Src1) return;
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& s = *ins.Src1;
  // Between the two floating formats the tables have no entry.
  if (IsFloating(d) == IsFloating(s)) return;
  if (IsFloating(d)) DispatchByClass(TClassTable::ToDouble, ins, s.TypeCode);
  else DispatchByClass(TClassTable::FromDouble, ins, d.TypeCode);
}

void TP16CodeGen::ToDouble(TinstMIR& ins, TConversionKind source) {
  const TConversionRoutine& routine = kConversions[static_cast<size_t>(source)];
  LoadFirstOperand(*ins.Src1, routine.Bytes);
  CallRoutine(routine.ToDouble);
  StoreConversionResult(ins, 4);
}

void TP16CodeGen::FromDouble(TinstMIR& ins, TConversionKind destination) {
  LoadFirstOperand(*ins.Src1, 4);
  const TConversionRoutine& routine = kConversions[static_cast<size_t>(destination)];
  CallRoutine(routine.FromDouble);
  StoreConversionResult(ins, routine.Bytes);
}

// The routine leaves its result in STACK_0..; a destination elsewhere gets a copy.
void TP16CodeGen::StoreConversionResult(TinstMIR& ins, int32_t bytes) {
  const TIntermObj& d = *ins.Dest;
  if (!IsIndirectOperand(d) && SameText(d.AsmName, "STACK_0")) return;
  const TIntermObj& result = ScratchRegister(0, bytes);
  if (IsIndirectOperand(d)) LoadPointerRegister(d);
  const int32_t width = OperandBytes(d);
  Copy(d, result, width == 1 ? 1 : width == 2 ? 2 : 4);
}

}  // namespace dedavi
