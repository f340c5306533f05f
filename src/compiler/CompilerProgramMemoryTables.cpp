// Read-only aggregates on PIC16 live in program memory as RETLW tables: a function per object,
// named "table__" + its assembly name, whose entries the program-memory read dispatcher jumps
// into, one byte per entry.

#include "compiler/DedavICompiler.h"
#include "compiler/ObjectKinds.h"

namespace dedavi {

namespace {

bool IsFunctionTarget(const TIntermObj* t) { return t && (t->IsFunction || t->TypeCode == tcFunction); }

std::string ProgramMemoryTableName(const TIntermObj& object) { return "table__" + object.AsmName; }

}  // namespace

void TDedavICompiler::AddProgramMemoryTable(TIntermObj* object) {
  if (Family() != TFamily::Pic16 || !object || object->Storage != skReadOnly || object->IsFunction) return;
  // A scalar has its value bytes; an aggregate without initial values has nothing to read.
  if (object->InitList.empty() && IsAggregateCode(Layout.CodeOf(object))) return;
  Layout.SizeOf(object);
  const std::string name = ProgramMemoryTableName(*object);
  if (Tables.Functions.Find("?" + name)) return;
  TIntermObj* table = MakeUnitFunction("?" + name);
  table->AsmName = name;
  table->Line = object->Line;
  table->Address = object->Address;
  PendingTables.push_back({table, object});
  if (Function) Function->AddCallee(table->Ident);
  // A table of addresses keeps the tables it points into.
  for (const TIntermObj* element : object->InitList)
    if (IsAddressConstant(element) && element->TypeLink->Storage == skReadOnly)
      if (TIntermObj* inner = Tables.Functions.Find("?table__" + SplitOffsetName(element->AsmName).Name))
        table->AddCallee(inner->Ident);
}

std::vector<std::string> TDedavICompiler::ProgramMemoryTableEntries(const TIntermObj& object) {
  std::vector<std::string> entries;
  auto retlw = [&](const std::string& operand) { entries.push_back("RETLW\t" + operand); };
  if (object.InitList.empty()) {
    for (int32_t k = 0; k < object.Size; ++k)
      retlw(std::to_string(k < 4 ? object.ValueBytes[static_cast<size_t>(k)] : 0));
    return entries;
  }
  for (TIntermObj* element : object.InitList) {
    if (!element) continue;
    const int32_t size = Layout.SizeOf(element);
    if (IsAddressConstant(element)) {
      const TIntermObj* target = element->TypeLink;
      const std::string& symbol = element->AsmName;
      retlw("#" + symbol);
      if (size > 1) retlw("@#" + symbol);
      if (size > 2) {
        // A function pointer's third byte addresses the callee's argument block (a RAM address).
        if (IsFunctionTarget(target))
          retlw(target->Params.empty() ? "0" : "FARG_" + FrameOwnerName(*target));
        else
          retlw("@@#" + symbol);
      }
      if (size > 3) retlw(IsFunctionTarget(target) ? "0" : "@@@#" + symbol);
      continue;
    }
    for (int32_t k = 0; k < size; ++k)
      retlw(std::to_string(k < 4 ? element->ValueBytes[static_cast<size_t>(k)] : 0));
  }
  return entries;
}

void TDedavICompiler::EmitProgramMemoryTables() {
  for (const auto& [table, object] : PendingTables) {
    if (TinstMIR* begin = Mir().BeginRoutine(table)) begin->Line = table->Line;
    for (const std::string& entry : ProgramMemoryTableEntries(*object))
      if (TinstMIR* ins = Mir().Asm(entry, 0)) ins->Line = object->Line;
    if (TinstMIR* end = Mir().EndRoutine(table)) end->Line = table->Line;
  }
  PendingTables.clear();
}

}  // namespace dedavi
