#include "project/Preprocessor.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "project/ChildProcess.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {

// mcpp's built-in macros that describe the machine it runs on. "-N" drops the system ones
// (__linux__, __unix__ ...) but leaves the processor's; they are unset one by one. Undefining a
// name that is not defined is harmless, so the list covers every host Debian builds mcpp for.
const char* const kHostMacros[] = {
    "__amd64__", "__x86_64__", "__i386__", "__i386", "i386",   "__aarch64__", "__arm__",
    "__powerpc__", "__powerpc64__", "__ppc__", "__ppc64__", "__mips__", "__s390__", "__s390x__",
    "__riscv", "__sparc__", "__ia64__", "__alpha__", "__hppa__", "__m68k__", "__sh__", "__loongarch64",
};

const char kDiagnosticsFile[] = "mcpp.err";
const char kCapturedOutputFile[] = "mcpp.out";

std::string ReadOrEmpty(const std::string& path) {
  std::string text;
  if (!ReadFileText(path, text)) text.clear();
  return text;
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

long long ClockInKiloHertz(double mhz) { return std::llrint(mhz * 1000.0); }

std::vector<std::string> PreprocessorDefinitions(const TProjectInfo& project) {
  std::vector<std::string> defs;
  defs.push_back(project.DeviceName + "=1");
  defs.push_back("__FOSC__=" + std::to_string(ClockInKiloHertz(project.DeviceClock)));
  defs.push_back("DEDAVI_VERSION=8200");
  for (const std::string& pld : project.PLDFiles) {
    std::string path = project.Locate(pld);
    std::string text;
    if (path.empty() || !ReadFileText(path, text)) continue;
    for (const std::string& line : SplitLines(text)) {
      std::string def = Trim(line);
      if (!def.empty()) defs.push_back(def);
    }
  }
  return defs;
}

std::vector<std::string> PreprocessorIncludeFolders(const TProjectInfo& project) {
  std::vector<std::string> folders;
  folders.push_back(project.AppDir + "include");
  for (const std::string& entry : project.IncludePath) {
    std::string folder = ExcludeTrailingSlash(ToLocalPath(entry));
    if (folder.empty()) continue;
    // mcpp runs in a folder of its own, so a relative folder is taken from the project's.
    if (!IsAbsolutePath(folder)) folder = project.ProjectDir + folder;
    folders.push_back(folder);
  }
  return folders;
}

std::vector<std::string> PreprocessorArguments(const std::string& program, const TProjectInfo& project,
                                               const std::string& source, const std::string& output) {
  std::vector<std::string> args{program, "-N", "-I-"};
  for (const char* macro : kHostMacros) {
    args.push_back("-U");
    args.push_back(macro);
  }
  for (const std::string& def : PreprocessorDefinitions(project)) args.push_back("-D" + def);
  for (const std::string& folder : PreprocessorIncludeFolders(project)) {
    args.push_back("-I");
    args.push_back(folder);
  }
  args.push_back("-I2");
  args.push_back("-Q");
  // A file name that begins with "-" must not pass for an option.
  auto operand = [](const std::string& path) { return path.starts_with("-") ? "./" + path : path; };
  args.push_back(operand(source));
  args.push_back(operand(output));
  return args;
}

std::string TPreprocessor::ResolveProgram(const std::string& appDir) const {
  if (!Program.empty()) return FindOnPath(Program);
  std::string bundled = IncludeTrailingSlash(appDir) + "mcpp";
  if (IsExecutableFile(bundled)) return bundled;
  return FindOnPath("mcpp");
}

TPreprocessResult TPreprocessor::Run(const TProjectInfo& project, const std::string& source,
                                     const std::string& output) const {
  TPreprocessResult result;
  std::string program = ResolveProgram(project.AppDir);
  if (program.empty()) {
    result.Status = TPreprocessStatus::NotFound;
    result.Detail = Program.empty() ? std::string("mcpp") : Program;
    return result;
  }

  std::string workDir = IncludeTrailingSlash(WorkingDir.empty() ? ExtractFilePath(output) : WorkingDir);
  std::string diagnostics = workDir + kDiagnosticsFile;
  std::string captured = workDir + kCapturedOutputFile;
  // mcpp appends to its diagnostics file. It writes a private file that then replaces the
  // output whole: another build preprocessing the same library unit must never read half of it.
  RemoveFile(diagnostics);
  const std::string written = PrivateTempName(output);

  TChildProcessOptions options;
  options.WorkingDir = workDir;
  // A locale mcpp does not know makes it warn about the encoding in every diagnostics file.
  options.ExtraEnvironment = {"LC_ALL=C", "LANG=C"};
  options.OutputFile = captured;
  options.Timeout = Timeout;
  options.WhileWaiting = WhileWaiting;
  TChildResult child = RunChildProcess(PreprocessorArguments(program, project, source, written), options);

  result.Diagnostics = ReadOrEmpty(diagnostics) + ReadOrEmpty(captured);
  RemoveFile(diagnostics);
  RemoveFile(captured);

  // The exit code says little (mcpp reports warnings as failure, and may even abort after it wrote
  // everything), so the run is judged by its output file.
  switch (child.Status) {
    case TChildStatus::StartFailed:
      result.Status = TPreprocessStatus::StartFailed;
      result.Detail = child.Error;
      return result;
    case TChildStatus::TimedOut:
      result.Status = TPreprocessStatus::TimedOut;
      RemoveFile(written);
      return result;
    case TChildStatus::Exited:
    case TChildStatus::Signalled:
      break;
  }
  // Judged by this run's own file, so a stale output of an earlier run cannot pass for it.
  const bool produced = FileExists(written);
  std::error_code renamed;
  if (produced) std::filesystem::rename(written, output, renamed);
  if (!produced || renamed) {
    RemoveFile(written);
    result.Status = TPreprocessStatus::NoOutput;
    result.Detail = child.Status == TChildStatus::Signalled ? "killed by signal " + std::to_string(child.Signal)
                                                            : "exit code " + std::to_string(child.ExitCode);
  }
  return result;
}

}  // namespace dedavi
