/*
 * Runs a project build in stages. BuildProject checks the device name and clock, refreshes a stale
 * device set-up, saves open editors and compiles each located project file through CompileFile,
 * which preprocesses into a per-process scratch folder and hands the text to
 * Toolchain.CompileUnit. It then links the units with the device memory map, writes output and
 * listing, and reports success, memory statistics and hints. Building and Compiling keep calls
 * from overlapping. Every message passes through AddMessage, which closes the progress window
 * first. SetProject must be called first: the project is borrowed, not owned.
 */
#include "project/BuildPipeline.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "project/Paths.h"
#include "project/ProgramFolder.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {

// Errors are ignored, so a file that does not exist is simply left alone.
void RemoveFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// A file of the program folder, found whatever the case of its name on disk.
std::string ProgramFile(const TProjectInfo& project, const std::string& relative) {
  std::string path = project.AppDir + relative;
  // Falls back to the unresolved path, so a later FileExists check fails and the caller reports
  // the missing file.
  std::string found = ResolvePath(path);
  return found.empty() ? path : found;
}

// The second argument is already a percentage: Percentage(1200, 14) gives "1200  (14%)".
std::string Percentage(int64_t part, int64_t whole) { return std::to_string(part) + "  (" + std::to_string(whole) + "%" + ")"; }

std::string Seconds(std::chrono::milliseconds ms) {
  // 5000 ms prints as "5 s", while 1500 ms stays "1500 ms".
  if (ms.count() % 1000 == 0) return std::to_string(ms.count() / 1000) + " s";
  return std::to_string(ms.count()) + " ms";
}

// A project file on the search path; an absolute path names itself.
std::string LocateProjectFile(const TProjectInfo& project, const std::string& entry) {
  std::string local = ToLocalPath(entry);
  // An absolute path that does not resolve to an existing file gives "", which callers treat as
  // not found; a relative entry is looked up through the project's search path.
  if (IsAbsolutePath(local)) {
    std::string found = ResolvePath(local);
    return !found.empty() && FileExists(found) ? found : "";
  }
  return project.Locate(entry);
}

}  // namespace

// --- progress -------------------------------------------------------------------------------

void TBuildProgress::Report(const std::string& text, int64_t position, bool& cancel, int64_t total) {
  // Position 50 of total 200 gives 25%.
  Percent = total == 0 ? 100 : static_cast<int>(position * 100 / total);
  Text = text;
  if (CancelPressed) {
    cancel = true;
    Visible = false;
    // The press is used up here, so the next report does not cancel again.
    CancelPressed = false;
  } else {
    Visible = true;
  }
  if (OnChanged) OnChanged();
  // Events are processed only at even percentages, so at 25% the window is redrawn but no events
  // run.
  if (Percent % 2 == 0 && ProcessEvents) ProcessEvents();
}

void TBuildProgress::Close() {
  // Repeated closes therefore cause no extra redraws.
  if (!Visible) return;
  Visible = false;
  if (OnChanged) OnChanged();
}

// --- pipeline -------------------------------------------------------------------------------

TBuildPipeline::TBuildPipeline(IBuildToolchain& toolchain, IUserPrompt& prompt)
    : Toolchain(toolchain), Prompt(prompt) {
  // Stage messages take the same path as the pipeline's own messages, closing the progress window
  // before each one.
  Toolchain.Attach([this](std::unique_ptr<TErrorStructure> record) { AddMessage(std::move(record)); },
                   [this](const std::string& text, int64_t position, bool& cancel, int64_t total) {
                     Progress.Report(text, position, cancel, total);
                   });
}

TBuildPipeline::~TBuildPipeline() {
  if (!Scratch.empty()) {
    std::error_code ec;
    // Removes the scratch folder with its contents; errors are ignored.
    std::filesystem::remove_all(Scratch, ec);
  }
}

std::string TBuildPipeline::CppErrFileName() const {
  return IncludeTrailingSlash(UserDir.empty() ? UserFolder() : UserDir) + "cpp.err";
}

// mcpp writes "mcpp.err" into the folder it runs in: a folder of this process's own keeps two
// builds running at once apart.
std::string TBuildPipeline::ScratchFolder() {
  if (Scratch.empty()) {
    std::string base = IncludeTrailingSlash(UserDir.empty() ? UserFolder() : UserDir);
    // Created once, on first use. For process 4242 it is the user folder plus "mcpp.4242/". A
    // failure to create it is not reported here.
    Scratch = base + "mcpp." + std::to_string(getpid()) + "/";
    std::error_code ec;
    std::filesystem::create_directories(Scratch, ec);
  }
  return Scratch;
}

