#include "link/ProjectToolchain.h"

namespace dedavi {

namespace {
constexpr int32_t kUnreadableUnit = 1005;  // a definition or library unit that exists but cannot be read
}  // namespace

TProjectToolchain::TProjectToolchain() {
  FrontEnd.Symbols().SetLibrarySymbols(&Libraries.Functions(), &Libraries.Globals());
}

void TProjectToolchain::Attach(TMessageSink messages, TProgressSink progress) {
  Messages = std::move(messages);
  Progress = std::move(progress);
  FrontEnd.SetMessageSink(Messages);
  FrontEnd.SetProgressSink(Progress);
}

void TProjectToolchain::Message(int32_t number, const std::string& text, const std::string& unit, uint8_t kind) {
  if (!Messages) return;
  auto record = std::make_unique<TErrorStructure>();
  record->Number = number;
  record->Kind = kind;
  record->Text = text;
  record->Unit = unit;
  Messages(std::move(record));
}

void TProjectToolchain::ClearDevice() {
  Map.Reset();
  Libraries.Clear();
}

void TProjectToolchain::SelectFamily(const TProjectInfo& project) {
  Libraries.Project = &project;
  Libraries.InstallFolder = project.AppDir;
  Libraries.LibraryFolder = TProcessor::LibraryFolderFor(project.AppDir, project.DeviceName);
}

bool TProjectToolchain::LoadMemoryMap(const std::string& path, bool icdBuild) {
  if (!Map.LoadFromFile(path)) return false;
  Map.SetIcdBuild(icdBuild);
  return true;
}

void TProjectToolchain::PrepareLoader(const TProjectInfo& project) {
  SelectFamily(project);
  Libraries.SetDevice(project.DeviceName);
  Libraries.SetLibraries(Map.Libraries);
  Libraries.OnProgress = Progress;
  Libraries.OnCompile = [this](const std::string& source, int) {
    return CompileLibrarySource && CompileLibrarySource(source);
  };
}

// A unit that exists but cannot be read is skipped; the warning tells why its names are unknown.
void TProjectToolchain::ReportLoaderProblems() {
  for (const std::string& problem : Libraries.Problems()) Message(kUnreadableUnit, problem, "", mkWarning);
}

bool TProjectToolchain::LoadLibraries(const TProjectInfo& project) {
  PrepareLoader(project);
  const bool stale = Libraries.CheckAndLoadAll() != 0;
  ReportLoaderProblems();
  return stale;
}

void TProjectToolchain::RefreshLibraries(const TProjectInfo& project) {
  PrepareLoader(project);
  Libraries.LoadAll();
  ReportLoaderProblems();
}

void TProjectToolchain::SetIcdBuild(bool icd) {
  IcdBuild = icd;
  FrontEnd.SetIcdBuild(icd);
}

int TProjectToolchain::CompileUnit(const TUnitCompileRequest& request) {
  FrontEnd.Reset();
  FrontEnd.SetOptimizationLevel(request.OptimizationLevel);
  FrontEnd.SetIcdBuild(IcdBuild);
  if (request.IsDefinition) FrontEnd.SetProgressSink(nullptr);
  FrontEnd.SetUnitName(request.UnitName);
  FrontEnd.SetText(request.Text);
  FrontEnd.SetErrorCount(0);
  FrontEnd.Compile();
  int errors = FrontEnd.ErrorCount();
  FrontEnd.Reset();
  if (request.IsDefinition) FrontEnd.SetProgressSink(Progress);
  return errors;
}

// The linker is not part of this version yet: a build that gets this far fails with a message
// instead of passing for one that wrote a program.
int TProjectToolchain::Link(const TProjectInfo&, const std::vector<std::string>&) {
  Message(1004, "Linker not available yet: the units were compiled but not linked");
  return 1;
}

int TProjectToolchain::WriteOutput(const TProjectInfo&) { return 0; }

void TProjectToolchain::WriteListing(const TProjectInfo&) {}

std::optional<TMemoryUsage> TProjectToolchain::MemoryUsage(const TProjectInfo&) { return std::nullopt; }

}  // namespace dedavi
