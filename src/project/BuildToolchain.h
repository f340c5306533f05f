#pragma once
// What the build pipeline needs of the stages after the preprocessor: the compiler front end,
// the device memory map, the library loader, the linker and the output writers. The pipeline
// lives below those stages, so it reaches them only through this interface; the program wires a
// concrete toolchain (link/ProjectToolchain.h), tests a fake one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "project/ErrorStructure.h"
#include "project/ProjectInfo.h"

namespace dedavi {

// One preprocessed source handed to the front end.
struct TUnitCompileRequest {
  std::string UnitName;       // file name without folder and extension
  std::string SourcePath;     // the C file
  std::string UnitPath;       // where the compiled unit (.tvl) goes
  std::string Text;           // the preprocessed text, one line break in front
  int32_t OptimizationLevel = 3;
  bool IsDefinition = false;  // a device definition: compiled without progress reports
};

// Memory used by the linked program and the device's sizes (ROM in words on PIC16, bytes on PIC18).
struct TMemoryUsage {
  int64_t UsedRom = 0;
  int64_t RomSize = 0;
  int64_t UsedRam = 0;
  int64_t RamSize = 0;
};

class IBuildToolchain {
 public:
  virtual ~IBuildToolchain() = default;

  // Every stage reports through these; set once by the pipeline.
  virtual void Attach(TMessageSink messages, TProgressSink progress) = 0;

  // Device set-up.
  virtual void ClearDevice() = 0;  // library loader and memory map emptied
  // The code generator and output writer of the project's family; the stages get the project.
  virtual void SelectFamily(const TProjectInfo& project) = 0;
  // Loads the device memory map (.tlk) and tells it the build type; false when it cannot be read.
  virtual bool LoadMemoryMap(const std::string& path, bool icdBuild) = 0;
  virtual bool MemoryMapInIcdMode() const = 0;
  // Loads the definition unit and the libraries the memory map names; true when any is stale.
  virtual bool LoadLibraries(const TProjectInfo& project) = 0;
  // Loads them for a build, first recompiling the stale ones; false when one failed to compile
  // (reported, naming the unit), which fails the build.
  virtual bool RefreshLibraries(const TProjectInfo& project) {
    LoadLibraries(project);
    return true;
  }

  // Compiling.
  virtual void SetIcdBuild(bool icd) = 0;
  virtual void ClearLibraryConstants() = 0;
  // Compiles one unit and writes it on success; returns the unit's error count.
  virtual int CompileUnit(const TUnitCompileRequest& request) = 0;

  // Linking and output; each returns the linker's error count.
  virtual int Link(const TProjectInfo& project, const std::vector<std::string>& units) = 0;
  virtual int WriteOutput(const TProjectInfo& project) = 0;
  virtual void WriteListing(const TProjectInfo& project) = 0;

  // The statistics of the last successful build, read from its debug information; nothing when
  // they cannot be computed.
  virtual std::optional<TMemoryUsage> MemoryUsage(const TProjectInfo& project) = 0;
};

}  // namespace dedavi
