// The compile driver: reset between units, the compile of one preprocessed text, and the
// finishing of a unit: hidden interrupt context locals, the unit initialisation functions,
// optimisation, code generation and the saving of the unit's records.

#include <algorithm>

#include "compiler/DedavICompiler.h"
#include "compiler/MIROptimizerBase.h"
#include "compiler/ObjectKinds.h"
#include "compiler/TVLWriter.h"
#include "project/Paths.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"

namespace dedavi {

void TDedavICompiler::Reset() {
  UnitName.clear();
  Parser.SetText(std::string());
  Messages.Reset();
  Directives.Reset();
  Literals.Reset();
  Tables.Clear();
  Function = nullptr;
  FunctionName.clear();
  Prefix.clear();
  Fake = nullptr;
  StringCounter = 0;
  StructResultCounter = 0;
  CallPointerCounter = 0;
  PendingTables.clear();
  ReturnWithValue = false;
  Addresses.clear();
  ElementConstants.clear();
  ConstantReads.clear();
  PointerLiteralPointees.clear();
  CastViews.clear();
  MemberOrder.clear();
  ItemPositions.clear();
  Nesting = 0;
  Aborted = false;
  UsesClock = false;
  ResetExpressions();
  BreakTargets.clear();
  ContinueTargets.clear();
  Switches.clear();
  UserLabels.clear();
  GotoTargets.clear();
  SwitchTemporaries = 0;
  OwnLabelCounter = 0;
  LabelPrefix.clear();
  OwnUnit.Clear();
  // The instructions and the generator's records point at objects of the owner list: both go
  // before the objects do.
  if (CodeGen) {
    CodeGen->Reset();
    CodeGen->LabelStack.Clear();
  }
  Mir().Clear();
  Owner.Reset();
}

bool TDedavICompiler::Compile() {
  Aborted = false;
  Nesting = 0;
  if (Project) SetFamily(StartsWithText(Project->DeviceName, "P18") ? TFamily::Pic18 : TFamily::Pic16);
  Mir().IsPic16 = Family() == TFamily::Pic16;
  Mir().OnSourcePosition = [this](std::string& file, int32_t& line) {
    // The last token read is the one the instruction was made for.
    const int64_t position = Parser.Prev.Text.empty() ? Parser.Current.Position : Parser.Prev.Position;
    const TSourcePlace place = Messages.PlaceOf(position);
    file = place.Unit;
    line = place.Line;
  };
  Tables.SetCaseSensitive(false);  // identifiers of this C dialect ignore case
  Parser.Start();
  ParseTranslationUnit();
  FinishUnit();
  return Messages.ErrorCount() == 0;
}

// The file the unit is compiled from, without folder: the name the linker finds it by.
std::string TDedavICompiler::UnitSourceName() const {
  if (Project && !Project->LastCompiledFile.empty()) return ExtractFileName(Project->LastCompiledFile);
  return UnitName + ".c";
}

bool TDedavICompiler::FinishUnit() {
  if (Messages.ErrorCount() > 0) return true;
  if (CodeGen) CodeGen->NoContextSave = Directives.ContextSavingDisabled();
  Mir().Project = Project;
  AddInterruptContextLocals();
  EmitProgramMemoryTables();
  PrepareGlobalInitialization();
  // The optimizer places temporaries after the declared locals by their sizes, which the layout
  // computes only when asked: a local array used through subscripts alone would count as empty,
  // and its bytes would be given to temporaries.
  for (const auto& [name, function] : Tables.Functions.Entries()) {
    for (TIntermObj* local : function->Locals) Layout.SizeOf(local);
    for (TIntermObj* param : function->Params) Layout.SizeOf(param);
  }
  Mir().Optimizer->Iterations = OptimizationLevel;
  Mir().Optimizer->IcdBuild = IcdBuild;
  Mir().Optimize();
  if (!MirListingFile.empty() && !Mir().SaveListing(MirListingFile))
    Messages.ReportError(4, static_cast<int64_t>(Parser.WholeText().size()), "Could not write " + MirListingFile);

  DescribeFunctions();
  // Files that gave declarations but no instructions still get an entry, so that every symbol
  // finds its file in the unit's table.
  for (const std::string& file : Directives.SourceFiles())
    if (std::none_of(Mir().SourceFiles.begin(), Mir().SourceFiles.end(),
                     [&](const std::string& known) { return SameText(known, file); }))
      Mir().SourceFiles.push_back(file);

  if (CodeGen) {
    CodeGen->IcdBuild = IcdBuild;
    CodeGen->SourceFiles = &Mir().SourceFiles;
    CodeGen->GlobalVariables = &Tables.InitializedData;
    CodeGen->OnReference = [this](TIntermObj* function, const std::string& name) {
      if (!function) return;
      TIntermObj* callee = Tables.Functions.Find(name);
      if (!callee) {
        // The generator writes assembly names; the call graph wants C names.
        for (const auto& [ident, f] : Tables.Functions.Entries())
          if (SameText(f->AsmName, name)) callee = f;
        for (const auto& [ident, f] : Tables.Prototypes.Entries())
          if (!callee && SameText(f->AsmName, name)) callee = f;
        // Run-time routines are called by their assembly names too.
        if (const TNameTable* library = Tables.LibraryFunctionTable(); library && !callee)
          for (const auto& [ident, f] : library->Entries())
            if (!callee && SameText(f->AsmName, name)) callee = f;
      }
      // A table of another unit is linked through that unit's own references.
      if (!callee && StartsWithText(name, "table__")) return;
      function->AddCallee(callee ? callee->Ident : name);
    };
    CodeGen->CallSignatureOf = [this](TIntermObj& callee) {
      TNewTVLFile scratch;
      return TTvlWriter(scratch, TypeQueriesOf(Layout)).CallSignature(callee);
    };
    CodeGen->Generate(Mir());
  }
  CompleteUnitRecords();

  // Finishing can itself report (and be cancelled at a hint).
  if (Messages.ErrorCount() > 0 || !CodeGen || !Project || Project->LastCompiledFile.empty()) return true;
  const std::string path = ChangeFileExt(Project->LastCompiledFile, ".tvl");
  if (UnitRecords().SaveToFile(path) != 0) {
    Messages.ReportError(4, static_cast<int64_t>(Parser.WholeText().size()), "Could not write " + path);
    return false;
  }
  return true;
}

// The registers an interrupt routine saves on entry live in hidden locals of the routine.
void TDedavICompiler::AddInterruptContextLocals() {
  if (Directives.ContextSavingDisabled()) return;
  struct TSaved {
    const char* Routine;
    const char* Name;
    int32_t Code;
  };
  static const TSaved kPic16[] = {
      {"interrupt", "?saveFSR", tcUChar}, {"interrupt", "?saveSTATUS", tcUChar}, {"interrupt", "?savePCLATH", tcUChar}};
  static const TSaved kPic18[] = {
      {"interrupt", "?saveFSR0", tcUInt},          {"interrupt", "?saveFSR1", tcUInt},
      {"interrupt_low", "?Low_saveWERG", tcUChar}, {"interrupt_low", "?Low_saveSTATUS", tcUChar},
      {"interrupt_low", "?Low_saveBSR", tcUChar},  {"interrupt_low", "?Low_saveFSR0", tcUInt},
      {"interrupt_low", "?Low_saveFSR1", tcUInt}};
  const bool pic16 = Family() == TFamily::Pic16;
  const TSaved* begin = pic16 ? std::begin(kPic16) : std::begin(kPic18);
  const TSaved* end = pic16 ? std::end(kPic16) : std::end(kPic18);
  for (const TSaved* s = begin; s != end; ++s) {
    TIntermObj* routine = Tables.Functions.Find(s->Routine);
    if (!routine) continue;
    const bool present = std::any_of(routine->Locals.begin(), routine->Locals.end(),
                                     [&](const TIntermObj* local) { return local->Ident == s->Name; });
    if (present) continue;
    TIntermObj* local = NewObject();
    local->Ident = local->AsmName = s->Name;
    MakeLiteralConstant(*local, s->Code);  // canonical specifier bytes, type and size
    local->Storage = skRam;
    local->Writable = true;
    local->Role = roLocal;
    local->Line = routine->Line;
    local->FileName = routine->FileName;
    routine->Locals.push_back(local);
  }
}

TIntermObj* TDedavICompiler::MakeUnitFunction(const std::string& name) {
  TIntermObj* function = NewObject();
  function->Ident = function->AsmName = name;
  function->BaseType = btVoid;
  TIntermObj* node = NewObject();
  node->IsFunction = true;
  TIntermObj* base = NewObject();
  base->BaseType = btVoid;
  node->TypeLink = base;
  function->TypeLink = node;
  function->FileName = UnitSourceName();
  Layout.CodeOf(function);
  Tables.Functions.Add(name, function);
  return function;
}

// The unit's initial values are stored by "GlobalIni" + unit, which main calls; static locals
// with initial values are named to the linker through the callees of "Static?Ini" + unit.
void TDedavICompiler::PrepareGlobalInitialization() {
  const std::vector<TIntermObj*>& data = Tables.InitializedData;
  const auto ram = std::find_if(data.begin(), data.end(), [](const TIntermObj* o) { return o->Storage == skRam; });
  if (ram == data.end()) return;
  const std::string unit = FileNameWithoutExtension(UnitSourceName());

  TIntermObj* init = MakeUnitFunction("GlobalIni" + unit);
  init->Line = (*ram)->Line;
  for (TinstMIR* ins : {Mir().BeginRoutine(init), Mir().EndRoutine(init)})
    if (ins) ins->Line = init->Line;
  // The stores name every initialised global and every global whose address an initialiser
  // holds, so the linker must place them even when no function uses them.
  auto reference = [&](TIntermObj* object) {
    if (object && object->Role == roGlobal && !object->IsFunction && object->TypeCode != tcFunction)
      init->AddReference(object->Ident, object);
  };
  for (TIntermObj* object : data) {
    if (object->Storage != skRam) continue;
    reference(object);
    for (const TIntermObj* e : object->InitList)
      if (IsAddressConstant(e)) reference(e->TypeLink);
  }

  std::vector<TIntermObj*> owners;
  for (const auto& [name, function] : Tables.Functions.Entries()) {
    for (TIntermObj* local : function->Locals) {
      const bool initialized = local->StorageClass == scStatic && local->Storage == skRam &&
                               std::find(data.begin(), data.end(), local) != data.end();
      if (initialized && std::find(owners.begin(), owners.end(), function) == owners.end())
        owners.push_back(function);
    }
  }
  if (!owners.empty()) {
    TIntermObj* statics = MakeUnitFunction("Static?Ini" + unit);
    statics->Line = init->Line;
    for (TIntermObj* owner : owners) statics->AddCallee(owner->Ident);
  }
  if (TIntermObj* main = Tables.Functions.Find("main")) main->AddCallee(init->Ident);
}

// Every function belongs to the unit's file; its parameters and locals learn their owner, and
// each parameter its place in the list.
void TDedavICompiler::DescribeFunctions() {
  const std::string file = UnitSourceName();
  for (const auto& [name, function] : Tables.Functions.Entries()) {
    function->FileName = file;
    for (size_t i = 0; i < function->Params.size(); ++i) {
      function->Params[i]->Owner = function;
      function->Params[i]->Value = static_cast<int64_t>(i);
    }
    for (TIntermObj* local : function->Locals) local->Owner = function;
  }
}

}  // namespace dedavi
