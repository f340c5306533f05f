#include "link/Processor.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <regex>
#include <system_error>

#include "compiler/TVLFile.h"
#include "compiler/TVLRecordKinds.h"
#include "link/TVLReader.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

bool IsPic18Name(const std::string& device) { return device.size() >= 3 && SameText(device.substr(0, 3), "P18"); }

// A file below `folder`, found whatever the case of its name on disk; a file that does not exist
// yet keeps the spelling given, in the folder as it exists.
std::string FileBelow(const std::string& folder, const std::string& relative) {
  const std::string path = folder + relative;
  std::string found = ResolvePath(path);
  if (!found.empty()) return found;
  const std::string dir = ResolvePath(ExtractFileDir(path));
  return dir.empty() ? path : IncludeTrailingSlash(dir) + ExtractFileName(path);
}

bool ParseClock(const std::string& text, double& mhz) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, mhz);
  return ec == std::errc() && ptr == end && !text.empty();
}

// The modification time of an existing file; false when it cannot be read.
bool ModificationTime(const std::string& path, std::filesystem::file_time_type& when) {
  const std::string resolved = ResolvePath(path);
  if (resolved.empty()) return false;
  std::error_code ec;
  when = std::filesystem::last_write_time(resolved, ec);
  return !ec;
}

// A preprocessor conditional that tests a device's name ("#if defined(P18F65J94)"): the
// preprocessor defines the project's device, so such a unit holds that device's choices.
bool TestsDeviceName(const std::string& directive) {
  static const std::regex conditional(R"(^#\s*(if|ifdef|ifndef|elif)\b)");
  static const std::regex device(R"(\bP1[0268][A-Z]+[0-9][0-9A-Z]*\b)", std::regex::icase);
  return std::regex_search(directive, conditional) && std::regex_search(directive, device);
}

// The latest modification time of a source and the files it includes by a quoted name, found
// beside it: a family's unit may be a thin file that includes the other family's source, and
// a change there must rebuild both units. `deviceDependent` tells whether any of them tests a
// device's name. False when the source cannot be read.
bool SourceTime(const std::string& source, std::filesystem::file_time_type& latest, bool& deviceDependent,
                int depth = 0) {
  if (!ModificationTime(source, latest)) return false;
  std::string text;
  if (depth > 8 || !ReadFileText(ResolvePath(source), text)) return true;
  for (const std::string& line : SplitLines(text)) {
    const std::string t = Trim(line);
    if (!t.starts_with("#")) continue;
    if (TestsDeviceName(t)) deviceDependent = true;
    const size_t open = t.find('"');
    const size_t close = open == std::string::npos ? open : t.find('"', open + 1);
    if (close == std::string::npos || Trim(t.substr(1, open - 1)) != "include") continue;
    std::filesystem::file_time_type included;
    const std::string path = IncludeTrailingSlash(ExtractFileDir(source)) + t.substr(open + 1, close - open - 1);
    if (SourceTime(path, included, deviceDependent, depth + 1) && included > latest) latest = included;
  }
  return true;
}

}  // namespace

TProcessor::TProcessor() {
  GlobalTable.SetCaseSensitive(false);  // C names of this dialect ignore case
  FunctionTable.SetCaseSensitive(false);
}

std::string TProcessor::LibraryFolderFor(const std::string& installFolder, const std::string& device) {
  return FileBelow(installFolder, IsPic18Name(device) ? "Uses/p18" : "Uses/p16") + "/";
}

void TProcessor::Clear() {
  Device.clear();
  Failed.clear();
  GlobalTable.Clear();
  FunctionTable.Clear();
  Libraries.clear();
  Objects.clear();
}

void TProcessor::SetLibraries(const std::vector<std::string>* names) {
  Libraries.clear();
  if (names) Libraries = *names;
}

std::string TProcessor::DefinitionUnitPath() const { return FileBelow(InstallFolder, "Defs/" + Device + ".tvl"); }

std::string TProcessor::FileNameOf(int32_t index) const {
  if (index < 0) index = 0;
  return static_cast<size_t>(index) < Files.size() ? Files[static_cast<size_t>(index)] : std::string();
}

void TProcessor::LoadAll() { LoadEverything(TUnitCheck::Refresh, true); }

int TProcessor::CheckAndLoadAll() { return LoadEverything(TUnitCheck::CheckOnly, false); }

int TProcessor::LoadEverything(TUnitCheck check, bool reportProgress) {
  GlobalTable.Clear();
  FunctionTable.Clear();
  Loaded.clear();
  Faults.clear();
  Failed.clear();
  Config.clear();
  Objects.clear();
  int stale = 0;
  // Refreshing recompiles every stale unit; checking stops looking once one is found stale.
  auto examine = [&](const std::string& path) {
    if (check == TUnitCheck::Refresh)
      RefreshUnit(path);
    else if (stale == 0)
      stale = UnitIsStale(path);
  };
  try {
    const std::string definition = DefinitionUnitPath();
    examine(definition);
    LoadUnit(definition);
    BuildConfigList();
    for (size_t n = 0; n < Libraries.size(); ++n) {
      const std::string path = FileBelow(LibraryFolder, Libraries[n] + ".tvl");
      bool already = false;
      for (const std::string& done : Loaded) already = already || done == path;
      if (already) continue;
      examine(path);
      if (LoadUnit(path) == 0) Loaded.push_back(path);
      if (reportProgress && OnProgress) {
        bool cancel = false;  // loading the libraries cannot be cancelled
        OnProgress("Loading Library..." + Libraries[n] + ".tvl", static_cast<int64_t>(n), cancel,
                   static_cast<int64_t>(Libraries.size()) - 1);
      }
    }
  } catch (const std::exception&) {
    // what was loaded stays; the front end reports the names it then misses
  }
  return stale;
}