// Beside the source, or in the user's folder when the source's folder is read-only (the device
// definitions of an installed program folder).
std::string TBuildPipeline::PreprocessedFileName(const std::string& source) const {
  std::string folder = ExtractFilePath(source);
  // A source without a folder part is checked against ".". "x.c" gives "x.cp" beside it.
  if (access(folder.empty() ? "." : folder.c_str(), W_OK) == 0) return source + "p";
  return IncludeTrailingSlash(UserDir.empty() ? UserFolder() : UserDir) + ExtractFileName(source) + "p";
}

void TBuildPipeline::Report(int32_t number, uint8_t kind, std::string text, std::string unit) {
  auto record = std::make_unique<TErrorStructure>();
  record->Number = number;
  record->Kind = kind;
  record->Text = std::move(text);
  record->Unit = std::move(unit);
  AddMessage(std::move(record));
}

void TBuildPipeline::AddMessage(std::unique_ptr<TErrorStructure> record) {
  // A message during a stage closes the progress window, so the message is not hidden behind it.
  Progress.Close();
  Messages.Add(std::move(record));
}

void TBuildPipeline::ClearMessages() { Messages.Clear(); }

bool TBuildPipeline::DeviceSetup() { return RunDeviceSetup(false); }

bool TBuildPipeline::RunDeviceSetup(bool forBuild) {
  // Cleared first, so every early return leaves no device from a previous project loaded.
  Toolchain.ClearDevice();
  if (!Project || Trim(Project->ProjectName).empty()) return false;
  TProjectInfo& project = *Project;
  // The name is checked before it becomes part of any path.
  if (!IsPlainDeviceName(project.DeviceName)) {
    Prompt.ShowMessage(TPromptIcon::Warning, InvalidDeviceNameMessage(project.DeviceName));
    return false;
  }
  std::string definition = ProgramFile(project, "Defs/" + project.DeviceName + ".c");
  if (!FileExists(definition)) {
    Prompt.ShowMessage(TPromptIcon::Warning, "File '" + project.DeviceName + ".c" + "' was not found");
    return false;
  }
  Toolchain.SelectFamily(project);
  // The definition is compiled only when its unit is missing.
  if (!FileExists(ChangeFileExt(definition, ".tvl"))) CompileFile(definition, true);
  Toolchain.LoadMemoryMap(ChangeFileExt(definition, ".tlk"), project.BuildType == btIcdDebug);
  // For a build, true means a stale unit failed to recompile.
  if (forBuild) return !Toolchain.RefreshLibraries(project);
  bool stale = Toolchain.LoadLibraries(project);
  DeviceSetupStale = stale;
  return stale;
}

