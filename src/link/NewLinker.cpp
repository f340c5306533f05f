/*
 * Drives the link. Link loads the device definition unit and the caller's units, then runs its
 * passes in a fixed order, returning as soon as Errors is above zero, and finally writes Output to
 * the .dbg path. Errors is the only failure signal: ReportError counts each error and forwards it
 * through OnMessage, while Progress and Step let OnProgress cancel the run. Clear empties every
 * table between links, and objects made by NewObject belong to Objects until it is reset.
 */
#include "link/NewLinker.h"

#include <exception>

#include "compiler/TVLRecordKinds.h"
#include "project/Paths.h"

namespace dedavi {

void TNewLinker::Clear() {
  Errors = 0;
  Cancel = false;
  Globals.Clear();
  Functions.Clear();
  LoadedUnits.clear();
  SourceFiles.clear();
  UnitFiles.clear();
  FunctionOrgs.clear();
  ForeignCallEdges.clear();
  MainTree.Clear();
  IntTree.Clear();
  LowTree.Clear();
  GlobalIniNames.clear();
  StaticIniCallees.Clear();
  UsedGlobals.Clear();
  UsedConsts.Clear();
  Output.Clear();
  Output.FileName.clear();
  RomConstRecords.Clear();
  UnitCache.Clear();
  UnitCache.FileName.clear();
  CodeIndex.clear();
  CodeIndexUnit.clear();
  CodeIndexCount = 0;
  ClearRamPasses();
  ClearPlacementPasses();
  Objects.Reset();  // last: the tables above point into it
}

bool TNewLinker::IsPic18() const { return Project && Project->IsPic18(); }

std::optional<int64_t> TNewLinker::LinkConstantValue(const std::string& name) const {
  for (const auto& [constant, value] : LinkConstants)
    if (SameText(constant, name)) return value;
  return std::nullopt;
}

int32_t TNewLinker::SourceFileIndex(const std::string& file) const {
  for (size_t i = 0; i < SourceFiles.size(); ++i)
    if (SameText(SourceFiles[i], file)) return static_cast<int32_t>(i);
  return -1;
}

bool TNewLinker::IsMathUnit(const std::string& file) {
  const std::string name = ExtractFileName(file);
  return SameText(name, "math.c") || SameText(name, "math_double.c");
}

// Objects takes ownership; the caller keeps only the raw pointer.
TLinkerIntermediateObj* TNewLinker::NewObject() {
  return static_cast<TLinkerIntermediateObj*>(Objects.Adopt(std::make_unique<TLinkerIntermediateObj>()));
}

std::unique_ptr<TTVLStructure> TNewLinker::AsmRecord(const std::string& text, int32_t opcode, int32_t line,
                                                     int32_t fileIndex) {
  auto record = std::make_unique<TTVLStructure>(rkInstruction);
  record->Ints[1] = opcode;
  record->Ints[2] = line;
  record->Ints[5] = fileIndex;
  // The mnemonic before the first space or tab is dropped. The operands are split at commas into
  // Strs[0..2] and trimmed, with the third taking the rest: "movff a, b" gives "a" and "b", and
  // "op a,b,c,d" puts "c,d" in Strs[2]. Text without operands leaves the strings untouched.
  const std::string t = Trim(text);
  size_t gap = t.find_first_of(" \t");
  if (gap == std::string::npos) return record;
  const std::string operands = t.substr(gap + 1);
  size_t start = 0;
  for (size_t n = 0; n < 3; ++n) {
    const size_t comma = operands.find(',', start);
    const bool last = comma == std::string::npos || n == 2;
    record->Strs[n] = Trim(operands.substr(start, last ? std::string::npos : comma - start));
    if (last) break;
    start = comma + 1;
  }
  return record;
}

// Looks for the source's file name with a .tvl extension, first through Project->Locate, then in
// three folders in turn, skipping empty ones; an empty result means not found.
std::string TNewLinker::FindUnit(const std::string& sourceFile) const {
  if (sourceFile.empty()) return "";
  const std::string unitName = ChangeFileExt(ExtractFileName(ToLocalPath(sourceFile)), ".tvl");
  if (Project) {
    std::string found = Project->Locate(unitName);
    if (!found.empty()) return found;
    // The project folder and the family's library folder are always searched.
    for (const std::string& dir : {Project->ProjectDir, Project->AppDir + Project->LibraryFolder(), Project->AppDir + "Defs/"}) {
      if (dir.empty()) continue;
      found = ResolvePath(dir + unitName);
      if (!found.empty() && FileExists(found)) return found;
    }
  }
  return "";
}

// A cancel becomes an ordinary error, so the Errors checks in Link end the run.
bool TNewLinker::Step(const std::string& text, int64_t position, int64_t last) {
  if (Progress(text, position, last)) return true;
  ReportError(0, 1, "", "user abort", "");
  return false;
}

void TNewLinker::ReportError(int32_t number, int32_t line, const std::string& file, const std::string& part1,
                             const std::string& part2) {
  // Each error is counted even when it is not shown, so Link still stops. Once Errors reaches
  // kMaxReportedErrors nothing more is sent, so at most kMaxReportedErrors - 1 messages reach
  // OnMessage.
  ++Errors;
  if (Errors >= kMaxReportedErrors || !OnMessage) return;
  auto message = std::make_unique<TErrorStructure>();
  message->Number = number;
  message->Line = line;
  message->Unit = ExtractFileName(file);
  message->Text = part1 + " " + part2;  // the linker's entries all read "%s %s"
  message->Kind = mkError;
  OnMessage(std::move(message));
}

void TNewLinker::ReportWarning(int32_t number, int32_t line, const std::string& file, const std::string& part1,
                               const std::string& part2) {
  // Warnings leave Errors unchanged and never stop a link.
  if (!OnMessage) return;
  auto message = std::make_unique<TErrorStructure>();
  message->Number = number;
  message->Line = line;
  message->Unit = ExtractFileName(file);
  message->Text = part1 + " " + part2;
  message->Kind = mkWarning;
  OnMessage(std::move(message));
}

bool TNewLinker::Progress(const std::string& text, int64_t position, int64_t last) {
  // Cancel is read after the callback, so a callback that sets it, or an earlier cancel, makes
  // this return false.
  if (OnProgress) OnProgress(text, position, Cancel, last);
  return !Cancel;
}

std::string TNewLinker::FileNameAt(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= SourceFiles.size()) return "";
  return SourceFiles[static_cast<size_t>(index)];
}

