#pragma once
// TProcessor loads the device-definition unit and the family's library units before a compile
// and keeps their exported symbols as intermediate objects, in one table for global data and
// one for functions. The front end looks names up there when the source does not declare them.
// It also decides whether a unit no longer matches the project (clock, family, newer source)
// and has it recompiled through OnCompile.
//
// The tables compare names without regard to case, and a name keeps the first object loaded
// under it. The front end reads them through TSymbolTables::SetLibrarySymbols.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/IntermObj.h"
#include "compiler/SymbolTables.h"
#include "project/ConfigOptions.h"
#include "project/ErrorStructure.h"
#include "project/ProjectInfo.h"

namespace dedavi {

class TProcessor {
 public:
  // Compiles one C source (flag 1: a definition or library); true when it compiled.
  using TCompileCallback = std::function<bool(const std::string& source, int isDefinition)>;

  TProcessor();

  std::string InstallFolder;  // program folder, with trailing "/"
  std::string LibraryFolder;  // InstallFolder + "uses/p16/" or "uses/p18/"
  const TProjectInfo* Project = nullptr;
  TCompileCallback OnCompile;
  TProgressSink OnProgress;

  // The library folder of a device's family.
  static std::string LibraryFolderFor(const std::string& installFolder, const std::string& device);

  void Clear();
  void SetLibraries(const std::vector<std::string>* names);
  void SetLibraries(const std::vector<std::string>& names) { SetLibraries(&names); }
  void SetDevice(const std::string& name) { Device = name; }

  // Definition unit, then each library once, recompiling what is stale; never throws.
  void LoadAll();
  // As LoadAll without recompiling; 1 when a unit met is stale or missing, else 0.
  int CheckAndLoadAll();
  // Reads one unit's symbols into the tables: 0 on success, 1 when it is missing or unreadable.
  int LoadUnit(const std::string& path);
  // Recompiles the unit from its C source when it is stale: 0 when that succeeded, else 1. A
  // failed recompile removes the unit and adds the source to FailedSources().
  int RefreshUnit(const std::string& path);
  // 1 when the unit is missing or no longer matches the project, else 0.
  int UnitIsStale(const std::string& path) const;

  // The configuration constants of the tables: "_CONFIG..." headers and tab-indented options,
  // "NAME = $XXXX", in load order. Rebuilt on each call.
  const std::vector<std::string>& GetConfigList();
  // The list as the last load built it, right after the definition unit.
  const std::vector<std::string>& ConfigList() const { return Config; }

  std::string FileNameOf(int32_t index) const;

  const std::string& DeviceName() const { return Device; }
  const std::vector<std::string>& LibraryNames() const { return Libraries; }
  const std::vector<std::string>& LoadedLibraries() const { return Loaded; }
  const std::vector<std::string>& FileNames() const { return Files; }
  const TNameTable& Globals() const { return GlobalTable; }
  const TNameTable& Functions() const { return FunctionTable; }
  std::string DefinitionUnitPath() const;

  // Units that exist but could not be read during the last load, each as
  // "Corrupted tvl file: " + path; the build shows them as warnings.
  const std::vector<std::string>& Problems() const { return Faults; }
  // The sources of the stale units whose recompile failed during the last load.
  const std::vector<std::string>& FailedSources() const { return Failed; }

  // A global variable or constant, a function, by C name; nullptr when none is loaded.
  TIntermObj* FindGlobal(const std::string& name) const { return GlobalTable.Find(name); }
  TIntermObj* FindFunction(const std::string& name) const { return FunctionTable.Find(name); }

 private:
  // What one unit does before it is loaded: recompile it, or only check it.
  enum class TUnitCheck { Refresh, CheckOnly };
  int LoadEverything(TUnitCheck check, bool reportProgress);
  void BuildConfigList();
  std::string ProjectDevice() const { return Project ? Project->DeviceName : Device; }

  std::string Device;
  std::vector<std::string> Libraries;
  std::vector<std::string> Loaded;
  std::vector<std::string> Files;
  TNameTable GlobalTable;
  TNameTable FunctionTable;
  std::vector<std::unique_ptr<TIntermObjOwner>> Objects;  // one owner per loaded unit
  std::vector<std::string> Config;
  std::vector<std::string> Faults;
  std::vector<std::string> Failed;
};

// The wizard's configuration lines of a device: its compiled definition in
// installFolder + "Defs/" read on its own (nothing is recompiled); empty when there is none.
TConfigLineProvider DefinitionConfigLines(std::string installFolder);

}  // namespace dedavi
