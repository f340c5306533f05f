/*
 * Turns a MIR program into the records of one TVL unit for a PIC16 or PIC18 target: source-file,
 * line, label, instruction, reference and function begin/end records. Generate walks the
 * instructions in order, keeping the current file and line for each record and a one-instruction
 * lookahead in Next. It hands operations and conditional jumps to PrepareOperands and then the Gen
 * methods. DispatchByClass routes a class table and index to a width- or class-specific helper.
 * FunctionBegin writes reference records and marks their end, so ReferenceGlobal can insert more
 * there while the body is generated.
 */
#include "compiler/VirtualMachine.h"

#include <array>

#include "compiler/MIRMachine.h"
#include "compiler/MIRTargetOpcodes.h"
#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "compiler/TVLWriter.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

// 1, 2, 4 bytes for width index 0, 1, 2 (and type codes 0..5 taken modulo 3).
constexpr std::array<int32_t, 3> kBytesOfWidthIndex{1, 2, 4};

// Type codes 0..5 on the integer side of a floating conversion.
constexpr std::array<TConversionKind, 6> kConversionOfCode{
    TConversionKind::Byte, TConversionKind::Word, TConversionKind::LongWord,
    TConversionKind::Int,  TConversionKind::Int,  TConversionKind::LongInt};

// A static or compiler-made object's C name is hidden behind its assembly name in the unit's
// records, as in the symbol records the linker matches them with.
const std::string& RecordName(const TIntermObj& object) {
  return TTvlWriter::IsHidden(object) ? object.AsmName : object.Ident;
}

}  // namespace

int32_t ClassTableSize(TClassTable table) {
  switch (table) {
    case TClassTable::Add:
    case TClassTable::Sub:
    case TClassTable::Gt:
    case TClassTable::Ge:
    case TClassTable::Lt:
    case TClassTable::Le:
    case TClassTable::Eq:
    case TClassTable::Ne: return 9;
    case TClassTable::Mul:
    case TClassTable::Div: return 8;
    case TClassTable::Not:
    case TClassTable::Assign:
    case TClassTable::Shl: return 3;
    case TClassTable::Mod:
    case TClassTable::And:
    case TClassTable::Or:
    case TClassTable::Xor:
    case TClassTable::Complement:
    case TClassTable::Shr:
    case TClassTable::TestZero:
    case TClassTable::ToDouble:
    case TClassTable::FromDouble: return 6;
  }
  return 0;
}

TNewVirtualMachine::TNewVirtualMachine(TFamily family)
    : Family(family),
      ConstScratch(std::make_unique<TIntermObj>()),
      HelperOperand(std::make_unique<TIntermObj>()),
      Src1Copy(std::make_unique<TIntermObj>()),
      Src2Copy(std::make_unique<TIntermObj>()),
      ScratchMIR(std::make_unique<TinstMIR>()),
      IndirectRegister(family == TFamily::Pic16 ? "INDF" : "POSTINC0"),
      PointerUnit(DataPointerSize(family)) {
  // ConstScratch is set up once here as a four-byte long literal that is not writable.
  ConstScratch->Ident = "imoConst";
  ConstScratch->AsmName = "imoConst";
  ConstScratch->Storage = skLiteral;
  ConstScratch->Writable = false;
  ConstScratch->TypeCode = tcLong;
  ConstScratch->Size = 4;
}

TNewVirtualMachine::~TNewVirtualMachine() = default;

int TNewVirtualMachine::CallOpcode() const { return Family == TFamily::Pic16 ? int(kPic16CALL) : int(kPic18CALL); }
int TNewVirtualMachine::GotoOpcode() const { return Family == TFamily::Pic16 ? int(kPic16GOTO) : int(kPic18GOTO); }

void TNewVirtualMachine::Reset() {
  Scratch.clear();
  Unit.Clear();
  TestDone = false;
  LabelCounter = 0;
  ScratchMIR->Src1 = nullptr;
  ScratchMIR->Src2 = nullptr;
  CurFunction = nullptr;
  FunctionName.clear();
  // A new unit numbers its files afresh: a position remembered from the previous unit would
  // swallow the first line record of this one.
  LastFileIndex = 0;
  LastLine = 0;
  MakeConstants();
}

std::string TNewVirtualMachine::NewLabel() {
  return "L_" + FunctionName + "_" + std::to_string(LabelCounter++);
}

TTVLStructure* TNewVirtualMachine::NewRecord(int32_t kind) {
  try {
    // A failing Add becomes a null record; callers check for null before filling fields, so a
    // failed record is skipped instead of aborting generation.
    return &Unit.Add(kind);
  } catch (...) {
    return nullptr;
  }
}

