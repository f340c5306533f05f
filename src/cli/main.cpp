// dedavic: the command-line driver. Same core as the IDE, for scripts and tests.
//
// Interface kept stable for scripts:
//   dedavic new PATH.raz --device NAME --clock MHZ [--flags OPT,...] [--scheme NAME]
//   dedavic build PATH.raz [--icd] [--mir]
//   dedavic sim PATH.raz [options] [actions]   (exit status of its own, see kSimUsageText)
// build prints one line per message on stdout, fields separated by tabs:
//   kind, Line/Column, Message No., Message Text, Unit
// Exit status: 0 success, 1 the command failed, 2 usage error.

#include <algorithm>
#include <csignal>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliPrompt.h"
#include "cli/CommandLine.h"
#include "cli/DevicesCommand.h"
#include "cli/SimCommand.h"
#include "link/ProjectToolchain.h"
#include "project/BuildPipeline.h"
#include "project/ConfigOptions.h"
#include "project/FlagSchemes.h"
#include "project/Paths.h"
#include "project/ProgramFolder.h"
#include "project/ProjectCommands.h"
#include "project/ProjectFile.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {

// Passed to MakeCommand as the usage line that "new --help" shows.
const char kNewLine[] = "dedavic new PATH.raz --device NAME --clock MHZ [--flags OPT,...] [--scheme NAME]";
// The usage line of "build --help", passed to MakeCommand in RunBuild.
const char kBuildLine[] = "dedavic build PATH.raz [--icd] [--mir] [--level N]";

// The general help is assembled in Usage: this head, then kSimCommandLine so the sim command
// appears after the devices lines, then the --help line, a blank line, the build footer and the
// sim options text.
const char kUsageHead[] =
    "usage: dedavic <command> [options]\n"
    "\n"
    "commands:\n"
    "  new PATH.raz --device NAME --clock MHZ   create a project (and its main source file);\n"
    "      [--flags OPT,...] [--scheme NAME]    with configuration options, or a scheme of flags.ini\n"
    "  build PATH.raz [--icd] [--mir] [--level N]\n"
    "                                           build a project and print its messages;\n"
    "                                           --mir also writes each source's optimized\n"
    "                                           instruction list beside it (.mir); --level\n"
    "                                           sets the optimisation level, 0 to 5 (default 3)\n"
    "  devices import DEVICE... | --all         write device definitions from gputils' facts\n"
    "  devices list                             the devices import --all writes\n";
const char kUsageHelp[] =
    "  --help                                   show this text; every command takes --help too\n";
const char kBuildFooter[] =
    "build prints one line per message, fields separated by tabs:\n"
    "  kind  Line/Column  Message No.  Message Text  Unit\n"
    "exit status: 0 success, 1 failed, 2 usage error\n";

// Built on each call from the constant parts and the two texts from SimCommand.h; the same text
// goes to stdout for --help and to stderr after a usage error.
std::string Usage() {
  return std::string(kUsageHead) + kSimCommandLine + kUsageHelp + "\n" + kBuildFooter + kSimUsageText;
}

// Prints the reason first and then the full usage, both on stderr, so stdout stays empty; returns
// kUsageError, the status 2 of the header.
int UsageError(const std::string& why) {
  std::fprintf(stderr, "dedavic: %s\n%s", why.c_str(), Usage().c_str());
  return kUsageError;
}

// A second interrupt ends the program at once; the first asks the running compile to stop.
volatile std::sig_atomic_t Interrupted = 0;
// Only assignments to a sig_atomic_t and std::_Exit are used here. The flag is not acted on in the
// handler: RunBuild's ProcessEvents polls it and presses cancel. A second signal exits with 130
// and no cleanup.
extern "C" void OnInterrupt(int) {
  if (Interrupted) std::_Exit(130);
  Interrupted = 1;
}

// One tab-separated row per message, flushed at once so a script reading a pipe sees each message
// as it is added rather than when the buffer fills.
void PrintRow(std::FILE* to, const TMessageRow& row) {
  std::fprintf(to, "%s\t%s\t%s\t%s\t%s\n", MessageKindName(row.Record().Kind).c_str(), row.LineColumn.c_str(),
               row.Number.c_str(), row.Text.c_str(), row.Unit.c_str());
  std::fflush(to);
}

