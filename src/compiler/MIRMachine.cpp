/*
 * Implements the instruction list: it owns the records through unique pointers, edits them by
 * index, and provides the creation operations the front end calls in program order. Every creation
 * path starts with MakeRecord, which stamps the current source position and grows SourceFiles.
 * One-operand forms then pass through the private Make and the virtual NewOp2; binary forms go
 * through NewOp3. Helpers test the record those return before filling it in, so an override that
 * makes none is tolerated. TMIRmachineNoEmit keeps one blank record in place of any output.
 */
#include "compiler/MIRMachine.h"

#include "compiler/IntermObj.h"
#include "project/TextUtil.h"

namespace dedavi {

TMIRmachine::TMIRmachine(std::unique_ptr<TMIROptimizerBase> optimizer)
    : Optimizer(optimizer ? std::move(optimizer) : std::make_unique<TMIROptimizerBase>()) {}

TMIRmachine::~TMIRmachine() = default;

int32_t TMIRmachine::IndexOf(const TinstMIR* ins) const {
  // A linear search by address; it returns -1 when the record is not in the list.
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].get() == ins) return static_cast<int32_t>(i);
  return -1;
}

TinstMIR* TMIRmachine::Append(std::unique_ptr<TinstMIR> ins) {
  Items.push_back(std::move(ins));
  return Items.back().get();
}

TinstMIR* TMIRmachine::Insert(int32_t index, std::unique_ptr<TinstMIR> ins) {
  auto at = Items.insert(Items.begin() + index, std::move(ins));
  return at->get();
}

void TMIRmachine::Delete(int32_t index) { Items.erase(Items.begin() + index); }

std::unique_ptr<TinstMIR> TMIRmachine::Extract(int32_t index) {
  // Ownership moves to the caller before the slot is erased, so the record survives its removal.
  std::unique_ptr<TinstMIR> ins = std::move(Items[static_cast<size_t>(index)]);
  Items.erase(Items.begin() + index);
  return ins;
}

void TMIRmachine::Clear() {
  SourceFiles.clear();
  Optimizer->ClearRoutines();
  Items.clear();
}

std::unique_ptr<TinstMIR> TMIRmachine::MakeRecord() {
  auto ins = std::make_unique<TinstMIR>();
  if (OnSourcePosition) {
    std::string fileName;
    int32_t line = 0;
    OnSourcePosition(fileName, line);
    int32_t index = -1;
    for (size_t i = 0; i < SourceFiles.size(); ++i) {
      if (SameText(SourceFiles[i], fileName)) {
        index = static_cast<int32_t>(i);
        break;
      }
    }
    if (index < 0) {
      index = static_cast<int32_t>(SourceFiles.size());
      SourceFiles.push_back(fileName);
    }
    ins->FileIndex = index;
    ins->Line = line;
  }
  return ins;
}

TinstMIR* TMIRmachine::NewOp3(TIntermObj* dest, TIntermObj* src1, TIntermObj* src2) {
  std::unique_ptr<TinstMIR> ins = MakeRecord();
  ins->Dest = dest;
  ins->Src1 = src1;
  ins->Src2 = src2;
  // Op stays moNone here; each caller sets the operation after the record is appended.
  ins->Kind = mkOperation;
  return Append(std::move(ins));
}

TinstMIR* TMIRmachine::NewOp2(TIntermObj* dest, TIntermObj* src1) { return NewOp3(dest, src1, nullptr); }

// NewOp2 through the virtual slot, so a derived list sees every record made.
TinstMIR* TMIRmachine::Make(uint8_t kind, TIntermObj* dest, TIntermObj* src1, uint8_t op) {
  TinstMIR* ins = NewOp2(dest, src1);
  if (ins == nullptr) return nullptr;
  ins->Kind = kind;
  ins->Op = op;
  return ins;
}

TinstMIR* TMIRmachine::SetBit(TIntermObj* dest, TIntermObj* src) { return Make(mkOperation, dest, src, moSetBit); }
TinstMIR* TMIRmachine::EndRoutine(TIntermObj* function) { return Make(mkEnd, nullptr, function); }
TinstMIR* TMIRmachine::BeginRoutine(TIntermObj* function) { return Make(mkBegin, nullptr, function); }

TinstMIR* TMIRmachine::Call(TIntermObj* dest, TIntermObj* function, const std::string& name) {
  TinstMIR* ins = Make(mkCall, dest, function);
  if (ins) ins->Text = name;
  return ins;
}

TinstMIR* TMIRmachine::IfCompareGoto(TIntermObj* a, TIntermObj* b, const std::string& label, uint8_t op) {
  // Built on NewOp3 because the comparison needs both operands; Dest stays null.
  TinstMIR* ins = NewOp3(nullptr, a, b);
  if (ins == nullptr) return nullptr;
  ins->Kind = mkIfGoto;
  ins->Text = label;
  ins->Op = op;
  return ins;
}

TinstMIR* TMIRmachine::Label(const std::string& name) {
  TinstMIR* ins = Make(mkLabel, nullptr, nullptr);
  if (ins) ins->Text = name;
  return ins;
}

TinstMIR* TMIRmachine::Goto(const std::string& label) {
  TinstMIR* ins = Make(mkGoto, nullptr, nullptr);
  if (ins) ins->Text = label;
  return ins;
}

TinstMIR* TMIRmachine::Return(TIntermObj* value) { return Make(mkReturn, value, nullptr); }