TTVLStructure* TNewVirtualMachine::NewInstruction(int opcode, const std::string& operand) {
  TTVLStructure* record = NewRecord(rkInstruction);
  if (!record) return nullptr;
  // Instruction records keep the opcode in Ints[1], the source line in Ints[2] and the file index
  // in Ints[5]; label records use the same slots for line and file.
  record->Ints[1] = opcode;
  record->Ints[2] = CurLine;
  record->Ints[5] = CurFileIndex;
  record->Strs[0] = operand;
  return record;
}

bool TNewVirtualMachine::Emit1(int opcode, const std::string& operand) {
  // A call is reported to OnReference, with the calling function and target, before the
  // instruction is written, even if writing it then fails.
  if (opcode == CallOpcode() && OnReference) OnReference(CurFunction, operand);
  return NewInstruction(opcode, operand) != nullptr;
}

bool TNewVirtualMachine::Emit2(int opcode, const std::string& operand, const std::string& operand2) {
  TTVLStructure* record = NewInstruction(opcode, operand);
  if (!record) return false;
  record->Strs[1] = operand2;
  return true;
}

bool TNewVirtualMachine::EmitFileOrLiteral(int opcode, const std::string& operand, bool isLiteral,
                                           const std::string& operand2) {
  if (!isLiteral) return Emit2(opcode, operand, operand2);
  // The literal form uses the family's literal twin of the opcode and drops operand2.
  return Emit1(LiteralTwin(Family == TFamily::Pic16, opcode), operand);
}

bool TNewVirtualMachine::EmitLabel(const std::string& name) {
  TTVLStructure* record = NewRecord(rkLabel);
  if (!record) return false;
  record->Ints[2] = CurLine;
  record->Ints[5] = CurFileIndex;
  record->Strs[0] = name;
  return true;
}

void TNewVirtualMachine::WriteLineRecord(const TinstMIR& ins) {
  if (ins.Line <= 0 || (ins.FileIndex == LastFileIndex && ins.Line == LastLine)) return;
  // The position advances before the EmitLineRecords check, so it tracks the source whether or not
  // records are written.
  LastFileIndex = ins.FileIndex;
  LastLine = ins.Line;
  if (!EmitLineRecords) return;
  TTVLStructure* record = NewRecord(rkLine);
  if (!record) return;
  // An explicit SourceFiles list wins over the program's own; the file name is filled only for an
  // index inside it, while the line and index are always written.
  const std::vector<std::string>* files = SourceFiles ? SourceFiles : (Program ? &Program->SourceFiles : nullptr);
  if (files && ins.FileIndex >= 0 && static_cast<size_t>(ins.FileIndex) < files->size())
    record->Strs[0] = (*files)[static_cast<size_t>(ins.FileIndex)];
  record->Ints[2] = ins.Line;
  record->Ints[3] = ins.FileIndex;
}

void TNewVirtualMachine::Generate(TMIRmachine& program) {
  Program = &program;
  const std::vector<std::string>& files = SourceFiles ? *SourceFiles : program.SourceFiles;
  // One source-file record per name, written before any instruction of the program.
  for (const std::string& name : files)
    if (TTVLStructure* record = NewRecord(rkSourceFile)) record->Strs[0] = name;

  for (int32_t i = 0; i < program.Count(); ++i) {
    CurIndex = i;
    // Next lets a case look one instruction ahead, as mkReturn does to leave the final return to
    // FunctionEnd.
    Next = i + 1 < program.Count() ? program[i + 1] : nullptr;
    TinstMIR& ins = *program[i];
    // A function's begin writes its line record only after FunctionBegin, so that record follows
    // the label and reference records.
    if (ins.Kind != mkBegin) WriteLineRecord(ins);
    CurFileIndex = ins.FileIndex;
    CurLine = ins.Line;
    switch (ins.Kind) {
      case mkOperation:
        PrepareOperands(ins);
        GenOperation(ins);
        break;
      case mkGoto: Emit1(GotoOpcode(), ins.Text); break;
      case mkIfGoto:
        PrepareOperands(ins);
        GenIfGoto(ins);
        break;
      case mkCall: {
        const bool direct = !(ins.Src1 && ins.Src1->Indirect);
        const size_t before = Unit.Count();
        GenCall(ins);
        // The signature goes on the last record written, and only for a direct call with a target
        // that produced at least one record.
        if (direct && ins.Src1 && CallSignatureOf && Unit.Count() > before)
          Unit.Last().Strs[4] = CallSignatureOf(*ins.Src1);
        break;
      }
      case mkReturn:
        // The return right before the end is left to FunctionEnd, which always writes one.
        if (!(Next && Next->Kind == mkEnd)) EmitReturn(CurFunction);
        break;
      case mkLabel: EmitLabel(ins.Text); break;
      case mkBegin:
        if (ins.Src1) {
          FunctionName = ins.Src1->Ident;
          CurFunction = ins.Src1;
          FunctionBegin(ins.Src1);
        }
        WriteLineRecord(ins);
        break;
      case mkEnd:
        if (ins.Src1) FunctionEnd(ins.Src1);
        break;
      case mkAsm: EmitAsmLine(ins.Text, ins.TypeClass); break;
      default: break;  // empty, consumed, logical end, gosub: nothing
    }
  }
  GenerationDone();
}