// Separates with ", " only after the first name: {"A","B","C"} gives "A, B, C", a single name
// comes back as it is, and an empty list gives "".
std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// The device's configuration lines from its compiled definition, compiled first when it has no
// unit yet, as a build would. The messages of that compile go to stderr.
std::vector<std::string> DeviceConfigLines(TProjectInfo& project, IUserPrompt& prompt) {
  // A toolchain and pipeline of its own, used only to obtain the definition's configuration lines;
  // no build output is written.
  TProjectToolchain toolchain;
  TBuildPipeline pipeline(toolchain, prompt);
  pipeline.SetProject(&project);
  // Sent to stderr so that stdout carries only the lines that new prints itself.
  pipeline.Messages.OnAdded = [&](size_t index) { PrintRow(stderr, pipeline.Messages.Row(index)); };
  // Set before DeviceSetup, which may need to compile the device's definition. The callback
  // returns true when CompileFile returns zero.
  toolchain.CompileLibrarySource = [&](const std::string& source) { return !pipeline.CompileFile(source, true); };
  pipeline.DeviceSetup();
  // Read from the loader after DeviceSetup, since the setup is what gives the loader its compiled
  // definition.
  return toolchain.Loader().ConfigList();
}

// Filled by the option parser in RunNew; Flags holds one entry per comma-separated name.
struct TNewArgs {
  std::string Path;
  std::string Device;
  std::string Clock;
  std::vector<std::string> Flags;
  std::string Scheme;
};

