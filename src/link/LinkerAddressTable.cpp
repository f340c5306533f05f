// The address table: every RAM name the linked code may use as an operand ("_x", "FARG_f",
// "FLOC_f", "STACK_3", "main_i") with its address, for the bank passes and the writers. It also
// notes what each thread's functions touch (scratch registers, the table pointer) and creates
// the variables the interrupt routines save those shared registers in.
#include <string>

#include "link/LinkerRamObjects.h"
#include "link/NewLinker.h"

namespace dedavi {

namespace {

void EnterAddress(TNewLinker& linker, const std::string& name, int32_t address) {
  if (!name.empty()) linker.AddressTable.emplace(name, address);  // the first entry of a name wins
}

void EnterObject(TNewLinker& linker, const TIntermObj& object) {
  if (object.TypeCode == tcFunction) {
    if (const auto* function = dynamic_cast<const TLinkerIntermediateObj*>(&object)) {
      if (function->ArgSize > 0) EnterAddress(linker, "FARG_" + function->Ident, function->ArgBlock);
      if (function->LocalSize > 0) EnterAddress(linker, "FLOC_" + function->Ident, function->LocalBlock);
      return;
    }
  }
  if (object.Address >= 0) EnterAddress(linker, object.AsmName, object.Address);
}

// Automatic locals lie in declaration order inside the local block.
void EnterLocals(TNewLinker& linker, TLinkerIntermediateObj& function) {
  int32_t running = function.LocalBlock;
  for (TIntermObj* local : function.Locals) {
    if (!IsRamSymbol(*local)) continue;
    if (local->Address < 0 && !IsStaticLocal(*local)) {
      local->Address = running;
      if (local->TypeCode >= 0) running += local->Size;
    }
    EnterObject(linker, *local);
  }
}

// False when the user cancelled.
bool EnterTree(TNewLinker& linker, const TFunctionTree& tree, bool& usesTblptr, uint32_t& scratch) {
  for (size_t i = 0; i < tree.Count(); ++i) {
    TLinkerIntermediateObj* function = tree[i].Object;
    if (!function) continue;
    if (function->UsesTblptr) usesTblptr = true;
    scratch |= function->ScratchMask;
    if (!linker.Step("Make address table - function:" + tree[i].Name, static_cast<int64_t>(i),
                     static_cast<int64_t>(tree.Count())))
      return false;
    EnterObject(linker, *function);
    EnterLocals(linker, *function);
  }
  return true;
}

// A one-byte register of the linker's own: in the scratch area when it has room (reachable
// from every bank), else anywhere in RAM.
void PlaceRegisterByte(TNewLinker& linker, const std::string& asmName) {
  int32_t address = linker.McuInfo ? linker.McuInfo->AllocStackByte() : -1;
  if (address < 0 && linker.McuInfo && linker.McuInfo->Allocate(address, 1, amAnywhere) != arOk) address = -1;
  TIntermObj* object = NewRamByte(linker, asmName, address);
  linker.Globals.Append(object->Ident, object);
  if (address < 0) {
    linker.ReportError(0, 1, "", kNotEnoughRam, asmName);
    return;
  }
  EnterObject(linker, *object);
}

void CreateContextSaveVariables(TNewLinker& linker) {
  if (linker.HighTblptrShared())
    for (int i = 0; i < 3; ++i) PlaceRegisterByte(linker, "TBLPTRSAVED_" + std::to_string(i));
  if (linker.LowTblptrShared())
    for (int i = 0; i < 3; ++i) PlaceRegisterByte(linker, "LOW_TBLPTRSAVED_" + std::to_string(i));
  const uint32_t high = linker.HighSharedScratch();
  for (int n = 0; n < 32; ++n)
    if (high & (1u << n)) PlaceRegisterByte(linker, "STSAVED_" + std::to_string(n));
  const uint32_t low = linker.LowSharedScratch();
  for (int n = 0; n < 32; ++n)
    if (low & (1u << n)) PlaceRegisterByte(linker, "LOW_STSAVED_" + std::to_string(n));
}

}  // namespace

void TNewLinker::BuildAddressTable() {
  if (!Step("Make address table globals", 0, static_cast<int64_t>(UsedGlobals.Count()))) return;
  for (const std::string& name : UsedGlobals)
    if (const TIntermObj* global = Globals.Find(name)) EnterObject(*this, *global);

  if (!EnterTree(*this, MainTree, MainUsesTblptr, MainScratch)) return;
  if (!EnterTree(*this, IntTree, IntUsesTblptr, IntScratch)) return;
  if (!EnterTree(*this, LowTree, LowUsesTblptr, LowScratch)) return;

  for (const auto& entry : StaticIniCallees) {
    if (!entry.Object) continue;
    for (const TIntermObj* local : entry.Object->Locals)
      if (IsRamSymbol(*local) && IsStaticLocal(*local)) EnterObject(*this, *local);
  }

  if (!NoContextSave) CreateContextSaveVariables(*this);
}

void TNewLinker::ScratchRegisterUsed(const std::string& operand) {
  const std::string base = Trim(SplitOffsetName(operand).Name);
  if (base.empty() || AddressTable.count(base) != 0) return;
  if (Globals.Contains("?" + base)) return;  // placing it failed before and was reported
  PlaceRegisterByte(*this, base);
}

int32_t TNewLinker::AddressOf(const std::string& operand) {
  const TNameOffset split = SplitOffsetName(operand);
  const std::string name = Trim(split.Name);
  if (auto it = AddressTable.find(name); it != AddressTable.end()) return it->second + split.Offset;
  if (const TIntermObj* global = Globals.Find(name); global && global->Address >= 0)
    return global->Address + split.Offset;
  return -1;
}

}  // namespace dedavi