void TNewVirtualMachine::GenOperation(TinstMIR& ins) {
  switch (ins.Op) {
    case moAdd: GenAdd(ins); break;
    case moSub: GenSub(ins); break;
    case moMul: GenMul(ins); break;
    case moDiv: GenDiv(ins); break;
    case moMod: GenMod(ins); break;
    case moEq: GenEq(ins); break;
    case moNe: GenNe(ins); break;
    case moGt: GenGt(ins); break;
    case moLt: GenLt(ins); break;
    case moGe: GenGe(ins); break;
    case moLe: GenLe(ins); break;
    case moShr: GenShr(ins); break;
    case moShl: GenShl(ins); break;
    case moAnd: GenAnd(ins); break;
    case moOr: GenOr(ins); break;
    case moXor: GenXor(ins); break;
    case moNot: GenNot(ins); break;
    case moBitNot: GenBitNot(ins); break;
    case moAddr: GenAddr(ins); break;
    case moDeref: GenDeref(ins); break;
    case moCast: GenCast(ins); break;
    case moCheck: GenCheck(ins); break;
    case moRead: GenRead(ins); break;
    case moAssign: GenAssign(ins); break;
    case moSetBit: GenSetBit(ins); break;
    default: break;  // negation and moNone have no translation
  }
}

// Out-of-range indexes return false and emit nothing; for TestZero, an index of 4 uses width index
// 1, a two-byte test.
bool TNewVirtualMachine::DispatchByClass(TClassTable table, TinstMIR& ins, int32_t index) {
  if (index < 0 || index >= ClassTableSize(table)) return false;
  const auto i = static_cast<size_t>(index);
  switch (table) {
    case TClassTable::Add: AddByClass(ins, index); break;
    case TClassTable::Sub: SubByClass(ins, index); break;
    case TClassTable::Mul: MulByClass(ins, index); break;
    case TClassTable::Div: DivByClass(ins, index); break;
    case TClassTable::Mod: ModByClass(ins, index); break;
    case TClassTable::And: BitwiseByClass(ins, moAnd, index); break;
    case TClassTable::Or: BitwiseByClass(ins, moOr, index); break;
    case TClassTable::Xor: BitwiseByClass(ins, moXor, index); break;
    case TClassTable::Complement: ComplementByClass(ins, index); break;
    case TClassTable::Gt: CompareByClass(ins, moGt, index); break;
    case TClassTable::Ge: CompareByClass(ins, moGe, index); break;
    case TClassTable::Lt: CompareByClass(ins, moLt, index); break;
    case TClassTable::Le: CompareByClass(ins, moLe, index); break;
    case TClassTable::Eq: CompareByClass(ins, moEq, index); break;
    case TClassTable::Ne: CompareByClass(ins, moNe, index); break;
    case TClassTable::Not: NotByWidth(ins, kBytesOfWidthIndex[i]); break;
    case TClassTable::Assign: AssignByWidth(ins, kBytesOfWidthIndex[i]); break;
    case TClassTable::Shl: ShlByWidth(ins, kBytesOfWidthIndex[i]); break;
    case TClassTable::Shr: ShrByClass(ins, index); break;
    case TClassTable::TestZero: TestZero(ins, kBytesOfWidthIndex[i % 3]); break;
    case TClassTable::ToDouble: ToDouble(ins, kConversionOfCode[i]); break;
    case TClassTable::FromDouble: FromDouble(ins, kConversionOfCode[i]); break;
  }
  return true;
}