// Validates the arguments and resolves the device. It compiles the definition only when the Defs/
// file exists, applies the scheme before --flags, then writes the project. Usage errors return 2;
// a missing definition or a failed create returns 1.
int RunNew(const std::vector<std::string>& words) {
  TNewArgs a;
  auto command = MakeCommand("new", "Creates a project file and its main source file (kept when it exists).", kNewLine);
  command->add_option("project", a.Path, "the project file to write")->type_name("PATH.raz")->required();
  command->add_option("--device", a.Device, "the device, as its definition in Defs/ is named (P16F877A)")
      ->type_name("NAME")
      ->required();
  command->add_option("--clock", a.Clock, "the device clock in MHz (20, 32.768)")->type_name("MHZ")->required();
  // The ',' delimiter splits "--flags A,B" into two entries. With no extra arguments allowed, a
  // word that follows is not taken as another flag name.
  command
      ->add_option("--flags", a.Flags,
                   "configuration options by name (_HS_OSC,_WDT_OFF); repeatable")
      ->type_name("OPT,...")
      ->delimiter(',')
      ->allow_extra_args(false);
  command->add_option("--scheme", a.Scheme, "a flag scheme of flags.ini: its options are set before --flags")
      ->type_name("NAME");
  command->footer(
      "Unless an option turns it off, the watchdog timer resets a program that does not clear it\n"
      "after about 18 ms; new says so when the options leave it on.\n"
      "exit status: 0 success, 1 failed, 2 usage error (also an option the device does not have)");
  // A status comes back when parsing ends the command (--help or a parse error); no value means
  // continue.
  if (std::optional<int> status = ParseCommand(*command, words)) return *status;

  // Empty entries are dropped so they are not reported by CheckByName as unknown option names.
  std::erase_if(a.Flags, [](const std::string& f) { return Trim(f).empty(); });  // "--flags A,,B"
  double mhz = 0;
  if (!ParseClockValue(a.Clock, mhz)) return CommandUsageError(*command, "--clock takes a number of MHz, not '" + a.Clock + "'");
  // Trimmed and upper-cased, so " p16f877a" looks up Defs/P16F877A.c; the error on the next line
  // quotes the name as the user typed it, only trimmed.
  const std::string device = UpperCase(Trim(a.Device));
  if (!IsPlainDeviceName(device)) return CommandUsageError(*command, InvalidDeviceNameMessage(Trim(a.Device)));

  TCliPrompt prompt;
  const std::string home = ProgramFolder();
  const bool defined = FileExists(home + "Defs/" + device + ".c");
  // Checked before `defined` is used. A device outside the list fails with status 1. A listed
  // device without a .c file only gets the warning of the else branch, unless options were
  // requested.
  if (IsUnknownDevice(home, device)) {
    // The device list is what Defs/ holds; a name outside it is no device of either family.
    std::fprintf(stderr,
                 "dedavic: %s has no definition in %sDefs/: it is neither a PIC16 nor a PIC18 device of this "
                 "installation (\"dedavic devices list\" shows the devices gputils knows, \"dedavic devices "
                 "import\" writes their definitions)\n",
                 device.c_str(), home.c_str());
    return kFailed;
  }
  // Options can only be chosen against a definition, so asking for them without one fails instead
  // of warning.
  const bool choosing = !a.Flags.empty() || !a.Scheme.empty();
  if (choosing && !defined) {
    std::fprintf(stderr, "dedavic: --flags and --scheme need the device's options, and %s has no definition %s\n",
                 device.c_str(), (home + "Defs/" + device + ".c").c_str());
    return kFailed;
  }

  std::vector<std::string> flags;
  std::string hint;
  if (defined) {
    // The project as it will be, for the compile of the definition that lists the options.
    TProjectInfo probe;
    probe.AppDir = home;
    probe.DeviceName = device;
    probe.DeviceClock = mhz;
    probe.SetProjectFileName(AbsoluteLocalPath(a.Path));
    probe.ProjectName = FileNameWithoutExt(probe.ProjectFileName);
    SetDefaultSearchPath(probe);
    TConfigOptionList options;
    options.Rebuild(DeviceConfigLines(probe, prompt));
    // With no --flags or --scheme, an empty option list is no error: the project simply gets no
    // flags.
    if (choosing && options.OptionNames().empty()) {
      std::fprintf(stderr, "dedavic: the definition of %s lists no configuration options\n", device.c_str());
      return kFailed;
    }
    if (!a.Scheme.empty()) {
      TFlagSchemes schemes;
      schemes.Load();
      // An unknown scheme is a usage error, and the message lists the schemes flags.ini does have.
      if (schemes.IndexOf(a.Scheme) < 0)
        return CommandUsageError(*command, "flags.ini has no scheme '" + a.Scheme + "'" +
                                               (schemes.Names().empty() ? std::string(" (it has none)")
                                                                        : " (its schemes: " + JoinNames(schemes.Names()) + ")"));
      const std::vector<std::string> listed = schemes.Options(a.Scheme);
      // The scheme's names the device lacks are worked out by comparing the list with what ended
      // up checked. Unlike unknown --flags names, these only warn and are left out.
      options.CheckExactly(listed);
      std::vector<std::string> absent;
      const std::vector<std::string> checked = options.CheckedOptions();
      for (const std::string& o : listed)
        if (std::find(checked.begin(), checked.end(), o) == checked.end()) absent.push_back(o);
      if (!absent.empty())
        std::fprintf(stderr, "dedavic: warning: %s has no option %s of scheme '%s'; left out\n", device.c_str(),
                     JoinNames(absent).c_str(), a.Scheme.c_str());
    }
    // Applied after the scheme, so --flags add to its options. The names returned are the ones the
    // device lacks, quoted for the message.
    std::vector<std::string> unknown = options.CheckByName(a.Flags);
    for (std::string& name : unknown) name = "'" + name + "'";
    if (!unknown.empty())
      return CommandUsageError(*command, device + " has no configuration option " + JoinNames(unknown) +
                                             "; its options: " + JoinNames(options.OptionNames()));
    // Scheme and --flags options together, as the list that is written to the project.
    flags = options.CheckedOptions();
    // Printed after the project is made; the help text says it reports a watchdog left on.
    hint = WatchdogHint(options);
  } else {
    std::fprintf(stderr, "dedavic: warning: %s has no definition in %sDefs/ (\"dedavic devices list\" shows the "
                 "devices gputils knows); the build will need one\n", device.c_str(), home.c_str());
  }

  TProjectInfo project;
  // The project's first file is its main source; the summary below prints that path.
  if (!CreateNewProject(project, a.Path, device, mhz, home, prompt, flags)) return kFailed;
  std::printf("created %s (%s at %s MHz), main source %s\n", project.ProjectFileName.c_str(),
              project.DeviceName.c_str(), FormatClockValue(project.DeviceClock).c_str(),
              (project.ProjectDir + project.ProjectFiles.front()).c_str());
  if (!flags.empty()) std::printf("configuration options: %s\n", JoinNames(flags).c_str());
  if (!hint.empty()) std::printf("hint: %s\n", hint.c_str());
  return kSuccess;
}

