#include "codegen/P18CodeGen.h"

#include "codegen/P16Operands.h"
#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

bool IsInstructionRecord(const TTVLStructure& r) { return r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction; }

// A skip acts on the one instruction after it: a MOVF in its shadow must stay on its own.
bool IsSkip(const TTVLStructure& r) {
  const TPic18Instruction* insn = Pic18Instruction(r.Ints[1]);
  return IsInstructionRecord(r) && insn && insn->Conditional && insn->Operands != TPic18Operands::Branch8;
}

// MOVFF cannot write the program counter or the top of the return stack.
bool MovffMayWrite(const std::string& destination) {
  for (const char* r : {"PCL", "TOSL", "TOSH", "TOSU"})
    if (SameText(destination, r)) return false;
  return true;
}

std::string Ats(int32_t k) { return std::string(static_cast<size_t>(k), '@'); }

}  // namespace

TP18CodeGen::TP18CodeGen() : TP16CodeGen(TFamily::Pic18, kPic18Opcodes) {}

bool TP18CodeGen::Emit1(int opcode, const std::string& operand) {
  const size_t count = Unit.Count();
  if (opcode == kPic18MOVWF && count > 0 && MovffMayWrite(operand)) {
    const TTVLStructure& load = Unit.Last();
    const bool shadowed = count > 1 && IsSkip(Unit[count - 2]);
    if (IsInstructionRecord(load) && load.Ints[1] == kPic18MOVF && load.Strs[1] == "0" && !shadowed) {
      const std::string source = load.Strs[0];
      const int32_t kind = load.Kind();
      Unit.Delete(count - 1);
      if (!Emit2(kPic18MOVFF, source, operand)) return false;
      // A move the user wrote stays the user's.
      if (kind == rkAsmInstruction) Unit.Last().Ints[0] = rkAsmInstruction;
      return true;
    }
  }
  return TP16CodeGen::Emit1(opcode, operand);
}

bool TP18CodeGen::LastStoreSetsZ() const {
  // A copy fused into MOVFF no longer passes through W, so Z says nothing about it.
  for (size_t i = Unit.Count(); i-- > 0;) {
    const TTVLStructure& r = Unit[i];
    if (IsInstructionRecord(r)) return r.Ints[1] != kPic18MOVFF;
  }
  return true;
}

void TP18CodeGen::PrepareOperands(TinstMIR& ins) {
  WriteTarget = ins.Dest;
  TP16CodeGen::PrepareOperands(ins);
}

std::string TP18CodeGen::ByteText(const TIntermObj& o, int32_t k) {
  if (IsAddressConstant(o)) {
    const TIntermObj& target = *o.TypeLink;
    const std::string& name = o.AsmName.empty() ? target.AsmName : o.AsmName;
    if (IsFunctionObject(target)) {
      // The code address, then the address of the parameter block.
      if (k < CodeAddressBytes()) return Ats(k) + "#" + name;
      if (target.Params.empty()) return "0";
      return Ats(k - CodeAddressBytes()) + "FARG_" + FrameOwnerName(target);
    }
    if (target.Storage == skRam) return Ats(k) + name;
    // The front end folds reads of a constant scalar, so its address may be the only use.
    ReferenceProgramMemoryTable(target);
    return Ats(k) + "#" + name;
  }
  // The pointer registers step themselves: every byte is the same register.
  if (IsIndirectOperand(o)) return &o == WriteTarget ? "POSTINC1" : IndirectRegister;
  return TP16CodeGen::ByteText(o, k);
}

}  // namespace dedavi
