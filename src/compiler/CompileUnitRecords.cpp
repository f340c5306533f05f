// The symbol records of a finished unit, written around the code the generator produced: the
// unit head, the call graph, fixed addresses, functions with their parameters and locals, the
// globals, and the clock record last.

#include <algorithm>
#include <map>

#include "compiler/DedavICompiler.h"
#include "compiler/TVLWriter.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

constexpr int32_t kPic18FirstTableOpcode = 69;  // TBLRD* .. TBLWT+*
constexpr int32_t kPic18LastTableOpcode = 76;

// What the generated code of each function (by the name of its begin record) uses: the
// numbered scratch registers, and on PIC18 the table pointer.
struct TCodeUse {
  int32_t ScratchMask = 0;
  bool TablePointer = false;
};

void NoteOperand(const std::string& operand, TCodeUse& use) {
  constexpr std::string_view kScratch = "STACK_";
  if (operand.compare(0, kScratch.size(), kScratch) == 0) {
    int32_t n = 0;
    size_t i = kScratch.size();
    for (; i < operand.size() && operand[i] >= '0' && operand[i] <= '9' && n < 100; ++i) n = n * 10 + (operand[i] - '0');
    if (i > kScratch.size() && n < 32) use.ScratchMask |= int32_t(1u << n);
  }
  if (StartsWithText(operand, "TBLPTR")) use.TablePointer = true;
}

std::map<std::string, TCodeUse, NoCaseLess> CodeUseByFunction(const TNewTVLFile& unit, bool pic18) {
  std::map<std::string, TCodeUse, NoCaseLess> uses;
  TCodeUse* current = nullptr;
  for (const TTVLStructure& r : unit) {
    if (r.Kind() == rkFunctionBegin) current = &uses[r.Strs[0]];
    if (r.Kind() == rkFunctionEnd) current = nullptr;
    if (!current || (r.Kind() != rkInstruction && r.Kind() != rkAsmInstruction)) continue;
    NoteOperand(r.Strs[0], *current);
    NoteOperand(r.Strs[1], *current);
    if (pic18 && r.Ints[1] >= kPic18FirstTableOpcode && r.Ints[1] <= kPic18LastTableOpcode) current->TablePointer = true;
  }
  return uses;
}

std::string RecordName(const TIntermObj& object) { return TTvlWriter::IsHidden(object) ? object.AsmName : object.Ident; }

}  // namespace

// The file that defines a callee: this unit for its own functions, else the file of the library
// function or of the prototype (a header names the unit beside it).
std::string TDedavICompiler::CalleeFileName(const std::string& callee) const {
  if (Tables.Functions.Find(callee)) return UnitSourceName();
  if (const TNameTable* library = Tables.LibraryFunctionTable())
    if (const TIntermObj* f = library->Find(callee)) return f->FileName;
  if (const TIntermObj* f = Tables.Prototypes.Find(callee)) return f->FileName;
  return {};
}

void TDedavICompiler::WriteCallRecords(TTvlWriter& writer) {
  for (const auto& [name, function] : Tables.Functions.Entries()) {
    // A function that calls through a pointer reaches its targets through the dispatcher.
    const bool indirect = std::find(function->Callees.begin(), function->Callees.end(), kIndirectCallee) !=
                          function->Callees.end();
    const auto extra = Directives.ExtraCallees().find(function->Ident);
    if (extra != Directives.ExtraCallees().end() && !indirect)
      for (const std::string& callee : extra->second) function->AddCallee(callee);
    TTVLCall call;
    call.Caller = RecordName(*function);
    call.CallerFile = function->FileName;
    call.CallerLine = function->Line;
    bool any = false;
    for (const std::string& callee : function->Callees) {
      if (callee == kIndirectCallee) continue;  // no edge: the target is not known here
      const TIntermObj* own = Tables.Functions.Find(callee);
      call.Callee = own ? RecordName(*own) : callee;
      call.CalleeFile = CalleeFileName(callee);
      writer.WriteCall(call);
      any = true;
    }
    if (!any) {
      call.Callee = std::string(NoCallee);
      call.CalleeFile.clear();
      writer.WriteCall(call);
    }
  }
  WriteDispatcherCalls(writer);
}

