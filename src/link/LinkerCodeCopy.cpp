// Code copying: the code records of every reachable function go from its unit into Output,
// with file indexes moved into the program's source-file table.
#include <exception>

#include "compiler/TVLRecordKinds.h"
#include "link/NewLinker.h"
#include "project/Paths.h"

namespace dedavi {

namespace {

// Names appended to UsedGlobals at the end of CopyCode on PIC18 targets, after the references
// collected from every copied function.
const char* const kPic18CoreRegisters[] = {
    "WREG",     "STATUS",   "PCL",      "PCLATH",   "PCLATU",  "TOSU",     "TOSH",     "TOSL",     "FSR0L",
    "FSR0H",    "INDF0",    "FSR1L",    "FSR1H",    "INDF1",   "FSR2L",    "FSR2H",    "INDF2",    "BSR",
    "PRODL",    "PRODH",    "TBLPTRL",  "TBLPTRH",  "TBLPTRU", "TABLAT",   "POSTINC0", "POSTDEC0", "PLUSW0",
    "PREINC0",  "POSTINC1", "POSTDEC1", "PLUSW1",   "PREINC1", "POSTINC2", "POSTDEC2", "PLUSW2",   "PREINC2"};
// The PIC16 counterpart, appended when IsPic18() is false.
const char* const kPic16CoreRegisters[] = {"STATUS", "PCLATH", "PCL", "INDF", "FSR"};

// Opcode values that InsertIniCalls writes into Ints[1]: the call opcode for each initializer and
// the nop opcode for ICD builds, chosen by device family.
constexpr int32_t kPic16Call = 25, kPic16Nop = 13, kPic18Call = 46, kPic18Nop = 50;

}  // namespace

// The trees are walked in the order interrupt, low-priority, main. The first entry without an
// object, or the first copy that raises Errors, ends the whole copy, so the core register names
// are only added after every entry was copied.
void TNewLinker::CopyCode() {
  for (TFunctionTree* tree : {&IntTree, &LowTree, &MainTree}) {
    // Copied last to first: the deepest functions come first in the output.
    for (size_t i = tree->Count(); i-- > 0;) {
      const TFunctionTree::Entry entry = (*tree)[i];
      if (!entry.Object) {
        ReportError(0, 1, "", "Routine not found  " + entry.Name, "");
        return;
      }
      CopyFunction(entry.Object, entry.Name);
      if (Errors > 0) return;
    }
  }
  if (IsPic18())
    for (const char* r : kPic18CoreRegisters) UsedGlobals.AddBack(r);
  else
    for (const char* r : kPic16CoreRegisters) UsedGlobals.AddBack(r);
}

// Only the extension changes, so "prog.c" becomes "prog.tvl".
std::string TNewLinker::UnitLabelOf(const std::string& sourceFile) const {
  return ChangeFileExt(sourceFile, ".tvl");
}

void TNewLinker::CopyFunction(TLinkerIntermediateObj* function, const std::string& name) {
  const std::string& source = function->FileName;
  // Error messages need a positive line, so an unknown line falls back to 1.
  const int32_t line = function->Line > 0 ? function->Line : 1;
  const std::string path = FindUnit(source);
  if (path.empty()) {
    ReportError(0, line, source, UnitLabelOf(source) + ".tvl file", "not found");
    return;
  }
  // UnitCache holds the last loaded unit, so consecutive functions from one unit load it once. The
  // name is cleared first, and an exception counts as a failed load, so a failed load never leaves
  // a stale name that a later call would match.
  if (!SameText(path, UnitCache.FileName)) {
    UnitCache.FileName.clear();
    bool loaded = false;
    try {
      loaded = UnitCache.LoadFromFile(path) == 0;
    } catch (const std::exception&) {
      loaded = false;
    }
    if (!loaded) {
      UnitCache.Clear();
      ReportError(0, line, source, UnitLabelOf(source) + ".tvl file ", "corrupted");
      return;
    }
    UnitCache.FileName = path;
  }
  // The unit's first entry in the program's source-file table; local file indexes are shifted by
  // it. For example, index 2 in a unit with offset 10 becomes 12. The last matching entry wins,
  // and the second pass by resolved path runs only when the first pass found nothing above zero.
  int32_t offset = 0;
  for (const TLoadedUnit& u : LoadedUnits)
    if (SameText(u.Path, path) && u.FileOffset >= 0) offset = u.FileOffset;
  if (offset == 0)  // the unit may be listed under another spelling of its path
    for (const TLoadedUnit& u : LoadedUnits)
      if (u.FileOffset > 0 && SameText(ResolvePath(u.Path), path)) offset = u.FileOffset;

  // CodeIndex maps each function name to the position of its begin record. It is rebuilt only when
  // the cached unit or its record count changed, so lookups within one unit reuse it.
  if (CodeIndexUnit != UnitCache.FileName || CodeIndexCount != UnitCache.Count() || CodeIndex.empty()) {
    CodeIndex.clear();
    for (size_t i = 0; i < UnitCache.Count(); ++i)
      if (UnitCache[i].Kind() == rkFunctionBegin) CodeIndex.emplace(UnitCache[i].Strs[0], i);  // the first stays
    CodeIndexUnit = UnitCache.FileName;
    CodeIndexCount = UnitCache.Count();
  }
  const auto found = CodeIndex.find(name);
  const size_t begin = found == CodeIndex.end() ? TNewTVLFile::npos : found->second;
  if (begin == TNewTVLFile::npos) {
    ReportError(0, line, source, "Routine not found: ", name);
    return;
  }
  // Globals referenced by this unit go to the front of UsedGlobals, while those of other units go
  // to the back.
  const bool mathUnit = IsMathUnit(source);
  // Where this function's records start in Output, kept so InsertIniCalls can find main's first
  // records.
  const size_t outputBegin = Output.Count();
  const auto total = static_cast<int64_t>(UnitCache.Count());
  for (size_t i = begin; i < UnitCache.Count(); ++i) {
    // When Step returns false, the copy stops and the records copied so far stay in Output.
    if (!Step("Linking routine " + name, static_cast<int64_t>(i), total)) return;
    const TTVLStructure& r = UnitCache[i];
    if (i != begin && r.Kind() == rkFunctionBegin) break;  // a function that lacks its end record
    switch (r.Kind()) {
      case rkFunctionBegin:
      case rkInstruction:
      case rkAsmInstruction:
      case rkLabel: {
        TTVLStructure& copy = Output.Add(r.Kind());
        copy.Assign(r);
        // Ints[5] holds the unit-local file index, moved into the program's table.
        copy.Ints[5] += offset;
        break;
      }
      case rkLine: {
        TTVLStructure& copy = Output.Add(r.Kind());
        copy.Assign(r);
        copy.Ints[5] += offset;
        copy.Ints[3] += offset;  // where the line record keeps its file index
        break;
      }
      case rkGlobalRef:
        if (mathUnit)
          UsedGlobals.AddFront(r.Strs[0]);
        else
          UsedGlobals.AddBack(r.Strs[0]);
        break;
      case rkConstRef:
        UsedConsts.AddBack(r.Strs[2]);
        break;
      case rkFunctionEnd:
        Output.Add(r.Kind()).Assign(r);
        // Setting i to the record count ends the loop after the end record, which is copied
        // without shifting.
        i = UnitCache.Count();
        break;
      default:
        break;
    }
  }
  // The name is compared case-insensitively.
  if (SameText(name, "main")) InsertIniCalls(outputBegin);
}

// Every call is inserted at the same position, so later names land before earlier ones, and the
// nop, inserted last, comes first. For example, names A, B give nop, call B, call A.
void TNewLinker::InsertIniCalls(size_t mainBegin) {
  if (GlobalIniNames.empty()) return;
  size_t at = mainBegin + 2;  // after the 200 record and the entry label
  while (at < Output.Count() && Output[at].Kind() == rkLine) ++at;
  // The calls take the place and line of main's first instruction.
  const TTVLStructure* model = nullptr;
  // When main has no instruction of its own, the search goes on past its records. When there is no
  // instruction at all, the pattern stays a bare instruction record.
  for (size_t i = at; i < Output.Count() && !model; ++i)
    if (Output[i].Kind() == rkInstruction || Output[i].Kind() == rkAsmInstruction) model = &Output[i];
  TTVLStructure pattern(rkInstruction);
  if (model) pattern.Assign(*model);
  // The kind is forced, so a model taken from an assembler instruction still yields plain
  // instruction records, and the operand strings other than Strs[0] and Strs[3] are dropped.
  pattern.Ints[0] = rkInstruction;
  pattern.Strs[1].clear();
  pattern.Strs[2].clear();
  pattern.Strs[4].clear();
  const bool pic18 = IsPic18();
  for (const std::string& name : GlobalIniNames) {
    TLinkerIntermediateObj* ini = Functions.Find(name);
    auto call = std::make_unique<TTVLStructure>();
    call->Assign(pattern);
    call->Ints[1] = pic18 ? kPic18Call : kPic16Call;
    // When the initializer is not in Functions, its name is used as the operand as written.
    call->Strs[0] = ini ? ini->AsmName : name;
    Output.Insert(at, std::move(call));
    const int32_t pos = MainTree.IndexOf(name);
    if (pos >= 0) MainTree[static_cast<size_t>(pos)].Depth = 1;
  }
  // The nop is added only when device information exists and the build is an ICD build.
  if (McuInfo && McuInfo->IsIcdBuild()) {
    auto nop = std::make_unique<TTVLStructure>();
    nop->Assign(pattern);
    nop->Ints[1] = pic18 ? kPic18Nop : kPic16Nop;
    nop->Strs[0].clear();
    Output.Insert(at, std::move(nop));
  }
}

}  // namespace dedavi
