// After placement: the reset-vector code, the code address of every label, and the lookups the
// output writers make by name (labels, functions, program-memory constants).
#include <algorithm>
#include <memory>

#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "link/NewLinker.h"

namespace dedavi {

namespace {

bool IsInstructionRecord(const TTVLStructure& r) {
  return r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction;
}

// A null object yields false, so the result of Globals.Find can be passed in directly.
bool IsRomConstant(const TIntermObj* object) { return object && object->Storage == skReadOnly; }

}  // namespace

// Resets what the placement passes compute, so placement can run again from a clean state.
void TNewLinker::ClearPlacementPasses() {
  Labels.clear();
  CodeEnd = 0;
  BankLabels.clear();
  BankJumps.clear();
  CallsPerFunction.clear();
  MissingFunction.clear();
}

// Records go to the front of Output in call order, because position advances after each insert.
void TNewLinker::InsertResetVector() {
  const bool pic18 = IsPic18();
  const TLinkerIntermediateObj* main = FindFunction("main");
  if (!main) {
    ReportError(0, 1, "", pic18 ? "main not found" : " main not found", "_INTERNAL_ERROR");
    return;
  }
  const int32_t line = main->Line > 0 ? main->Line : 1;
  // A file unknown to the table is recorded as index 0.
  const int32_t file = std::max(SourceFileIndex(main->FileName), 0);
  size_t position = 0;
  auto insert = [&](int32_t opcode, const std::string& s0, const std::string& s1, int32_t address) {
    auto record = std::make_unique<TTVLStructure>(rkInstruction);
    record->Ints[1] = opcode;
    record->Ints[2] = line;
    record->Ints[5] = file;
    // Ints[6] is the code address that ResolveLabels later reads for labels.
    record->Ints[6] = address;
    record->Strs[0] = s0;
    record->Strs[1] = s1;
    Output.Insert(position, std::move(record));
    ++position;
  };
  if (pic18) {
    insert(kPic18GOTO, "_main", "", 0);
    // interrupt_low sits at 24, so the high-priority routine is reached through its vector.
    if (!LowTree.Empty() && FindFunction("interrupt")) insert(kPic18GOTO, "_interrupt", "", 8);
    return;
  }
  // On PIC16, the page of main selects the PCLATH bits set before the GOTO. Page 3 gives BSF at 0,
  // BSF at 1 and GOTO at 2, page 1 gives BSF at 0 and GOTO at 1, and page 0 gives a bare GOTO at
  // 0.
  switch (McuInfo->PageOf(main->RomAddress)) {
    case 1:
      insert(kPic16BSF, "PCLATH", "3", 0);
      break;
    case 2:
      insert(kPic16BSF, "PCLATH", "4", 0);
      break;
    case 3:
      insert(kPic16BSF, "PCLATH", "4", 0);
      insert(kPic16BSF, "PCLATH", "3", 1);
      break;
    default:
      break;
  }
  insert(kPic16GOTO, "_main", "", static_cast<int32_t>(position));
}

void TNewLinker::ResolveLabels() {
  Labels.clear();
  const size_t count = Output.Count();
  // The first instruction at or after each record, found from the end.
  std::vector<size_t> nextInstruction(count + 1, count);
  // Built from the end: entry i is i itself when it is an instruction, otherwise the next entry's
  // value, with count as the sentinel. For records label, line, instruction at 40, the label
  // resolves to 40.
  for (size_t i = count; i-- > 0;) nextInstruction[i] = IsInstructionRecord(Output[i]) ? i : nextInstruction[i + 1];
  for (size_t i = 0; i + 1 < count; ++i) {
    TTVLStructure& label = Output[i];
    if (label.Kind() != rkLabel) continue;
    // When Step returns false, the pass stops with Labels partly filled.
    if (!Step("Updating Labels ", static_cast<int64_t>(i), static_cast<int64_t>(count))) return;
    const size_t at = nextInstruction[i + 1];
    // A label after the last instruction stands for the end of the code.
    const int32_t address = at < count ? Output[at].Ints[6] : CodeEnd;
    const std::string name = Trim(label.Strs[0]);
    label.Ints[6] = address;
    // On a duplicate, the first address stays in Labels even though each label record gets its own
    // Ints[6]. The error points at the following instruction, or at the label when none follows.
    if (Labels.count(name)) {
      const TTVLStructure& where = at < count ? Output[at] : label;
      ReportError(0, where.Ints[2], FileNameAt(where.Ints[5]), "duplicated labels ", name);
      continue;
    }
    Labels.emplace(name, address);
  }
}

// The name is trimmed before lookup. A missing label reports an error and returns -1.
int32_t TNewLinker::LabelAddress(const std::string& name) {
  auto it = Labels.find(Trim(name));
  if (it != Labels.end()) return it->second;
  ReportError(0, 1, "", name + ": label not found", "");
  return -1;
}

// Names are tried as functions first, then as call targets, and -1 is returned when both fail.
int32_t TNewLinker::FunctionRomAddress(const std::string& name) {
  const TLinkerIntermediateObj* function = FindFunction(name);
  if (!function) function = FindCallTarget(name);
  return function ? function->RomAddress : -1;
}

// The owner's parameters and then its locals are searched before the globals, and the first match
// wins. A link-time value for the name overrides the object's own value.
std::optional<TLinkedConstant> TNewLinker::FindConstant(const std::string& name, const std::string& function) {
  const TIntermObj* found = nullptr;
  const TLinkerIntermediateObj* owner = function.empty() ? nullptr : FindFunction(function);
  if (!owner && !function.empty()) owner = FindCallTarget(function);
  if (owner) {
    for (const auto* list : {&owner->Params, &owner->Locals})
      for (const TIntermObj* o : *list)
        if (!found && IsRomConstant(o) && SameText(o->Ident, name)) found = o;
  }
  if (!found) {
    const TIntermObj* global = Globals.Find(name);
    if (IsRomConstant(global)) found = global;
  }
  if (!found) return std::nullopt;
  TLinkedConstant constant;
  constant.Value = LinkConstantValue(name).value_or(found->Value);
  constant.AsmName = found->AsmName;
  constant.RomAddress = found->Address;
  return constant;
}

// Globals are searched first, then only the functions of MainTree, so constants local to the
// interrupt routines are not found here. The override value is looked up by the constant's Ident.
std::optional<TLinkedConstant> TNewLinker::FindConstantByAsmName(const std::string& asmName) {
  const TIntermObj* found = nullptr;
  for (const auto& entry : Globals)
    if (IsRomConstant(entry.Object) && SameText(entry.Object->AsmName, asmName)) {
      found = entry.Object;
      break;
    }
  if (!found)
    for (const auto& entry : MainTree) {
      if (!entry.Object || found) continue;
      for (const auto* list : {&entry.Object->Params, &entry.Object->Locals})
        for (const TIntermObj* o : *list)
          if (!found && IsRomConstant(o) && SameText(o->AsmName, asmName)) found = o;
    }
  if (!found) return std::nullopt;
  TLinkedConstant constant;
  constant.Value = LinkConstantValue(found->Ident).value_or(found->Value);
  constant.AsmName = found->AsmName;
  constant.RomAddress = found->Address;
  return constant;
}

}  // namespace dedavi