// Typed operations and ones without a destination keep the class from the MIR; otherwise the class
// follows the destination width, with 2 bytes giving class 1.
int32_t TNewVirtualMachine::OperationClass(const TinstMIR& ins) {
  if (ins.OpTyped || !ins.Dest) return ins.TypeClass;
  const int32_t width = DestWidthOf(ins);
  if (width >= 1 && width <= 3) return width - 1;
  // The classes by width are 0, 1 and 2 (up to four bytes): Size - 1 of a long would be 3,
  // the signed char class. A destination that replaced a narrowed temporary gets here.
  const int32_t size = ins.Dest->Size;
  // A one-byte destination gives 0, two bytes give 1, and three or four bytes give 2.
  return size >= 3 ? 2 : size - 1;
}

void TNewVirtualMachine::PrepareOperands(TinstMIR& ins) {
  // An operand with a retype is swapped for a scratch copy that carries the new type but the
  // original assembly name, so the code still addresses the same storage. Src1Copy and Src2Copy
  // are reused, so each call overwrites the copies made for the previous instruction.
  auto retype = [](TIntermObj*& operand, TIntermObj* retypeAs, TIntermObj& copy) {
    if (!retypeAs || !operand) return;
    copy.CopyType(*retypeAs);
    copy.AsmName = operand->AsmName;
    // Dead-code removal parks a type code in Value when it has none to give.
    if (copy.TypeCode == tcUnresolved) copy.TypeCode = static_cast<int32_t>(copy.Value);
    operand = &copy;
  };
  retype(ins.Src1, ins.Src1Retype, *Src1Copy);
  retype(ins.Src2, ins.Src2Retype, *Src2Copy);
}

bool TNewVirtualMachine::IsInterruptRoutine(const TIntermObj& function) const {
  // The name is matched without regard to case, so Interrupt and INTERRUPT count too.
  return LowerCase(function.Ident) == "interrupt";
}

void TNewVirtualMachine::FunctionBegin(TIntermObj* function) {
  if (TTVLStructure* record = NewRecord(rkFunctionBegin)) record->Strs[0] = RecordName(*function);
  WriteFunctionLabel(*function);
  ReferencedNames.clear();
  // Each referenced object gets a record: RAM objects a global reference, any other storage a
  // constant reference. The names go into ReferencedNames so ReferenceGlobal does not repeat them.
  for (const auto& [name, object] : function->References) {
    if (!object) continue;
    TTVLStructure* record = NewRecord(object->Storage == skRam ? rkGlobalRef : rkConstRef);
    if (!record) continue;
    record->Strs[0] = RecordName(*object);
    record->Strs[1] = object->FileName;
    // The linker collects the used program-memory constants by their assembly names.
    record->Strs[2] = object->AsmName;
    record->Ints[2] = object->Line;
    ReferencedNames.push_back(record->Strs[0]);
  }
  // ReferenceEnd is the index just past these records, where ReferenceGlobal inserts references
  // found later in the body.
  ReferenceEnd = Unit.Count();
  if (IsInterruptRoutine(*function)) InterruptPrologue(function);
  // Only non-static RAM locals with an initialiser list get code here, after the interrupt
  // prologue and before any global initialisation.
  for (TIntermObj* local : function->Locals)
    if (local && local->Storage == skRam && local->StorageClass != scStatic && !local->InitList.empty())
      EmitLocalInitialisation(local);
  if (function->AsmName.starts_with("GlobalIni")) EmitGlobalInitialisation();
}

void TNewVirtualMachine::WriteFunctionLabel(const TIntermObj& function) {
  EmitLabel(function.AsmName);
  NewRecord(rkEmpty);
}

void TNewVirtualMachine::ReferenceGlobal(const std::string& cName, const std::string& asmName, int32_t kind) {
  // Nothing is inserted outside a function or when ReferenceEnd lies past the unit's end.
  if (!CurFunction || ReferenceEnd > Unit.Count()) return;
  // Names compare without regard to case, so this path adds each C name at most once per function.
  for (const std::string& known : ReferencedNames)
    if (SameText(known, cName)) return;
  try {
    // Inserting at ReferenceEnd and advancing it keeps the references together, in the order they
    // were found; a failed insert is dropped silently.
    TTVLStructure& record = Unit.Insert(ReferenceEnd++, kind);
    record.Strs[0] = cName;
    record.Strs[2] = asmName;
    ReferencedNames.push_back(cName);
  } catch (...) {
  }
}

void TNewVirtualMachine::FunctionEnd(TIntermObj* function) {
  // The return is written here for each function, which is why Generate skips an mkReturn directly
  // before mkEnd.
  EmitReturn(function);
  if (TTVLStructure* record = NewRecord(rkFunctionEnd))
    record->Strs[0] = std::string(FunctionEndPrefix) + function->Ident;
}

}  // namespace dedavi
