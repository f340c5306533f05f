// Addresses, reads through pointers and bit-field members of the PIC16 generator. A RAM pointer
// is one byte loaded into FSR, after which INDF is the byte it addresses; a pointer to program
// memory is a two-byte code address read one byte at a time by a library routine that returns
// it in W (a RETLW table), with PCLATH kept across the call.

#include <memory>

#include "codegen/P16CodeGen.h"
#include "codegen/P16Operands.h"
#include "compiler/MIRMachine.h"
#include "compiler/Pic16InstructionSet.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

const std::string kW = "0";
const std::string kF = "1";
const std::string kLoAddr = "___DoICPLoAddr";
const std::string kHiAddr = "___DoICPHiAddr";
const std::string kSavePclath = "___DoICPSavePCLATH";
const std::string kReadByte = "_____DoICP";

}  // namespace

int32_t TP16CodeGen::BitNumber(const TIntermObj& member) {
  int32_t bit = static_cast<int32_t>(member.Value / 100);
  if (bit > 7) bit -= 8;  // a member past bit 7 already names its group's second byte
  return bit;
}

void TP16CodeGen::LoadPointerRegister(const TIntermObj& indirect) {
  // A pointer the optimizer put in FSR itself needs no load.
  if (!indirect.Indirect || SameText(ByteText(*indirect.Indirect, 0), "FSR")) return;
  LoadW(*indirect.Indirect, 0);
  Emit1(Op.MOVWF, "FSR");
}

// --- address of

void TP16CodeGen::GenAddr(TinstMIR& ins) {
  if (!ins.Dest || !ins.Src1) return;
  TIntermObj& d = *ins.Dest;
  TIntermObj& s = *ins.Src1;
  if (IsIndirectOperand(s)) {
    // &*p is p.
    Copy(d, *s.Indirect, AssignBytes(ins, d));
    return;
  }
  const bool inRam = s.Storage == skRam && !IsFunctionObject(s);
  ReferenceProgramMemoryTable(s);
  // The address as an address constant: its byte texts are the ones the linker resolves.
  auto address = std::make_unique<TIntermObj>();
  address->Storage = skLiteral;
  address->Writable = false;
  address->TypeCode = tcPointer;
  address->TypeLink = &s;
  address->Size = OperandBytes(d);
  Scratch.push_back(std::move(address));
  const TIntermObj& a = *Scratch.back();
  // A RAM address is a pointer unit, a code address one byte more, and a function's address
  // is followed by that of its parameter block.
  const int32_t bytes =
      std::min(OperandBytes(d), inRam ? PointerUnit : IsFunctionObject(s) ? 2 * PointerUnit + 1 : PointerUnit + 1);
  if (IsIndirectOperand(d)) LoadPointerRegister(d);
  for (int32_t k = 0; k < bytes; ++k) {
    Emit1(Op.MOVLW, ByteText(a, k));
    Emit1(Op.MOVWF, ByteText(d, k));
  }
}

// --- dereference

void TP16CodeGen::GenDeref(TinstMIR& ins) {
  if (!ins.Dest || !ins.Src1) return;
  TIntermObj& p = *ins.Src1;
  if (ins.Pointer) ins.Pointer->Indirect = &p;
  if (p.TypeCode == tcPointer && p.Size == RomPointerSize(Family)) {
    ReadProgramMemory(*ins.Dest, p, std::min(AssignBytes(ins, *ins.Dest), OperandBytes(*ins.Dest)));
    return;
  }
  if (!ins.Pointer) return;
  LoadPointerRegister(*ins.Pointer);
  TinstMIR& assign = *ScratchMIR;
  assign = TinstMIR();
  assign.Kind = mkOperation;
  assign.Op = moAssign;
  assign.Dest = ins.Dest;
  assign.Src1 = ins.Pointer;
  assign.OpTyped = ins.OpTyped;
  assign.TypeClass = ins.TypeClass;
  GenAssign(assign);
}

void TP16CodeGen::ReadProgramMemory(const TIntermObj& d, const TIntermObj& p, int32_t bytes) {
  auto restorePclath = [&] {
    Emit2(Op.MOVF, kSavePclath, kW);
    Emit1(Op.MOVWF, "PCLATH");
  };
  LoadDispatcherAddress(p);
  Emit1(Op.CALL, kReadByte);
  Emit1(Op.MOVWF, ByteText(d, 0));
  restorePclath();
  for (int32_t k = 1; k < bytes && k < 4; ++k) {
    Emit2(Op.INCF, kLoAddr, kF);
    Emit2(Op.BTFSC, "STATUS", "Z");
    Emit2(Op.INCF, kHiAddr, kF);
    Emit1(Op.CALL, kReadByte);
    Emit1(Op.MOVWF, ByteText(d, k));
    restorePclath();
  }
}

// --- bit-field members

void TP16CodeGen::GenSetBit(TinstMIR& ins) {
  if (!ins.Dest || !ins.Src1) return;
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& s = *ins.Src1;
  const int32_t bit = BitNumber(d);
  const std::string target = IsIndirectOperand(d) ? BitTargetThroughPointer(d) : ByteText(d, 0);
  if (IsPlainConstant(s)) {
    Emit2((s.Value & 1) ? Op.BSF : Op.BCF, target, std::to_string(bit));
    return;
  }
  // Bit 0 of s into bit `bit` of d: d ^ ((d ^ m) & m) flips only the bit that differs.
  const std::string mask = std::to_string(1 << bit);
  Emit1(Op.MOVLW, "0");
  Emit2(Op.BTFSC, ByteText(s, 0), "0");
  Emit1(Op.MOVLW, mask);
  Emit2(Op.XORWF, target, kW);
  Emit1(Op.ANDLW, mask);
  Emit2(Op.XORWF, target, kF);
}

std::string TP16CodeGen::BitTargetThroughPointer(const TIntermObj& member) {
  LoadPointerRegister(member);
  return ByteText(member, 0);
}

void TP16CodeGen::NotOfBit(TinstMIR& ins) {
  const TIntermObj& b = *ins.Src1;
  if (IsIndirectOperand(b)) LoadPointerRegister(b);
  Emit1(Op.MOVLW, "1");
  Emit2(Op.BTFSC, ByteText(b, 0), std::to_string(BitNumber(b)));
  Emit1(Op.MOVLW, "0");
  if (IsIndirectOperand(*ins.Dest)) LoadPointerRegister(*ins.Dest);
  StoreWInAll(*ins.Dest, OperandBytes(*ins.Dest));
}

void TP16CodeGen::JumpOnBit(TinstMIR& ins) {
  const TIntermObj& b = *ins.Src1;
  if (IsIndirectOperand(b)) LoadPointerRegister(b);
  Emit2(ins.Op == moNot ? Op.BTFSS : Op.BTFSC, ByteText(b, 0), std::to_string(BitNumber(b)));
  Emit1(Op.GOTO, ins.Text);
}

}  // namespace dedavi