int RunBuild(const std::vector<std::string>& words) {
  std::string path;
  bool icd = false;
  bool mir = false;
  std::optional<int32_t> level;
  auto command = MakeCommand("build", "Builds a project: every source compiled, linked, written as HEX.", kBuildLine);
  command->add_option("project", path, "the project file")->type_name("PATH.raz")->required();
  command->add_flag("--icd", icd, "build for the in-circuit debugger");
  command->add_flag("--mir", mir, "also write each source's optimized instruction list beside it (.mir)");
  // A preference in the IDE; the command line's only way to choose it.
  command->add_option("--level", level, "the optimisation level, 0 to 5 (default 3)")->check(CLI::Range(0, 5));
  command->footer(kBuildFooter);
  if (std::optional<int> status = ParseCommand(*command, words)) return *status;

  TCliPrompt prompt;
  TProjectInfo project;
  if (!ReadProjectFile(project, path, ProgramFolder(), prompt)) return kFailed;
  if (icd) project.BuildType = btIcdDebug;
  if (level) project.OptimizationLevel = *level;

  TProjectToolchain toolchain;
  toolchain.SetWriteMirListing(mir);
  TBuildPipeline pipeline(toolchain, prompt);
  pipeline.SetProject(&project);
  // Unlike new, build's message rows go to stdout, the tab-separated interface scripts read.
  pipeline.Messages.OnAdded = [&](size_t index) { PrintRow(stdout, pipeline.Messages.Row(index)); };
  pipeline.OnPreprocessorErrors = [](const std::string& file, const std::string& text) {
    std::fprintf(stderr, "dedavic: the preprocessor reported (%s):\n%s", file.c_str(), text.c_str());
    // Ends the block with a newline so the next stderr line starts on its own line.
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stderr);
  };
  // Polled by the pipeline while it works; the first interrupt turns into a cancel here.
  pipeline.Progress.ProcessEvents = [&] {
    if (Interrupted) pipeline.Progress.PressCancel();
  };
  // Installed before any compiling starts, so an interrupt during the device setup or the build is
  // also caught.
  std::signal(SIGINT, OnInterrupt);

  toolchain.CompileLibrarySource = [&](const std::string& source) { return !pipeline.CompileFile(source, true); };
  // The device is set up and its configuration lines are loaded before the options are computed,
  // because they come from the loader.
  pipeline.DeviceSetupStale = pipeline.DeviceSetup();
  // The project's options are resolved against the device's list; their computed values go to the
  // toolchain for the build.
  const TConfigOptionList options = ConfigOptionsForProject(project, toolchain.Loader().ConfigList());
  toolchain.ConfigValues = options.ComputeValues();
  pipeline.ConfigurationHints = {WatchdogHint(options)};
  // Zero is success; any other value maps to status 1 below.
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

// Dispatches on the first argument; each command parses the remaining words itself.
int main(int argc, char** argv) {
  using namespace dedavi;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("no command given");
  std::string command = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // "help" with a following word becomes that command with --help; "help" alone falls through to
  // the general usage.
  if (command == "help" && !rest.empty()) {
    // "dedavic help build" is "dedavic build --help".
    command = rest[0];
    rest = {"--help"};
  }
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(Usage().c_str(), stdout);
    return kSuccess;
  }
  if (command == "new") return RunNew(rest);
  if (command == "build") return RunBuild(rest);
  if (command == "devices") return RunDevicesCommand(rest);
  if (command == "sim") return RunSimCommand(rest);
  // Status 2, with the reason and the full usage on stderr.
  return UsageError("unknown command '" + command + "'");
}
