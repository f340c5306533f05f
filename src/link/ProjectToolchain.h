#pragma once
// The build's stages as the program wires them: the compiler front end now; the device memory
// map, the library loader, the linker and the output writers join here as they are written.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compiler/DedavICompiler.h"
#include "link/McuInfo.h"
#include "link/NewLinker.h"
#include "link/Processor.h"
#include "project/ConfigOptions.h"
#include "project/BuildToolchain.h"

namespace dedavi {

class TProjectToolchain : public IBuildToolchain {
 public:
  // The front end looks up the loaded definition and library symbols.
  TProjectToolchain();
  TProjectToolchain(const TProjectToolchain&) = delete;
  TProjectToolchain& operator=(const TProjectToolchain&) = delete;

  void Attach(TMessageSink messages, TProgressSink progress) override;

  void ClearDevice() override;
  void SelectFamily(const TProjectInfo& project) override;
  bool LoadMemoryMap(const std::string& path, bool icdBuild) override;
  bool MemoryMapInIcdMode() const override { return Map.IsIcdBuild(); }
  bool LoadLibraries(const TProjectInfo& project) override;
  bool RefreshLibraries(const TProjectInfo& project) override;

  void SetIcdBuild(bool icd) override;
  void ClearLibraryConstants() override { FrontEnd.ClearLibraryConstants(); }
  int CompileUnit(const TUnitCompileRequest& request) override;

  int Link(const TProjectInfo& project, const std::vector<std::string>& units) override;
  int WriteOutput(const TProjectInfo& project) override;
  void WriteListing(const TProjectInfo& project) override;
  std::optional<TMemoryUsage> MemoryUsage(const TProjectInfo& project) override;

  TDedavICompiler& Compiler() { return FrontEnd; }
  TMcuInfo& MemoryMap() { return Map; }
  // The loaded definition and library symbols; the front end looks names up here.
  TProcessor& Loader() { return Libraries; }
  TNewLinker& ProgramLinker() { return Linker; }

  // Compiles a definition or library source whose unit is stale or missing (the pipeline's
  // CompileFile with the is-definition flag); true when it compiled.
  std::function<bool(const std::string& source)> CompileLibrarySource;

  // Each compiled source also gets the listing of its optimized instruction list beside it.
  void SetWriteMirListing(bool on) { WriteMirListing = on; }

  // The configuration words the output writer puts in the HEX file.
  TConfigValues ConfigValues;
  // The IDE's output preferences: which of the assembly (with its address map) and listing
  // files are written, and whether they interleave the C source lines.
  bool AsmInOutput = true;
  bool ListingInOutput = true;
  bool SourceLinesInOutput = false;

 private:
  void Message(int32_t number, const std::string& text, const std::string& unit = "", uint8_t kind = mkError);
  void PrepareLoader(const TProjectInfo& project);
  void ReportLoaderProblems();

  // The generator of the project's family; the front end uses it, so it is
  // declared first and outlives it.
  std::unique_ptr<TNewVirtualMachine> Generator;
  TDedavICompiler FrontEnd;
  const TProjectInfo* Project = nullptr;
  bool WriteMirListing = false;
  TMessageSink Messages;
  TProgressSink Progress;
  TMcuInfo Map;
  TProcessor Libraries;
  TNewLinker Linker;
  bool IcdBuild = false;
};

}  // namespace dedavi
