// Unit loading: the symbols of one unit become the linker's objects, and units of functions it
// calls elsewhere are loaded on demand.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "compiler/TVLRecordKinds.h"
#include "link/NewLinker.h"
#include "link/TVLReader.h"
#include "project/Paths.h"

namespace dedavi {

namespace {

// Hidden-global symbols are loaded as globals too, and the constants among them are later marked
// static.
bool IsGlobalScope(int32_t scope) { return scope == TVLScope::Global || scope == TVLScope::HiddenGlobal; }

// Unit lists hold paths as the project wrote them and as the search found them.
bool SamePath(const std::string& a, const std::string& b) {
  // A cheap case-insensitive comparison comes first. Otherwise both paths are resolved and
  // compared as files, and any filesystem error counts as different.
  if (SameText(a, b)) return true;
  std::error_code ec;
  return std::filesystem::equivalent(ResolvePath(a), ResolvePath(b), ec) && !ec;
}

}  // namespace

// True for any listed unit, even one that is noted but has no file offset yet; IsLoaded below
// requires an offset of at least 0.
bool TNewLinker::InLoadedUnits(const std::string& path) const {
  for (const TLoadedUnit& u : LoadedUnits)
    if (SamePath(u.Path, path)) return true;
  return false;
}

bool TNewLinker::IsLoaded(const std::string& path) const {
  for (const TLoadedUnit& u : LoadedUnits)
    if (u.FileOffset >= 0 && SamePath(u.Path, path)) return true;
  return false;
}

// Keeps one entry per path: for a path already listed, only the offset is updated.
void TNewLinker::NoteLoaded(const std::string& path, int32_t offset) {
  for (TLoadedUnit& u : LoadedUnits)
    if (SamePath(u.Path, path)) {
      u.FileOffset = offset;
      return;
    }
  LoadedUnits.push_back({path, offset});
}

// The reader's function object is copied into a new linker object, and its parameters and locals
// are repointed to that copy. The ROM address comes from slot 6, and only a positive address
// counts as an org, so address 0 does not.
TLinkerIntermediateObj* TNewLinker::BuildFunctionObject(TTvlReader& reader, const TNewTVLFile& unit, size_t index) {
  const TTVLStructure& r = unit[index];
  TIntermObj* built = reader.BuildFunction(index);
  TLinkerIntermediateObj* f = NewObject();
  static_cast<TIntermObj&>(*f) = *built;
  for (TIntermObj* p : f->Params) p->Owner = f;
  for (TIntermObj* l : f->Locals) l->Owner = f;
  f->TypeCode = tcFunction;
  f->Signature = r.Strs[4];
  f->FunctionNumber = r.Ints[3];
  f->ScratchMask = static_cast<uint32_t>(r.Ints[4]);
  f->RomAddress = r.Ints[6];
  f->HasOrg = r.Ints[6] > 0 ? 1 : 0;
  f->UsesTblptr = r.Strs[3] == " ";
  if (r.Ints[1] == TVLType::Array)
    ReportError(0, f->Line > 0 ? f->Line : 1, f->FileName, "Corrupted .tvl, function cannot return array", "");
  // Call edges keep one entry per callee name, compared without case, holding the largest number
  // seen: callee numbers 2 and then 5 leave a single edge with 5.
  for (const auto& [callee, number] : reader.CalleesOf(f->Ident)) {
    bool merged = false;
    for (auto& edge : f->CallEdges)
      if (SameText(edge.first, callee)) {
        if (number > edge.second) edge.second = number;
        merged = true;
      }
    if (!merged) f->CallEdges.emplace_back(callee, number);
  }
  return f;
}

// "#_f", "@#_f" and "@@#_f" name the code address of _f (or a program-memory table).
void TNewLinker::NoteAddressedFunctions(const TNewTVLFile& unit, const std::vector<TLinkerIntermediateObj*>& functions) {
  // Only instructions inside a begin/end pair whose function belongs to this unit are scanned;
  // when several functions match the name, the last one is used.
  TLinkerIntermediateObj* current = nullptr;
  for (const TTVLStructure& r : unit) {
    if (r.Kind() == rkFunctionBegin) {
      current = nullptr;
      for (TLinkerIntermediateObj* f : functions)
        if (SameText(f->Ident, r.Strs[0])) current = f;
    } else if (r.Kind() == rkFunctionEnd) {
      current = nullptr;
    } else if (current && (r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction)) {
      for (size_t k = 0; k < 3; ++k) {
        const std::string& operand = r.Strs[k];
        // Leading @ characters are skipped before the '#' test, and the name is cut at the first
        // '+', so "@#_f + 2" records "_f". Each name is kept once, compared without case.
        const size_t hash = operand.find_first_not_of('@');
        if (hash == std::string::npos || operand[hash] != '#') continue;
        std::string name = Trim(operand.substr(hash + 1));
        if (const size_t plus = name.find('+'); plus != std::string::npos) name = Trim(name.substr(0, plus));
        auto& known = current->AddressedFunctions;
        if (!name.empty() && std::none_of(known.begin(), known.end(), [&](const std::string& n) { return SameText(n, name); }))
          known.push_back(name);
      }
    }
  }
}

// The two families' code cannot be mixed: opcode numbers and addresses mean other things.
bool TNewLinker::SameFamily(const TNewTVLFile& unit, const std::string& path) {
  // The device record counts only when it follows the file-date record. A missing record or an
  // empty device name accepts the unit, and a name starting with P18 in any case means PIC18.
  const size_t head = unit.Find(rkFileDate);
  const size_t device = head == TNewTVLFile::npos ? TNewTVLFile::npos : unit.Find(rkDevice, head);
  if (device == TNewTVLFile::npos) return true;  // older units do not say
  const std::string recorded = Trim(unit[device].Strs[0]);
  const bool pic18 = recorded.size() >= 3 && SameText(std::string_view(recorded).substr(0, 3), "P18");
  if (recorded.empty() || pic18 == IsPic18()) return true;
  const auto family = [](bool p18) { return std::string(p18 ? "PIC18" : "PIC16"); };
  ReportError(0, 1, ExtractFileName(path), "Unit of another device family:",
              ExtractFileName(path) + " was compiled for " + recorded + " (" + family(pic18) + "), the project's device " +
                  (Project ? Project->DeviceName : std::string("?")) + " is " + family(IsPic18()));
  return false;
}

bool TNewLinker::LoadUnit(const std::string& path) {
  // This unit's source files will start at this index in SourceFiles, and this is the offset that
  // NoteLoaded stores for it.
  const auto offset = static_cast<int32_t>(SourceFiles.size());
  if (!FileExists(path)) {
    ReportError(0, 1, "", "Could not find file: ", path);
    return false;
  }
  // Noted before anything else: units that call each other must not load one another again.
  NoteLoaded(path, offset);
  // A unit that fails after this point stays listed with this offset, so InLoadedUnits keeps it
  // from being loaded again.
  TNewTVLFile unit;
  try {
    if (unit.LoadFromFile(path) != 0) {
      ReportError(0, 1, "", "Corrupted tvl file: ", path);
      return false;
    }
    const std::string unitName = ExtractFileName(ChangeFileExt(path, ".c"));
    if (!SameFamily(unit, path)) return false;
    const bool mathUnit = IsMathUnit(unitName);

    TTvlReader reader(unit, Objects);
    reader.LinkerView = true;
    reader.NegativeCodeReplacement = IsPic18() ? TVLType::UInt : TVLType::UChar;
    // UnitFiles is replaced by this unit's file names, which are also appended to SourceFiles, so
    // the program's file indices follow load order.
    UnitFiles = reader.FileNames();
    SourceFiles.insert(SourceFiles.end(), UnitFiles.begin(), UnitFiles.end());

    std::vector<std::pair<std::string, TIntermObj*>> globals;
    std::vector<TLinkerIntermediateObj*> functions;
    // Objects are only collected here. They reach Globals and Functions after the corruption
    // check, so a corrupted unit registers none of them.
    for (size_t i = 0; i < unit.Count(); ++i) {
      const TTVLStructure& r = unit[i];
      if (r.Kind() == rkVariable && IsGlobalScope(r.Ints[4])) {
        TIntermObj* v = reader.BuildVariable(i);
        v->Role = roGlobal;
        globals.emplace_back(r.Strs[0], v);
      } else if (r.Kind() == rkConstant && IsGlobalScope(r.Ints[4])) {
        TIntermObj* c = reader.BuildConstant(i);
        c->Role = roGlobal;
        if (r.Ints[4] == TVLScope::HiddenGlobal) c->StorageClass = scStatic;
        globals.emplace_back(r.Strs[0], c);
      } else if (r.Kind() == rkFunction) {
        functions.push_back(BuildFunctionObject(reader, unit, i));
      }
    }
    if (reader.Corrupted()) {
      ReportError(0, 1, "", "Corrupted tvl file: ", path);
      return false;
    }

    for (const TTVLStructure& r : unit) {
      if (r.Kind() != rkFunctionOrg) continue;
      // The first address recorded for a function name wins. The same address again is accepted
      // silently, and a different one is reported with error 11.
      auto [it, added] = FunctionOrgs.emplace(r.Strs[0], r.Ints[1]);
      if (!added && it->second != r.Ints[1])
        ReportError(11, 1, "", "function " + r.Strs[0] + " with multiple Org pragma directives ",
                    "with different addresses");
    }
    for (auto& [name, object] : globals) {
      // The first definition of a global name is kept. A later one is reported as redefined,
      // unless its name starts with '?', in which case it is dropped silently.
      if (Globals.Contains(name)) {
        if (name.empty() || name[0] != '?')
          ReportError(0, object->Line > 0 ? object->Line : 1, object->FileName, "Redefined: ", name);
        continue;
      }
      // Globals from a math unit go to the front of the list, ahead of those already loaded; all
      // others go to the back.
      if (mathUnit)
        Globals.Prepend(name, object);
      else
        Globals.Append(name, object);
    }
    for (TLinkerIntermediateObj* f : functions)
      if (!Functions.Contains(f->Ident)) Functions.Append(f->Ident, f);
    NoteAddressedFunctions(unit, functions);
    for (const TTVLStructure& r : unit) {
      if (r.Kind() != rkCall || r.Strs[2] == NoCallee) continue;
      const bool own = std::any_of(functions.begin(), functions.end(),
                                   [&](const TLinkerIntermediateObj* f) { return SameText(f->Ident, r.Strs[0]); });
      // Calls whose caller is not defined in this unit are kept under the caller's name in
      // ForeignCallEdges, one entry per call record.
      if (!own) ForeignCallEdges[r.Strs[0]].emplace_back(r.Strs[2], r.Ints[3]);
    }

    // Callees defined in another source live in that source's unit.
    for (const TTVLStructure& r : unit) {
      if (r.Kind() != rkCall || r.Strs[3].empty() || SameText(r.Strs[3], r.Strs[1])) continue;
      const std::string other = FindUnit(r.Strs[3]);
      if (other.empty() || InLoadedUnits(other)) continue;
      // LoadUnit overwrites UnitFiles, so this unit's list is saved before the nested load and
      // restored after it.
      const std::vector<std::string> files = UnitFiles;
      LoadUnit(other);
      UnitFiles = files;
    }
  } catch (const std::exception&) {
    ReportError(0, 1, "", "Corrupted tvl file: ", path);
    return false;
  }
  return true;
}

}  // namespace dedavi
