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

bool IsFunctionObject(const TIntermObj& o) { return o.IsFunction || o.TypeCode == tcFunction; }

}  // namespace

int32_t TP16CodeGen::BitNumber(const TIntermObj& member) {
  int32_t bit = static_cast<int32_t>(member.Value / 100);
  if (bit > 7) bit -= 8;  // a member past bit 7 already names its group's second byte
  return bit;
}

void TP16CodeGen::LoadPointerRegister(const TIntermObj& indirect) {
  if (!indirect.Indirect) return;
  LoadW(*indirect.Indirect, 0);
  Emit1(kPic16MOVWF, "FSR");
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
  // A RAM address is one byte; a code address two, a function's third byte its arguments.
  const int32_t bytes = std::min(OperandBytes(d), inRam ? 1 : IsFunctionObject(s) ? 3 : 2);
  if (IsIndirectOperand(d)) LoadPointerRegister(d);
  for (int32_t k = 0; k < bytes; ++k) {
    Emit1(kPic16MOVLW, ByteText(a, k));
    Emit1(kPic16MOVWF, ByteText(d, k));
  }
}

// --- dereference

void TP16CodeGen::GenDeref(TinstMIR& ins) {
  if (!ins.Dest || !ins.Src1) return;
  TIntermObj& p = *ins.Src1;
  if (ins.Pointer) ins.Pointer->Indirect = &p;
  if (p.TypeCode == tcPointer && p.Size == RomPointerSize(TFamily::Pic16)) {
    ReadProgramMemory(*ins.Dest, p, std::min(AssignBytes(ins, *ins.Dest), OperandBytes(*ins.Dest)));
    return;
  }
  if (!ins.Pointer) return;
  // A pointer the optimizer put in FSR itself needs no load.
  if (!SameText(ByteText(p, 0), "FSR")) {
    LoadW(p, 0);
    Emit1(kPic16MOVWF, "FSR");
  }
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
    Emit2(kPic16MOVF, kSavePclath, kW);
    Emit1(kPic16MOVWF, "PCLATH");
  };
  LoadDispatcherAddress(p);
  Emit1(kPic16CALL, kReadByte);
  Emit1(kPic16MOVWF, ByteText(d, 0));
  restorePclath();
  for (int32_t k = 1; k < bytes && k < 4; ++k) {
    Emit2(kPic16INCF, kLoAddr, kF);
    Emit2(kPic16BTFSC, "STATUS", "Z");
    Emit2(kPic16INCF, kHiAddr, kF);
    Emit1(kPic16CALL, kReadByte);
    Emit1(kPic16MOVWF, ByteText(d, k));
    restorePclath();
  }
}

// --- bit-field members

void TP16CodeGen::GenSetBit(TinstMIR& ins) {
  if (!ins.Dest || !ins.Src1) return;
  const TIntermObj& d = *ins.Dest;
  const TIntermObj& s = *ins.Src1;
  const int32_t bit = BitNumber(d);
  if (IsIndirectOperand(d)) LoadPointerRegister(d);
  const std::string target = ByteText(d, 0);
  if (IsPlainConstant(s)) {
    Emit2((s.Value & 1) ? kPic16BSF : kPic16BCF, target, std::to_string(bit));
    return;
  }
  // Bit 0 of s into bit `bit` of d: d ^ ((d ^ m) & m) flips only the bit that differs.
  const std::string mask = std::to_string(1 << bit);
  Emit1(kPic16MOVLW, "0");
  Emit2(kPic16BTFSC, ByteText(s, 0), "0");
  Emit1(kPic16MOVLW, mask);
  Emit2(kPic16XORWF, target, kW);
  Emit1(kPic16ANDLW, mask);
  Emit2(kPic16XORWF, target, kF);
}

void TP16CodeGen::NotOfBit(TinstMIR& ins) {
  const TIntermObj& b = *ins.Src1;
  if (IsIndirectOperand(b)) LoadPointerRegister(b);
  Emit1(kPic16MOVLW, "1");
  Emit2(kPic16BTFSC, ByteText(b, 0), std::to_string(BitNumber(b)));
  Emit1(kPic16MOVLW, "0");
  if (IsIndirectOperand(*ins.Dest)) LoadPointerRegister(*ins.Dest);
  StoreWInAll(*ins.Dest, OperandBytes(*ins.Dest));
}

void TP16CodeGen::JumpOnBit(TinstMIR& ins) {
  const TIntermObj& b = *ins.Src1;
  if (IsIndirectOperand(b)) LoadPointerRegister(b);
  Emit2(ins.Op == moNot ? kPic16BTFSS : kPic16BTFSC, ByteText(b, 0), std::to_string(BitNumber(b)));
  Emit1(kPic16GOTO, ins.Text);
}

}  // namespace dedavi
