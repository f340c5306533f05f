#pragma once
// The build: every source of the project through the preprocessor and the compiler front end,
// then link, output files, listing and statistics, all reported to one message list. Also the
// device set-up that prepares the stages for the project's device. The stages themselves are
// reached through IBuildToolchain.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project/BuildToolchain.h"
#include "project/ErrorStructure.h"
#include "project/MessageList.h"
#include "project/Preprocessor.h"
#include "project/ProjectInfo.h"
#include "project/UserPrompt.h"

namespace dedavi {

// Numbers of the messages the build reports itself.
enum TBuildMessageNumber : int32_t {
  bmIcdNotSupported = 99,
  bmSuccess = 100,
  bmUsedMemory = 101,
  bmFreeMemory = 102,
  bmZeroClock = 1000,
  bmPreprocessorMissing = 1001,   // not installed or cannot be started
  bmPreprocessorNoOutput = 1002,  // ended without writing the preprocessed file
  bmPreprocessorTimeout = 1003,   // still running at the time limit; it was stopped
  bmBuildStopped = 1004,          // a stage failed in a way it could not report itself
  bmInvalidDeviceName = 1005,     // not letters and digits: never made into a path or argument
  bmConfigurationHint = 1006,     // a configuration word the user probably did not mean
  bmUnknownDevice = 1008,         // no definition in Defs/: a device of neither family
};

// The progress window's state. A window shows it; the build only reports into it.
class TBuildProgress {
 public:
  bool Visible = false;
  int Percent = 0;
  std::string Text;

  // The call-back the stages report through: bar = position * 100 / total (a total of 0 is
  // done); a cancel pressed since the last report sets `cancel` and closes the window.
  void Report(const std::string& text, int64_t position, bool& cancel, int64_t total);
  void PressCancel() { CancelPressed = true; }
  void Close();

  std::function<void()> OnChanged;      // redraw
  std::function<void()> ProcessEvents;  // keeps a window responsive; run at even percentages

 private:
  bool CancelPressed = false;
};

class TBuildPipeline {
 public:
  TBuildPipeline(IBuildToolchain& toolchain, IUserPrompt& prompt);
  ~TBuildPipeline();
  TBuildPipeline(const TBuildPipeline&) = delete;
  TBuildPipeline& operator=(const TBuildPipeline&) = delete;

  // The open project; the program replaces it on every open, new and close.
  void SetProject(TProjectInfo* project) { Project = project; }

  // 0 on success, non-zero when the build failed.
  int BuildProject();
  // Preprocesses and compiles one file; true when it produced errors.
  bool CompileFile(const std::string& path, bool isDefinition);
  // Prepares everything that depends on the device; true when a loaded unit is stale.
  bool DeviceSetup();

  void AddMessage(std::unique_ptr<TErrorStructure> record);
  void ClearMessages();

  // The preprocessor's diagnostics file of the last compile (in the user's folder).
  std::string CppErrFileName() const;

  TMessageList Messages;
  TBuildProgress Progress;
  TPreprocessor Preprocessor;  // Program and Timeout may be changed; its folder is set here

  bool Building = false;
  bool Compiling = false;
  bool DeviceSetupStale = false;
  std::vector<std::string> LinkUnits;

  // Hints about the configuration words the build writes (WatchdogHint), reported after the
  // statistics of a successful build; the program fills them from the options it hands the writer.
  std::vector<std::string> ConfigurationHints;

  // Why the last build failed when it failed without a message of its own (a missing device
  // memory map fails the link silently); empty otherwise.
  std::string SilentFailure;

  // Folder for "cpp.err" and the preprocessor's scratch folder; defaults to UserFolder().
  std::string UserDir;

  // A compile whose preprocessor reported something: the path of "cpp.err" and its text
  // (the IDE opens it in an editor, the command line prints it).
  std::function<void(const std::string& path, const std::string& text)> OnPreprocessorErrors;
  // Saves the editor of a file when one is open (headers and sources before a build).
  std::function<void(const std::string& file)> SaveEditor;
  // After a successful build (the IDE refreshes its file-change watcher).
  std::function<void()> OnBuildSucceeded;

 private:
  // Without forBuild: true when a unit is stale. For a build it recompiles the stale units:
  // true when one of them failed.
  bool RunDeviceSetup(bool forBuild);
  bool CompileLocated(const std::string& path);
  bool Link(int& errors);
  void ReportStatistics();
  void Report(int32_t number, uint8_t kind, std::string text, std::string unit = "");
  std::string PreprocessedFileName(const std::string& source) const;
  std::string ScratchFolder();

  IBuildToolchain& Toolchain;
  IUserPrompt& Prompt;
  TProjectInfo* Project = nullptr;
  std::string Scratch;
};

}  // namespace dedavi