int TProcessor::UnitIsStale(const std::string& path) const {
  try {
    TNewTVLFile unit;
    if (unit.LoadFromFile(path) != 0 || unit.Empty()) return 1;
    const size_t head = unit.Find(rkFileDate);
    const size_t device = head == TNewTVLFile::npos ? head : unit.Find(rkDevice, head);
    if (device == TNewTVLFile::npos) return 1;
    const std::string recorded = unit[device].Strs[0];

    const TTVLStructure& clock = unit.Last();
    if (clock.Kind() != rkClockDependency) return 1;
    if (clock.Ints[6] == 1 && Project) {
      double mhz = 0;
      if (!ParseClock(clock.Strs[1], mhz) || mhz != Project->DeviceClock) return 1;
    }
    if (IsPic18Name(recorded) != IsPic18Name(ProjectDevice())) return 1;

    const std::string source = ChangeFileExt(path, ".c");
    std::filesystem::file_time_type sourceTime, unitTime;
    bool deviceDependent = false;
    if (SourceTime(source, sourceTime, deviceDependent)) {
      if (ModificationTime(path, unitTime) && sourceTime > unitTime) return 1;
      // A unit otherwise serves its whole family; one that chose by device name serves only its own.
      if (deviceDependent && !SameText(recorded, ProjectDevice())) return 1;
    }
    return 0;
  } catch (const std::exception&) {
    return 1;
  }
}

int TProcessor::RefreshUnit(const std::string& path) {
  if (!UnitIsStale(path)) return 1;
  const std::string source = ChangeFileExt(path, ".c");
  // Without its source a unit cannot be rebuilt; whatever is on disk is loaded as it is.
  if (!OnCompile || !FileExists(source)) return 1;
  if (OnCompile(ResolvePath(source), 1)) return 0;
  // The old unit no longer matches; left on disk, the next build could load it as current.
  std::error_code ec;
  std::filesystem::remove(path, ec);
  Failed.push_back(ResolvePath(source));
  return 1;
}

int TProcessor::LoadUnit(const std::string& path) {
  TNewTVLFile unit;
  if (!FileExists(path)) return 1;
  if (unit.LoadFromFile(path) != 0) {
    Faults.push_back("Corrupted tvl file: " + path);
    return 1;
  }
  // Each unit's objects have their own owner, which joins the others only when the whole unit
  // reads back cleanly, so a damaged unit adds nothing half-built.
  auto built = std::make_unique<TIntermObjOwner>();
  TTvlReader reader(unit, *built);
  const std::string device = ProjectDevice();
  reader.NegativeCodeReplacement = !Project ? TVLType::UChar : IsPic18Name(device) ? TVLType::UInt : 0;
  std::vector<std::pair<std::string, TIntermObj*>> globals, functions;
  for (size_t i = 0; i < unit.Count(); ++i) {
    const TTVLStructure& r = unit[i];
    if (r.Kind() == rkVariable && r.Ints[4] == TVLScope::Global) {
      TIntermObj* variable = reader.BuildVariable(i);
      variable->Role = roGlobal;
      globals.emplace_back(r.Strs[0], variable);
    } else if (r.Kind() == rkConstant && r.Ints[4] == TVLScope::Global) {
      globals.emplace_back(r.Strs[0], reader.BuildConstant(i));
    }
  }
  for (size_t i = 0; i < unit.Count(); ++i)
    if (unit[i].Kind() == rkFunction) functions.emplace_back(unit[i].Strs[0], reader.BuildFunction(i));
  if (reader.Corrupted()) {
    Faults.push_back("Corrupted tvl file: " + path);
    return 1;
  }
  Files = reader.FileNames();
  for (auto& [name, object] : globals) GlobalTable.Add(name, object);
  for (auto& [name, object] : functions) FunctionTable.Add(name, object);
  Objects.push_back(std::move(built));
  return 0;
}

void TProcessor::BuildConfigList() {
  Config.clear();
  for (const auto& [name, object] : GlobalTable.Entries()) {
    if (!object->IsConstant() || name.empty() || name[0] != '_') continue;
    char value[16];
    std::snprintf(value, sizeof value, "%04X", static_cast<unsigned>(static_cast<uint32_t>(object->Value)));
    const bool header = name.compare(0, 7, "_CONFIG") == 0;
    Config.push_back((header ? "" : "\t") + name + " = $" + value);
  }
}

const std::vector<std::string>& TProcessor::GetConfigList() {
  BuildConfigList();
  return Config;
}

TConfigLineProvider DefinitionConfigLines(std::string installFolder) {
  return [installFolder = std::move(installFolder)](const std::string& device) {
    TProcessor loader;
    loader.InstallFolder = installFolder;
    loader.SetDevice(device);
    if (loader.LoadUnit(loader.DefinitionUnitPath()) != 0) return std::vector<std::string>();
    return loader.GetConfigList();
  };
}

}  // namespace dedavi
