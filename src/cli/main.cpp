// dedavic: the command-line driver. Same core as the IDE, for scripts and tests.
//
// Interface kept stable for scripts:
//   dedavic new PATH.raz --device NAME --clock MHZ
//   dedavic build PATH.raz [--icd] [--mir]
//   dedavic sim PATH.raz [options] [actions]   (exit status of its own, see kSimUsageText)
// build prints one line per message on stdout, fields separated by tabs:
//   kind, Line/Column, Message No., Message Text, Unit
// Exit status: 0 success, 1 the command failed, 2 usage error.

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliPrompt.h"
#include "cli/DevicesCommand.h"
#include "cli/SimCommand.h"
#include "link/ProjectToolchain.h"
#include "project/ConfigOptions.h"
#include "project/IniFile.h"
#include "project/BuildPipeline.h"
#include "project/ProgramFolder.h"
#include "project/ProjectCommands.h"
#include "project/ProjectFile.h"

namespace dedavi {
namespace {

const char kUsageHead[] =
    "usage: dedavic <command> [options]\n"
    "\n"
    "commands:\n"
    "  new PATH.raz --device NAME --clock MHZ   create a project (and its main source file)\n"
    "  build PATH.raz [--icd] [--mir] [--level N]\n"
    "                                           build a project and print its messages;\n"
    "                                           --mir also writes each source's optimized\n"
    "                                           instruction list beside it (.mir); --level\n"
    "                                           sets the optimisation level, 0 to 5 (default 3)\n"
    "  devices import DEVICE... | --all         write device definitions from gputils' facts\n";
const char kUsageHelp[] = "  --help                                   show this text\n";
const char kUsageTail[] =
    "\n"
    "build prints one line per message, fields separated by tabs:\n"
    "  kind  Line/Column  Message No.  Message Text  Unit\n"
    "exit status: 0 success, 1 failed, 2 usage error\n";

std::string Usage() { return std::string(kUsageHead) + kSimCommandLine + kUsageHelp + kUsageTail + kSimUsageText; }

constexpr int kSuccess = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

int UsageError(const std::string& why) {
  std::fprintf(stderr, "dedavic: %s\n%s", why.c_str(), Usage().c_str());
  return kUsageError;
}

// A second interrupt ends the program at once; the first asks the running compile to stop.
volatile std::sig_atomic_t Interrupted = 0;
extern "C" void OnInterrupt(int) {
  if (Interrupted) std::_Exit(130);
  Interrupted = 1;
}

struct TNewArgs {
  std::string Path;
  std::string Device;
  std::optional<double> Clock;
};

int RunNew(const std::vector<std::string>& args) {
  TNewArgs a;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--device" || arg == "--clock") {
      if (i + 1 >= args.size()) return UsageError(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--device") {
        a.Device = value;
      } else {
        double mhz = 0;
        if (!ParseClockValue(value, mhz)) return UsageError("--clock takes a number of MHz, not '" + value + "'");
        a.Clock = mhz;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      return UsageError("unknown option '" + arg + "' for new");
    } else if (a.Path.empty()) {
      a.Path = arg;
    } else {
      return UsageError("new takes one project file");
    }
  }
  if (a.Path.empty()) return UsageError("new needs a project file (PATH.raz)");
  if (a.Device.empty()) return UsageError("new needs --device NAME");
  if (!a.Clock) return UsageError("new needs --clock MHZ");

  TCliPrompt prompt;
  TProjectInfo project;
  if (!CreateNewProject(project, a.Path, a.Device, *a.Clock, ProgramFolder(), prompt)) return kFailed;
  std::printf("created %s (%s at %s MHz), main source %s\n", project.ProjectFileName.c_str(),
              project.DeviceName.c_str(), FormatClockValue(project.DeviceClock).c_str(),
              (project.ProjectDir + project.ProjectFiles.front()).c_str());
  return kSuccess;
}

void PrintRow(const TMessageRow& row) {
  std::printf("%s\t%s\t%s\t%s\t%s\n", MessageKindName(row.Record().Kind).c_str(), row.LineColumn.c_str(),
              row.Number.c_str(), row.Text.c_str(), row.Unit.c_str());
  std::fflush(stdout);
}

int RunBuild(const std::vector<std::string>& args) {
  std::string path;
  bool icd = false;
  bool mir = false;
  std::optional<int32_t> level;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--level") {
      // A preference in the IDE, so the command line is the only way to choose it here.
      int64_t value = -1;
      if (i + 1 >= args.size() || !ParseInteger(args[i + 1], value) || value < 0 || value > 5)
        return UsageError("--level takes a number from 0 to 5");
      level = static_cast<int32_t>(value);
      ++i;
    } else if (arg == "--icd") {
      icd = true;
    } else if (arg == "--mir") {
      mir = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return UsageError("unknown option '" + arg + "' for build");
    } else if (path.empty()) {
      path = arg;
    } else {
      return UsageError("build takes one project file");
    }
  }
  if (path.empty()) return UsageError("build needs a project file (PATH.raz)");

  TCliPrompt prompt;
  TProjectInfo project;
  if (!ReadProjectFile(project, path, ProgramFolder(), prompt)) return kFailed;
  if (icd) project.BuildType = btIcdDebug;
  if (level) project.OptimizationLevel = *level;

  TProjectToolchain toolchain;
  toolchain.SetWriteMirListing(mir);
  TBuildPipeline pipeline(toolchain, prompt);
  pipeline.SetProject(&project);
  pipeline.Messages.OnAdded = [&](size_t index) { PrintRow(pipeline.Messages.Row(index)); };
  pipeline.OnPreprocessorErrors = [](const std::string& file, const std::string& text) {
    std::fprintf(stderr, "dedavic: the preprocessor reported (%s):\n%s", file.c_str(), text.c_str());
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stderr);
  };
  pipeline.Progress.ProcessEvents = [&] {
    if (Interrupted) pipeline.Progress.PressCancel();
  };
  std::signal(SIGINT, OnInterrupt);

  toolchain.CompileLibrarySource = [&](const std::string& source) { return !pipeline.CompileFile(source, true); };
  pipeline.DeviceSetupStale = pipeline.DeviceSetup();
  toolchain.ConfigValues = ConfigValuesForProject(project, toolchain.Loader().ConfigList());
  int result = pipeline.BuildProject();
  if (result == 0) {
    std::fprintf(stderr, "dedavic: build succeeded: %s\n", project.ProjectFileName.c_str());
  } else if (!pipeline.SilentFailure.empty()) {
    std::fprintf(stderr, "dedavic: build failed (%s): %s\n", pipeline.SilentFailure.c_str(),
                 project.ProjectFileName.c_str());
  } else {
    std::fprintf(stderr, "dedavic: build failed: %s\n", project.ProjectFileName.c_str());
  }
  return result == 0 ? kSuccess : kFailed;
}

}  // namespace
}  // namespace dedavi

int main(int argc, char** argv) {
  using namespace dedavi;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("no command given");
  const std::string command = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(Usage().c_str(), stdout);
    return kSuccess;
  }
  if (command == "new") return RunNew(rest);
  if (command == "build") return RunBuild(rest);
  if (command == "devices") return RunDevicesCommand(rest);
  if (command == "sim") return RunSimCommand(rest);
  return UsageError("unknown command '" + command + "'");
}