// The build deletes DbgFileName before it starts, so the linker writes that very file.
std::string TNewLinker::DbgPath() const {
  if (!Project) return "";
  return Project->DbgFileName.empty() ? Project->ProjectDir + Project->ProjectName + ".dbg" : Project->DbgFileName;
}

std::string TNewLinker::HexPath() const {
  if (!Project) return "";
  return Project->HexFileName.empty() ? Project->ProjectDir + Project->ProjectName + ".hex" : Project->HexFileName;
}

std::string TNewLinker::CallerTablePath() const { return Project ? Project->CallerTableFileName() : ""; }

int32_t TNewLinker::Link(const std::vector<std::string>& units) {
  // Returns the error count, 0 on success; without a project or device map it reports one error
  // and does nothing else.
  if (!Project || !McuInfo) {
    ReportError(0, 1, "", "Linker not set up:", "no project or device map");
    return Errors;
  }
  LoadedUnits.clear();
  for (const std::string& u : units) LoadedUnits.push_back({u, -1});
  try {
    // 1.
    McuInfo->LargeRom = !IsPic18() && McuInfo->LastRomAddress() > 2048;
    // 2.
    Output.Clear();
    Output.FileName = Project->ProjectDir + "output.tvl";
    // 3.
    const std::string definitionName = "Defs/" + Project->DeviceName + ".tvl";
    std::string definition = ResolvePath(Project->AppDir + definitionName);
    // An unresolved definition path is still passed on, and any error it causes ends the link at
    // the check below.
    if (definition.empty()) definition = Project->AppDir + definitionName;
    // Counted before the definition loads, so step 4 visits only the caller's entries.
    const size_t projectUnits = LoadedUnits.size();
    LoadUnit(definition);
    if (Errors > 0) return Errors;
    // 4. Only the entries given by the caller: units loaded on demand are loaded already.
    for (size_t i = 0; i < projectUnits; ++i) {
      if (LoadedUnits[i].FileOffset >= 0 || IsLoaded(LoadedUnits[i].Path)) continue;
      LoadUnit(LoadedUnits[i].Path);
    }
    if (Errors > 0) return Errors;
    WalkCallGraph();
    if (Errors > 0) return Errors;
    CheckThreads();
    if (Errors > 0) return Errors;
    CollectUnitInitialisers();
    if (Errors > 0) return Errors;
    LinkAddressedFunctions();
    if (Errors > 0) return Errors;
    // 5.
    CopyCode();
    if (Errors > 0) return Errors;
    // 6. - 8.
    AllocateRam();
    if (Errors > 0) return Errors;
    InsertRamClearing();
    BuildAddressTable();
    if (Errors > 0) return Errors;
    InsertContextSave();
    if (Errors > 0) return Errors;
    // 9., 10.
    WriteVariableRecords();
    if (Errors > 0) return Errors;
    WriteCallerTable();
    if (Errors > 0) return Errors;
    // 11. - 18.
    try {
      SelectBanks();
      if (Errors > 0) return Errors;
      if (IsPic18()) {
        ShortenJumps();
        if (Errors > 0) return Errors;
        // On PIC18 the ROM constants are placed twice: once before functions are placed, and
        // finally after the ROM size check, when their records are moved to the end of Output.
        PlaceRomConstants(true);
        if (Errors > 0) return Errors;
      }
      PlaceFunctions();
      if (Errors > 0) return Errors;
      InsertResetVector();
      if (Errors > 0) return Errors;
      ResolveLabels();
      if (Errors > 0) return Errors;
      CheckRomSize();
      if (Errors > 0) return Errors;
      if (IsPic18()) {
        PlaceRomConstants(false);
        if (Errors > 0) return Errors;
        while (!RomConstRecords.Empty()) Output.Add(RomConstRecords.Extract(0));
      }
    } catch (const std::exception& e) {
      // Exceptions from ROM placement get their own message; others reach the outer handler.
      ReportError(0, 1, "", "ROM placement failed:", e.what());
      return Errors;
    }
    // 19.
    TTVLStructure& device = Output.Insert(0, rkDevice);
    // Inserted at index 0 so the device record leads the output; Ints[1] tells whether this is an
    // in-circuit-debugger build.
    device.Strs[0] = Project->DeviceName;
    device.Ints[1] = McuInfo->IsIcdBuild() ? 1 : 0;
    // 20.
    for (size_t i = 0; i < SourceFiles.size(); ++i) {
      TTVLStructure& file = Output.Add(rkSourceFile);
      // Source file records come last, each carrying its position in SourceFiles.
      file.Ints[1] = static_cast<int32_t>(i);
      file.Strs[0] = SourceFiles[i];
    }
    // 21.
    if (Output.SaveToFile(DbgPath()) != 0) ReportError(0, 1, "", "Could not write file: ", DbgPath());
  } catch (const std::exception& e) {
    ReportError(0, 1, "", "Link failed:", e.what());
  }
  return Errors;
}

}  // namespace dedavi