TinstMIR* TMIRmachine::IfNotGoto(TIntermObj* cond, const std::string& label) {
  // The jump is tested through moNot, so it is taken when cond is zero; IfGoto uses moAssign to
  // jump when it is not zero.
  TinstMIR* ins = Make(mkIfGoto, nullptr, cond, moNot);
  if (ins) ins->Text = label;
  return ins;
}

TinstMIR* TMIRmachine::IfGoto(TIntermObj* cond, const std::string& label) {
  TinstMIR* ins = Make(mkIfGoto, nullptr, cond, moAssign);
  if (ins) ins->Text = label;
  return ins;
}

TinstMIR* TMIRmachine::LogicalEnd() { return Make(mkLogicalEnd, nullptr, nullptr, moAssign); }

TinstMIR* TMIRmachine::Asm(const std::string& text, int32_t flag) {
  TinstMIR* ins = Make(mkAsm, nullptr, nullptr);
  if (ins == nullptr) return nullptr;
  ins->TypeClass = flag;
  ins->Text = text;
  return ins;
}

TinstMIR* TMIRmachine::Assign(TIntermObj* dest, TIntermObj* src) { return Make(mkOperation, dest, src, moAssign); }
TinstMIR* TMIRmachine::Cast(TIntermObj* dest, TIntermObj* src) { return Make(mkOperation, dest, src, moCast); }
TinstMIR* TMIRmachine::Check(TIntermObj* dest, TIntermObj* src) { return Make(mkOperation, dest, src, moCheck); }
TinstMIR* TMIRmachine::AddressOf(TIntermObj* dest, TIntermObj* src) { return Make(mkOperation, dest, src, moAddr); }
TinstMIR* TMIRmachine::BitNot(TIntermObj* dest, TIntermObj* src) { return Make(mkOperation, dest, src, moBitNot); }
TinstMIR* TMIRmachine::LogicalNot(TIntermObj* dest, TIntermObj* src) { return Make(mkOperation, dest, src, moNot); }
TinstMIR* TMIRmachine::Read(TIntermObj* dest, TIntermObj* src) { return Make(mkOperation, dest, src, moRead); }

#define DEDAVI_MIR_BINARY(Name, Code)                                             \
  TinstMIR* TMIRmachine::Name(TIntermObj* dest, TIntermObj* a, TIntermObj* b) { \
    TinstMIR* ins = NewOp3(dest, a, b);                                           \
    if (ins) ins->Op = Code;                                                      \
    return ins;                                                                   \
  }
DEDAVI_MIR_BINARY(Le, moLe)
DEDAVI_MIR_BINARY(Ge, moGe)
DEDAVI_MIR_BINARY(Ne, moNe)
DEDAVI_MIR_BINARY(Eq, moEq)
DEDAVI_MIR_BINARY(Lt, moLt)
DEDAVI_MIR_BINARY(Gt, moGt)
DEDAVI_MIR_BINARY(Sub, moSub)
DEDAVI_MIR_BINARY(Add, moAdd)
DEDAVI_MIR_BINARY(Shl, moShl)
DEDAVI_MIR_BINARY(Shr, moShr)
DEDAVI_MIR_BINARY(Mod, moMod)
DEDAVI_MIR_BINARY(Div, moDiv)
DEDAVI_MIR_BINARY(Mul, moMul)
DEDAVI_MIR_BINARY(And, moAnd)
DEDAVI_MIR_BINARY(Or, moOr)
DEDAVI_MIR_BINARY(Xor, moXor)
#undef DEDAVI_MIR_BINARY

TinstMIR* TMIRmachine::Deref(TIntermObj* dest, TIntermObj* indirect) {
  // Src1 becomes the pointer the indirect object stands for, and Pointer becomes the indirect
  // object itself; a null indirect leaves both null.
  TinstMIR* ins = Make(mkOperation, dest, indirect ? indirect->Indirect : nullptr, moDeref);
  if (ins) ins->Pointer = indirect;
  return ins;
}

int32_t TMIRmachine::MemoryClassWidth(uint8_t b) {
  // For b = 0, FamilyByte - 2 taken as an unsigned byte is below 2 only when FamilyByte is 2 or 3,
  // giving 4 (the default 3 gives 4). FamilyByte 1 wraps to 255 and gives 3.
  if (b == 0) return static_cast<uint8_t>(FamilyByte - 2) < 2 ? 4 : 3;
  if (b <= 2) return b;
  if (b <= 6) return 3;
  return 0;
}

// Any name not starting with "P18" counts as PIC16, an empty name included.
void TMIRmachine::SetDeviceName(const std::string& deviceName) { IsPic16 = !StartsWithText(deviceName, "P18"); }

void TMIRmachine::Optimize() {
  // The optimizer reads its own copy of IsPic16, so the flag is pushed in before every run.
  Optimizer->IsPic16 = IsPic16;
  Optimizer->Optimize(*this);
}

// The blank record is appended directly, bypassing MakeRecord, so it carries no source position.
TMIRmachineNoEmit::TMIRmachineNoEmit() { Append(std::make_unique<TinstMIR>()); }

void TMIRmachineNoEmit::Clear() {
  TMIRmachine::Clear();
  // Restored after every Clear so Last() keeps returning a record.
  Append(std::make_unique<TinstMIR>());
}

}  // namespace dedavi