bool TBuildPipeline::CompileFile(const std::string& path, bool isDefinition) {
  // A compile requested while another runs, or with no project, returns false, the same as a
  // compile without errors.
  if (Compiling || !Project) return false;
  TProjectInfo& project = *Project;
  if (!FileExists(path)) {
    Prompt.ShowMessage(TPromptIcon::Warning, "Source file not found: \"" + path + "\"");
    return false;
  }
  if (Trim(project.ProjectName).empty()) {
    Prompt.ShowMessage(TPromptIcon::Warning, "Project must be opened prior to compiling.");
    return false;
  }
  Compiling = true;
  // Clears Compiling on every return and on exceptions.
  struct TResetCompiling {
    bool& Flag;
    ~TResetCompiling() { Flag = false; }
  } resetCompiling{Compiling};

  std::string cppErr = CppErrFileName();
  // The diagnostics of an earlier compile must not remain.
  RemoveFile(cppErr);
  std::string preprocessed = PreprocessedFileName(path);
  std::string unit = ExtractFileName(path);
  Preprocessor.WorkingDir = ScratchFolder();
  // A waiting hook set by the caller is kept; otherwise the progress window's event pump keeps the
  // program responsive.
  if (!Preprocessor.WhileWaiting) Preprocessor.WhileWaiting = Progress.ProcessEvents;
  TPreprocessResult pre = Preprocessor.Run(project, path, preprocessed);
  project.LastCompiledFile = path;

  // The diagnostics are written and handed on whatever the status, before a failure returns.
  if (!pre.Diagnostics.empty()) {
    WriteFileText(cppErr, pre.Diagnostics);
    if (OnPreprocessorErrors) OnPreprocessorErrors(cppErr, pre.Diagnostics);
  }
  // Each failure status is reported and counted as errors by returning true.
  switch (pre.Status) {
    case TPreprocessStatus::Ok:
      break;
    case TPreprocessStatus::NotFound:
      Report(bmPreprocessorMissing, mkError,
             "Preprocessor \"" + pre.Detail + "\" not found: install the package \"mcpp\"", unit);
      return true;
    case TPreprocessStatus::StartFailed:
      Report(bmPreprocessorMissing, mkError, "Preprocessor could not be started: " + pre.Detail, unit);
      return true;
    case TPreprocessStatus::NoOutput:
      Report(bmPreprocessorNoOutput, mkError, "Preprocessor wrote no output (" + pre.Detail + ")", unit);
      return true;
    case TPreprocessStatus::TimedOut:
      Report(bmPreprocessorTimeout, mkError,
             "Preprocessor did not finish within " + Seconds(Preprocessor.Timeout) + " and was stopped", unit);
      return true;
  }

  TUnitCompileRequest request;
  if (!ReadFileText(preprocessed, request.Text)) {
    Report(bmPreprocessorNoOutput, mkError, "Preprocessed file could not be read: " + preprocessed, unit);
    return true;
  }
  request.Text.insert(0, "\r\n");
  request.UnitName = FileNameWithoutExt(path);
  request.SourcePath = path;
  request.UnitPath = ChangeFileExt(path, ".tvl");
  request.OptimizationLevel = project.OptimizationLevel;
  request.IsDefinition = isDefinition;
  // True when the unit's error count is above zero.
  return Toolchain.CompileUnit(request) > 0;
}

bool TBuildPipeline::CompileLocated(const std::string& path) {
  bool failed = CompileFile(path, false);
  // A file that vanished after it was found fails the build too.
  return failed || !FileExists(path);
}

bool TBuildPipeline::Link(int& errors) {
  TProjectInfo& project = *Project;
  bool icd = project.BuildType == btIcdDebug;
  LinkUnits.clear();
  for (const std::string& file : project.ProjectFiles) {
    std::string found = LocateProjectFile(project, file);
    // A file that was not located still takes a place in the list, as ".tvl".
    LinkUnits.push_back(found.empty() ? std::string(".tvl") : ChangeFileExt(found, ".tvl"));
  }
  for (const std::string& lib : project.ObjLibFiles) {
    std::string found = LocateProjectFile(project, lib);
    // An unlocated unit stays in the list under its own name, so the linker names it missing.
    std::string unit = found.empty() ? ToLocalPath(lib) : found;
    // Each library is added once, and one that equals a project unit's path is not added again.
    if (std::find(LinkUnits.begin(), LinkUnits.end(), unit) == LinkUnits.end()) LinkUnits.push_back(unit);
  }
  std::string map = ProgramFile(project, "Defs/" + project.DeviceName + ".tlk");
  if (!FileExists(map) || !Toolchain.LoadMemoryMap(map, icd)) {
    // No message is reported, so only SilentFailure explains this failure.
    SilentFailure = (FileExists(map) ? "device memory map could not be read: " : "device memory map not found: ") + map;
    errors = 1;
    return false;
  }
  // An ICD build needs a memory map that switched into ICD mode.
  if (icd && !Toolchain.MemoryMapInIcdMode()) {
    Report(bmIcdNotSupported, mkError, "ICD build type not supported for " + project.DeviceName);
    errors = 1;
    return false;
  }
  errors = Toolchain.Link(project, LinkUnits);
  return errors == 0;
}