// The library's indirect-call dispatcher may reach every function whose address the unit takes,
// so the linker must link them and give them frames apart from their possible callers. On PIC16
// that is the routine calls through pointers go to; the program-memory read routine reaches
// only RETLW tables.
void TDedavICompiler::WriteDispatcherCalls(TTvlWriter& writer) {
  TTVLCall call;
  call.Caller = Family() == TFamily::Pic16 ? "____DoICF" : "____DoIFC";
  if (const TNameTable* library = Tables.LibraryFunctionTable())
    if (const TIntermObj* dispatcher = library->Find(call.Caller)) call.CallerFile = dispatcher->FileName;
  std::vector<const TIntermObj*> written;
  for (const auto& [target, offset, constant] : Addresses) {
    if (!target || Layout.CodeOf(target) != tcFunction) continue;
    if (std::find(written.begin(), written.end(), target) != written.end()) continue;
    written.push_back(target);
    call.Callee = RecordName(*target);
    call.CalleeFile = CalleeFileName(target->Ident);
    writer.WriteCall(call);
  }
}

// PIC18 places read-only aggregates from their records: one without a size cannot be placed, one
// without values is placed as zeros.
void TDedavICompiler::CheckRomAggregate(TIntermObj* object) {
  const int32_t code = Layout.CodeOf(object);
  if (code != tcArray && code != tcStruct && code != tcUnion) return;
  const int32_t size = Layout.SizeOf(object);
  if (size == 0) {
    // Reported at the declaration, which the parser has long left behind.
    Messages.SetErrorCount(Messages.ErrorCount() + 1);
    if (!MessageSink) return;
    auto record = std::make_unique<TErrorStructure>();
    record->Number = 11;
    record->Line = object->Line;
    record->Unit = object->FileName;
    record->Text = FormatCompilerMessage(11, "const not defined: ", object->Ident);
    record->Kind = mkError;
    MessageSink(std::move(record));
    return;
  }
  if (!object->InitBytes.empty() || !object->InitList.empty()) return;
  object->InitBytes.assign(static_cast<size_t>(size), 0);
  Messages.ReportHint(11, "const uninitialized: ", object->Ident);
}

void TDedavICompiler::CompleteUnitRecords() {
  TNewTVLFile& out = UnitRecords();
  if (!CodeGen) {
    out.Clear();
    for (const std::string& file : Mir().SourceFiles) out.Add(rkSourceFile).Strs[0] = file;
  }
  const auto uses = CodeUseByFunction(out, Family() == TFamily::Pic18);
  // The symbols go in front of the code: they are written to an empty list and the code follows
  // them, since inserting each one ahead of the code made large units quadratic.
  TNewTVLFile code;
  code.AppendRecordsOf(out);
  std::vector<std::string> files;
  for (const TTVLStructure& r : code)
    if (r.Kind() == rkSourceFile) files.push_back(r.Strs[0]);
  TTvlWriter writer(out, TypeQueriesOf(Layout));
  writer.SetFileTable(std::move(files));

  for (const auto& [name, address] : Directives.FixedAddresses().Entries())
    writer.WriteFunctionOrg(name, static_cast<int32_t>(address));

  std::vector<TIntermObj*> functions;
  for (const auto& [name, function] : Tables.Functions.Entries()) {
    TTVLFunctionFacts facts;
    facts.Number = static_cast<int32_t>(functions.size());
    if (auto use = uses.find(RecordName(*function)); use != uses.end()) {
      facts.ScratchMask = use->second.ScratchMask;
      facts.ChangesTablePointer = use->second.TablePointer;
    }
    writer.WriteFunction(*function, facts);
    functions.push_back(function);
  }

  auto describe = [&](TIntermObj* object, int32_t owner) {
    if (object->Storage == skLiteral || object->StorageClass == scExtern || object->StorageClass == scTypedef) return;
    if (object->Storage == skReadOnly && Family() == TFamily::Pic18) CheckRomAggregate(object);
    if (object->Storage == skReadOnly)
      writer.WriteConstant(*object, owner, TTvlWriter::ScopeOf(*object));
    else
      writer.WriteVariable(*object, owner, TTvlWriter::ScopeOf(*object));
  };
  for (size_t i = 0; i < functions.size(); ++i)
    for (TIntermObj* parameter : functions[i]->Params) describe(parameter, static_cast<int32_t>(i));
  for (size_t i = 0; i < functions.size(); ++i)
    for (TIntermObj* local : functions[i]->Locals) describe(local, static_cast<int32_t>(i));
  for (const auto& [name, global] : Tables.Globals.Entries())
    if (global != Fake) describe(global, -1);

  WriteCallRecords(writer);
  const std::string source = Project ? Project->LastCompiledFile : std::string();
  writer.WriteUnitHead(TTvlWriter::FileDateStamp(source), FileNameWithoutExtension(UnitSourceName()),
                       Project ? Project->DeviceName : std::string());
  out.AppendRecordsOf(code);
  writer.AppendAtEnd();
  writer.WriteClock(UsesClock, Project ? Project->DeviceClock : 0.0);
}

}  // namespace dedavi