// Any failure here leaves the statistics out; the build has succeeded already.
void TBuildPipeline::ReportStatistics() {
  const TProjectInfo& project = *Project;
  if (!FileExists(project.DbgFileName)) return;
  std::optional<TMemoryUsage> usage;
  try {
    usage = Toolchain.MemoryUsage(project);
  } catch (const std::exception&) {
    return;
  }
  if (!usage || usage->RomSize <= 0 || usage->RamSize <= 0) return;
  // UsedRom 1200 of 8192 gives 14 (integer division); free then shows 86. At least 1% is shown, so
  // 10 of 8192 shows 1%, not 0%.
  int64_t romPercent = std::max<int64_t>(1, usage->UsedRom * 100 / usage->RomSize);
  int64_t ramPercent = std::max<int64_t>(1, usage->UsedRam * 100 / usage->RamSize);
  Report(bmUsedMemory, mkHint, "Used ROM: " + Percentage(usage->UsedRom, romPercent),
         "Used RAM: " + Percentage(usage->UsedRam, ramPercent));
  Report(bmFreeMemory, mkHint, "Free ROM: " + Percentage(usage->RomSize - usage->UsedRom, 100 - romPercent),
         "Free RAM: " + Percentage(usage->RamSize - usage->UsedRam, 100 - ramPercent));
}

int TBuildPipeline::BuildProject() {
  if (Building || Compiling || !Project) return 1;
  TProjectInfo& project = *Project;
  // Removed first, so a failed build never leaves the previous debug information behind.
  if (!project.DbgFileName.empty()) RemoveFile(project.DbgFileName);
  Building = true;
  SilentFailure.clear();
  int result = 1;
  int errors = 0;
  ClearMessages();
  // This return is before the try block, so Building is reset here.
  if (!IsPlainDeviceName(project.DeviceName)) {
    Report(bmInvalidDeviceName, mkError, InvalidDeviceNameMessage(project.DeviceName));
    Building = false;
    return 1;
  }
  try {
    if (project.DeviceClock == 0) {
      Report(bmZeroClock, mkError, "Device clock can not be zero");
      errors = 1;
    }
    // An unknown device is reported but compiling goes on, so source errors still appear; it fails
    // the build at the end.
    const bool knownDevice = !IsUnknownDevice(project.AppDir, project.DeviceName);
    if (!knownDevice)
      Report(bmUnknownDevice, mkError,
             "Unknown device " + project.DeviceName + ": there is no definition Defs/" + project.DeviceName +
                 ".c, so it is neither a PIC16 nor a PIC18 device of this installation");
    bool icd = project.BuildType == btIcdDebug;
    Toolchain.SetIcdBuild(icd);
    // The stale flag is stored again, so a unit that failed is tried on the next build.
    if (DeviceSetupStale) {
      // A unit that failed stays stale, so the next build tries it again.
      DeviceSetupStale = RunDeviceSetup(true);
      if (DeviceSetupStale) errors = 1;
    }
    Toolchain.ClearLibraryConstants();
    // Headers are saved before any source, since every compile may include them.
    if (SaveEditor)
      for (const std::string& header : project.HeaderFiles) SaveEditor(header);

    for (const std::string& file : project.ProjectFiles) {
      if (SaveEditor) SaveEditor(file);
      std::string found = LocateProjectFile(project, file);
      // A project file that cannot be located is not compiled here; Link lists it as ".tvl".
      if (!found.empty()) errors += CompileLocated(found) ? 1 : 0;
      if (errors > 0) break;
    }
    if (errors == 0) Link(errors);
    if (!knownDevice && errors == 0) errors = 1;
    // Records whether output writing is about to run, because the HEX file is only removed when
    // writing ran and failed.
    const bool linked = errors == 0;
    // WriteOutput returns the linker's error count.
    if (errors == 0) errors = Toolchain.WriteOutput(project);
    if (errors > 0) {
      // Debug information or a HEX file of a failed build would pass for the program.
      if (!project.DbgFileName.empty()) RemoveFile(project.DbgFileName);
      if (linked && !project.HexFileName.empty()) RemoveFile(project.HexFileName);
    }
    if (errors == 0) {
      Toolchain.WriteListing(project);
      Report(bmSuccess, mkSuccess,
             std::string("Success") + (Toolchain.MemoryMapInIcdMode() ? " (ICD Build)" : " (Release Build)"));
      ReportStatistics();
      for (const std::string& hint : ConfigurationHints)
        if (!hint.empty()) Report(bmConfigurationHint, mkHint, hint);
      if (OnBuildSucceeded) OnBuildSucceeded();
      result = 0;
    }
  } catch (const std::exception& e) {
    Report(bmBuildStopped, mkError, std::string("Build stopped: ") + e.what());
    result = 1;
  }
  Building = false;
  Compiling = false;
  Progress.Close();
  return result;
}

}  // namespace dedavi
